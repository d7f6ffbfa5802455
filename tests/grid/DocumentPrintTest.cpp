// The document forms' print in real child frames: the preview of each template opens and stays
// open beside a later print, a print without a printer shows its message, the export is read
// back, the receipt's contact lines from ordreve, and a faulty template or contact query.

#include "DocumentFormFixture.h"

#include "CommandIds.h"
#include "IniFiles.h"
#include "shell/Shell.h"

#include "office/Workbook.h"
#include "panes/Sreportfrm.h"
#include "report/Layout.h"
#include "report/PageRenderer.h"
#include "report/ReportViewer.h"

#include <QDateEdit>
#include <QFile>

namespace {

// Fixture for tests that print for real: it works on copies of the report templates in the test's
// own folder, records what the program would open instead of opening it, and deletes leftover
// report frames at the end.
class DocumentPrint : public DocumentFormTest
{
protected:
    void SetUp() override
    {
        DocumentFormTest::SetUp();
        // QFile::copy makes no folders, so the target folder has to exist before the copies.
        QDir(dir.path()).mkpath(QStringLiteral("report"));
        // Working on copies lets a test put a changed template beside them, as
        // FaultsLeaveTheProgramUsable does with broken.rpt, without touching the source tree.
        for (const char *name : {"order.rpt", "receive.rpt", "receive1.rpt"})
            QFile::copy(testsupport::sourceDir() + QStringLiteral("/appdir/report/")
                            + QLatin1String(name),
                        dir.path() + QStringLiteral("/report/") + QLatin1String(name));
        // The row height of an installed program: the default 100 twips is too low to read.
        WriteIniString(QStringLiteral("cliuseinfo"), QStringLiteral("report"), QStringLiteral("hi"),
                       QStringLiteral("280"));
        WriteIniString(QStringLiteral("cliuseinfo"), QStringLiteral("report"),
                       QStringLiteral("hight"), QStringLiteral("30"));
        // The replacement opener notes the target and reports success, so no outside program
        // starts. It captures this fixture, which is why TearDown has to take it out again.
        shell::setOpener([this](const QString &target) {
            opened << target;
            return true;
        });
    }
    void TearDown() override
    {
        shell::setOpener({});
        // The hook is static and outlives the test, while the lambda that ExportIsReadBack puts
        // there refers to a local variable. Left in place it would dangle.
        Sreportfrm::s_exportPathForTest = {};
        // The frames are collected first and deleted afterwards. If deleting one frame takes
        // another with it, the QPointer of the second turns null and deleting null does nothing.
        QList<QPointer<Sreportfrm>> frames;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *frame = qobject_cast<Sreportfrm *>(w))
                frames << frame;
        }
        for (const QPointer<Sreportfrm> &frame : frames)
            delete frame.data();
        DocumentFormTest::TearDown();
    }

    // The stock document or the order with its lines and two printed columns.
    DocumentFormPane *openPrinted(int layout, const QString &lines = QString())
    {
        // The caller's lines come last and so belong to the [format] section:
        // "reportname=broken.rpt\n" becomes a key of [format], not of [order].
        DocumentFormPane *p = openForm(layout, QStringLiteral("[order]\n") + stockQuery()
                                                   + QStringLiteral("[format]\n") + lines);
        if (!p || !p->m_recordset)
            return nullptr;
        const char *captions[] = {"单号", "物料", "数量", "单价"};
        // Columns 0 to 3 are bound by position to the first four fields of the record set, with
        // name and type taken from the field itself. Column 2, 数量, is the one with a sum level.
        for (int i = 0; i < 4; ++i) {
            GridColumnRecord &c = p->m_columns[i];
            c.fieldName = p->m_recordset->Fields().Item(i).Name();
            c.caption = QString::fromUtf8(captions[i]);
            c.width = i == 0 ? 1400 : 1000;
            c.visible = 1;
            c.printMode = 2;
            c.type = p->m_recordset->Fields().Item(i).Type();
            c.decimals = 2;
            c.sumLevel = i == 2 ? 3 : 0;
        }
        return p;
    }
    // Gathers the text items of the built pages in page order, leaving out other kinds of
    // primitive. One item gives one entry, so contains() on the result compares a whole printed
    // text, never a part of one.
    static QStringList texts(Sreportfrm *frame)
    {
        QStringList out;
        for (const report::Page &page : frame->viewer()->pages()) {
            for (const report::Primitive &item : page.items) {
                if (item.kind == report::Primitive::Kind::Text)
                    out << item.text;
            }
        }
        return out;
    }
    // Leaves a picture and a PDF for a look by eye; nothing is asserted here. Events are processed
    // after the resize so that the grab shows the new layout.
    static void shoot(Sreportfrm *frame, const char *name)
    {
        frame->resize(1000, 800);
        QCoreApplication::processEvents();
        frame->grab().save(QStringLiteral("/tmp/docprint-%1.png").arg(QLatin1String(name)));
        report::writePdf(frame->viewer()->pages(),
                         QStringLiteral("/tmp/docprint-%1.pdf").arg(QLatin1String(name)));
    }

    QStringList opened;
};

