// Damaged and hostile workbooks: .xls files that crash libfreexl (single changed bytes of an
// earlier delivered Contrast.XLS, kept as a fixture so that the offsets stay where the fuzzer
// found them) and .xlsx bombs built here with libzip, each refused with a clear message while
// the process goes on.

#include "office/Workbook.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>

using office::Workbook;

namespace {

// The damaged cases compare the whole error text with this one, so a change of wording in the
// reader fails them all; the bomb cases look only for a part of the message.
const QString kDamaged = QStringLiteral("工作簿文件已损坏，无法读取。");

QString contrastXls()
{
    return testsupport::fixturePath(QStringLiteral("office/dictionary.xls"));
}

struct ChangedByte
{
    const char *name;
    // Counted from 0 within this exact fixture: a fixture saved again needs new offsets, or the
    // cases change some other byte.
    int offset;
    unsigned char value;
};

class DamagedXls : public ::testing::TestWithParam<ChangedByte>
{
};

// Each of these bytes makes libfreexl read out of bounds and die of a segmentation fault.
TEST_P(DamagedXls, IsADamagedFileAndTheProgramGoesOn)
{
    // The change is made to a copy in memory and written to a temporary folder, so the fixture
    // stays whole for the second open below.
    QByteArray bytes = testsupport::readFile(contrastXls());
    ASSERT_GT(bytes.size(), GetParam().offset);
    bytes[GetParam().offset] = char(GetParam().value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Contrast.XLS"));
    ASSERT_TRUE(testsupport::writeFile(path, bytes));

    Workbook wb;
    EXPECT_FALSE(wb.open(path));
    EXPECT_EQ(wb.errorText(), kDamaged);
    EXPECT_TRUE(wb.sheets().isEmpty());

    // Opened after the refusal in the same process: it shows that the failure leaves nothing
    // behind that stops the next workbook, and that the fixture itself is readable, so the one
    // changed byte is the cause of the refusal.
    Workbook sound;
    ASSERT_TRUE(sound.open(contrastXls())) << sound.errorText().toStdString();
    ASSERT_NE(sound.sheet(QStringLiteral("contrast")), nullptr);
    EXPECT_GT(sound.sheet(QStringLiteral("contrast"))->rowCount(), 40);
}

INSTANTIATE_TEST_SUITE_P(
    ContrastXls, DamagedXls,
    ::testing::Values(ChangedByte{"cell_record_ff", 2716, 0xff},
                      ChangedByte{"cell_record_7f", 2753, 0x7f},
                      ChangedByte{"record_length_00", 2813, 0x00}),
    [](const auto &info) { return std::string(info.param.name); });

// A part of a zip file made while libzip writes it: head, unit repeated count times, tail, so
// that a bomb of hundreds of megabytes never sits in memory.
struct GeneratedPart
{
    QByteArray head, unit, tail;
    qint64 count = 0;
    // Position in the whole generated stream, not within a piece; it is carried from one read to
    // the next.
    qint64 pos = 0;
    zip_error_t error{};

    qint64 size() const { return head.size() + unit.size() * count + tail.size(); }

    // Fills the buffer piece by piece, working out from pos which piece comes next. With a head of
    // 10 bytes, a unit of 8, a count of 3 and a tail of 5, the size is 39 and the units end at 34;
    // at pos 21 the offset in the unit is (21 - 10) % 8 = 3, so at most 5 bytes are copied before
    // the next round. At the end it returns 0, which libzip takes as the end of the data.
    qint64 read(char *out, qint64 len)
    {
        qint64 done = 0;
        while (done < len && pos < size()) {
            const qint64 unitsEnd = head.size() + unit.size() * count;
            const QByteArray *piece = nullptr;
            qint64 at = 0;
            if (pos < head.size()) {
                piece = &head;
                at = pos;
            } else if (pos < unitsEnd) {
                piece = &unit;
                // An empty unit or a count of 0 makes unitsEnd equal to the head's size, so this
                // branch is not reached and nothing is divided by zero.
                at = (pos - head.size()) % unit.size();
            } else {
                piece = &tail;
                at = pos - unitsEnd;
            }
            // The offset lies inside the chosen piece, so n is at least 1 and the loop moves on
            // each round.
            const qint64 n = qMin(len - done, piece->size() - at);
            std::memcpy(out + done, piece->constData() + at, size_t(n));
            done += n;
            pos += n;
        }
        return done;
    }

    static zip_int64_t callback(void *self, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto *p = static_cast<GeneratedPart *>(self);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Each opening starts again from the head; without this a second pass would begin
            // where the first one stopped.
            p->pos = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return p->read(static_cast<char *>(data), qint64(len));
        case ZIP_SOURCE_CLOSE:
        // Nothing is released here, because the part belongs to the caller of writeBomb.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = zip_uint64_t(p->size());
            // libzip trusts only the fields whose bits are set in valid; the size can be told
            // beforehand because it is computed, not counted while reading.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&p->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            // The list ends at -1. Seeking is not offered, so read only has to go forward.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }
};

const QByteArray kContentTypes = QByteArrayLiteral(
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/></Types>)");
const QByteArray kRootRels = QByteArrayLiteral(
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
// The head leaves sheetData open and the tail closes it, so the repeated units stand where rows
// belong and the XML stays well formed at any count.
const QByteArray kSheetHead = QByteArrayLiteral(
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)");
const QByteArray kSheetTail = QByteArrayLiteral("</sheetData></worksheet>");

// A workbook whose sheets all name xl/worksheets/sheet1.xml, made of the given part.
bool writeBomb(const QString &path, int sheets, GeneratedPart &sheet)
{
    QByteArray workbook = QByteArrayLiteral(
        R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)");
    // Names and sheetId differ but r:id stays rId1, so several sheets lead to one part that is
    // stored once.
    for (int i = 1; i <= sheets; ++i)
        workbook += QStringLiteral(R"(<sheet name="S%1" sheetId="%1" r:id="rId1"/>)").arg(i).toUtf8();
    workbook += "</sheets></workbook>";
    const QByteArray workbookRels = QByteArrayLiteral(
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)");

    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    const QList<QByteArray> names{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                  "xl/_rels/workbook.xml.rels"};
    const QList<QByteArray> parts{kContentTypes, kRootRels, workbook, workbookRels};
    bool ok = true;
    // The sources point into these arrays without copying them, so parts must live until zip_close
    // has read them.
    for (int i = 0; i < names.size() && ok; ++i) {
        zip_source_t *src = zip_source_buffer(zip, parts[i].constData(), zip_uint64_t(parts[i].size()), 0);
        ok = src && zip_file_add(zip, names[i].constData(), src, ZIP_FL_OVERWRITE) >= 0;
    }
    zip_error_init(&sheet.error);
    zip_source_t *src = zip_source_function(zip, &GeneratedPart::callback, &sheet);
    ok = ok && src && zip_file_add(zip, "xl/worksheets/sheet1.xml", src, ZIP_FL_OVERWRITE) >= 0;
    // The sheet's bytes are generated during zip_close, so the part must still exist here. A
    // failed close leaves the archive open, hence the discard.
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

struct Bomb
{
    const char *name;
    int sheets;
    const char *unit;
    qint64 count;
    const char *reason; // a part of the message
};

class WorkbookBomb : public ::testing::TestWithParam<Bomb>
{
};

TEST_P(WorkbookBomb, IsRefusedWithAClearMessage)
{
    const Bomb &b = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
    GeneratedPart sheet;
    sheet.head = kSheetHead;
    sheet.unit = QByteArray(b.unit);
    sheet.count = b.count;
    sheet.tail = kSheetTail;
    ASSERT_TRUE(writeBomb(path, b.sheets, sheet));
    // Proves that the size on disk gives no warning: the refusal has to come from what the package
    // unpacks to or how its sheets are linked.
    EXPECT_LT(QFile(path).size(), 2 * 1024 * 1024) << "a small file";

    Workbook wb;
    EXPECT_FALSE(wb.open(path));
    EXPECT_TRUE(wb.errorText().contains(QString::fromUtf8(b.reason))) << qPrintable(wb.errorText());
    EXPECT_TRUE(wb.sheets().isEmpty());
}

// The first case repeats 8 blanks 39,321,600 times, which makes 314,572,800 bytes without a single
// cell. The last would give 800,000 cells over its eight sheets, fewer than the second case, and
// expects a different reason: the shared part.
INSTANTIATE_TEST_SUITE_P(
    Xlsx, WorkbookBomb,
    ::testing::Values(
        // 300 MB of blanks in the sheet data: past the unpacked bytes of one workbook
        Bomb{"unpacks_to_300_MB", 1, "        ", 300 * 1024 * 1024 / 8, "过大"},
        // three million cells in 60 MB of XML: past the cells of one workbook
        Bomb{"three_million_cells", 1, "<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>",
             1000000, "过大"},
        // eight sheets of one part of a hundred thousand cells
        Bomb{"eight_sheets_one_part", 8, "<row><c><v>1</v></c></row>", 100000, "同一部件"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
