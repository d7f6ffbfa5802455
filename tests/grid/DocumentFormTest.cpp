// The document forms set up, loaded and answering pane messages in real child frames of the
// materials edition: the three load steps over the stock lines and order lines, the paper
// centred and coloured, the empty-document state, the row notice and the keys.

#include "DocumentFormFixture.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// The geometry is in the parent widget's coordinates, so the x values of two controls can be
// compared as long as they share a parent.
QRect paperRect(DocumentFormPane *p, int id)
{
    return p->control(id)->geometry();
}

// No startmsg=0 is written, so the start codes run source, arrange and show while the form opens.
// The filter is empty, so the stock query returns all 3 lines and the order query the one order
// line of the fixture.
TEST_F(DocumentFormTest, EachLayoutLoadsItsDocumentLinesThroughTheThreeSteps)
{
    const struct
    {
        const char *name;
        int layout;
        // Layout 13 has the stock document in its second pane, so the form has to be fetched from
        // there.
        int paneNo;
        const char *className;
        QString settings;
        int rows;
    } cases[] = {
        {"stock document, layout 12", 12, 1, "mcertif",
         QStringLiteral("[order]\n") + stockQuery(), 3},
        {"stock document, layout 13 pane 2", 13, 2, "mcertif",
         QStringLiteral("[order]\n") + stockQuery(), 3},
        {"purchase order, layout 11", 11, 1, "morder",
         QStringLiteral("[order]\nfil=select morderno, mcoding, suppliers from morder where "
                        "1=1 and %where%\n"),
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The source builds the arrange table, the arrange step the work table the show
        // step reads.
        DocumentFormPane *p = openForm(
            c.layout, c.settings
                          + QStringLiteral("source=select 1 as k into %arrange%\n"
                                           "arrange=select * into %tabl% from %arrange%\n"),
            c.paneNo);
        ASSERT_TRUE(p);
        // The cast in openForm is satisfied by either document form; the class name tells which
        // one the layout really created.
        EXPECT_STREQ(p->metaObject()->className(), c.className);
        // A failed load shows up as a missing recordset, so the collected messages and the logged
        // error text are printed as its likely cause.
        ASSERT_TRUE(p->m_recordset)
            << messages.join(u'|').toStdString()
            << GetIniStringRaw(QStringLiteral("error"), QStringLiteral("errortext"),
                               QStringLiteral("errortext"), QString())
                   .toStdString();
        EXPECT_EQ(p->m_recordset->RecordCount(), c.rows);
        EXPECT_FALSE(p->m_blank);
        EXPECT_EQ(p->m_editable, QStringLiteral("1"));
        EXPECT_EQ(messages, QStringList());
        EXPECT_FALSE(g_uiBusy);
        m_frame.reset();
        messages.clear();
    }
}

// The left edge of the paper is expected at half the difference between viewport and paper. A
// viewport 200 wider gives x = 100; one 120 narrower gives -60, so both sides are cut equally.
TEST_F(DocumentFormTest, ThePaperStandsInTheMiddleOfPanesWiderAsWideAndNarrower)
{
    const struct
    {
        const char *name;
        int layout;
        int paperId;
        int lineId; // a control that moves with the paper
    } forms[] = {
        {"stock document", 12, mcertif::IDC_PAPER, mcertif::IDC_NUMBER},
        {"purchase order", 11, morder::IDC_PAPER, morder::IDC_NUMBER},
    };
    for (const auto &f : forms) {
        DocumentFormPane *p = openForm(f.layout, QStringLiteral("[format]\nstartmsg=0\n"));
        ASSERT_TRUE(p);
        const int paperWidth = paperRect(p, f.paperId).width();
        // Measured before the first resize. If the paper moved without its controls, this distance
        // would change.
        const int offset = paperRect(p, f.lineId).x() - paperRect(p, f.paperId).x();
        for (int extra : {200, 0, -120}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(extra));
            p->view()->setFixedWidth(paperWidth + extra);
            settle();
            // The width is read back from the viewport, because a frame or scroll bar may take
            // part of the width set on the view.
            const int client = p->view()->viewport()->width();
            EXPECT_EQ(paperRect(p, f.paperId).x(), (client - paperWidth) / 2);
            EXPECT_EQ(paperRect(p, f.lineId).x() - paperRect(p, f.paperId).x(), offset);
        }
        // The stock document never scrolls; the order does when the pane is smaller.
        const bool scrolls = p->view()->horizontalScrollBar()->maximum() > 0;
        // The view still has the last width of the loop, 120 less than the paper, which is the
        // case where the two forms differ.
        EXPECT_EQ(scrolls, f.layout == 11) << f.name;
        m_frame.reset();
    }
}