TEST_F(DocumentPrint, OrderPreviewStaysOpenBesideALaterPrint)
{
    g_companyName = QStringLiteral("东方机械厂");
    DocumentFormPane *p = openPrinted(11);
    ASSERT_TRUE(p);
    p->setControlText(morder::IDC_SUPPLIER, QStringLiteral("供应商：O'Brien 公司"));
    p->setControlText(morder::IDC_NUMBER, QStringLiteral("B2013050001"));
    p->control<QDateEdit>(morder::IDC_DATE)->setDate(QDate(2013, 5, 2));
    // Both separators occur in one value: the line break and the ^ split it into three terms,
    // which are expected below as three separate texts without the ^.
    p->setControlText(morder::IDC_TERMS, QStringLiteral("一、按期交货\n二、货到付款^三、含税"));
    EXPECT_TRUE(p->onCommand(ID_FORM_PREVIEW));
    // A QPointer turns null when its frame is deleted, so the same variable can later prove that
    // the print did not destroy the preview.
    QPointer<Sreportfrm> preview = p->m_reportFrame.data();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QStringList shown = texts(preview);
    for (const char *t : {"供应商：O'Brien 公司", "订单号:   B2013050001", "日  期:   2013-05-02",
                          "一、按期交货", "二、货到付款", "三、含税", "合  计", "数量"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(t))) << t;
    shoot(preview, "order");

    // A print afterwards makes its own frame, reports the missing printer and leaves the
    // preview open.
    EXPECT_TRUE(p->onCommand(ID_FORM_PRINT));
    EXPECT_EQ(messages, QStringList{"打印错误，请确认默认打印机正常工作。"});
    // The failed print leaves the pane without a frame of its own, so the preview can be reached
    // only through the pointer taken earlier.
    EXPECT_FALSE(p->m_reportFrame);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(g_uiBusy);
}

TEST_F(DocumentPrint, ReceiptOnBothTemplatesWithAndWithoutAContactRow)
{
    g_companyName = QStringLiteral("O'Neil 公司");
    exec(QStringLiteral("if not exists(select * from material where mcoding='M01') "
                        "insert material(mcoding,matname) values('M01',N'垫片')"));
    // A null where stands for the filter 1=1. The flag contacts says whether the contact line must
    // appear, so a line printed wrongly fails as surely as a missing one.
    const struct
    {
        const char *name;
        const char *reportname;
        const char *where;
        bool contacts;
    } cases[] = {
        {"receive1", "receive1.rpt", nullptr, false},
        {"receive", "receive.rpt", "morderno='B2013050001'", true},
        {"receive-nocontact", "receive.rpt", "morderno='none'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentFormPane *p = openPrinted(
            12, QStringLiteral("reportname=%1\n").arg(QLatin1String(c.reportname)));
        ASSERT_TRUE(p);
        // The contact query takes its condition from this filter, so it is set before
        // PrintDocument runs. With morderno='none' no row matches and the receipt must still be
        // built without a message.
        m_frame->m_treeFilter = c.where ? QLatin1String(c.where) : QStringLiteral("1=1");
        p->setControlText(mcertif::IDC_NUMBER, QStringLiteral("RK2013050001"));
        p->setControlText(mcertif::IDC_SUPPLIER, QStringLiteral("东方五金"));
        p->PrintDocument(2);
        Sreportfrm *frame = p->m_reportFrame.data();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        const QStringList shown = texts(frame);
        EXPECT_TRUE(shown.contains(QStringLiteral("O'Neil 公司")));
        EXPECT_TRUE(shown.contains(QStringLiteral("单  号:   RK2013050001")));
        EXPECT_TRUE(shown.contains(QStringLiteral("合  计")));
        EXPECT_EQ(shown.contains(QStringLiteral("联系人:   王五")), c.contacts)
            << shown.join('|').toStdString();
        // The name is wrapped in std::string because comparing two char pointers would compare
        // addresses, not letters.
        if (std::string(c.name) != "receive-nocontact")
            shoot(frame, c.name);
        // The form is dropped so that the next case opens a fresh one with its own reportname.
        m_frame.reset();
    }
}

