#include "XlsxExport.h"

#include <QMap>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Primitives of one object in one band: its lines of text and its value.
struct Cell
{
    int x = 0;
    QString text;
    QVariant value;
    bool isValue = false;
    QString object;
};

struct Band
{
    SectionKind section;
    QList<Cell> cells;
};

bool isNumber(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong;
}

QList<Band> bandsOf(const QList<Page> &pages)
{
    QList<Band> bands;
    QMap<int, int> index; // band number -> position in bands
    for (const Page &page : pages)
        for (const Primitive &p : page.items) {
            if (p.kind != Primitive::Kind::Text || p.band < 0)
                continue;
            if (!index.contains(p.band)) {
                index.insert(p.band, int(bands.size()));
                bands.append({p.section, {}});
            }
            Band &b = bands[index.value(p.band)];
            auto it = std::find_if(b.cells.begin(), b.cells.end(),
                                   [&](const Cell &c) { return c.object == p.object; });
            if (it != b.cells.end()) {
                if (it->value.typeId() != QMetaType::QString || it->text != it->value.toString())
                    it->text += u'\n' + p.text; // a further line of the same object
                continue;
            }
            // A text value goes into the workbook whole: the printed cell may have cut it to
            // the column's width.
            const bool wholeText = p.value.typeId() == QMetaType::QString
                                   && p.value.toString().startsWith(p.text);
            b.cells.append({p.x, wholeText ? p.value.toString() : p.text, p.value, p.value.isValid(),
                            p.object});
        }
    return bands;
}

// The column whose range holds x: the last column starting at or before it (with some room
// for right-aligned captions set a little left of their values).
int columnOf(const QList<int> &columns, int x)
{
    int c = 0;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] <= x + 30)
            c = i;
    return c;
}

QByteArray numberFormat(const QString &shown)
{
    QString digits = shown;
    const bool percent = digits.endsWith(u'%');
    const int point = digits.indexOf(u'.');
    int decimals = 0;
    if (point >= 0)
        while (point + 1 + decimals < digits.size() && digits[point + 1 + decimals].isDigit())
            ++decimals;
    QByteArray f = digits.contains(u',') ? "#,##0" : "0";
    if (decimals > 0)
        f += '.' + QByteArray(decimals, '0');
    if (percent)
        f += "\"%\"";
    return f;
}

} // namespace

void writeXlsx(const QList<Page> &pages, const QString &path)
{
    const QList<Band> bands = bandsOf(pages);

    // Columns: where the detail values stand.
    QList<int> columns;
    for (const Band &b : bands)
        if (b.section == SectionKind::Details)
            for (const Cell &c : b.cells)
                if (c.isValue && !columns.contains(c.x))
                    columns.append(c.x);
    int firstDetail = -1;
    for (int i = 0; i < bands.size() && firstDetail < 0; ++i)
        if (bands[i].section == SectionKind::Details)
            firstDetail = i;

    // Header: the nearest band up to the first detail band with captions in those columns.
    int header = -1;
    const int last = firstDetail >= 0 ? firstDetail : int(bands.size()) - 1;
    for (int i = last; i >= 0 && header < 0; --i) {
        if (bands[i].section != SectionKind::Details && bands[i].section != SectionKind::GroupHeader
            && bands[i].section != SectionKind::PageHeader)
            continue;
        for (const Cell &c : bands[i].cells)
            if (!c.isValue && std::any_of(columns.begin(), columns.end(),
                                          [&](int x) { return std::abs(x - c.x) <= 30; }))
                header = i;
    }
    // Every caption of the header stands over a column of its own, also where no row holds a
    // value (an empty value prints nothing), so that the captions are not run together.
    if (header >= 0)
        for (const Cell &c : bands[header].cells)
            if (!c.isValue && std::none_of(columns.begin(), columns.end(),
                                           [&](int x) { return std::abs(x - c.x) <= 30; }))
                columns.append(c.x);
    std::sort(columns.begin(), columns.end());

    lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
    if (!workbook)
        throw Error(QStringLiteral("无法写入文件 %1。").arg(path));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    QMap<QByteArray, lxw_format *> formats;

    int row = 0;
    auto writeRow = [&](const Band &b, bool captions, bool values) {
        QMap<int, QString> texts;
        QMap<int, const Cell *> numbers;
        for (const Cell &c : b.cells) {
            if ((c.isValue && !values) || (!c.isValue && !captions))
                continue;
            const int col = columnOf(columns, c.x);
            if (c.isValue && isNumber(c.value) && !numbers.contains(col))
                numbers.insert(col, &c);
            else
                texts[col] += (texts[col].isEmpty() ? QString() : QStringLiteral(" ")) + c.text;
        }
        if (texts.isEmpty() && numbers.isEmpty())
            return;
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
            const QByteArray f = numberFormat(it.value()->text);
            lxw_format *&format = formats[f];
            if (!format) {
                format = workbook_add_format(workbook);
                format_set_num_format(format, f.constData());
            }
            worksheet_write_number(sheet, row, lxw_col_t(it.key()), it.value()->value.toDouble(),
                                   format);
        }
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            if (!numbers.contains(it.key()))
                worksheet_write_string(sheet, row, lxw_col_t(it.key()), it.value().toUtf8().constData(),
                                       captions && !values ? bold : nullptr);
        ++row;
    };

    if (header >= 0)
        writeRow(bands[header], true, bands[header].section != SectionKind::Details);
    for (int i = std::max(0, header); i < bands.size(); ++i) {
        const Band &b = bands[i];
        if (b.section == SectionKind::Details)
            writeRow(b, false, true);
        else if (b.section == SectionKind::GroupFooter || b.section == SectionKind::ReportFooter)
            writeRow(b, true, true);
    }
    for (int c = 0; c < columns.size(); ++c) {
        const int next = c + 1 < columns.size() ? columns[c + 1] : columns[c] + 1440;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(6.0, (next - columns[c]) / 110.0),
                             nullptr);
    }
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw Error(QStringLiteral("无法写入文件 %1。").arg(path));
}

} // namespace report
