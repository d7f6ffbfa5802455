// Report template format, version 1. A UTF-8 XML document:
//
// <report version="1">
//   <page paper="A4" width="11906" height="16838" orientation="portrait|landscape"
//         left="360" top="360" right="360" bottom="360"/>       portrait paper size, margins
//   <table name="Command">                                      the first database table
//     <field name="qty" type="text|integer|number|boolean|date|datetime|binary"/> ...
//     <logon server="" database="" user=""/>                    never a password
//   </table>
//   <sql>query string</sql>
//   <selection>record selection formula</selection>
//   <formula name="fu1">formula text</formula> ...
//   <group condition="{@fu1}" direction="asc|desc"/> ...        group 1 first
//   <sort field="{Command.a}" direction="asc|desc"/> ...         at most six
//   <section name="D" kind="reportHeader|pageHeader|groupHeader|details|groupFooter|
//                           reportFooter|pageFooter" group="n" height="300"
//            suppress="0|1" newPageBefore="0|1" newPageAfter="0|1" repeat="0|1">
//     <text|field|line|box|summary|picture name="Text1" left="0" top="0" width="1440" height="225"
//           color="#rrggbb" align="default|left|center|right" border="0|1" canGrow="0|1"
//           lineWidth="10" source="{Command.a}" kind="sum|count" suppressDuplicates="0|1">
//       <font face="宋体" size="9" weight="400" italic="0|1" underline="0|1"/>
//       <content>text of a text object, file of a picture</content>
//       <number decimals="2" rounding="9" thousands="0|1" negative="minus|trailing|brackets"
//               symbol="%" symbolFormat="2" symbolPosition="3"/>
//       <condition name="DecimalPlaces">formula</condition> ...
//     </text>
//   </section> ...
// </report>
//
// Sections print in the order of their kind, and in file order within a kind. Attributes
// that are left out take the defaults of the object model. Unknown elements are an error, so
// that a misspelt template is reported rather than silently printed wrong.

#include "TemplateFile.h"

#include "ReportFonts.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace report {

namespace {

// Used in both directions, by readTable() and templateXml(), so a changed name affects reading and
// writing together. A type without a row would be written without its type attribute and read back
// as Text.
const struct
{
    FieldType type;
    const char *name;
} kFieldTypes[] = {{FieldType::Text, "text"},       {FieldType::Integer, "integer"},
                   {FieldType::Number, "number"},   {FieldType::Boolean, "boolean"},
                   {FieldType::Date, "date"},       {FieldType::DateTime, "datetime"},
                   {FieldType::Binary, "binary"}};

// The element names of the objects in a section. Each ObjectKind needs a row, as writeObject()
// opens the element from here, and the names must differ, as readSection() relies on one match per
// element.
const struct
{
    ObjectKind kind;
    const char *name;
} kObjectKinds[] = {{ObjectKind::Text, "text"}, {ObjectKind::Field, "field"},
                    {ObjectKind::Line, "line"}, {ObjectKind::Box, "box"},
                    {ObjectKind::Summary, "summary"}, {ObjectKind::Picture, "picture"}};

// Indexed by the enum value in reading as well as in writing, so the order must be that of
// Alignment: "center" stands at 2, which is Alignment::Center.
const char *kAlignments[] = {"default", "left", "center", "right"};
// In the order of NegativeFormat, for the same reason.
const char *kNegatives[] = {"minus", "trailing", "brackets"};

// Alpha is not kept: qRgb(255, 0, 0) is written as "#ff0000".
QString colorName(QRgb c) { return QColor(c).name(QColor::HexRgb); }

// XML readers turn a carriage return of the content into a plain line break, and the stream
// writer does not escape it; texts keep their CR LF line breaks through a marker that is
// replaced by a character reference once the document is written.
const QChar kCrMarker(0xE00D);
// Only the CR is replaced; the LF of a CR LF pair stays in the text as an ordinary line break
// after the marker.
QString markCr(QString text) { return text.replace(u'\r', kCrMarker); }
void writeText(QXmlStreamWriter &w, const QString &text) { w.writeCharacters(markCr(text)); }

// Walks the XML forward once and fills a Report, so a Reader serves for a single read(). A
// function that handles an element is entered on its start tag and must leave the stream on its
// end tag, through text(), skipCurrentElement() or a loop over the children; otherwise the loop of
// the caller loses its level. Attributes belong to the current start tag and must be read before
// the stream moves on.
class Reader
{
public:
    Reader(const QByteArray &xml, const QString &fileName) : m_xml(xml), m_file(fileName) {}

