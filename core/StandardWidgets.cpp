#include "StandardWidgets.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const QString kMenuFace = QStringLiteral("WenQuanYi Zen Hei Mono");
constexpr int kMenuPixels = 12;
const QString kBaseCatalogue = QStringLiteral("qtbase_zh_CN");

// Qt 6 asks for the file chooser's type names ("Folder", "Drive", "%1 File", ...) under the
// context of its icon provider; the catalogues of this Qt (6.4) still keep them under
// QFileDialog, where Qt 5 asked for them.
class IconProviderTranslator : public QTranslator
{
public:
    IconProviderTranslator(const QTranslator *base, QObject *parent)
        : QTranslator(parent), m_base(base)
    {
    }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *source, const char *disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        return m_base->translate("QFileDialog", source, disambiguation, n);
    }

private:
    const QTranslator *m_base;
};

} // namespace

bool LoadQtTranslations()
{
    // Month and day names of the file chooser's dates and of the calendars, and the file
    // type descriptions, follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (qApp->findChild<QTranslator *>(kBaseCatalogue, Qt::FindDirectChildrenOnly))
        return true;

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *base = new QTranslator(qApp);
    base->setObjectName(kBaseCatalogue);
    if (!base->load(kBaseCatalogue, folder)) {
        delete base;
        return false;
    }
    QCoreApplication::installTranslator(base);
    QCoreApplication::installTranslator(new IconProviderTranslator(base, qApp));

    auto *web = new QTranslator(qApp);
    if (web->load(QStringLiteral("qtwebengine_zh_CN"), folder))
        QCoreApplication::installTranslator(web);
    else
        delete web;
    return true;
}

QFont MenuTextFont()
{
    QFont font(kMenuFace);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kMenuPixels);
    return font;
}

void InstallMenuFont()
{
    QApplication::setFont(MenuTextFont(), "QMenu");
}
