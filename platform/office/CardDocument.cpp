// The card document through libzip and pugixml. Elements are found by their local name, so a
// document of another producer with other prefixes reads the same; elements this file adds
// take the prefix that the main part gives the word-processing namespace, and declare the
// drawing namespaces on the elements that use them, so the part's root is left as it was.

#include "CardDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <pugixml.hpp>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace office {

namespace {

// A card is a few kilobytes; a package beyond this is no card.
constexpr zip_uint64_t kMaxPackageBytes = 64u * 1024 * 1024;
// An inch has 914400 of these units and 72 points, which gives 12700; 2.5 points are 31750.
constexpr double kEmuPerPoint = 12700;

const char *const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char *const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const kDrawingNs =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char *const kMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char *const kPictureNs = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char *const kImageRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char *const kContentTypes = "[Content_Types].xml";

// By default pugixml drops text nodes made of white space, which would lose a run holding a single
// space. The declaration is kept so that the part is written back with its own.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata
                                   | pugi::parse_declaration;

// "w:tbl" gives "tbl", and a name without a prefix is returned whole. The result points into the
// argument and lives no longer than it.
const char *localName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node.name()), name) == 0;
}

// Looks at direct children and gives a null node when none matches. pugixml lets a null node be
// searched further, so calls can be chained and tested once at the end.
pugi::xml_node child(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_node c : node.children()) {
        if (is(c, name))
            return c;
    }
    return {};
}

// Direct children alone, so the rows of a table nested in a cell are not counted with those of the
// outer table.
std::vector<pugi::xml_node> children(const pugi::xml_node &node, const char *name)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c : node.children()) {
        if (is(c, name))
            out.push_back(c);
    }
    return out;
}

// The first element of that local name below node, in document order.
pugi::xml_node descendant(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_node c : node.children()) {
        if (is(c, name))
            return c;
        if (pugi::xml_node d = descendant(c, name))
            return d;
    }
    return {};
}

// The prefix (with its colon, or empty for the default namespace) under which the root
// declares ns; "w:" when it declares it nowhere.
std::string prefixOf(const pugi::xml_node &root, const char *ns, const char *fallback)
{
    for (pugi::xml_attribute a : root.attributes()) {
        if (std::strcmp(a.value(), ns) != 0)
            continue;
        if (std::strcmp(a.name(), "xmlns") == 0)
            return {};
        if (std::strncmp(a.name(), "xmlns:", 6) == 0)
            return std::string(a.name() + 6) + ':';
    }
    return std::string(fallback) + ':';
}

// Keeps what XML 1.0 can hold: tab, line feed, carriage return, the characters from U+0020
// except the surrogates' lone halves and U+FFFE, U+FFFF.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character beyond U+FFFF is two units that must stay together; both are copied here and
        // the index steps over the second. Halves that arrive at the test below are therefore lone
        // ones.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += c;
    }
    return out;
}

std::string utf8(const QString &s)
{
    return s.toUtf8().toStdString();
}

QString quoted(const QString &path)
{
    return QStringLiteral("“%1”").arg(QFileInfo(path).fileName());
}

} // namespace

// The open document in memory: the raw bytes of the parts, plus parsed trees for those that get
// edited. The trees are the current state while the document is being changed, and save turns them
// back into bytes. Nodes handed out by the methods are handles into these trees and are valid only
// while the Package exists.
struct CardDocument::Package
{
    // The package's parts in their order, by name; XML parts held as trees are written back
    // from them at save.
    std::vector<std::pair<std::string, QByteArray>> parts;
    std::string mainPart; // "word/document.xml"
    pugi::xml_document document;
    pugi::xml_document contentTypes;
    pugi::xml_document relationships;
    // These flags let save leave the stored bytes of an unchanged tree as they were read.
    bool relationshipsChanged = false;
    bool contentTypesChanged = false;
    std::string w; // the word-processing prefix of the main part, with its colon
    QString error;

    // The pointer leads into the vector, so adding or clearing parts makes it invalid. Null when
    // there is no part of that name.
    QByteArray *part(const std::string &name)
    {
        for (auto &p : parts) {
            if (p.first == name)
                return &p.second;
        }
        return nullptr;
    }

    // "word/document.xml" gives "word/_rels/document.xml.rels"; a main part without a folder gives
    // "_rels/document.xml.rels".
    std::string relationshipsPart() const
    {
        const auto slash = mainPart.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : mainPart.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? mainPart : mainPart.substr(slash + 1);
        return dir + "_rels/" + file + ".rels";
    }

    std::string folder() const
    {
        const auto slash = mainPart.rfind('/');
        return slash == std::string::npos ? "" : mainPart.substr(0, slash + 1);
    }

