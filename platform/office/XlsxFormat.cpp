// .xlsx (Office Open XML spreadsheets) through libzip and pugixml. The parts are found through
// their relationships as the packaging rules say; element names are compared without their
// namespace prefix, so files of other producers with prefixed elements read the same.

#include "WorkbookFormats.h"

#include <QFile>
#include <QHash>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>

namespace office::detail {

namespace {

// Refuses parts that would unpack to more than this (a damaged size or a zip bomb).
constexpr zip_uint64_t kMaxPartBytes = 256u * 1024 * 1024;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

const char *localName(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node &node, const char *name)
{
    return std::strcmp(localName(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_node c : node.children()) {
        if (is(c, name))
            return c;
    }
    return {};
}

// An attribute by local name ("r:id" and "id" of another prefix alike).
pugi::xml_attribute attribute(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const char *n = a.name();
        const char *colon = std::strrchr(n, ':');
        if (std::strcmp(colon ? colon + 1 : n, name) == 0)
            return a;
    }
    return {};
}

QString utf8(const char *s)
{
    return QString::fromUtf8(s);
}

// Texts of spreadsheet parts escape characters that XML cannot hold as _xHHHH_.
QString unescapeXString(const QString &s)
{
    if (!s.contains(QStringLiteral("_x")))
        return s;
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const ushort code = s.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The text of a shared-string item or an inline string: its own <t>, or the <t> of each rich
// text run; phonetic runs (<rPh>) are not part of the value.
QString stringItemText(const pugi::xml_node &item)
{
    QString text;
    for (pugi::xml_node c : item.children()) {
        if (is(c, "t")) {
            text += utf8(c.text().get());
        } else if (is(c, "r")) {
            for (pugi::xml_node t : c.children()) {
                if (is(t, "t"))
                    text += utf8(t.text().get());
            }
        }
    }
    return unescapeXString(text);
}

// Built-in number formats that show dates or times (the Chinese ones 27 to 36 and 50 to 58
// included).
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
        || (id >= 50 && id <= 58);
}

// A custom format code shows a date or time when, outside quoted texts, escapes and colour or
// condition brackets, it uses a date or time letter.
bool isDateFormatCode(const QString &code)
{
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i].toLower();
        if (ch == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                return false;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i; // the next character is shown or used for padding as it is
        } else if (ch == u'[') {
            const int end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                return true; // elapsed time: [h]:mm
            if (end < 0)
                return false;
            i = end;
        } else if (ch == u'y' || ch == u'm' || ch == u'd' || ch == u'h' || ch == u's') {
            return true;
        }
    }
    return false;
}

class Package
{
public:
    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    bool open(const QString &path, QString &error)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            error = QStringLiteral("ZIP 包无法打开（%1）").arg(utf8(zip_error_strerror(&ze)));
            zip_error_fini(&ze);
            return false;
        }
        return true;
    }

    bool exists(const QString &part) const
    {
        return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // Reads and parses one part; false with the reason in error.
    bool load(const QString &part, pugi::xml_document &doc, QString &error) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
        zip_stat_t st;
        if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
            error = QStringLiteral("缺少部件 %1").arg(part);
            return false;
        }
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartBytes) {
            error = QStringLiteral("部件 %1 过大").arg(part);
            return false;
        }
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        zip_int64_t got = -1;
        if (f) {
            got = bytes.isEmpty() ? 0 : zip_fread(f, bytes.data(), zip_uint64_t(bytes.size()));
            zip_fclose(f);
        }
        if (got != zip_int64_t(bytes.size())) {
            error = QStringLiteral("部件 %1 无法解压").arg(part);
            return false;
        }
        const pugi::xml_parse_result r = doc.load_buffer(
            bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata);
        if (!r) {
            error = QStringLiteral("部件 %1 不是有效的 XML（%2）").arg(part, utf8(r.description()));
            return false;
        }
        return true;
    }

private:
    zip_t *m_zip = nullptr;
};

struct Relationship
{
    QString type;
    QString target; // a part name, resolved against the source part's folder
};

QString resolvePart(const QString &sourcePart, const QString &target)
{
    QString path;
    if (target.startsWith(u'/')) {
        path = target.mid(1);
    } else {
        const int slash = sourcePart.lastIndexOf(u'/');
        path = (slash < 0 ? QString() : sourcePart.left(slash + 1)) + target;
    }
    QStringList out;
    for (const QString &seg : path.split(u'/', Qt::SkipEmptyParts)) {
        if (seg == QStringLiteral(".."))
            out.isEmpty() ? void() : out.removeLast();
        else if (seg != QStringLiteral("."))
            out << seg;
    }
    return out.join(u'/');
}