TEST_F(DocumentPrint, ExportIsReadBack)
{
    DocumentFormPane *p = openPrinted(12);
    ASSERT_TRUE(p);
    const QString chosen = dir.path() + QStringLiteral("/doc.xlsx");
    // The hook supplies the file name, so no save dialog waits for a user.
    Sreportfrm::s_exportPathForTest = [&] { return chosen; };
    EXPECT_TRUE(p->onCommand(ID_FORM_EXPORT));
    EXPECT_FALSE(p->m_reportFrame);
    // The comparison is with the whole list: exactly one file was opened, and it is the chosen
    // one. The steps below need that file, hence ASSERT.
    ASSERT_EQ(opened, QStringList{chosen});
    office::Workbook book;
    ASSERT_TRUE(book.open(chosen)) << book.errorText().toStdString();
    const office::Sheet &sheet = book.sheets().first();
    bool captionFound = false;
    // The caption may stand in any row and in any of the first six columns, so the test does not
    // depend on how many heading lines come before the table.
    for (int r = 0; r < sheet.rowCount(); ++r) {
        for (int col = 0; col < 6; ++col)
            captionFound = captionFound || sheet.cell(r, col).text == QStringLiteral("物料");
    }
    EXPECT_TRUE(captionFound);
}

TEST_F(DocumentPrint, FaultsLeaveTheProgramUsable)
{
    // A template without capi3: one message, no busy state left.
    QFile file(dir.path() + QStringLiteral("/report/receive1.rpt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    // The replaced text must match the template byte for byte. Without a match the copy would
    // remain complete and the error expected below would not come.
    xml.replace("<formula name=\"capi3\"></formula>", "");
    QFile broken(dir.path() + QStringLiteral("/report/broken.rpt"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(xml);
    broken.close();
    DocumentFormPane *p = openPrinted(12, QStringLiteral("reportname=broken.rpt\n"));
    ASSERT_TRUE(p);
    p->PrintDocument(2);
    EXPECT_EQ(messages, QStringList{"报表生成错误，请检查报表模板。"});
    EXPECT_FALSE(g_uiBusy);
    m_frame.reset();

    // A contact query that fails: the designer sees it, nothing is built.
    messages.clear();
    p = openPrinted(12, QStringLiteral("reportname=receive.rpt\n"));
    ASSERT_TRUE(p);
    // nosuch is no column, so the condition is well formed but the server rejects the query.
    m_frame->m_treeFilter = QStringLiteral("nosuch=1");
    // The account is global, so it is changed for this one call and put back before the first
    // ASSERT, which could leave the test early.
    g_userName = DESIGNER_ACCOUNT;
    p->PrintDocument(2);
    g_userName = QStringLiteral("admin");
    ASSERT_EQ(messages.size(), 1);
    // Just the end of the message is fixed here; what stands before it is left open.
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" 执行错误"))) << messages[0].toStdString();
    EXPECT_FALSE(p->m_reportFrame);
    EXPECT_FALSE(g_uiBusy);
}

} // namespace