    std::string name(const char *local) const { return w + local; }

    pugi::xml_node body() const { return child(document.document_element(), "body"); }
    pugi::xml_node table() const { return descendant(body(), "tbl"); }

    // Row and column count from 1 in the first table of the body. The column counts the cell
    // elements of the row, so a cell spanning two grid columns counts once. Anything out of range
    // gives a null node.
    pugi::xml_node cell(int row, int column) const
    {
        const pugi::xml_node tbl = table();
        if (!tbl || row < 1 || column < 1)
            return {};
        const auto rows = children(tbl, "tr");
        if (row > int(rows.size()))
            return {};
        const auto cells = children(rows[row - 1], "tc");
        if (column > int(cells.size()))
            return {};
        return cells[column - 1];
    }
};

// m points to an empty Package from the start, so the methods can test mainPart instead of a null
// pointer.
CardDocument::CardDocument() : m(std::make_unique<Package>()) {}

// Defined here because deleting a Package needs its complete type.
CardDocument::~CardDocument() = default;

QString CardDocument::errorText() const
{
    return m->error;
}

// Reads the entire archive into memory and closes it before any XML is parsed, so the file is not
// held open and may later be the target of save. The previous document is dropped first, even if
// this call then fails.
bool CardDocument::open(const QString &path)
{
    m = std::make_unique<Package>();
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        m->error = QFileInfo::exists(path)
                       ? QStringLiteral("文件%1不是 Word 文档（.docx）。").arg(quoted(path))
                       : QStringLiteral("找不到 Word 文档%1。").arg(quoted(path));
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_uint64_t total = 0;
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t st;
        // libzip marks in valid which fields it has filled in; without a name and a size the entry
        // cannot be read.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_NAME)) {
            ok = false;
            break;
        }
        const std::string name = st.name;
        // A trailing slash marks a folder entry, which has no content to keep.
        if (name.empty() || name.back() == '/')
            continue;
        // The declared sizes are added up before the buffer is allocated, so a package over the
        // limit is turned down without taking the memory.
        total += st.size;
        if (total > kMaxPackageBytes) {
            ok = false;
            break;
        }
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        ok = file && zip_fread(file, bytes.data(), st.size) == zip_int64_t(st.size);
        if (file)
            zip_fclose(file);
        m->parts.emplace_back(name, bytes);
    }
    // Nothing was changed, so the archive is released without a write. The names were copied into
    // strings beforehand, since st.name belongs to the archive.
    zip_discard(archive);
    // The common way out for a damaged package: sets the message, drops the parts read so far and
    // supplies the false that open returns.
    auto broken = [this, &path] {
        m->error = QStringLiteral("Word 文档%1已损坏。").arg(quoted(path));
        m->parts.clear();
        return false;
    };
    if (!ok)
        return broken();

    // The main part is the target of the package's officeDocument relationship.
    pugi::xml_document rootRels;
    const QByteArray *rels = m->part("_rels/.rels");
    if (!rels || !rootRels.load_buffer(rels->constData(), size_t(rels->size())))
        return broken();
    for (pugi::xml_node r : children(rootRels.document_element(), "Relationship")) {
        const std::string type = r.attribute("Type").value();
        // Compares just the last 15 characters, because the transitional and strict forms of the
        // standard begin this type differently but end it the same way.
        if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) {
            m->mainPart = r.attribute("Target").value();
            // A target may be written from the package root, as "/word/document.xml", whereas the
            // entries in the archive have no leading slash.
            if (!m->mainPart.empty() && m->mainPart.front() == '/')
                m->mainPart.erase(0, 1);
        }
    }
    const QByteArray *main = m->part(m->mainPart);
    const QByteArray *types = m->part(kContentTypes);
    if (!main || !types || !m->document.load_buffer(main->constData(), size_t(main->size()),
                                                     kParseOptions)
        || !m->contentTypes.load_buffer(types->constData(), size_t(types->size()), kParseOptions)
        || !m->body())
        return broken();
    // A main part without relationships is valid; the tree then stays empty and addPicture creates
    // its root when needed.
    if (const QByteArray *docRels = m->part(m->relationshipsPart())) {
        if (!m->relationships.load_buffer(docRels->constData(), size_t(docRels->size()),
                                          kParseOptions))
            return broken();
    }
    m->w = prefixOf(m->document.document_element(), kWordNs, "w");
    return true;
}

bool CardDocument::hasTable() const
{
    return !m->mainPart.empty() && m->table();
}

bool CardDocument::hasCell(int row, int column) const
{
    return !m->mainPart.empty() && m->cell(row, column);
}

