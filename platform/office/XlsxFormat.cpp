// .xlsx (Office Open XML spreadsheets) through libzip. The parts are found through their
// relationships as the packaging rules say; element names are compared without their
// namespace prefix, so files of other producers with prefixed elements read the same. The small
// parts (relationships, workbook, styles) are read whole with pugixml; the sheets and the shared
// strings, which grow with the data, are read as a stream with QXmlStreamReader, so memory
// grows with the cells kept and not with the XML (a document tree takes some 20 bytes per byte
// of XML). The unpacked bytes and the cells of one workbook are capped (WorkbookFormats.h).

#include "WorkbookFormats.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>

namespace office::detail {

namespace {

// The parts read whole are a few kilobytes in any real workbook.
constexpr zip_uint64_t kMaxWholePartBytes = 32u * 1024 * 1024;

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
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxWholePartBytes) {
            error = QStringLiteral("部件 %1 过大").arg(part);
            return false;
        }
        if (!charge(qint64(st.size))) {
            error = tooLargeReason();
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

    // Streams one part into reader: each call to more() hands the reader the next piece.
    class Stream
    {
    public:
        Stream(const Package &pkg, QXmlStreamReader &reader) : m_pkg(pkg), m_reader(reader) {}
        ~Stream()
        {
            if (m_file)
                zip_fclose(m_file);
        }
        bool open(const QString &part, QString &error)
        {
            const zip_int64_t index =
                zip_name_locate(m_pkg.m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
            m_file = index < 0 ? nullptr : zip_fopen_index(m_pkg.m_zip, zip_uint64_t(index), 0);
            if (!m_file)
                error = QStringLiteral("缺少部件 %1").arg(part);
            return m_file != nullptr;
        }
        // The next token; a piece cut off at the end of what was read so far is read on.
        QXmlStreamReader::TokenType next()
        {
            for (;;) {
                const QXmlStreamReader::TokenType t = m_reader.readNext();
                if (t != QXmlStreamReader::Invalid
                    || m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_end)
                    return t;
                char buffer[65536];
                const zip_int64_t got = zip_fread(m_file, buffer, sizeof buffer);
                if (got < 0) {
                    m_broken = true;
                    return QXmlStreamReader::Invalid;
                }
                if (got == 0) {
                    m_end = true;
                    continue;
                }
                if (!m_pkg.charge(got)) {
                    m_tooLarge = true;
                    return QXmlStreamReader::Invalid;
                }
                m_reader.addData(QByteArray(buffer, qsizetype(got)));
            }
        }
        // Why next() gave Invalid, for the part's name.
        QString failure(const QString &part) const
        {
            if (m_tooLarge)
                return tooLargeReason();
            if (m_broken)
                return QStringLiteral("部件 %1 无法解压").arg(part);
            return QStringLiteral("部件 %1 不是有效的 XML（%2）").arg(part, m_reader.errorString());
        }

    private:
        const Package &m_pkg;
        QXmlStreamReader &m_reader;
        zip_file_t *m_file = nullptr;
        bool m_end = false, m_broken = false, m_tooLarge = false;
    };

    // Counts unpacked bytes against the workbook's limit; false once past it.
    bool charge(qint64 bytes) const
    {
        m_unpacked += bytes;
        return m_unpacked <= kMaxWorkbookBytes;
    }

private:
    zip_t *m_zip = nullptr;
    mutable qint64 m_unpacked = 0;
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
    QXmlStreamReader xml;
    Package::Stream stream(pkg, xml);
    if (!stream.open(part, error))
        return false;
    // An item's text is its own <t>, or the <t> of each rich text run; phonetic runs (<rPh>)
    // are not part of the value.
    int depth = 0, itemDepth = -1, phoneticDepth = -1, textDepth = -1;
    QString text;
    for (;;) {
        switch (stream.next()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.name();
            if (itemDepth < 0 && depth == 2 && name == u"si") {
                itemDepth = depth;
                text.clear();
            } else if (itemDepth >= 0 && phoneticDepth < 0 && name == u"rPh") {
                phoneticDepth = depth;
            } else if (itemDepth >= 0 && phoneticDepth < 0 && name == u"t"
                       && (depth == itemDepth + 1 || depth == itemDepth + 2)) {
                textDepth = depth;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (textDepth >= 0)
                text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == textDepth)
                textDepth = -1;
            else if (depth == phoneticDepth)
                phoneticDepth = -1;
            else if (depth == itemDepth) {
                itemDepth = -1;
                strings << unescapeXString(text);
                // the strings are kept for the whole workbook: they count against its bytes
                // again, so that a part of many tiny strings cannot take gigabytes
                if (!pkg.charge(text.size() * 2 + 32)) {
                    error = tooLargeReason();
                    return false;
                }
            }
            --depth;
            break;
        case QXmlStreamReader::EndDocument:
            return true;
        case QXmlStreamReader::Invalid:
            error = stream.failure(part);
            return false;
        default:
            break;
        }
    }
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

// What the stream gave of one <c> element.
struct RawCell
{
    QString ref;
    QString type; // the t attribute
    int xf = 0;   // the s attribute
    bool hasValue = false;
    QString value; // <v>
    QString inlineText; // <is>
};

bool readCell(const RawCell &c, const SheetContext &ctx, Cell &cell, QString &error)
{
    const QString &type = c.type;
    if (type == QStringLiteral("inlineStr")) {
        cell.type = Cell::Type::Text;
        cell.text = unescapeXString(c.inlineText);
        return true;
    }
    if (!c.hasValue)
        return true; // formatted only, or a formula without a cached value
    const QByteArray value = c.value.toUtf8();
    if (type == QStringLiteral("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= ctx.strings.size()) {
            error = QStringLiteral("单元格 %1 引用了不存在的共享字符串").arg(c.ref);
            return false;
        }
        cell.type = Cell::Type::Text;
        cell.text = ctx.strings.at(index);
    } else if (type == QStringLiteral("str")) {
        cell.type = Cell::Type::Text;
        cell.text = unescapeXString(c.value);
    } else if (type == QStringLiteral("b")) {
        cell.type = Cell::Type::Boolean;
        cell.number = value == "0" ? 0 : 1;
    } else if (type == QStringLiteral("e")) {
        // an error value (#N/A, #DIV/0!) reads as an empty cell
    } else if (type == QStringLiteral("d")) {
        QDateTime dt = QDateTime::fromString(c.value, Qt::ISODateWithMs);
        dt.setTimeSpec(Qt::UTC);
        if (dt.isValid()) {
            cell.type = Cell::Type::Date;
            cell.dateTime = dt;
            cell.number = dateTimeToSerial(dt);
        }
    } else {
        double number = 0;
        if (!parseNumber(value.constData(), number)) {
            error = QStringLiteral("单元格 %1 的数值无效").arg(c.ref);
            return false;
        }
        cell.type = Cell::Type::Number;
        cell.number = number;
        if (c.xf >= 0 && c.xf < ctx.styles.xfIsDate.size() && ctx.styles.xfIsDate.at(c.xf)) {
            const QDateTime dt = serialToDateTime(number, ctx.date1904);
            if (dt.isValid()) {
                cell.type = Cell::Type::Date;
                cell.dateTime = dt;
            }
        }
    }
    return true;
}

// Reads the cells of <sheetData> (worksheet > sheetData > row > c) as a stream; cells counts
// the cells of the whole workbook.
bool readWorksheet(const Package &pkg, const QString &part, const SheetContext &ctx,
                   Sheet &sheet, qint64 &cells, QString &error)
{
    QXmlStreamReader xml;
    Package::Stream stream(pkg, xml);
    if (!stream.open(part, error))
        return false;
    // Depths: 1 worksheet, 2 sheetData, 3 row, 4 c, 5 v / is / f, 6 and 7 the texts of <is>.
    int depth = 0;
    bool inData = false;
    int row = -1, column = -1;
    bool inCell = false, inValue = false, inInline = false;
    int inlineTextDepth = -1, phoneticDepth = -1;
    RawCell raw;
    for (;;) {
        switch (stream.next()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.name();
            if (depth == 2 && name == u"sheetData") {
                inData = true;
            } else if (inData && depth == 3 && name == u"row") {
                // Row and cell references may be left out: they then follow the previous one.
                bool ok = false;
                const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                row = ok && number > 0 ? number - 1 : row + 1;
                if (row >= kMaxRows) {
                    error = QStringLiteral("行号 %1 超出范围").arg(row + 1);
                    return false;
                }
                column = -1;
            } else if (inData && depth == 4 && name == u"c") {
                inCell = true;
                raw = RawCell();
                const QXmlStreamAttributes attributes = xml.attributes();
                raw.ref = attributes.value(QLatin1String("r")).toString();
                raw.type = attributes.value(QLatin1String("t")).toString();
                raw.xf = attributes.value(QLatin1String("s")).toInt();
            } else if (inCell && depth == 5 && name == u"v") {
                inValue = true;
                raw.hasValue = true;
            } else if (inCell && depth == 5 && name == u"is") {
                inInline = true;
            } else if (inInline && phoneticDepth < 0 && name == u"rPh") {
                phoneticDepth = depth;
            } else if (inInline && phoneticDepth < 0 && name == u"t" && (depth == 6 || depth == 7)) {
                inlineTextDepth = depth;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inValue)
                raw.value += xml.text();
            else if (inlineTextDepth >= 0)
                raw.inlineText += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == inlineTextDepth)
                inlineTextDepth = -1;
            else if (depth == phoneticDepth)
                phoneticDepth = -1;
            else if (inCell && depth == 5) {
                inValue = false;
                inInline = false;
            } else if (inCell && depth == 4) {
                inCell = false;
                int cellRow = row;
                if (!raw.ref.isNull()) {
                    if (!parseReference(raw.ref.toLatin1().constData(), cellRow, column)) {
                        error = QStringLiteral("单元格引用 %1 无效").arg(raw.ref);
                        return false;
                    }
                } else if (++column >= kMaxColumns) {
                    error = QStringLiteral("列号超出范围");
                    return false;
                }
                Cell cell;
                if (!readCell(raw, ctx, cell, error))
                    return false;
                if (!cell.isEmpty() && ++cells > kMaxWorkbookCells) {
                    error = tooLargeReason();
                    return false;
                }
                sheet.setCell(cellRow, column, std::move(cell));
            } else if (depth == 2) {
                inData = false;
            }
            --depth;
            break;
        case QXmlStreamReader::EndDocument:
            return true;
        case QXmlStreamReader::Invalid:
            error = stream.failure(part);
            return false;
        default:
            break;
        }
    }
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

    // Two sheets naming one part would read it twice: a few kilobytes of file could then
    // unpack many times over, and no producer writes such a workbook.
    QSet<QString> sheetParts;
    qint64 cells = 0;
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
        if (sheetParts.contains(rel->target.toLower())) {
            error = QStringLiteral("工作表“%1”与另一工作表使用同一部件 %2").arg(name, rel->target);
            return false;
        }
        sheetParts.insert(rel->target.toLower());
        Sheet sheet(name);
        if (!readWorksheet(pkg, rel->target, ctx, sheet, cells, error))
            return false;
        sheets.append(std::move(sheet));
    }
    return true;
}

} // namespace office::detail
