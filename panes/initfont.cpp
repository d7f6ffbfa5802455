/*
 * Loads sample fonts and one colour from a report template into global tables. exec calls
 * OnInitDialog directly and enters no modal loop. The opened report lives only for that call, so
 * each font is copied into an object of its own.
 */
#include "initfont.h"

#include "Globals.h"
#include "Paths.h"
#include "report/TemplateFile.h"

#include <QDebug>

initfont::initfont(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("initfont"));
}

int initfont::exec()
{
    OnInitDialog();
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

bool initfont::OnInitDialog()
{
    const QString path = AppPath(QStringLiteral("report\\font.rpt"));
    std::unique_ptr<report::Report> rpt;
    try {
        rpt = report::openReport(path);
    } catch (const report::Error &e) {
        qWarning().noquote() << e.message();
        return true;
    }
    const report::Section *d = rpt->findSection(QStringLiteral("D"));
    if (!d) {
        qWarning().noquote() << QStringLiteral("%1 中没有节 D。").arg(path);
        return true;
    }
    // Looks up TextN and rejects an object of another kind under that name, so a non-null result
    // can be read for its font and colour.
    auto textObject = [&](int n) -> const report::ReportObject * {
        const QString name = QString::asprintf("Text%i", n);
        const report::ReportObject *o = d->findObject(name);
        if (!o || o->kind() != report::ObjectKind::Text) {
            qWarning().noquote() << QStringLiteral("%1 中没有文本对象 %2。").arg(path, name);
            return nullptr;
        }
        return o;
    };
    if (const report::ReportObject *t1 = textObject(1))
        g_reportColors[1] = t1->color;
    // With i = 3, Text3 fills g_reportFonts[3] and Text63 fills g_reportDataFonts[3]. Index 0 is
    // not touched.
    for (int i = 1; i <= 10; ++i) {
        if (const report::ReportObject *o = textObject(i))
            g_reportFonts[i] = std::make_shared<QFont>(o->font);
        if (const report::ReportObject *o = textObject(i + 60))
            g_reportDataFonts[i] = std::make_shared<QFont>(o->font);
    }
    return true;
}