// Replaces the whole content of a cell, one paragraph for each line of the text. The new
// paragraphs take the format of the first old paragraph and of its first run; formats further on
// in the cell are lost. The change stays in memory until save.
bool CardDocument::setCellText(int row, int column, const QString &text)
{
    if (!hasTable()) {
        m->error = QStringLiteral("Word 文档中没有表格。");
        return false;
    }
    pugi::xml_node tc = m->cell(row, column);
    if (!tc) {
        m->error = QStringLiteral("Word 文档的第一个表格中没有第%1行第%2列的单元格。")
                       .arg(row)
                       .arg(column);
        return false;
    }
    // The formats to keep, copied out before the content goes.
    pugi::xml_document keep;
    pugi::xml_node pPr, rPr;
    if (pugi::xml_node p = child(tc, "p")) {
        if (pugi::xml_node n = child(p, "pPr"))
            pPr = keep.append_copy(n);
        if (pugi::xml_node r = child(p, "r")) {
            if (pugi::xml_node n = child(r, "rPr"))
                rPr = keep.append_copy(n);
        }
    }
    for (pugi::xml_node c = tc.first_child(); c;) {
        // Fetched before the removal, after which c can no longer be asked for its neighbour.
        pugi::xml_node next = c.next_sibling();
        // The cell's properties, such as its width, stay in place; the paragraphs are appended
        // behind them, as the format requires.
        if (!is(c, "tcPr"))
            tc.remove_child(c);
        c = next;
    }
    QString clean = xmlSafe(text);
    // Pairs are replaced before single carriage returns; the other way round "A\r\nB" would become
    // three paragraphs instead of two.
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clean.replace(u'\r', u'\n');
    // An empty text still splits into one empty line, so the cell keeps the paragraph it must
    // contain.
    for (const QString &line : clean.split(u'\n')) {
        pugi::xml_node p = tc.append_child(m->name("p").c_str());
        // Paragraph properties have to come before the runs, and likewise run properties before
        // the text.
        if (pPr)
            p.append_copy(pPr);
        if (line.isEmpty())
            continue;
        pugi::xml_node r = p.append_child(m->name("r").c_str());
        if (rPr)
            r.append_copy(rPr);
        // Tabs are elements of their own: "a\tb" becomes a text, a tab and a text within the same
        // run.
        const QStringList pieces = line.split(u'\t');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                r.append_child(m->name("tab").c_str());
            if (pieces[i].isEmpty())
                continue;
            pugi::xml_node t = r.append_child(m->name("t").c_str());
            // Without this attribute a reader may strip spaces at the start and end of the piece.
            t.append_attribute("xml:space") = "preserve";
            t.text().set(utf8(pieces[i]).c_str());
        }
    }
    return true;
}

// The counterpart of setCellText, with paragraphs joined by "\r\n". It reads texts and tabs in
// runs directly below a paragraph, so a run wrapped in another element is not included. A missing
// cell gives an empty string.
QString CardDocument::cellText(int row, int column) const
{
    const pugi::xml_node tc = m->mainPart.empty() ? pugi::xml_node() : m->cell(row, column);
    QStringList paragraphs;
    for (pugi::xml_node p : children(tc, "p")) {
        QString text;
        for (pugi::xml_node r : children(p, "r")) {
            for (pugi::xml_node c : r.children()) {
                if (is(c, "t"))
                    text += QString::fromUtf8(c.text().get());
                else if (is(c, "tab"))
                    text += u'\t';
            }
        }
        paragraphs << text;
    }
    return paragraphs.join(QStringLiteral("\r\n"));
}

