// The card document: Word's cell numbering, the text rules, the floating picture and its
// parts, the delivered card, bad files and the editors' lock files. What is saved is read back
// from the package by the tests' own reader.

#include "CardPackage.h"

#include "office/CardDocument.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using office::CardDocument;
using namespace cardtest;

namespace {

// Row 1 one cell over three grid columns; row 2 three cells, the first formatted (centred,
// bold); row 3 a vertically merged cell and one spanning two columns.
const char *const kTable =
    "<w:p><w:r><w:t>title</w:t></w:r></w:p>"
    "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
    "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr><w:p><w:r><w:t>head</w:t></w:r>"
    "</w:p></w:tc></w:tr>"
    "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:pPr><w:jc "
    "w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r><w:t>b</w:t>"
    "</w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p></w:tc>"
    "<w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr>"
    "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:tcPr><w:gridSpan "
    "w:val=\"2\"/></w:tcPr><w:p/></w:tc></w:tr>"
    "</w:tbl><w:p/>";

// Encodes a small one-colour picture in memory; format is a Qt image writer name such as JPG or
// BMP. The buffer writes straight into bytes and has to be open before save can use it.
QByteArray imageBytes(const char *format)
{
    QImage image(8, 10, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// gtest builds a new fixture for each test, so each one works in its own temporary folder and can
// reuse names such as out.docx without meeting another test's files.
class CardDocumentTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // Writes a document with the given body under one fixed name and returns its path. The check
    // is EXPECT rather than ASSERT because ASSERT returns without a value, which a function
    // returning QString can't do.
    QString made(const char *body = kTable)
    {
        const QString p = path("card.docx");
        EXPECT_TRUE(writeDocument(p, QString::fromUtf8(body)));
        return p;
    }

    // Deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(CardDocumentTest, CellsByWordNumbering)
{
    CardDocument doc;
    ASSERT_TRUE(doc.open(made())) << doc.errorText().toStdString();
    ASSERT_TRUE(doc.hasTable());
    struct Case
    {
        // Both count from 1, so row 0 does not exist, and neither does row 4 of the three-row
        // table.
        int row, column;
        bool exists;
    };
    // A spanning cell counts once, a merged one in each of its rows.
    for (const Case c : {Case{1, 1, true}, Case{1, 2, false}, Case{2, 3, true},
                         Case{2, 4, false}, Case{3, 1, true}, Case{3, 2, true},
                         Case{3, 3, false}, Case{4, 1, false}, Case{0, 1, false}})
        EXPECT_EQ(doc.hasCell(c.row, c.column), c.exists) << c.row << "," << c.column;

    EXPECT_TRUE(doc.setCellText(1, 1, QStringLiteral("部门：一车间")));
    EXPECT_TRUE(doc.setCellText(2, 3, QStringLiteral("x")));
    EXPECT_TRUE(doc.setCellText(3, 2, QStringLiteral("y")));
    // Row 1 has one cell across three grid columns, so column 2 is missing there. The refused
    // write names the place in the error text and must not stop the later save.
    EXPECT_FALSE(doc.setCellText(1, 2, QStringLiteral("lost")));
    EXPECT_TRUE(doc.errorText().contains(QStringLiteral("第1行第2列"))) << doc.errorText().toStdString();
    ASSERT_TRUE(doc.save(path("out.docx"))) << doc.errorText().toStdString();

    const Table t = firstTable(readPart(path("out.docx"), "word/document.xml"));
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0], QList<QStringList>{{QStringLiteral("部门：一车间")}});
    // The table is read as rows of cells of paragraphs. The untouched first cell shows its two
    // runs joined as "ab" and its second paragraph apart; an empty paragraph reads as one empty
    // string.
    EXPECT_EQ(t[1], (QList<QStringList>{{"ab", "second"}, {""}, {"x"}}));
    // The continuation of the vertical merge still counts as cell 1, so the text for column 2
    // lands in the cell spanning two grid columns.
    EXPECT_EQ(t[2], (QList<QStringList>{{""}, {"y"}}));
    // The tables' own structure stays: the span and the merge.
    const QByteArray xml = readPart(path("out.docx"), "word/document.xml");
    EXPECT_TRUE(xml.contains("<w:gridSpan w:val=\"3\"/>"));
    EXPECT_TRUE(xml.contains("<w:vMerge w:val=\"restart\"/>"));
}

TEST_F(CardDocumentTest, TextKeepsTheFormatAndItsCharacters)
{
    CardDocument doc;
    ASSERT_TRUE(doc.open(made()));
    // Mixes XML special characters, both kinds of line break, a leading blank, a tab, and the
    // control character U+0001, which XML 1.0 does not allow.
    const QString text = QStringLiteral("A&B<C>\"'\r\n 第二\x01行\tend\nthird");
    ASSERT_TRUE(doc.setCellText(2, 1, text));
    // Paragraphs are joined with CR LF on reading, so the lone LF before "third" comes back as CR
    // LF, and the control character is gone.
    EXPECT_EQ(doc.cellText(2, 1), QStringLiteral("A&B<C>\"'\r\n 第二行\tend\r\nthird"));
    ASSERT_TRUE(doc.save(path("out.docx")));

    const QByteArray xml = readPart(path("out.docx"), "word/document.xml");
    const Table t = firstTable(xml);
    ASSERT_GE(t.size(), 2);
    EXPECT_EQ(t[1][0], (QStringList{"A&B<C>\"'", " 第二行\tend", "third"}));
    // Each new paragraph has the first one's paragraph and run format; the leading blank is
    // kept.
    EXPECT_EQ(xml.count("<w:pPr><w:jc w:val=\"center\"/></w:pPr>"), 3);
    // The fixture has a single bold run, so three matches mean one formatted run for each new
    // paragraph; the tab does not start another.
    EXPECT_EQ(xml.count("<w:rPr><w:b/></w:rPr>"), 3);
    // The text element ends before the tab, so the tab is stored outside it. Without
    // xml:space="preserve" a reader may drop the leading blank.
    EXPECT_TRUE(xml.contains("<w:t xml:space=\"preserve\"> 第二行</w:t>"));
    EXPECT_FALSE(xml.contains('\x01'));

    // An empty text leaves one paragraph with the format and no run.
    ASSERT_TRUE(doc.setCellText(2, 1, QString()));
    EXPECT_EQ(doc.cellText(2, 1), QString());
}

TEST_F(CardDocumentTest, PictureWithItsPartsAndAnchor)
{
    struct Case
    {
        const char *format;
        const char *media;
        const char *type;
    };
    // JPEG data is stored unchanged under a .jpeg name, while BMP is converted to PNG, so its part
    // name and content type follow the new format and not the input.
    for (const Case c : {Case{"JPG", "word/media/cardphoto1.jpeg", "image/jpeg"},
                         Case{"BMP", "word/media/cardphoto1.png", "image/png"}}) {
        CardDocument doc;
        ASSERT_TRUE(doc.open(made()));
        const QByteArray bytes = imageBytes(c.format);
        // The numbers are left, top, width and height in points. Width 67 gives 67 * 12700 =
        // 850900 and height 83 gives 1054100; the picture's own 8 by 10 pixels play no part in
        // this.
        ASSERT_TRUE(doc.addPicture(bytes, 1, 50, 67, 83)) << doc.errorText().toStdString();
        ASSERT_TRUE(doc.save(path("out.docx")));

        const QByteArray media = readPart(path("out.docx"), c.media);
        ASSERT_FALSE(media.isNull()) << c.format;
        if (QByteArray(c.format) == "JPG")
            EXPECT_EQ(media, bytes);
        else
            EXPECT_TRUE(media.startsWith("\x89PNG"));
        EXPECT_FALSE(QImage::fromData(media).isNull());

        const QByteArray rels = readPart(path("out.docx"), "word/_rels/document.xml.rels");
        // The target is relative to the word folder, so media/ here means word/media/. The same
        // rId1 must appear in the drawing's r:embed below, or the picture would not be found.
        EXPECT_TRUE(rels.contains("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                                  "officeDocument/2006/relationships/image\" "
                                  "Target=\"media/cardphoto1."))
            << rels.toStdString();
        const QByteArray types = readPart(path("out.docx"), "[Content_Types].xml");
        EXPECT_TRUE(types.contains(QByteArray("ContentType=\"") + c.type + '"'));

        // Anchored in the body's first paragraph, in points times 12700 EMU.
        const QByteArray xml = readPart(path("out.docx"), "word/document.xml");
        const qsizetype firstParagraphEnd = xml.indexOf("</w:p>");
        const qsizetype anchor = xml.indexOf("<wp:anchor");
        // indexOf gives -1 when nothing is found, which would pass the comparison below, so
        // presence is checked first. The title paragraph precedes the table, so an anchor before
        // the first paragraph end lies outside the cells.
        ASSERT_GT(anchor, 0);
        EXPECT_LT(anchor, firstParagraphEnd);
        // The closing < makes the whole number match, not just its first digits.
        EXPECT_TRUE(xml.contains("<wp:positionH relativeFrom=\"column\"><wp:posOffset>12700<"));
        EXPECT_TRUE(
            xml.contains("<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>635000<"));
        EXPECT_TRUE(xml.contains("<wp:extent cx=\"850900\" cy=\"1054100\"/>"));
        EXPECT_TRUE(xml.contains("<a:blip r:embed=\"rId1\"/>"));
        // The table is left as it was.
        EXPECT_EQ(firstTable(xml).size(), 3);
    }

    CardDocument doc;
    ASSERT_TRUE(doc.open(made()));
    // Bytes that are no image are refused, and the document stays usable and can be saved without
    // a trace of the picture.
    EXPECT_FALSE(doc.addPicture("no picture", 1, 50, 67, 83));
    ASSERT_TRUE(doc.save(path("out.docx")));
    // The BMP round left this part in the same out.docx, so the check also relies on save
    // replacing the old package.
    EXPECT_TRUE(readPart(path("out.docx"), "word/media/cardphoto1.png").isNull());
    EXPECT_FALSE(readPart(path("out.docx"), "word/document.xml").contains("drawing"));
}

TEST_F(CardDocumentTest, DeliveredCardHasTheFormsCells)
{
    CardDocument doc;
    ASSERT_TRUE(doc.open(testsupport::sourceDir() + QStringLiteral("/appdir/report/word.docx")))
        << doc.errorText().toStdString();
    // Row and column pairs in Word's numbering. Merging or splitting cells in the delivered file
    // shifts the later columns of that row, for example the value cell 4,7 beside its label in
    // 4,6.
    const int cells[][2] = {{1, 1}, {2, 3}, {2, 5}, {2, 7}, {2, 9}, {2, 11}, {3, 3}, {3, 5},
                            {4, 3}, {4, 5}, {4, 7}, {5, 3}, {5, 5}, {5, 7}, {8, 1}, {9, 1}};
    for (const auto &c : cells)
        EXPECT_TRUE(doc.hasCell(c[0], c[1])) << c[0] << "," << c[1];
    // The labels stand beside the value cells.
    EXPECT_EQ(doc.cellText(2, 2), QStringLiteral("工号"));
    EXPECT_EQ(doc.cellText(4, 6), QStringLiteral("身份证"));
    EXPECT_EQ(doc.cellText(5, 6), QStringLiteral("出生日期"));
}

// One object goes through all the failures in turn, so the test also shows that a failed open does
// not prevent a later good one.
TEST_F(CardDocumentTest, BadFilesAndMissingTable)
{
    CardDocument doc;
    EXPECT_FALSE(doc.open(path("missing.docx")));
    EXPECT_TRUE(doc.errorText().contains(QStringLiteral("找不到"))) << doc.errorText().toStdString();
    ASSERT_TRUE(testsupport::writeFile(path("text.docx"), "plain text"));
    EXPECT_FALSE(doc.open(path("text.docx")));
    EXPECT_FALSE(doc.errorText().isEmpty());
    // A readable package without the main document part is reported as damaged, apart from the
    // missing-file message above.
    ASSERT_TRUE(writePackage(path("nomain.docx"), {{QStringLiteral("a.xml"), "<a/>"}}));
    EXPECT_FALSE(doc.open(path("nomain.docx")));
    EXPECT_TRUE(doc.errorText().contains(QStringLiteral("损坏"))) << doc.errorText().toStdString();
    // After a failed open there is no document to change or write, so both calls must fail.
    EXPECT_FALSE(doc.setCellText(1, 1, QStringLiteral("x")));
    EXPECT_FALSE(doc.save(path("out.docx")));

    // A document without a table still opens; just the cell calls fail, with a message of their
    // own.
    ASSERT_TRUE(doc.open(made("<w:p><w:r><w:t>no table</w:t></w:r></w:p>")));
    EXPECT_FALSE(doc.hasTable());
    EXPECT_FALSE(doc.setCellText(1, 1, QStringLiteral("x")));
    EXPECT_TRUE(doc.errorText().contains(QStringLiteral("没有表格")));
}

TEST_F(CardDocumentTest, LockFilesMeanOpenInAnEditor)
{
    const QString doc = path("curword32773.docx");
    ASSERT_TRUE(testsupport::writeFile(doc, "x"));
    EXPECT_FALSE(CardDocument::isOpenInEditor(doc));
    // The first pattern is LibreOffice's lock file, the second the ~$ owner file of Word, here put
    // before the full name.
    for (const char *lock : {".~lock.curword32773.docx#", "~$curword32773.docx"}) {
        ASSERT_TRUE(testsupport::writeFile(path(lock), "lock"));
        EXPECT_TRUE(CardDocument::isOpenInEditor(doc)) << lock;
        // Removed so that the second lock is tested alone and the last check starts with no lock
        // for this document.
        QFile::remove(path(lock));
    }
    // A lock for another document in the same folder must not count; the name has to match.
    ASSERT_TRUE(testsupport::writeFile(path(".~lock.other.docx#"), "lock"));
    EXPECT_FALSE(CardDocument::isOpenInEditor(doc));
}

} // namespace