// Relationships of a part (from _rels/<name>.rels beside it), by id; none when it has no file.
QHash<QString, Relationship> relationships(const Package &pkg, const QString &part,
                                           QString &error, bool &ok)
{
    QHash<QString, Relationship> rels;
    const int slash = part.lastIndexOf(u'/');
    const QString relsPart = part.left(slash + 1) + QStringLiteral("_rels/")
        + part.mid(slash + 1) + QStringLiteral(".rels");
    ok = true;
    if (!pkg.exists(relsPart))
        return rels;
    pugi::xml_document doc;
    if (!pkg.load(relsPart, doc, error)) {
        ok = false;
        return rels;
    }
    for (pugi::xml_node r : child(doc, "Relationships").children()) {
        if (!is(r, "Relationship") || utf8(r.attribute("TargetMode").value()) == QLatin1String("External"))
            continue;
        rels.insert(utf8(r.attribute("Id").value()),
                    {utf8(r.attribute("Type").value()),
                     resolvePart(part, utf8(r.attribute("Target").value()))});
    }
    return rels;
}

// The part of the first relationship whose type ends in "/" + kind, or fallback.
QString partOfType(const QHash<QString, Relationship> &rels, const QString &kind,
                   const QString &fallback)
{
    for (const Relationship &r : rels) {
        if (r.type.endsWith(u'/' + kind))
            return r.target;
    }
    return fallback;
}

// "BC12" -> row 11, column 54. False for anything else.
bool parseReference(const char *ref, int &row, int &column)
{
    int col = 0;
    int i = 0;
    for (; ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        col = col * 26 + (ref[i] - 'A' + 1);
        if (col > kMaxColumns)
            return false;
    }
    if (i == 0 || ref[i] == 0)
        return false;
    int r = 0;
    for (; ref[i] >= '0' && ref[i] <= '9'; ++i) {
        r = r * 10 + (ref[i] - '0');
        if (r > kMaxRows)
            return false;
    }
    if (ref[i] != 0 || r == 0)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

struct Styles
{
    QList<bool> xfIsDate; // per cell format (the s attribute of a cell)
};

bool readStyles(const Package &pkg, const QString &part, Styles &styles, QString &error)
{
    if (part.isEmpty() || !pkg.exists(part))
        return true;
    pugi::xml_document doc;
    if (!pkg.load(part, doc, error))
        return false;
    const pugi::xml_node sheet = child(doc, "styleSheet");
    // A custom format may also redefine a built-in number.
    QHash<int, bool> customIsDate;
    for (pugi::xml_node f : child(sheet, "numFmts").children()) {
        if (is(f, "numFmt"))
            customIsDate.insert(f.attribute("numFmtId").as_int(-1),
                                isDateFormatCode(utf8(f.attribute("formatCode").value())));
    }
    for (pugi::xml_node xf : child(sheet, "cellXfs").children()) {
        if (!is(xf, "xf"))
            continue;
        const int id = xf.attribute("numFmtId").as_int(0);
        styles.xfIsDate << customIsDate.value(id, isBuiltInDateFormat(id));
    }
    return true;
}

bool readSharedStrings(const Package &pkg, const QString &part, QStringList &strings,
                       QString &error)
{
    if (part.isEmpty() || !pkg.exists(part))
        return true;
    pugi::xml_document doc;
    if (!pkg.load(part, doc, error))
        return false;
    for (pugi::xml_node si : child(doc, "sst").children()) {
        if (is(si, "si"))
            strings << stringItemText(si);
    }
    return true;
}

bool parseNumber(const char *text, double &value)
{
    bool ok = false;
    value = QByteArray(text).trimmed().toDouble(&ok);
    return ok;
}

struct SheetContext
{
    const QStringList &strings;
    const Styles &styles;
    bool date1904;
};

bool readCell(const pugi::xml_node &c, const SheetContext &ctx, Cell &cell, QString &error)
{
    const QString type = utf8(c.attribute("t").value());
    const pugi::xml_node v = child(c, "v");
    const char *value = v.text().get();
    if (type == QStringLiteral("inlineStr")) {
        cell.type = Cell::Type::Text;
        cell.text = stringItemText(child(c, "is"));
        return true;
    }
    if (!v)
        return true; // formatted only, or a formula without a cached value
    if (type == QStringLiteral("s")) {
        bool ok = false;
        const int index = QByteArray(value).trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= ctx.strings.size()) {
            error = QStringLiteral("单元格 %1 引用了不存在的共享字符串").arg(utf8(c.attribute("r").value()));
            return false;
        }
        cell.type = Cell::Type::Text;
        cell.text = ctx.strings.at(index);
    } else if (type == QStringLiteral("str")) {
        cell.type = Cell::Type::Text;
        cell.text = unescapeXString(utf8(value));
    } else if (type == QStringLiteral("b")) {
        cell.type = Cell::Type::Boolean;
        cell.number = std::strcmp(value, "0") == 0 ? 0 : 1;
    } else if (type == QStringLiteral("e")) {
        // an error value (#N/A, #DIV/0!) reads as an empty cell
    } else if (type == QStringLiteral("d")) {
        QDateTime dt = QDateTime::fromString(utf8(value), Qt::ISODateWithMs);
        dt.setTimeSpec(Qt::UTC);
        if (dt.isValid()) {
            cell.type = Cell::Type::Date;
            cell.dateTime = dt;
            cell.number = dateTimeToSerial(dt);
        }
    } else {
        double number = 0;
        if (!parseNumber(value, number)) {
            error = QStringLiteral("单元格 %1 的数值无效").arg(utf8(c.attribute("r").value()));
            return false;
        }
        cell.type = Cell::Type::Number;
        cell.number = number;
        const int xf = c.attribute("s").as_int(0);
        if (xf >= 0 && xf < ctx.styles.xfIsDate.size() && ctx.styles.xfIsDate.at(xf)) {
            const QDateTime dt = serialToDateTime(number, ctx.date1904);
            if (dt.isValid()) {
                cell.type = Cell::Type::Date;
                cell.dateTime = dt;
            }
        }
    }
    return true;
}