    std::unique_ptr<Report> read()
    {
        auto report = std::make_unique<Report>();
        // An empty file, or one that is not XML, has no start element and ends here.
        if (!m_xml.readNextStartElement())
            fail(QStringLiteral("不是报表模板"));
        if (m_xml.name() != u"report")
            fail(QStringLiteral("根元素应为 report"));
        // Compared as text, so a missing version is refused, and so is "1.0".
        if (m_xml.attributes().value("version") != u"1")
            fail(QStringLiteral("不支持的模板版本"));
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"page")
                readPage(report->page);
            else if (name == u"table")
                readTable(report->table());
            else if (name == u"sql")
                report->sqlQueryString = text();
            else if (name == u"selection")
                report->recordSelectionFormula = text();
            else if (name == u"formula") {
                // Kept in a variable because text() moves on to the end tag, where the attribute
                // can no longer be read.
                const QString n = required("name");
                if (report->findFormula(n))
                    fail(QStringLiteral("公式字段 %1 重复").arg(n));
                report->addFormula(n, text());
            } else if (name == u"group") {
                // A group gets its number from its place in the file: the first is group 1, the
                // number its sections give in their group attribute.
                Group g;
                g.condition = required("condition");
                g.direction = direction();
                m_xml.skipCurrentElement();
                report->groups.append(g);
            } else if (name == u"sort") {
                const QString f = required("field");
                const int d = direction();
                m_xml.skipCurrentElement();
                // Passing the message of addSortField() through fail() adds the file name and the
                // line to it.
                try {
                    report->addSortField(f, d);
                } catch (const Error &e) {
                    fail(e.message());
                }
            } else if (name == u"section")
                readSection(*report);
            else
                unknown();
        }
        // The loop ends in the same way at the closing tag and at malformed XML, and only this
        // check tells them apart. The child loops in readTable(), readSection() and readObject()
        // make no check of their own: after an error they stop, the loop above stops too, and the
        // error is reported here instead of a truncated report being returned.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return report;
    }

