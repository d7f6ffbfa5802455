// The organisation structure editor driven as a user drives it (right clicks, the menu's
// entries, typed label edits, Esc, Enter, the close box) against departments and employees
// on the embedded server, the database read back after each step; the numbering of siblings
// as a table; the refusal of a branch user; A6 of the main frame.

#include "StructureFixture.h"

#include "CMainFrame.h"
#include "ModalHelpers.h"

#include "panes/depart.h"
#include "panes/personorg.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

// ---- numbering ------------------------------------------------------------------------------

struct NumberCase
{
    // Becomes the suffix of the test's name through the generator under the table, so it may hold
    // only ASCII letters, digits and underscores and must not occur twice.
    const char *name;
    // The number of the sibling clicked on; b is the next sibling's number, or 99 where no sibling
    // follows.
    int a;
    int b;
    // Halfway between a and b, rounded down: 3 and 99 give 102 / 2 = 51. No value means that no
    // whole number lies between the two, as with 1 and 2.
    std::optional<int> number;
};

class SiblingNumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(SiblingNumberTest, HalfwayOrNothing)
{
    EXPECT_EQ(depart::SiblingNumber(GetParam().a, GetParam().b), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Table, SiblingNumberTest,
                         ::testing::Values(NumberCase{"afterTheLastOfThree", 3, 99, 51},
                                           NumberCase{"betweenOneAndTwo", 1, 2, std::nullopt},
                                           NumberCase{"after98AsTheLast", 98, 99, std::nullopt},
                                           NumberCase{"betweenOneAndFive", 1, 5, 3},
                                           NumberCase{"betweenOneAndThree", 1, 3, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the editor -----------------------------------------------------------------------------

class Depart : public StructureTest
{
protected:
    // One test renames the company, which is data the other tests share, so its name is read
    // before the test body runs.
    void SetUp() override
    {
        StructureTest::SetUp();
        m_company = value(QStringLiteral("select chna from contrast where nober=1"));
    }
    // The editor goes first, while the base fixture is still up; then the company's name is put
    // back, and the base's own tear-down comes last.
    void TearDown() override
    {
        m_editor.reset();
        // The name may hold an apostrophe, so it goes in through SqlTextLiteral and not as plain
        // text between quotes.
        exec(QStringLiteral("update contrast set chna=") + SqlTextLiteral(m_company)
             + QStringLiteral(" where nober=1"));
        // Belongs to the test that makes a save fail: the refused statement is logged under this
        // section of the settings.
        GridPaneTest::ini(QStringLiteral("error"), QString());
        StructureTest::TearDown();
    }

    // Opens the dialog without DoModal, whose event loop would hold the test until the dialog
    // closed. Null means that OnInitDialog refused; m_editor then still holds the hidden dialog.
    depart *openEditor()
    {
        // The new dialog is built before the assignment destroys an old one. A test that opens the
        // editor a second time therefore resets m_editor first, so that two editors never exist
        // together.
        m_editor = std::make_unique<depart>();
        if (!m_editor->OnInitDialog())
            return nullptr;
        m_editor->show();
        m_editor->activateWindow();
        settle();
        return m_editor.get();
    }

    // Looks in the tree, not in the database, by the text shown at the moment. The tests rely on
    // null for an item that is gone, and after a rename the new text has to be asked for.
    QTreeWidgetItem *item(const QString &text) const
    {
        return find(m_editor->companyItem(), text);
    }

    // A right click on the item and the menu entry of the id chosen (Esc when it is greyed);
    // the enabled states of the four entries, in order.
    QList<bool> rightClick(QTreeWidgetItem *target, int id)
    {
        // The states come back in menu order: new child, new sibling, delete, rename. The company,
        // for example, gives true, false, false, true.
        QTreeWidget *tree = m_editor->tree();
        // An item below a closed parent has no visible rectangle to click on, so the whole line of
        // ancestors is opened first.
        for (QTreeWidgetItem *i = target->parent(); i; i = i->parent())
            i->setExpanded(true);
        // The click goes to viewport coordinates; an item scrolled out of view would lie outside
        // them.
        tree->scrollToItem(target);
        QList<bool> states;
        // Set up before the click, because a menu run from within the click keeps mouseClick from
        // returning until it closes. The handler fills states by reference, so it has to be
        // finished before this method returns.
        whenShown<QMenu>([&](QMenu *menu) {
            QAction *chosen = nullptr;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                states << a->isEnabled();
                // The entries are told apart by the command id in their data, so neither their
                // texts nor their places matter here.
                if (a->data().toInt() == id)
                    chosen = a;
            }
            if (chosen && chosen->isEnabled()) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // A menu left open would block the test, so a greyed or unknown entry still ends
                // with a key.
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {},
                          tree->visualItemRect(target).center());
        settle();
        return states;
    }

    // Qt makes the editor of an item a child of the tree's viewport. Null means that no label is
    // being edited; an edit that has just ended may linger hidden until its deferred deletion.
    QLineEdit *labelEditor() const { return m_editor->tree()->viewport()->findChild<QLineEdit *>(); }

    // Types the text into the open label edit and ends it with the key.
    void type(const QString &text, Qt::Key end = Qt::Key_Return)
    {
        // A failed ASSERT leaves only this method, not the test that called it, so the checks
        // after the call still run.
        QLineEdit *edit = labelEditor();
        ASSERT_TRUE(edit);
        // The old label is selected so that the insert replaces it and does not add to it.
        edit->selectAll();
        // Chinese has no key of its own: the text goes in as an input method puts it.
        edit->insert(text);
        // Return takes the text over and Esc drops it. The key goes to the line edit, not to the
        // tree, where either key would close the dialog.
        QTest::keyClick(edit, end);
        settle();
    }

    // Changes the label in the tree; the table keeps the old name until the dialog closes.
    void rename(QTreeWidgetItem *target, const QString &text)
    {
        rightClick(target, depart::ID_RENAME_ITEM);
        type(text);
    }

    // The name as saved. Compared with the text in the tree, it shows whether a change is still
    // waiting for the close.
    static QString nameOf(const QString &code)
    {
        return value(QStringLiteral("select itemname from strust where itemcord=") + SqlTextLiteral(code));
    }
    // The code of the department the employee is filed under, which is how the tests see that an
    // employee was moved.
    static QString wheelOf(const QString &workno)
    {
        return value(QStringLiteral("select wheelcord from persontable where workno=")
                     + SqlTextLiteral(workno));
    }

    std::unique_ptr<depart> m_editor;
    // The company's name as it was before the test, for TearDown to write back.
    QString m_company;
};

// Codes grow by two digits a level: 00 is the company and 0001 its first department. An employee
// filed under 00 must move to that department in the same step that creates it.
TEST_F(Depart, AFirstDepartmentTakesTheCompanysEmployeesAtOnce)
{
    person(QStringLiteral("Z01"), QStringLiteral("周一"), QStringLiteral("00"));
    ASSERT_TRUE(openEditor());
    EXPECT_EQ(outline(m_editor->companyItem()), QStringList{m_company});
    // The company: no sibling, no delete.
    EXPECT_EQ(rightClick(m_editor->companyItem(), depart::ID_INSERT_CHILD),
              QList<bool>({true, false, false, true}));
    // A first child is in the table before its name is typed, under the provisional name, because
    // employees already point to it.
    EXPECT_EQ(nameOf(QStringLiteral("0001")), QStringLiteral("new"));
    // The cord columns hold the names along the path from the top level down; for a top-level
    // department cord1 is its own name.
    EXPECT_EQ(value(QStringLiteral("select cord1 from strust where itemcord='0001'")),
              QStringLiteral("new"));
    EXPECT_EQ(wheelOf(QStringLiteral("Z01")), QStringLiteral("0001"));
    // The move must neither lose the employee from the view nor show him twice.
    EXPECT_EQ(count(QStringLiteral("select count(*) from personview where workno='Z01'")), 1);

    // The insert has left the label edit open, so the name can be typed without choosing rename.
    type(QStringLiteral("销售部"));
    EXPECT_EQ(outline(m_editor->companyItem()), QStringList({m_company, "  销售部"}));
    EXPECT_EQ(nameOf(QStringLiteral("0001")), QStringLiteral("new")); // names wait for the close
    m_editor->close();
    EXPECT_FALSE(m_editor->isVisible());
    EXPECT_EQ(nameOf(QStringLiteral("0001")), QStringLiteral("销售部"));
    EXPECT_EQ(value(QStringLiteral("select cord1 from strust where itemcord='0001'")),
              QStringLiteral("销售部"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A new sibling takes the number halfway to the next one and stays in the tree until the dialog
// closes. Where no number is free, neither an item nor a label edit appears.
TEST_F(Depart, SiblingsAreNumberedBetweenTheirNeighboursAndWrittenAtTheClose)
{
    department(QStringLiteral("0001"), QStringLiteral("一部"));
    department(QStringLiteral("0002"), QStringLiteral("二部"));
    department(QStringLiteral("0003"), QStringLiteral("三部"));
    department(QStringLiteral("0005"), QStringLiteral("五部"));
    department(QStringLiteral("0098"), QStringLiteral("末部"));
    ASSERT_TRUE(openEditor());

    rightClick(item(QStringLiteral("一部")), depart::ID_INSERT_SIBLING); // before 2: none
    EXPECT_EQ(m_editor->companyItem()->childCount(), 5);
    EXPECT_FALSE(labelEditor());
    rightClick(item(QStringLiteral("末部")), depart::ID_INSERT_SIBLING); // 98 last: none
    EXPECT_EQ(m_editor->companyItem()->childCount(), 5);

    rightClick(item(QStringLiteral("三部")), depart::ID_INSERT_SIBLING); // between 3 and 5
    type(QStringLiteral("四部"));
    QTreeWidgetItem *fourth = item(QStringLiteral("四部"));
    ASSERT_TRUE(fourth);
    // Third in number order means index 3 counted from 0: the new item stands right after the one
    // clicked, not at the end.
    EXPECT_EQ(m_editor->companyItem()->indexOfChild(fourth), 3);
    EXPECT_EQ(GetStructureCode(fourth), QStringLiteral("0004"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from strust")), 5); // nothing written yet

    // Below a department: after its last child, halfway to 99.
    department(QStringLiteral("000501"), QStringLiteral("a"));
    // The row 000501 was written to the table past the open editor, so a fresh one has to read it
    // in.
    m_editor.reset();
    ASSERT_TRUE(openEditor());
    rightClick(item(QStringLiteral("a")), depart::ID_INSERT_SIBLING);
    type(QStringLiteral("b"));
    // The item clicked is number 01 and the last, so the new number is (1 + 99) / 2 = 50, put
    // after the parent's code 0005.
    EXPECT_EQ(GetStructureCode(item(QStringLiteral("b"))), QStringLiteral("000550"));
    // Enter in the tree itself, with no label edit open, closes the dialog and saves.
    QTest::keyClick(m_editor->tree(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(m_editor->isVisible());
    EXPECT_EQ(nameOf(QStringLiteral("000550")), QStringLiteral("b"));
    // On the second level cord1 carries the parent's name and cord2 the department's own.
    EXPECT_EQ(value(QStringLiteral("select cord1 from strust where itemcord='000550'")),
              QStringLiteral("五部"));
    EXPECT_EQ(value(QStringLiteral("select cord2 from strust where itemcord='000550'")),
              QStringLiteral("b"));
}

// Level n has a code of 2 + 2n digits, so the sixth and last level has 14. Both sides of the limit
// are tried: L6 is made below L5, a seventh level is refused.
TEST_F(Depart, SixLevelsAtMost)
{
    QString code = QStringLiteral("00");
    for (int level = 1; level <= 5; ++level) {
        code += QStringLiteral("01");
        department(code, QStringLiteral("L%1").arg(level));
    }
    // The employee sits on the deepest department, so making L6 has to take him along.
    person(QStringLiteral("E01"), QStringLiteral("五级"), code);
    ASSERT_TRUE(openEditor());
    rightClick(item(QStringLiteral("L5")), depart::ID_INSERT_CHILD);
    type(QStringLiteral("L6"));
    EXPECT_EQ(nameOf(QStringLiteral("00010101010101")), QStringLiteral("new"));
    EXPECT_EQ(wheelOf(QStringLiteral("E01")), QStringLiteral("00010101010101"));
    EXPECT_EQ(value(QStringLiteral("select cord5 from strust where itemcord='00010101010101'")),
              QStringLiteral("L5"));
    // Checked before the refusal, so that the one message expected below can come from nowhere
    // else.
    EXPECT_TRUE(messages.isEmpty());

    rightClick(item(QStringLiteral("L6")), depart::ID_INSERT_CHILD);
    EXPECT_EQ(messages, QStringList{"最多只能设置六级"});
    EXPECT_EQ(item(QStringLiteral("L6"))->childCount(), 0);
    // The five departments set up and L6; the refused insert has left no row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from strust")), 6);
}

TEST_F(Depart, DeletesByTheirCases)
{
    // The tree as the tests use it: 生产部 0001 with 一车间 000101 and 二车间 000102, 甲班 00010101 under
    // 一车间, and 行政部 0002. A01 and A02 belong to 甲班, B01 to 二车间 and C01 to 行政部.
    organisation();
    department(QStringLiteral("0003"), QStringLiteral("空部"));
    ASSERT_TRUE(openEditor());

    // With children: greyed in the menu, refused by the command.
    EXPECT_EQ(rightClick(item(QStringLiteral("生产部")), depart::ID_DELETE_ITEM),
              QList<bool>({false, true, false, true}));
    // The greyed entry cannot be clicked, so the command is called directly on the current item;
    // it has to refuse by itself.
    m_editor->tree()->setCurrentItem(item(QStringLiteral("生产部")));
    m_editor->OnDeleteItem();
    EXPECT_EQ(messages, QStringList{"该级有子项，不能删除。"});

    // Without employees: the row goes at once.
    messages.clear();
    rightClick(item(QStringLiteral("空部")), depart::ID_DELETE_ITEM);
    EXPECT_FALSE(item(QStringLiteral("空部")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from strust where itemcord='0003'")), 0);

    // An only child with employees: they move up to its parent.
    rightClick(item(QStringLiteral("甲班")), depart::ID_DELETE_ITEM);
    EXPECT_FALSE(item(QStringLiteral("甲班")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from strust where itemcord='00010101'")), 0);
    // Moving up a level drops the last two digits: 00010101 becomes 000101.
    EXPECT_EQ(wheelOf(QStringLiteral("A01")), QStringLiteral("000101"));
    EXPECT_EQ(wheelOf(QStringLiteral("A02")), QStringLiteral("000101"));
    EXPECT_TRUE(m_editor->m_deletedCode.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // With a sibling, and as a top-level department: the employees cannot pass on.
    for (const char *name : {"二车间", "行政部"}) {
        // 二车间 has 一车间 beside it and 行政部 stands directly below the company; either is enough for a
        // refusal when there are employees. The messages are cleared so that each name is checked
        // for its own refusal.
        messages.clear();
        rightClick(item(QString::fromUtf8(name)), depart::ID_DELETE_ITEM);
        EXPECT_EQ(messages, QStringList{"此项已使用不能删除。"}) << name;
        EXPECT_TRUE(item(QString::fromUtf8(name))) << name;
    }
    EXPECT_EQ(wheelOf(QStringLiteral("B01")), QStringLiteral("000102"));
    EXPECT_EQ(wheelOf(QStringLiteral("C01")), QStringLiteral("0002"));

    // The company: nothing.
    messages.clear();
    // The menu offers no delete for the company, so again the command is called directly; it
    // returns without a message.
    m_editor->tree()->setCurrentItem(m_editor->companyItem());
    m_editor->OnDeleteItem();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(m_editor->companyItem());

    // A top-level department that is the only one.
    m_editor.reset();
    // Leaves 行政部 as an only child, the case in which 甲班 could pass its employees on. At the top
    // level it is refused all the same, because the next level up is the company.
    exec(QStringLiteral("delete strust where itemcord<>'0002'"));
    ASSERT_TRUE(openEditor());
    rightClick(item(QStringLiteral("行政部")), depart::ID_DELETE_ITEM);
    EXPECT_EQ(messages, QStringList{"此项已使用不能删除。"});
    EXPECT_EQ(nameOf(QStringLiteral("0002")), QStringLiteral("行政部"));
}

TEST_F(Depart, RenamesAreWrittenAtTheCloseAlongThePath)
{
    organisation();
    // The names along the path are filled in by hand, so that the rename of 生产部 can be seen to
    // reach a row two levels below it.
    exec(QStringLiteral("update strust set cord1='生产部', cord2='一车间', cord3='甲班' "
                        "where itemcord='00010101'"));
    ASSERT_TRUE(openEditor());
    // A name of blanks alone is not taken, and the old one stays.
    rename(item(QStringLiteral("二车间")), QStringLiteral("   "));
    EXPECT_TRUE(item(QStringLiteral("二车间")));
    // Trailing blanks are cut off, as the outline below shows.
    rename(item(QStringLiteral("生产部")), QStringLiteral("制造部  "));
    // The apostrophe has to survive the statement that writes the name at the close.
    rename(item(QStringLiteral("行政部")), QStringLiteral("O'Neil部"));
    // The company has no row in strust; its name is saved to contrast.
    rename(m_editor->companyItem(), QStringLiteral("新公司"));
    EXPECT_EQ(outline(m_editor->companyItem()),
              QStringList({"新公司", "  制造部", "    一车间", "      甲班", "    二车间",
                           "  O'Neil部"}));
    EXPECT_EQ(nameOf(QStringLiteral("0001")), QStringLiteral("生产部"));
    // Esc in the tree closes the dialog but does not discard: the renames are written just as with
    // the close box.
    QTest::keyClick(m_editor->tree(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(m_editor->isVisible());
    EXPECT_EQ(nameOf(QStringLiteral("0001")), QStringLiteral("制造部"));
    EXPECT_EQ(nameOf(QStringLiteral("0002")), QStringLiteral("O'Neil部"));
    EXPECT_EQ(nameOf(QStringLiteral("000102")), QStringLiteral("二车间"));
    // Only cord1 has changed; the names of the two lower levels are kept as they were.
    EXPECT_EQ(value(QStringLiteral("select cord1+'|'+cord2+'|'+cord3 from strust "
                                   "where itemcord='00010101'")),
              QStringLiteral("制造部|一车间|甲班"));
    EXPECT_EQ(value(QStringLiteral("select chna from contrast where nober=1")),
              QStringLiteral("新公司"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(Depart, OpeningAnItemClosesItsSiblings)
{
    organisation();
    // Gives 行政部 a child, so that it has something to open.
    department(QStringLiteral("000201"), QStringLiteral("人事科"));
    ASSERT_TRUE(openEditor());
    EXPECT_EQ(m_editor->tree()->palette().color(QPalette::Text), QColor(0, 0, 255));
    QTreeWidgetItem *production = item(QStringLiteral("生产部"));
    QTreeWidgetItem *office = item(QStringLiteral("行政部"));
    production->setExpanded(true);
    item(QStringLiteral("一车间"))->setExpanded(true);
    // Opening from code has the same effect on the siblings as a click would.
    office->setExpanded(true);
    EXPECT_FALSE(production->isExpanded());
    // The item's own parent must stay open, or the item just opened would vanish from view.
    EXPECT_TRUE(m_editor->companyItem()->isExpanded());
    EXPECT_TRUE(item(QStringLiteral("一车间"))->isExpanded()); // below a closed item, kept
}

TEST_F(Depart, EscInALabelEditEndsOnlyTheEdit)
{
    organisation();
    ASSERT_TRUE(openEditor());
    rightClick(item(QStringLiteral("行政部")), depart::ID_RENAME_ITEM);
    type(QStringLiteral("人事部"), Qt::Key_Escape);
    EXPECT_TRUE(m_editor->isVisible());
    EXPECT_TRUE(item(QStringLiteral("行政部")));
    // The line edit may still exist for a moment after Esc, so a hidden one counts as ended.
    EXPECT_FALSE(labelEditor() && labelEditor()->isVisible());
    // Enter in a label edit ends it too, with the text, and the dialog stays.
    rightClick(item(QStringLiteral("行政部")), depart::ID_RENAME_ITEM);
    type(QStringLiteral("人事部"), Qt::Key_Return);
    EXPECT_TRUE(m_editor->isVisible());
    EXPECT_TRUE(item(QStringLiteral("人事部")));
}

TEST_F(Depart, ARefusedEmployeeMoveLeavesEverythingAsItWas)
{
    organisation();
    // Makes updates of persontable fail and leaves inserts into strust alone. That the new
    // department's row is missing afterwards shows that the row and the employee move stand or
    // fall together.
    exec(QStringLiteral("create trigger movestop on persontable for update as "
                        "raiserror('refused', 16, 1)"));
    ASSERT_TRUE(openEditor());
    rightClick(item(QStringLiteral("甲班")), depart::ID_INSERT_CHILD);
    EXPECT_EQ(messages, QStringList{DB_ERROR_AGAIN});
    // The item must not stay in the tree either, or it would stand for a department without a row.
    EXPECT_EQ(item(QStringLiteral("甲班"))->childCount(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from strust where itemcord='0001010101'")), 0);
    EXPECT_EQ(wheelOf(QStringLiteral("A01")), QStringLiteral("00010101"));
}

TEST_F(Depart, ASaveFailingAtTheCloseIsReportedAndLogged)
{
    organisation();
    // Refuses inserts into strust but lets updates through, so that one close has both a failing
    // and a passing statement.
    exec(QStringLiteral("create trigger movestop on strust for insert as raiserror('refused', 16, 1)"));
    ASSERT_TRUE(openEditor());
    // 行政部 is number 2 and the last: (2 + 99) / 2 is 50.5, rounded down to 50, hence the code 0050
    // below.
    rightClick(item(QStringLiteral("行政部")), depart::ID_INSERT_SIBLING);
    type(QStringLiteral("财务部"));
    rename(item(QStringLiteral("二车间")), QStringLiteral("装配车间"));
    m_editor->close();
    EXPECT_FALSE(m_editor->isVisible());
    EXPECT_EQ(messages, QStringList{DB_ERROR_AGAIN}); // once
    // The log holds the statement that failed, word for word, and so also shows the code and name
    // that were lost.
    EXPECT_EQ(GetIniString(QStringLiteral("error"), QStringLiteral("errortext"),
                           QStringLiteral("errortext"), QString()),
              QStringLiteral("insert strust(itemcord,itemname) values('0050','财务部')"));
    // The existing rows were updated all the same.
    EXPECT_EQ(nameOf(QStringLiteral("000102")), QStringLiteral("装配车间"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from strust where itemcord='0050'")), 0);
}

TEST_F(Depart, ABranchUserIsRefused)
{
    organisation();
    // A branch code that is not empty marks the user as one of a branch office.
    g_branchCode = QStringLiteral("0001");
    g_branchName = QStringLiteral("生产部");
    // Built here and not by openEditor(), so that both ways in can be tried on one dialog:
    // OnInitDialog directly and DoModal. Either gives the message, hence two of them.
    m_editor = std::make_unique<depart>();
    EXPECT_FALSE(m_editor->OnInitDialog());
    EXPECT_EQ(m_editor->DoModal(), QDialog::Rejected);
    EXPECT_FALSE(m_editor->isVisible());
    EXPECT_EQ(messages, QStringList({"报歉，分支机构用户禁用此功能。", "报歉，分支机构用户禁用此功能。"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from strust")), 5);
    EXPECT_EQ(value(QStringLiteral("select chna from contrast where nober=1")), m_company);
}

TEST_F(Depart, TheEditorWithItsMenuOpen)
{
    organisation();
    ASSERT_TRUE(openEditor());
    QTreeWidget *tree = m_editor->tree();
    QTreeWidgetItem *target = item(QStringLiteral("一车间"));
    for (QTreeWidgetItem *i = target->parent(); i; i = i->parent())
        i->setExpanded(true);
    whenShown<QMenu>([&](QMenu *menu) {
        QImage shot = m_editor->grab().toImage();
        QPainter p(&shot);
        // The menu is a window of its own and not part of the dialog's grab, so it is painted in
        // at its place relative to the dialog.
        p.drawPixmap(m_editor->mapFromGlobal(menu->pos()), menu->grab());
        // The painter must let go of the image before it is saved.
        p.end();
        shot.save(QStringLiteral("/tmp/treepane-depart-menu.png"));
        // Closes the menu without a choice, so that the click below can return.
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    const QRect r = tree->visualItemRect(target);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(r.left() + 10, r.center().y()));
    settle();
    EXPECT_TRUE(QFile::exists(QStringLiteral("/tmp/treepane-depart-menu.png")));
}

// ---- A6 of the main frame -------------------------------------------------------------------

TEST_F(Depart, TheFixedPlaceA6OpensItForAnAccountWithTheRight)
{
    constexpr int kA6 = 32778;
    // The rights are five rows of twenty, cleared here as one run of 100 entries.
    std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
    g_editionNo = 110;
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.show();
    settle();

    // Without the right a posted command does nothing.
    bool opened = false;
    // Stays set up through both halves of the test: it must not fire for the posted command
    // without the right, and then serves the call with it.
    whenShown<depart>([&](depart *d) {
        opened = true;
        d->close();
    });
    PostCommand(&frame, kA6);
    // About 100 ms of event handling, time enough for a posted command to arrive if it were going
    // to open something.
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(5);
    }
    EXPECT_FALSE(opened);

    // A6 is looked up in row 0, column 6.
    g_menuRights[0][6] = 1;
    // The command runs the dialog to its end; the handler has closed it by the time the call
    // returns.
    EXPECT_TRUE(frame.routeCommand(kA6));
    EXPECT_TRUE(opened);
    // The rights are global, so they are cleared again for the tests that follow.
    std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
}

// The personnel forms open the same editor while the organisation is empty.
TEST_F(Depart, ThePersonnelFormsOpenerRunsTheEditor)
{
    // Takes out any replacement for the opener, so that the real dialog runs.
    SetOrganisationEditorRun(nullptr);
    QWidget owner;
    bool opened = false;
    whenShown<depart>([&](depart *d) {
        // The dialog must belong to the form that asked for it, not merely appear.
        opened = d->parentWidget() == &owner;
        d->close();
    });
    RunOrganisationEditor(&owner);
    EXPECT_TRUE(opened);
}

} // namespace