bool readWorksheet(const Package &pkg, const QString &part, const SheetContext &ctx,
                   Sheet &sheet, QString &error)
{
    pugi::xml_document doc;
    if (!pkg.load(part, doc, error))
        return false;
    const pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
    int row = -1;
    for (pugi::xml_node r : data.children()) {
        if (!is(r, "row"))
            continue;
        // Row and cell references may be left out: they then follow the previous one.
        const int number = r.attribute("r").as_int(0);
        row = number > 0 ? number - 1 : row + 1;
        if (row >= kMaxRows) {
            error = QStringLiteral("行号 %1 超出范围").arg(row + 1);
            return false;
        }
        int column = -1;
        for (pugi::xml_node c : r.children()) {
            if (!is(c, "c"))
                continue;
            const pugi::xml_attribute ref = c.attribute("r");
            int cellRow = row;
            if (ref) {
                if (!parseReference(ref.value(), cellRow, column)) {
                    error = QStringLiteral("单元格引用 %1 无效").arg(utf8(ref.value()));
                    return false;
                }
            } else if (++column >= kMaxColumns) {
                error = QStringLiteral("列号超出范围");
                return false;
            }
            Cell cell;
            if (!readCell(c, ctx, cell, error))
                return false;
            sheet.setCell(cellRow, column, std::move(cell));
        }
    }
    return true;
}

} // namespace

bool readXlsx(const QString &path, QList<Sheet> &sheets, QString &error)
{
    Package pkg;
    if (!pkg.open(path, error))
        return false;

    bool ok = true;
    const QHash<QString, Relationship> rootRels = relationships(pkg, QString(), error, ok);
    if (!ok)
        return false;
    const QString workbookPart =
        partOfType(rootRels, QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
    pugi::xml_document workbook;
    if (!pkg.load(workbookPart, workbook, error))
        return false;
    const pugi::xml_node wb = child(workbook, "workbook");
    if (!wb) {
        error = QStringLiteral("%1 不是工作簿部件").arg(workbookPart);
        return false;
    }
    const QHash<QString, Relationship> rels = relationships(pkg, workbookPart, error, ok);
    if (!ok)
        return false;

    QStringList strings;
    Styles styles;
    if (!readSharedStrings(pkg, partOfType(rels, QStringLiteral("sharedStrings"), QString()),
                           strings, error)
        || !readStyles(pkg, partOfType(rels, QStringLiteral("styles"), QString()), styles, error))
        return false;

    const pugi::xml_attribute d1904 = child(wb, "workbookPr").attribute("date1904");
    const QString d1904Text = utf8(d1904.value());
    const SheetContext ctx{strings, styles,
                           d1904Text == QStringLiteral("1") || d1904Text == QStringLiteral("true")};

    for (pugi::xml_node s : child(wb, "sheets").children()) {
        if (!is(s, "sheet"))
            continue;
        const QString name = unescapeXString(utf8(s.attribute("name").value()));
        const auto rel = rels.constFind(utf8(attribute(s, "id").value()));
        if (rel == rels.constEnd()) {
            error = QStringLiteral("工作表“%1”没有对应的部件").arg(name);
            return false;
        }
        if (!rel->type.endsWith(QStringLiteral("/worksheet")))
            continue; // chart and dialog sheets hold no cells
        Sheet sheet(name);
        if (!readWorksheet(pkg, rel->target, ctx, sheet, error))
            return false;
        sheets.append(std::move(sheet));
    }
    return true;
}

} // namespace office::detail