private:
    // The line is the one the stream has reached, so after text() it is where the element ends.
    // Being noreturn lets flag() and choice() finish with a call to it instead of a return.
    [[noreturn]] void fail(const QString &what)
    {
        throw Error(QStringLiteral("报表模板 %1 有误（第 %2 行）：%3")
                        .arg(m_file)
                        .arg(m_xml.lineNumber())
                        .arg(what));
    }
    [[noreturn]] void unknown() { fail(QStringLiteral("未知元素 %1").arg(m_xml.name())); }

    // Must be called on a start tag and leaves the stream on the matching end tag. A child element
    // inside the text is an error, so a "<" that was not escaped in a formula is reported and does
    // not cut the formula short.
    QString text()
    {
        const QString t = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return t;
    }

    // Checks that the attribute is present, not that it has a value: name="" passes and gives an
    // empty string.
    QString required(const char *attr)
    {
        if (!m_xml.attributes().hasAttribute(attr))
            fail(QStringLiteral("%1 缺少属性 %2").arg(m_xml.name(), QLatin1String(attr)));
        return m_xml.attributes().value(attr).toString();
    }

    // Most callers pass the field's present value as def, so a missing attribute keeps the default
    // of the object model. Text such as "12.5" or "12pt" is an error and is not rounded or cut.
    int number(const char *attr, int def)
    {
        const auto v = m_xml.attributes().value(attr);
        if (v.isNull())
            return def;
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("属性 %1 不是整数：%2").arg(QLatin1String(attr), v));
        return n;
    }

    // Accepts numbers above 0 only, which suits its use for the font size, since QFont needs a
    // positive point size.
    double real(const char *attr, double def)
    {
        const auto v = m_xml.attributes().value(attr);
        if (v.isNull())
            return def;
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok || n <= 0)
            fail(QStringLiteral("属性 %1 不是正数：%2").arg(QLatin1String(attr), v));
        return n;
    }

    // The spellings are exact: "1", "true", "0" and "false" are understood, while "TRUE" or "yes"
    // is an error.
    bool flag(const char *attr, bool def)
    {
        const auto v = m_xml.attributes().value(attr);
        if (v.isNull())
            return def;
        if (v == u"1" || v == u"true")
            return true;
        if (v == u"0" || v == u"false")
            return false;
        fail(QStringLiteral("属性 %1 应为 0 或 1：%2").arg(QLatin1String(attr), v));
    }

    // Returns the index of the matching name, which callers cast to an enum or compare:
    // align="right" gives 3, which is Alignment::Right. The names of a list must therefore stand
    // in the order of the enum they are cast to.
    template<typename T, size_t N>
    int choice(const char *attr, const T (&names)[N], int def)
    {
        const auto v = m_xml.attributes().value(attr);
        if (v.isNull())
            return def;
        for (size_t i = 0; i < N; ++i)
            if (v == QLatin1String(names[i]))
                return int(i);
        fail(QStringLiteral("属性 %1 的值无效：%2").arg(QLatin1String(attr), v));
    }

    // Gives 0 for ascending, also when the attribute is missing, and 1 for descending;
    // templateXml() writes back any value other than 0 as "desc".
    int direction()
    {
        static const char *dirs[] = {"asc", "desc"};
        return choice("direction", dirs, 0);
    }

    // QColor also understands colour names, so "red" is read like "#ff0000"; templateXml() writes
    // the hexadecimal form.
    QRgb color(const char *attr, QRgb def)
    {
        const auto v = m_xml.attributes().value(attr);
        if (v.isNull())
            return def;
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("属性 %1 不是颜色：%2").arg(QLatin1String(attr), v));
        return c.rgb();
    }

    void readPage(PageSettings &p)
    {
        p.paperName = m_xml.attributes().value("paper").toString();
        p.paperWidth = number("width", p.paperWidth);
        p.paperHeight = number("height", p.paperHeight);
        static const char *orient[] = {"portrait", "landscape"};
        // The index is cast, so this list must follow the values of Orientation.
        p.orientation = Orientation(choice("orientation", orient, 0));
        p.leftMargin = number("left", p.leftMargin);
        p.topMargin = number("top", p.topMargin);
        p.rightMargin = number("right", p.rightMargin);
        p.bottomMargin = number("bottom", p.bottomMargin);
        // Checked once both sizes are known, whether they come from the file or are defaults.
        // Landscape does not swap them here; they stay the sizes of the portrait sheet.
        if (p.paperWidth <= 0 || p.paperHeight <= 0)
            fail(QStringLiteral("纸张大小无效"));
        m_xml.skipCurrentElement();
    }

    void readTable(Table &t)
    {
        t.name = required("name");
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"field") {
                Column c;
                c.name = required("name");
                const auto type = m_xml.attributes().value("type");
                // A field without a type attribute counts as found and keeps the Column default,
                // Text; a type that is given but not in the table is an error.
                bool found = type.isNull();
                for (const auto &ft : kFieldTypes)
                    if (type == QLatin1String(ft.name)) {
                        c.type = ft.type;
                        found = true;
                    }
                if (!found)
                    fail(QStringLiteral("未知字段类型 %1").arg(type));
                t.fields.append(c);
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == u"logon") {
                t.logOn.server = m_xml.attributes().value("server").toString();
                t.logOn.database = m_xml.attributes().value("database").toString();
                t.logOn.user = m_xml.attributes().value("user").toString();
                m_xml.skipCurrentElement();
            } else
                unknown();
        }
    }

    void readSection(Report &report)
    {
        const QString name = required("name");
        // Has no value until sectionKindFromName() succeeds; in the other case fail() throws
        // before it is used.
        SectionKind kind;
        if (!sectionKindFromName(required("kind"), &kind))
            fail(QStringLiteral("节 %1 的类型无效").arg(name));
        const int group = number("group", 0);
        const bool isGroup = kind == SectionKind::GroupHeader || kind == SectionKind::GroupFooter;
        // A group section needs a number from 1 up, and other sections must not have one. A
        // groupFooter without a group gives true != false and fails; a details section with
        // group="2" gives false != true and fails as well.
        if (isGroup != (group > 0))
            fail(QStringLiteral("节 %1 的组号无效").arg(name));
        if (report.findSection(name))
            fail(QStringLiteral("节名 %1 重复").arg(name));
        // The section joins the report before its objects are read, so the name checks below cover
        // the objects of earlier sections and those already read for this one.
        Section &s = report.addSection(name, kind, group);
        s.height = number("height", s.height);
        s.suppress = flag("suppress", false);
        s.newPageBefore = flag("newPageBefore", false);
        s.newPageAfter = flag("newPageAfter", false);
        s.repeatOnEachPage = flag("repeat", false);
        if (s.height < 0)
            fail(QStringLiteral("节 %1 的高度无效").arg(name));
        while (m_xml.readNextStartElement()) {
            bool found = false;
            // The loop goes on after a match. By then readObject() has moved to the end tag, which
            // has the same name, so the remaining rows, all with other names, cannot match a
            // second time.
            for (const auto &k : kObjectKinds)
                if (m_xml.name() == QLatin1String(k.name)) {
                    found = true;
                    auto o = std::make_unique<ReportObject>(k.kind, required("name"));
                    readObject(*o);
                    // adopt() makes the same check, but its message has no file name or line;
                    // testing first gives an error that has both.
                    if (report.findObject(o->name()))
                        fail(QStringLiteral("报表对象名 %1 重复").arg(o->name()));
                    s.adopt(std::move(o));
                }
            if (!found)
                unknown();
        }
    }

    // The attributes come first, because the loop over the child elements leaves the start tag
    // behind. Child elements may come in any order, and a kind of object is not refused a child it
    // has no use for.
    void readObject(ReportObject &o)
    {
        o.left = number("left", o.left);
        o.top = number("top", o.top);
        o.width = number("width", o.width);
        o.height = number("height", o.height);
        o.color = color("color", o.color);
        o.alignment = Alignment(choice("align", kAlignments, 0));
        o.border = flag("border", false);
        o.canGrow = flag("canGrow", false);
        o.lineWidth = number("lineWidth", o.lineWidth);
        o.field = m_xml.attributes().value("source").toString();
        static const char *kinds[] = {"sum", "count"};
        // The index cannot be cast here as it is for the other lists: "count" is at 1, while
        // SummaryKind::Count is 6.
        o.summaryKind = choice("kind", kinds, 0) == 0 ? SummaryKind::Sum : SummaryKind::Count;
        o.suppressIfDuplicated = flag("suppressDuplicates", false);
        // These two kinds take what they show from the source; the others can do without it.
        if ((o.kind() == ObjectKind::Field || o.kind() == ObjectKind::Summary) && o.field.isEmpty())
            fail(QStringLiteral("对象 %1 缺少 source").arg(o.name()));
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == u"font") {
                // The element replaces the whole font instead of changing single parts of the
                // default: without a size it gives 9 pt, without a weight 400. reportFont() also
                // makes sure that the substitutions for the face are registered.
                QFont f = reportFont(required("face"), real("size", 9));
                // Qt takes weights from 1 to 1000, so a value outside is moved to the nearer end:
                // 0 becomes 1.
                f.setWeight(QFont::Weight(qBound(1, number("weight", 400), 1000)));
                f.setItalic(flag("italic", false));
                f.setUnderline(flag("underline", false));
                o.font = f;
                m_xml.skipCurrentElement();
            } else if (n == u"content") {
                o.text = text();
            } else if (n == u"number") {
                NumberFormat &nf = o.number;
                nf.decimals = number("decimals", nf.decimals);
                nf.roundingSetting = number("rounding", nf.roundingSetting);
                nf.thousands = flag("thousands", nf.thousands);
                nf.negative = NegativeFormat(choice("negative", kNegatives, 0));
                nf.symbol = m_xml.attributes().value("symbol").toString();
                nf.symbolFormat = number("symbolFormat", 0);
                nf.symbolPosition = number("symbolPosition", 0);
                m_xml.skipCurrentElement();
            } else if (n == u"condition") {
                // Read in a statement of its own because C++ does not fix the order in which
                // arguments are evaluated, and text() would leave the start tag. An empty formula
                // adds no entry, as setConditionFormula() removes the name instead.
                const QString name = required("name");
                o.setConditionFormula(name, text());
            } else
                unknown();
        }
    }

    QXmlStreamReader m_xml;
    QString m_file;
};

