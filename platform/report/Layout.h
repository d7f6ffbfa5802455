#pragma once
// The layout pass: a report and its bound rows become pages of primitives (text at a
// position with its font, colour and alignment; lines; boxes). Every renderer (screen,
// printer, PDF, workbook) works on these pages, so they agree by construction.

#include "Formula.h"
#include "Report.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRgb>
#include <QString>
#include <QVariant>

namespace report {

struct Primitive
{
    enum class Kind { Text, Line, Box, Picture };
    Kind kind = Kind::Text;
    // Twips on the page. A text fills the rectangle x, y, w, h (one line of text); a line runs
    // from (x, y) to (x + w, y + h); a box is the rectangle's outline; a picture fills it
    // with the image file named by `text`.
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    QString text;
    QFont font;
    QRgb color = qRgb(0, 0, 0);
    Alignment alignment = Alignment::Default;
    int lineWidth = 10;

    // Where it came from, for the workbook export: the printed band (a number counted over
    // the whole report), its section kind, the object and, for field and summary values,
    // the value itself.
    int band = -1;
    SectionKind section = SectionKind::Details;
    QString object;
    QVariant value;
};

struct Page
{
    int width = 0;  // twips
    int height = 0; // twips
    QList<Primitive> items;
};

struct LayoutOptions
{
    QDateTime printDate = QDateTime::currentDateTime(); // PrintDate and DataDate fields
};

// Lays the report out over its bound rows; throws report::Error for a formula that fails.
QList<Page> layoutReport(const Report &report, const LayoutOptions &options = {});

// A field or summary value as the object shows it (number options, decimals, dates).
QString formatValue(const Value &value, const ReportObject &object, int decimals);

// The pages as text, one primitive a line, for comparing with reference files.
QString dumpPages(const QList<Page> &pages);

// The font of a primitive with its pixel size in twips, for measuring and drawing in twips.
QFont twipFont(const QFont &font);

} // namespace report
