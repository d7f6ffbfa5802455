#include "StandardWidgets.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString kMenuFace = QStringLiteral("WenQuanYi Zen Hei Mono");
constexpr int kMenuPixels = 12;

} // namespace

bool LoadQtTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool base = false;
    for (const QString &catalogue : {QStringLiteral("qtbase_zh_CN"),
                                     QStringLiteral("qtwebengine_zh_CN")}) {
        if (qApp->findChild<QTranslator *>(catalogue, Qt::FindDirectChildrenOnly)) {
            base = base || catalogue.startsWith(u"qtbase");
            continue;
        }
        auto *translator = new QTranslator(qApp);
        translator->setObjectName(catalogue);
        if (translator->load(catalogue, folder)) {
            QCoreApplication::installTranslator(translator);
            base = base || catalogue.startsWith(u"qtbase");
        } else {
            delete translator;
        }
    }
    return base;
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