// The counterpart of Reader::readObject(). Attributes have to be written before the first child
// element, while the start tag is still open. What is left out must equal the default the reader
// assumes, so a changed default has to be changed on both sides, or saved templates come back
// different.
void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    for (const auto &k : kObjectKinds)
        if (k.kind == o.kind())
            w.writeStartElement(QLatin1String(k.name));
    w.writeAttribute("name", o.name());
    w.writeAttribute("left", QString::number(o.left));
    w.writeAttribute("top", QString::number(o.top));
    w.writeAttribute("width", QString::number(o.width));
    w.writeAttribute("height", QString::number(o.height));
    w.writeAttribute("color", colorName(o.color));
    if (o.alignment != Alignment::Default)
        w.writeAttribute("align", QLatin1String(kAlignments[int(o.alignment)]));
    if (o.border)
        w.writeAttribute("border", "1");
    if (o.canGrow)
        w.writeAttribute("canGrow", "1");
    if (o.kind() == ObjectKind::Line || o.kind() == ObjectKind::Box)
        w.writeAttribute("lineWidth", QString::number(o.lineWidth));
    if (!o.field.isEmpty())
        w.writeAttribute("source", o.field);
    if (o.kind() == ObjectKind::Summary)
        w.writeAttribute("kind", o.summaryKind == SummaryKind::Sum ? "sum" : "count");
    if (o.suppressIfDuplicated)
        w.writeAttribute("suppressDuplicates", "1");

    // Lines, boxes and pictures are saved without a font and get the default font when read back.
    if (o.kind() != ObjectKind::Line && o.kind() != ObjectKind::Box
        && o.kind() != ObjectKind::Picture) {
        // The attributes that follow belong to this empty element until the next element or text
        // is written.
        w.writeEmptyElement("font");
        w.writeAttribute("face", o.font.family());
        w.writeAttribute("size", QString::number(o.font.pointSizeF()));
        w.writeAttribute("weight", QString::number(int(o.font.weight())));
        if (o.font.italic())
            w.writeAttribute("italic", "1");
        if (o.font.underline())
            w.writeAttribute("underline", "1");
    }
    // For a picture the text is the path of its image file.
    if (o.kind() == ObjectKind::Text || o.kind() == ObjectKind::Picture)
        {
        w.writeStartElement("content");
        writeText(w, o.text);
        w.writeEndElement();
    }
    if (o.kind() == ObjectKind::Field || o.kind() == ObjectKind::Summary) {
        const NumberFormat &nf = o.number;
        w.writeEmptyElement("number");
        w.writeAttribute("decimals", QString::number(nf.decimals));
        w.writeAttribute("rounding", QString::number(nf.roundingSetting));
        // Written in both cases, because the default is true: leaving out a 0 would turn the
        // separators on again when the template is read.
        w.writeAttribute("thousands", nf.thousands ? "1" : "0");
        w.writeAttribute("negative", QLatin1String(kNegatives[int(nf.negative)]));
        if (!nf.symbol.isEmpty())
            w.writeAttribute("symbol", nf.symbol);
        if (nf.symbolFormat)
            w.writeAttribute("symbolFormat", QString::number(nf.symbolFormat));
        if (nf.symbolPosition)
            w.writeAttribute("symbolPosition", QString::number(nf.symbolPosition));
    }
    // QMap runs through its keys in sorted order, so saving the same object again gives the same
    // text.
    for (auto it = o.conditions.cbegin(); it != o.conditions.cend(); ++it) {
        w.writeStartElement("condition");
        w.writeAttribute("name", it.key());
        writeText(w, it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
}

} // namespace

