// The document forms' macro layer and their print: the paper header's values as macros after
// the grid pane's, and the report frame filled with the print settings and the header lines.

#include "DocumentForm.h"

#include "Globals.h"
#include "IniFiles.h"
#include "ReportInputs.h"
#include "SqlText.h"

#include "panes/Sreportfrm.h"

#include <QDateEdit>

QString DocumentFormPane::PickerDate(int id) const
{
    auto *picker = control<QDateEdit>(id);
    return picker ? picker->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString DocumentFormPane::ExpandFormMacros(const QString &text)
{
    QString sql = GridFormPane::ExpandFormMacros(text);
    for (const DocumentMacro &m : DocumentMacros()) {
        const QString name = QLatin1String(m.name);
        if (m.isValue)
            ReplaceSqlValue(sql, name, m.value);
        else
            sql.replace(name, m.value);
    }
    return sql;
}

QString DocumentFormPane::ExpandPlainMacros(const QString &text)
{
    QString plain = GridFormPane::ExpandFormMacros(text);
    for (const DocumentMacro &m : DocumentMacros())
        plain.replace(QLatin1String(m.name), m.value);
    return plain;
}

void DocumentFormPane::PrintDocument(int mode)
{
    auto *frame = new Sreportfrm(MainFrameRect());
    m_reportFrame = frame;
    FillReportInputs(*this, *frame, [this](const QString &text) { return ExpandPlainMacros(text); });
    if (!FillReportHeader(*frame)) {
        delete frame;
        return;
    }
    BuildReport(*frame, mode);
    if (mode == 2) {
        frame->showNormal();
    } else {
        // A frame that printed or exported is never shown nor used again.
        delete frame;
    }
}