// A colour part that is not a number counts as 0 without spoiling the others: R=abc with G=200 and
// B=100 gives (0, 200, 100).
TEST_F(DocumentFormTest, ThePaperAndBackgroundTakeTheFormColoursANonNumberAsZero)
{
    const struct
    {
        const char *name;
        QString form;
        QColor paper;
        QColor back;
    } cases[] = {
        {"defaults", QString(), QColor(255, 255, 255), QColor(145, 153, 174)},
        {"configured, R not a number",
         QStringLiteral("[form]\nR=abc\nG=200\nB=100\nBR=10\nBG=20\nBB=30\n"),
         QColor(0, 200, 100), QColor(10, 20, 30)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentFormPane *p = openForm(12, QStringLiteral("[format]\nstartmsg=0\n") + c.form);
        ASSERT_TRUE(p);
        // 100 more than the paper leaves a strip of background of about 50 on either side for the
        // pixel check.
        p->view()->setFixedWidth(paperRect(p, mcertif::IDC_PAPER).width() + 100);
        settle();
        EXPECT_EQ(p->m_paperColor, c.paper);
        EXPECT_EQ(p->m_backColor, c.back);
        const QImage shot = p->surface()->grab().toImage();
        const QRect paper = paperRect(p, mcertif::IDC_PAPER);
        // Taken a little inside the corner, so that a line along the paper's edge is not hit.
        EXPECT_EQ(QColor(shot.pixel(paper.left() + 4, paper.top() + 4)), c.paper);
        if (paper.left() > 2)
            EXPECT_EQ(QColor(shot.pixel(1, paper.center().y())), c.back);
        m_frame.reset();
    }
}

// A blank load replaces the condition by one that matches no line: ctrlnull when it is set,
// "documno is null" otherwise. With msgctrl=%pf0% the condition goes into the message text and the
// tree filter stays as it was.
TEST_F(DocumentFormTest, ABlankLoadShowsTheEmptyDocumentThroughTheWhereText)
{
    const struct
    {
        const char *name;
        QString settings;
        QString condition;
        bool viaMessage;
    } cases[] = {
        {"default condition, tree filter", QString(), QStringLiteral("documno is null"), false},
        {"configured condition", QStringLiteral("[form]\nctrlnull=documno='none'\n"),
         QStringLiteral("documno='none'"), false},
        {"msgctrl: the message text", QStringLiteral("[message]\nmsgctrl=%pf0%\n"),
         QStringLiteral("documno is null"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentFormPane *p = openForm(
            12, QStringLiteral("[format]\nstartmsg=0\n[order]\n") + stockQuery() + c.settings);
        ASSERT_TRUE(p);
        // The filter first names a real document, so the checks can tell whether the blank load
        // replaced it or left it.
        m_frame->m_treeFilter = QStringLiteral("documno='RK2013050001'");
        PostFormAction(p, FA_LOAD_BLANK);
        settle();
        EXPECT_EQ(c.viaMessage ? p->m_messageText : m_frame->m_treeFilter, c.condition);
        if (c.viaMessage)
            EXPECT_EQ(m_frame->m_treeFilter, QStringLiteral("documno='RK2013050001'"));
        ASSERT_TRUE(p->m_recordset);
        EXPECT_TRUE(p->m_empty);
        EXPECT_TRUE(p->m_blank);

        // Another condition ends the blank state.
        m_frame->m_treeFilter = QStringLiteral("documno='RK2013050001'");
        // With msgctrl the form takes its condition from the message text, so changing the tree
        // filter alone would leave it blank.
        if (c.viaMessage)
            p->m_messageText = m_frame->m_treeFilter;
        PostFormAction(p, FA_LOAD);
        settle();
        EXPECT_FALSE(p->m_blank);
        // Two of the three stock lines belong to RK2013050001.
        EXPECT_EQ(p->m_recordset->RecordCount(), 2);
        m_frame.reset();
    }
}

// With no fil line the administrator gets no recordset and the designer account does, and neither
// sees a message.
TEST_F(DocumentFormTest, WithoutAShowQueryOnlyTheDesignerSeesTheBlankRows)
{
    const struct
    {
        QString user;
        bool bound;
    } cases[] = {{ADMIN_ACCOUNT, false}, {DESIGNER_ACCOUNT, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // Set before the form is opened, so the whole start already runs for this user.
        g_userName = c.user;
        DocumentFormPane *p = openForm(12, QStringLiteral("[format]\nstartmsg=0\n"));
        ASSERT_TRUE(p);
        PostFormAction(p, FA_SHOW);
        settle();
        EXPECT_EQ(bool(p->m_recordset), c.bound);
        EXPECT_EQ(messages, QStringList());
        EXPECT_FALSE(g_uiBusy);
        m_frame.reset();
    }
    // The user name is global and would otherwise stay the designer's for the tests that follow.
    g_userName = ADMIN_ACCOUNT;
}

// A failed show must give its message once and release g_uiBusy, or the next step would find the
// program busy. The second half proves this by loading in the same form.
TEST_F(DocumentFormTest, AShowQueryThatFailsLeavesTheFormUsable)
{
    DocumentFormPane *p = openForm(
        12, QStringLiteral("[format]\nstartmsg=0\n[order]\nfil=select nothing from nosuch\n"));
    ASSERT_TRUE(p);
    PostFormAction(p, FA_SHOW);
    settle();
    EXPECT_EQ(messages, QStringList{DB_ERROR_RETRY});
    EXPECT_FALSE(g_uiBusy);
    // The form stays open, so the next FA_SHOW has to read the corrected query from the file.
    ini(kForm, QStringLiteral("[format]\nstartmsg=0\n[order]\n") + stockQuery());
    m_frame->m_treeFilter = QStringLiteral("1=1");
    PostFormAction(p, FA_SHOW);
    settle();
    ASSERT_TRUE(p->m_recordset);
    EXPECT_EQ(p->m_recordset->RecordCount(), 3);
}

// FA_LOAD ends in the show step and so gives the notice as well; requery and resync refresh the
// rows without it. FA_SHOW comes first in the table, so those two have a recordset to work on.
TEST_F(DocumentFormTest, OnlyTheShowStepGivesTheRowNotice)
{
    DocumentFormPane *p = openForm(
        12, QStringLiteral("[format]\nstartmsg=0\n[message]\nsemsg=2\n[order]\n") + stockQuery());
    ASSERT_TRUE(p);
    m_frame->m_treeFilter = QStringLiteral("1=1");
    const struct
    {
        int code;
        bool notice;
    } cases[] = {{FA_SHOW, true}, {FA_REQUERY, false}, {FA_RESYNC, false}, {FA_LOAD, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Emptied before each code, because a notice from an earlier one would pass for this
        // one's.
        log2.entries.clear();
        PostFormAction(p, c.code);
        settle();
        EXPECT_EQ(log2.entries.contains(QString::number(FA_TAKE_RECORD)), c.notice);
    }
}

// The cases share one form and build on each other: nothing loaded, then a query without rows,
// then a document. Escape, F8 and Return are left to others until the last.
TEST_F(DocumentFormTest, KeysAreTheFormsOnlyWhileADocumentIsLoaded)
{
    DocumentFormPane *p = openForm(
        12, QStringLiteral("[format]\nstartmsg=0\n[order]\n") + stockQuery());
    ASSERT_TRUE(p);
    const struct
    {
        const char *name;
        bool load;
        QString where;
        bool taken;
    } cases[] = {
        {"nothing loaded", false, QString(), false},
        {"empty document (blank)", true, QStringLiteral("documno is null"), false},
        {"a document", true, QStringLiteral("documno='RK2013050001'"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.load) {
            m_frame->m_treeFilter = c.where;
            PostFormAction(p, FA_SHOW);
            settle();
        }
        for (int key : {Qt::Key_Escape, Qt::Key_F8, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // The filter is called directly, because its return value says whether the form took
            // the key: true means taken.
            EXPECT_EQ(p->PreTranslateMessage(p->m_grid, &press), c.taken) << key;
        }
        // The wheel is never the document form's own: the grid scrolls itself.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        EXPECT_FALSE(p->PreTranslateMessage(p->m_grid->viewport(), &wheel));
    }
}

// Caption k is paired with entry k of g_dpCaptions. Entry 2 ends in h and entries 4 and 6 are
// empty, so those captions become empty; 1, 3 and 5 get a leading "-"; caption 7 has no partner
// and stays unchanged. The stock document leaves all its captions empty.
TEST_F(DocumentFormTest, TheOrderMenuDropsTheDpEntriesTheStockDocumentHasNone)
{
    const QString captions = QStringLiteral(
        "[grid]\npopucaip1=一\npopucaip2=二\npopucaip3=三\npopucaip4=四\npopucaip5=五\n"
        "popucaip6=六\npopucaip7=七\n");
    // %dp2% ends in h, %dp4% and %dp6% are empty.
    const QString dp[6] = {QStringLiteral("a"), QStringLiteral("bh"), QStringLiteral("c"),
                           QString(),          QStringLiteral("e"),  QString()};
    // Filled before the order is opened, because its captions are already expected to be finished
    // when openForm returns.
    for (int k = 0; k < 6; ++k)
        g_dpCaptions[k] = dp[k];
    DocumentFormPane *order = openForm(11, QStringLiteral("[format]\nstartmsg=0\n") + captions);
    ASSERT_TRUE(order);
    const QStringList expected{QStringLiteral("-一"), QString(), QStringLiteral("-三"), QString(),
                               QStringLiteral("-五"), QString(), QStringLiteral("七")};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(order->m_popupCaptions[k], expected[k]) << k + 1;
    m_frame.reset();

    DocumentFormPane *stock = openForm(12, QStringLiteral("[format]\nstartmsg=0\n") + captions);
    ASSERT_TRUE(stock);
    for (const QString &caption : stock->m_popupCaptions)
        EXPECT_EQ(caption, QString());
    for (auto &text : dp)
        (void)text;
    // These texts are global and would otherwise change the menus in later tests.
    for (int k = 0; k < 6; ++k)
        g_dpCaptions[k].clear();
}

// Compares no pixels: it checks that both forms open and saves their pictures for a person to look
// at. The forms load while opening, so the pictures are taken with lines in the grid.
TEST_F(DocumentFormTest, ScreenshotsOfBothForms)
{
    DocumentFormPane *stock = openForm(
        12, QStringLiteral("[order]\n") + stockQuery());
    ASSERT_TRUE(stock);
    m_frame->resize(1100, 700);
    settle();
    saveShot(stock, "stock");
    m_frame.reset();
    DocumentFormPane *order = openForm(
        11, QStringLiteral("[order]\nfil=select morderno, mcoding, suppliers from morder where "
                           "1=1 and %where%\n"));
    ASSERT_TRUE(order);
    m_frame->resize(1100, 900);
    settle();
    saveShot(order, "order");
}

} // namespace