// fileName serves for the error messages only. The folder of the report is not set here; a caller
// that parses from memory has to do that itself if pictures have relative paths.
std::unique_ptr<Report> parseTemplate(const QByteArray &xml, const QString &fileName)
{
    return Reader(xml, fileName).read();
}

std::unique_ptr<Report> openReport(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开报表模板 %1：%2").arg(path, f.errorString()));
    auto report = parseTemplate(f.readAll(), path);
    // Relative picture paths start from this folder, so it is stored as an absolute path and does
    // not depend on the current directory later.
    report->folder = QFileInfo(path).absolutePath();
    return report;
}

// Writes the elements in the order given at the top of the file. Optional parts are left out when
// empty, which the reader takes as the default. The result is UTF-8, with the CR markers already
// replaced.
QByteArray templateXml(const Report &report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The line breaks and indents fall between elements, where readNextStartElement() passes over
    // them on reading.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement("report");
    w.writeAttribute("version", "1");

    const PageSettings &p = report.page;
    w.writeEmptyElement("page");
    w.writeAttribute("paper", p.paperName);
    w.writeAttribute("width", QString::number(p.paperWidth));
    w.writeAttribute("height", QString::number(p.paperHeight));
    w.writeAttribute("orientation",
                     p.orientation == Orientation::Portrait ? "portrait" : "landscape");
    w.writeAttribute("left", QString::number(p.leftMargin));
    w.writeAttribute("top", QString::number(p.topMargin));
    w.writeAttribute("right", QString::number(p.rightMargin));
    w.writeAttribute("bottom", QString::number(p.bottomMargin));

    const Table &t = report.table();
    w.writeStartElement("table");
    w.writeAttribute("name", t.name);
    for (const Column &c : t.fields) {
        w.writeEmptyElement("field");
        w.writeAttribute("name", c.name);
        for (const auto &ft : kFieldTypes)
            if (ft.type == c.type)
                w.writeAttribute("type", QLatin1String(ft.name));
    }
    // One filled entry is enough to write all three; with none the element is left out and the
    // reader leaves the log-on data alone.
    if (!t.logOn.server.isEmpty() || !t.logOn.database.isEmpty() || !t.logOn.user.isEmpty()) {
        w.writeEmptyElement("logon");
        w.writeAttribute("server", t.logOn.server);
        w.writeAttribute("database", t.logOn.database);
        w.writeAttribute("user", t.logOn.user);
    }
    w.writeEndElement();

    if (!report.sqlQueryString.isEmpty()) {
        w.writeStartElement("sql");
        writeText(w, report.sqlQueryString);
        w.writeEndElement();
    }
    if (!report.recordSelectionFormula.isEmpty()) {
        w.writeStartElement("selection");
        writeText(w, report.recordSelectionFormula);
        w.writeEndElement();
    }
    for (const FormulaField &f : report.formulaFields()) {
        w.writeStartElement("formula");
        w.writeAttribute("name", f.name);
        writeText(w, f.text);
        w.writeEndElement();
    }
    for (const Group &g : report.groups) {
        w.writeEmptyElement("group");
        w.writeAttribute("condition", g.condition);
        w.writeAttribute("direction", g.direction ? "desc" : "asc");
    }
    for (const SortField &s : report.recordSortFields()) {
        w.writeEmptyElement("sort");
        w.writeAttribute("field", s.field);
        w.writeAttribute("direction", s.direction ? "desc" : "asc");
    }
    // Written in the order of the report, which matters: sections of the same kind print in file
    // order.
    for (const auto &s : report.sections()) {
        w.writeStartElement("section");
        w.writeAttribute("name", s->name());
        w.writeAttribute("kind", sectionKindName(s->kind()));
        // Number 0 has to be left out or stay 0, since readSection() refuses a positive number on
        // a section that is not a group section.
        if (s->group())
            w.writeAttribute("group", QString::number(s->group()));
        w.writeAttribute("height", QString::number(s->height));
        if (s->suppress)
            w.writeAttribute("suppress", "1");
        if (s->newPageBefore)
            w.writeAttribute("newPageBefore", "1");
        if (s->newPageAfter)
            w.writeAttribute("newPageAfter", "1");
        if (s->repeatOnEachPage)
            w.writeAttribute("repeat", "1");
        for (const auto &o : s->objects())
            writeObject(w, *o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The reference cannot be written as text, because the writer would escape its "&" and the
    // reader would return the five characters literally. Replacing the marker's UTF-8 bytes in the
    // finished document avoids that: a CR LF ends up as "&#13;" followed by a line break, and the
    // reader turns the reference back into a CR.
    return out.replace(QString(kCrMarker).toUtf8(), "&#13;");
}

// QSaveFile writes to a temporary file and puts it in place in commit(). The tests run from left
// to right, so commit() is reached only after opening and writing succeeded, and a failure before
// it leaves an existing template as it was.
void saveReport(const Report &report, const QString &path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(templateXml(report)) < 0 || !f.commit())
        throw Error(QStringLiteral("无法写入报表模板 %1：%2").arg(path, f.errorString()));
}

} // namespace report