// Adds a floating picture, with position and size in points. Four places have to agree: the media
// part, the content type for its extension, the relationship that points to the part, and the
// drawing that names the relationship's id. All of it happens in memory; save writes it out.
bool CardDocument::addPicture(const QByteArray &bytes, double left, double top, double width,
                              double height)
{
    if (m->mainPart.empty()) {
        m->error = QStringLiteral("Word 文档没有打开。");
        return false;
    }
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        m->error = QStringLiteral("相片不是图片。");
        return false;
    }
    // JPEG data is recognised by its opening bytes and stored unchanged, which avoids a second
    // lossy compression. Other formats that Qt can read are converted to PNG.
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    QByteArray stored = bytes;
    if (!jpeg) {
        stored.clear();
        QBuffer buffer(&stored);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const char *extension = jpeg ? "jpeg" : "png";

    // The media part, under a name not yet taken.
    std::string media;
    // A second JPEG becomes "media/cardphoto2.jpeg". The search covers the parts in memory, so
    // pictures added since the last save count too.
    for (int n = 1;; ++n) {
        media = "media/cardphoto" + std::to_string(n) + '.' + extension;
        if (!m->part(m->folder() + media))
            break;
    }
    m->parts.emplace_back(m->folder() + media, stored);

    // Its content type, when the package has none for the extension yet.
    pugi::xml_node types = m->contentTypes.document_element();
    bool known = false;
    for (pugi::xml_node d : children(types, "Default"))
        known = known || QString::fromUtf8(d.attribute("Extension").value())
                                 .compare(QLatin1String(extension), Qt::CaseInsensitive)
                             == 0;
    if (!known) {
        pugi::xml_node d = types.prepend_child("Default");
        d.append_attribute("Extension") = extension;
        d.append_attribute("ContentType") = jpeg ? "image/jpeg" : "image/png";
        m->contentTypesChanged = true;
    }

    // The relationship from the main part, under an id not yet taken.
    pugi::xml_node rels = m->relationships.document_element();
    // The main part had no relationships so far, so the root element is made here together with
    // its namespace.
    if (!rels) {
        rels = m->relationships.append_child("Relationships");
        rels.append_attribute("xmlns") = kPackageRelNs;
    }
    std::string id;
    for (int n = 1;; ++n) {
        id = "rId" + std::to_string(n);
        // With rId1 and rId2 in use, the new relationship becomes rId3.
        if (!rels.find_child_by_attribute("Id", id.c_str()))
            break;
    }
    pugi::xml_node rel = rels.append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = kImageRelType;
    // The target is relative to the main part's folder, so "media/cardphoto1.png" stands for the
    // part "word/media/cardphoto1.png" when the main part lies in "word/".
    rel.append_attribute("Target") = media.c_str();
    m->relationshipsChanged = true;

    // The drawing id, one above every one in the part.
    int docPrId = 0;
    // The query goes by local name and so finds drawings under any prefix. Existing ids 1 and 7
    // give 8; a document without drawings gives 1.
    for (pugi::xpath_node n : m->document.select_nodes("//*[local-name()='docPr']"))
        docPrId = std::max(docPrId, n.node().attribute("id").as_int());
    ++docPrId;

    pugi::xml_node body = m->body();
    // The picture hangs on the first paragraph directly below the body, and top is measured from
    // there. If there is none, an empty one goes to the front, which leaves closing section
    // properties in their last place.
    pugi::xml_node anchorParagraph = child(body, "p");
    if (!anchorParagraph)
        anchorParagraph = body.prepend_child(m->name("p").c_str());
    pugi::xml_node run = anchorParagraph.append_child(m->name("r").c_str());
    pugi::xml_node drawing = run.append_child(m->name("drawing").c_str());
    drawing.append_attribute("xmlns:wp") = kDrawingNs;
    drawing.append_attribute("xmlns:a") = kMainNs;
    drawing.append_attribute("xmlns:pic") = kPictureNs;
    drawing.append_attribute("xmlns:r") = kRelNs;
    const auto emu = [](double points) {
        // The format takes whole units, so the product is rounded: 10.5 points give 133350.
        return std::to_string(std::llround(points * kEmuPerPoint));
    };
    const std::string cx = emu(width), cy = emu(height);
    pugi::xml_node anchor = drawing.append_child("wp:anchor");
    for (const auto &[name, value] :
         {std::pair{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"},
          {"simplePos", "0"}, {"relativeHeight", "251659264"}, {"behindDoc", "0"},
          {"locked", "0"}, {"layoutInCell", "1"}, {"allowOverlap", "1"}})
        anchor.append_attribute(name) = value;
    // Has to be present although the attribute simplePos="0" tells readers to ignore it. The
    // children of the anchor follow a fixed order in the schema, so new ones cannot simply be
    // added at the end.
    pugi::xml_node simple = anchor.append_child("wp:simplePos");
    simple.append_attribute("x") = "0";
    simple.append_attribute("y") = "0";
    pugi::xml_node h = anchor.append_child("wp:positionH");
    h.append_attribute("relativeFrom") = "column";
    h.append_child("wp:posOffset").text().set(emu(left).c_str());
    pugi::xml_node v = anchor.append_child("wp:positionV");
    v.append_attribute("relativeFrom") = "paragraph";
    v.append_child("wp:posOffset").text().set(emu(top).c_str());
    pugi::xml_node extent = anchor.append_child("wp:extent");
    extent.append_attribute("cx") = cx.c_str();
    extent.append_attribute("cy") = cy.c_str();
    pugi::xml_node effect = anchor.append_child("wp:effectExtent");
    for (const char *side : {"l", "t", "r", "b"})
        effect.append_attribute(side) = "0";
    // No wrapping, together with behindDoc="0", lets the picture lie over the text without pushing
    // it aside.
    anchor.append_child("wp:wrapNone");
    pugi::xml_node docPr = anchor.append_child("wp:docPr");
    docPr.append_attribute("id") = docPrId;
    const std::string pictureName = "Picture " + std::to_string(docPrId);
    docPr.append_attribute("name") = pictureName.c_str();
    anchor.append_child("wp:cNvGraphicFramePr")
        .append_child("a:graphicFrameLocks")
        .append_attribute("noChangeAspect") = "1";
    pugi::xml_node data = anchor.append_child("a:graphic").append_child("a:graphicData");
    data.append_attribute("uri") = kPictureNs;
    pugi::xml_node pic = data.append_child("pic:pic");
    pugi::xml_node nv = pic.append_child("pic:nvPicPr");
    pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
    cNvPr.append_attribute("id") = docPrId;
    // Skips the 6 characters of "media/", leaving for example "cardphoto1.png".
    cNvPr.append_attribute("name") = media.substr(6).c_str();
    nv.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic.append_child("pic:blipFill");
    fill.append_child("a:blip").append_attribute("r:embed") = id.c_str();
    // The image fills the whole rectangle, so it is distorted when width and height do not match
    // its proportions.
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node sp = pic.append_child("pic:spPr");
    pugi::xml_node xfrm = sp.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    off.append_attribute("x") = "0";
    off.append_attribute("y") = "0";
    pugi::xml_node ext = xfrm.append_child("a:ext");
    // The same size as in wp:extent above: that one reserves the space in the layout, this one
    // sizes the picture itself.
    ext.append_attribute("cx") = cx.c_str();
    ext.append_attribute("cy") = cy.c_str();
    pugi::xml_node geometry = sp.append_child("a:prstGeom");
    geometry.append_attribute("prst") = "rect";
    geometry.append_child("a:avLst");
    return true;
}

namespace {

QByteArray serialised(const pugi::xml_document &doc)
{
    struct Writer : pugi::xml_writer
    {
        QByteArray bytes;
        // pugixml delivers the output in pieces, so they are appended.
        void write(const void *data, size_t size) override
        {
            bytes.append(static_cast<const char *>(data), qsizetype(size));
        }
    } writer;
    // Raw output adds no line breaks or indentation, which could otherwise end up as white space
    // between the runs.
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

} // namespace

// First brings the parts up to date from the trees, then writes a complete new archive from them.
// The trees remain in place, so the document can be edited and saved again.
bool CardDocument::save(const QString &path)
{
    if (m->mainPart.empty()) {
        m->error = QStringLiteral("Word 文档没有打开。");
        return false;
    }
    *m->part(m->mainPart) = serialised(m->document);
    if (m->contentTypesChanged)
        *m->part(kContentTypes) = serialised(m->contentTypes);
    if (m->relationshipsChanged) {
        const std::string name = m->relationshipsPart();
        if (QByteArray *p = m->part(name))
            *p = serialised(m->relationships);
        else
            m->parts.emplace_back(name, serialised(m->relationships));
        // The stored part now matches the tree. This holds even if writing the file fails below,
        // so another save starts from the right bytes.
        m->relationshipsChanged = false;
    }
    m->contentTypesChanged = false;

    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    bool ok = archive != nullptr;
    for (const auto &[name, bytes] : m->parts) {
        if (!ok)
            break;
        // The buffers live in the package until zip_close has written them.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(),
                                                 zip_uint64_t(bytes.size()), 0);
        ok = source && zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) >= 0;
        // On success the archive takes over the source, but after a failed add it still belongs to
        // this code and must be freed.
        if (source && !ok)
            zip_source_free(source);
    }
    if (archive) {
        // The file is really written here, so disk errors show up at this call. A failed zip_close
        // leaves the archive open, and the discard below releases it.
        if (ok)
            ok = zip_close(archive) == 0;
        if (!ok)
            zip_discard(archive);
    }
    if (!ok)
        m->error = QStringLiteral("无法写入 Word 文档%1。").arg(quoted(path));
    return ok;
}

// Looks beside the document for the lock files that editors create: for "card.docx" these are
// ".~lock.card.docx#" and "~$card.docx". Existence is all that is tested, so a file left over from
// a crashed editor also counts as open.
bool CardDocument::isOpenInEditor(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir dir = info.absoluteDir();
    return QFileInfo::exists(dir.filePath(QStringLiteral(".~lock.") + name + u'#'))
           || QFileInfo::exists(dir.filePath(QStringLiteral("~$") + name));
}

} // namespace office
