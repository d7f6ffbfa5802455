// The date and tree pane designer and the web pane designer on a screen settings file: their
// loads and saves, their lists, the Enter key, and their openers.

#include "AppFolder.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "IniFiles.h"
#include "ModalHelpers.h"
#include "design/MarkerField.h"
#include "design/ScreenDesigners.h"
#include "design/desghtm.h"
#include "design/desigtree.h"
#include "MessageBox.h"
#include "QuestionBox.h"

#include "profile/PrivateProfile.h"
#include "registry/Registry.h"
#include "text/Cp936.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The settings file's name without its extension: "dt" in front of the screen's name mf32790,
// whose number 32790 is also the command that opens the screen.
const QString kScreen = QStringLiteral("dtmf32790");

// Runs each test under the designer's account, since the dialogs and their openers turn other
// users away. Tests write a settings file with file(), drive a dialog through save() or by hand,
// and read the keys back with value().
class ScreenDesigners : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        g_userName = DESIGNER_ACCOUNT;
    }
    // The hooks are global, and a test may install one that refers to its own local list, so they
    // are removed before the next test can call them.
    void TearDown() override
    {
        SetTreeDesignerRun(nullptr);
        SetWebDesignerRun(nullptr);
        AppFolderTest::TearDown();
    }

    // Writes the settings file in code page 936 with CRLF line ends, while the tests spell their
    // text with LF. A failed write ends only this helper, not the calling test.
    void file(const QString &name, const QString &text)
    {
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        ASSERT_TRUE(testsupport::writeCp936(inifo(name + ".ini"), crlf));
    }

    QString value(const QString &section, const QString &key)
    {
        return GetIniStringRaw(kScreen, section, key, QStringLiteral("<none>"));
    }

    // Opens dialog D on the screen file and section, lets edit change it, then presses OK.
    template <typename D>
    void save(const QString &section, const std::function<void(D &)> &edit)
    {
        // A fresh dialog is set up by hand instead of through DoModal, so the test keeps control
        // between loading and the click on OK. The file name and section have to be set before
        // OnInitDialog, which fills the fields from them.
        D dialog;
        dialog.m_fileName = kScreen;
        setSection(dialog, section);
        dialog.OnInitDialog();
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), kScreen);
        edit(dialog);
        QTest::mouseClick(qobject_cast<QPushButton *>(dialog.control(D::IDC_OK)),
                          Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The two dialogs keep their section in differently named members; these overloads let save()
    // set it for either one.
    static void setSection(desigtree &d, const QString &s) { d.m_tree = s; }
    static void setSection(desghtm &d, const QString &s) { d.m_section = s; }

    // T has to be the control's real class: qobject_cast gives null for another one, and the
    // callers use the result directly.
    template <typename T, typename D>
    static T *get(D &d, int id)
    {
        return qobject_cast<T *>(d.control(id));
    }

    // The list a combo box offers after it has dropped down twice; its text stays.
    static QStringList offered(QComboBox *box)
    {
        const QString text = box->currentText();
        // The second drop-down would show each item twice if the list were filled again without
        // being cleared first.
        for (int i = 0; i < 2; ++i) {
            box->showPopup();
            box->hidePopup();
        }
        // Refilling must not replace the text, even when the list does not contain it.
        EXPECT_EQ(box->currentText(), text);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
};

// Loads a section with values in every kind of field, changes some and leaves others, and checks
// each key afterwards. The changes cover the different outcomes of a save: a trimmed value, a
// deleted key, a joined value and a key left alone.
TEST_F(ScreenDesigners, TreeDesignerLoadsAndSavesEveryKey)
{
    // The [tree] section has keys of the same names as [tree1], so a load or save that used the
    // wrong section would show up.
    file(kScreen, QStringLiteral(
                      "[fileini]\nid=mf32790\n[date]\nsort=2\ntite=本月\n"
                      "[tree]\nmessage=21\ngroup1=untouched\n"
                      "[tree1]\nmessage=11\ntreemod=3\nstartsele=2\nischeck=yes\n"
                      "madtable=create table #t (a int)\ncleartable=delete #t\n"
                      "addtext=insert #t values (%f1%)\ndeltext=delete #t where a = %f1%\n"
                      "path=d:\\docs\nfilsort=.doc\n"
                      "group1=部门\ngroupcaip1=select 名称 from 部门\n"
                      "group9=末\ntrectrl=%dp1%\ntreeini1=select a\ntreeini5=x\n"));
    save<desigtree>(QStringLiteral("tree1"), [&](desigtree &d) {
        EXPECT_EQ(get<QComboBox>(d, desigtree::IDC_SORT)->currentText(), QStringLiteral("2"));
        EXPECT_EQ(get<QLineEdit>(d, desigtree::IDC_TITE)->text(), QStringLiteral("本月"));
        EXPECT_EQ(get<QComboBox>(d, desigtree::IDC_MESSAGE)->currentText(), QStringLiteral("11"));
        EXPECT_EQ(get<QComboBox>(d, desigtree::IDC_TREEMOD)->currentText(), QStringLiteral("3"));
        EXPECT_EQ(get<QLineEdit>(d, desigtree::IDC_STARTSELE)->text(), QStringLiteral("2"));
        EXPECT_TRUE(get<QCheckBox>(d, desigtree::IDC_ISCHECK)->isChecked());
        EXPECT_EQ(get<QLineEdit>(d, desigtree::IDC_ADDTEXT)->text(),
                  QStringLiteral("insert #t values (%f1%)")); // raw: macros as typed
        EXPECT_EQ(get<QLineEdit>(d, desigtree::IDC_PATH)->text(), QStringLiteral("d:\\docs"));
        const QString groups = get<QPlainTextEdit>(d, desigtree::IDC_GROUPS)->toPlainText();
        // group2 has no key in the file, yet its marker line is shown, which gives the designer a
        // place to type a value.
        EXPECT_TRUE(groups.startsWith(
            QStringLiteral("group1=部门\ngroupcaip1=select 名称 from 部门\ngroup2=\n")));
        EXPECT_TRUE(groups.endsWith(QStringLiteral("group9=末\ngroupcaip9=\ngroup10=")));
        EXPECT_EQ(get<QPlainTextEdit>(d, desigtree::IDC_COMMANDS)->toPlainText(),
                  QStringLiteral("trectrl=%dp1%\ntreeini1=select a\ntreeini2=\ntreeini3=\n"
                                 "treeini4=\ntreeini5=x\n"));

        // The blanks around the text are there to be trimmed: " 4 " has to be stored as "4", and
        // the title likewise.
        get<QComboBox>(d, desigtree::IDC_SORT)->setEditText(QStringLiteral(" 4 "));
        get<QLineEdit>(d, desigtree::IDC_TITE)->setText(QStringLiteral(" 上月 "));
        get<QComboBox>(d, desigtree::IDC_TREEMOD)->setEditText(QStringLiteral("8"));
        // Clearing the check box stores "no"; unlike an emptied text field it does not delete its
        // key.
        get<QCheckBox>(d, desigtree::IDC_ISCHECK)->setChecked(false);
        // An emptied field deletes its key, so madtable has to be missing after the save.
        get<QLineEdit>(d, desigtree::IDC_MADTABLE)->clear();
        get<QLineEdit>(d, desigtree::IDC_FILSORT)->setText(QStringLiteral("  .xls"));
        // Three outcomes in one text: the empty groupcaip1= deletes its key, the value of group2
        // continues on a second line, and the "c" after group10= is dropped. The lines for group3
        // to group9 are gone altogether.
        get<QPlainTextEdit>(d, desigtree::IDC_GROUPS)
            ->setPlainText(QStringLiteral("group1=部门\ngroupcaip1=\ngroup2=a\nb\ngroup10=c"));
        // The SQL is broken after "select a"; the save has to join it to "select a from b",
        // because an ini value takes up one line.
        get<QPlainTextEdit>(d, desigtree::IDC_COMMANDS)
            ->setPlainText(QStringLiteral("trectrl=\ntreeini1=select a\nfrom b\ntreeini2=%f1%\n"
                                          "treeini3=\ntreeini4=\ntreeini5=x\n"));
    });
    const QString tree1 = QStringLiteral("tree1");
    const QString date = QStringLiteral("date");
    EXPECT_EQ(value(date, "sort"), QStringLiteral("4"));
    EXPECT_EQ(value(date, "tite"), QStringLiteral("上月"));
    EXPECT_EQ(value(tree1, "message"), QStringLiteral("11"));
    EXPECT_EQ(value(tree1, "treemod"), QStringLiteral("8"));
    // startsele was shown as 2 and not touched, so the save must leave it at 2.
    EXPECT_EQ(value(tree1, "startsele"), QStringLiteral("2"));
    EXPECT_EQ(value(tree1, "ischeck"), QStringLiteral("no"));
    EXPECT_EQ(value(tree1, "madtable"), QStringLiteral("<none>"));
    // Fields that were not edited come back with their macros unexpanded, as in deltext below,
    // where %f1% is still in the text.
    EXPECT_EQ(value(tree1, "cleartable"), QStringLiteral("delete #t"));
    EXPECT_EQ(value(tree1, "deltext"), QStringLiteral("delete #t where a = %f1%"));
    EXPECT_EQ(value(tree1, "path"), QStringLiteral("d:\\docs"));
    EXPECT_EQ(value(tree1, "filsort"), QStringLiteral(".xls"));
    EXPECT_EQ(value(tree1, "group1"), QStringLiteral("部门"));
    // An emptied marker line deletes the key, in contrast to group9 below, whose line is missing.
    EXPECT_EQ(value(tree1, "groupcaip1"), QStringLiteral("<none>"));
    EXPECT_EQ(value(tree1, "group2"), QStringLiteral("a b"));
    // Its marker lines were removed: group9 keeps its value.
    EXPECT_EQ(value(tree1, "group9"), QStringLiteral("末"));
    EXPECT_EQ(value(tree1, "trectrl"), QStringLiteral("<none>"));
    EXPECT_EQ(value(tree1, "treeini1"), QStringLiteral("select a from b"));
    EXPECT_EQ(value(tree1, "treeini2"), QStringLiteral("%f1%"));
    EXPECT_EQ(value(tree1, "treeini5"), QStringLiteral("x"));
    // The other tree pane's section and the file's mark stay as they were.
    EXPECT_EQ(value(QStringLiteral("tree"), "message"), QStringLiteral("21"));
    EXPECT_EQ(value(QStringLiteral("tree"), "group1"), QStringLiteral("untouched"));
    EXPECT_EQ(value(QStringLiteral("fileini"), "id"), QStringLiteral("mf32790"));
    // The file stays in the program's code page.
    EXPECT_TRUE(testsupport::readFile(inifo(kScreen + ".ini"))
                    .contains(text::toCp936(QStringLiteral("group1=部门\r\n"))));
}

// Covers what empty fields turn into: sort, message and treemod fall back to a stored default,
// while an empty startsele loses its key. The second half saves a file without keys, where the
// defaults come from loading.
TEST_F(ScreenDesigners, TreeDesignerReplacesEmptyFieldsAndDeletesTheEmptyStartLevel)
{
    file(kScreen, QStringLiteral("[date]\nsort=3\n[tree]\nmessage=20\ntreemod=2\nstartsele=1\n"
                                 "group3=a\ngroupcaip3=b\ntreeini2=c\n"));
    save<desigtree>(QStringLiteral("tree"), [&](desigtree &d) {
        // A lone blank counts as empty after trimming, so the three boxes have to store 0, 10 and
        // 0 and not a blank.
        for (int id : {desigtree::IDC_SORT, desigtree::IDC_MESSAGE, desigtree::IDC_TREEMOD})
            get<QComboBox>(d, id)->setEditText(QStringLiteral(" "));
        get<QLineEdit>(d, desigtree::IDC_STARTSELE)->clear();
        // The fields as a file without tree keys shows them.
        get<QPlainTextEdit>(d, desigtree::IDC_GROUPS)
            ->setPlainText(QString(MarkerField::treeGroups().build([](const QString &) {
                // With an empty value for every key the text holds only marker lines, so saving it
                // deletes group3 and groupcaip3.
                return QString();
            })));
        get<QPlainTextEdit>(d, desigtree::IDC_COMMANDS)->setPlainText(QStringLiteral(
            "trectrl=\ntreeini1=\ntreeini2=\ntreeini3=\ntreeini4=\ntreeini5=\n"));
    });
    const QString tree = QStringLiteral("tree");
    EXPECT_EQ(value(QStringLiteral("date"), "sort"), QStringLiteral("0"));
    EXPECT_EQ(value(tree, "message"), QStringLiteral("10"));
    EXPECT_EQ(value(tree, "treemod"), QStringLiteral("0"));
    // Comparing all the key names shows that nothing else remains: startsele, the group keys and
    // treeini2 are gone. ischeck was not in the file before; the check box adds it with every
    // save.
    EXPECT_EQ(profile::keyNames(IniFilePath(kScreen), tree),
              (QStringList{"message", "treemod", "ischeck"}));

    // A file without keys: the defaults, and the start level the pane reads.
    file(kScreen, QString());
    // Nothing is edited here, so the save writes what loading put into the fields. The missing
    // startsele was shown as 0 and is therefore stored as 0, whereas the cleared field above
    // removed the key.
    save<desigtree>(QStringLiteral("tree"), [&](desigtree &d) {
        EXPECT_EQ(get<QComboBox>(d, desigtree::IDC_SORT)->currentText(), QStringLiteral("0"));
        EXPECT_EQ(get<QComboBox>(d, desigtree::IDC_MESSAGE)->currentText(), QStringLiteral("10"));
        EXPECT_EQ(get<QComboBox>(d, desigtree::IDC_TREEMOD)->currentText(), QStringLiteral("0"));
        EXPECT_EQ(get<QLineEdit>(d, desigtree::IDC_STARTSELE)->text(), QStringLiteral("0"));
        EXPECT_FALSE(get<QCheckBox>(d, desigtree::IDC_ISCHECK)->isChecked());
    });
    EXPECT_EQ(value(tree, "startsele"), QStringLiteral("0"));
    EXPECT_EQ(value(tree, "ischeck"), QStringLiteral("no"));
}

// Opens the lists by hand on both dialogs and checks their exact items and order.
TEST_F(ScreenDesigners, ListsAreRefilledAtEveryDropDown)
{
    // Neither 9 nor 7 is among the items offered, so the check in offered() that the text stays
    // also covers values typed by hand.
    file(kScreen, QStringLiteral("[date]\nsort=9\n[htm1]\nsemsg=7\n"));
    desigtree tree;
    tree.m_fileName = kScreen;
    tree.m_tree = QStringLiteral("tree");
    tree.OnInitDialog();
    tree.show();
    EXPECT_EQ(offered(get<QComboBox>(tree, desigtree::IDC_SORT)),
              (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(offered(get<QComboBox>(tree, desigtree::IDC_TREEMOD)),
              (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(offered(get<QComboBox>(tree, desigtree::IDC_MESSAGE)),
              (QStringList{"0", "10", "11", "12", "20", "21", "22"}));
    // The value from the file outlives the drop-downs although the list only runs from 1 to 4.
    EXPECT_EQ(get<QComboBox>(tree, desigtree::IDC_SORT)->currentText(), QStringLiteral("9"));

    desghtm web;
    web.m_fileName = kScreen;
    web.m_section = QStringLiteral("htm1");
    web.OnInitDialog();
    web.show();
    EXPECT_EQ(offered(get<QComboBox>(web, desghtm::IDC_SEMSG)),
              (QStringList{"0", "1", "2", "3", "4"}));
}

// The web pane's counterpart of the tree test: the inport lines go through the marker field, the
// other fields map to one key each, and [htm2] must not change.
TEST_F(ScreenDesigners, WebDesignerLoadsAndSavesEveryKey)
{
    // inport6 holds an equals sign of its own, so only the first one may separate key and value.
    // The blanks around the report value must be gone when it is read after the save.
    file(kScreen, QStringLiteral(
                      "[htm1]\nsemsg=2\nhtm=%url%/stock.htm\npicture=%path%\\pic\\%f1%.jpg\n"
                      "report=  %sd1%;%sd2%  \ninport1=select 名称 from 部门\ninport6=&a=1\n"
                      "inport7=by hand\n[htm2]\nhtm=other\n"));
    save<desghtm>(QStringLiteral("htm1"), [&](desghtm &d) {
        EXPECT_EQ(get<QComboBox>(d, desghtm::IDC_SEMSG)->currentText(), QStringLiteral("2"));
        EXPECT_EQ(get<QLineEdit>(d, desghtm::IDC_HTM)->text(), QStringLiteral("%url%/stock.htm"));
        EXPECT_EQ(get<QLineEdit>(d, desghtm::IDC_PICTURE)->text(),
                  QStringLiteral("%path%\\pic\\%f1%.jpg"));
        EXPECT_EQ(get<QPlainTextEdit>(d, desghtm::IDC_INPORT)->toPlainText(),
                  QStringLiteral("inport1=select 名称 from 部门\ninport2=\ninport3=\ninport4=\n"
                                 "inport5=\ninport6=&a=1\ninport7=by hand\n"));

        // An empty semsg falls back to 0, while the picture field, holding only blanks, counts as
        // empty and loses its key.
        get<QComboBox>(d, desghtm::IDC_SEMSG)->setEditText(QString());
        get<QLineEdit>(d, desghtm::IDC_PICTURE)->setText(QStringLiteral("   "));
        // Emptying the inport6 line deletes a key that had a value, and inport7 replaces one; the
        // break in inport1 becomes a single blank.
        get<QPlainTextEdit>(d, desghtm::IDC_INPORT)
            ->setPlainText(QStringLiteral("inport1=select a\nfrom b\ninport2=x\ninport3=\n"
                                          "inport4=\ninport5=\ninport6=\ninport7=typed\n"));
    });
    const QString htm1 = QStringLiteral("htm1");
    EXPECT_EQ(value(htm1, "semsg"), QStringLiteral("0"));
    EXPECT_EQ(value(htm1, "htm"), QStringLiteral("%url%/stock.htm"));
    EXPECT_EQ(value(htm1, "picture"), QStringLiteral("<none>"));
    EXPECT_EQ(value(htm1, "report"), QStringLiteral("%sd1%;%sd2%"));
    EXPECT_EQ(value(htm1, "inport1"), QStringLiteral("select a from b"));
    EXPECT_EQ(value(htm1, "inport2"), QStringLiteral("x"));
    EXPECT_EQ(value(htm1, "inport6"), QStringLiteral("<none>"));
    EXPECT_EQ(value(htm1, "inport7"), QStringLiteral("typed"));
    EXPECT_EQ(value(QStringLiteral("htm2"), "htm"), QStringLiteral("other"));
}

// Makes a change that OK would have stored as 0, then presses Cancel.
TEST_F(ScreenDesigners, CancelWritesNothing)
{
    file(kScreen, QStringLiteral("[htm1]\nsemsg=2\n"));
    // The whole file is compared byte by byte, so even a rewrite that kept the same values but
    // changed their layout would fail.
    const QByteArray before = testsupport::readFile(inifo(kScreen + ".ini"));
    desghtm web;
    web.m_fileName = kScreen;
    web.m_section = QStringLiteral("htm1");
    web.OnInitDialog();
    web.show();
    get<QComboBox>(web, desghtm::IDC_SEMSG)->setEditText(QString());
    QTest::mouseClick(get<QPushButton>(web, desghtm::IDC_CANCEL), Qt::LeftButton);
    EXPECT_EQ(web.result(), QDialog::Rejected);
    EXPECT_EQ(testsupport::readFile(inifo(kScreen + ".ini")), before);
}

// Enter in a multi-line field starts a new line; anywhere else it moves on, never saving.
template <typename D>
void checkEnter(D &dialog, int multiLine, int single)
{
    // The caller sets the section beforehand, because its member has a different name in each
    // dialog.
    dialog.m_fileName = kScreen;
    dialog.OnInitDialog();
    dialog.show();
    // Focus and key delivery depend on an active window, so the remaining checks make no sense
    // without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *edit = qobject_cast<QPlainTextEdit *>(dialog.control(multiLine));
    edit->setFocus();
    // The field already holds its marker lines. Typing at the end lets the check look at the tail
    // alone, which for the groups field becomes "group10=select a", a line break and "from t".
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("select a"));
    // The key goes to the window and not straight to the edit, so it passes through the dialog's
    // own key handling and reaches the focused widget as a real key press would.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("from t"));
    EXPECT_TRUE(edit->toPlainText().endsWith(QStringLiteral("select a\nfrom t")));
    EXPECT_EQ(QApplication::focusWidget(), edit);

    QWidget *line = dialog.control(single);
    // In a single-line field the focus has to move on while the dialog stays open; if Enter
    // pressed the OK button, the dialog would save and close.
    line->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), line);
    EXPECT_TRUE(dialog.isVisible());
}

// Each multi-line field is paired with a single-line field of its dialog, and each pair gets a new
// dialog, so text and focus from one check cannot affect the next.
TEST_F(ScreenDesigners, EnterBreaksTheLineInTheMultiLineFieldsAndMovesOnElsewhere)
{
    {
        desigtree tree;
        tree.m_tree = QStringLiteral("tree");
        checkEnter(tree, desigtree::IDC_GROUPS, desigtree::IDC_TITE);
    }
    {
        desigtree tree;
        tree.m_tree = QStringLiteral("tree");
        checkEnter(tree, desigtree::IDC_COMMANDS, desigtree::IDC_PATH);
    }
    {
        desghtm web;
        web.m_section = QStringLiteral("htm1");
        checkEnter(web, desghtm::IDC_INPORT, desghtm::IDC_HTM);
    }
    // This test never writes the file itself, so its absence shows that neither loading nor Enter
    // saved anything.
    EXPECT_FALSE(QFile::exists(inifo(kScreen + ".ini")));
}

// Replaces both dialogs with recorders, so that the openers can be tested for the account check,
// the preparation of the file and the arguments they pass on.
TEST_F(ScreenDesigners, OpenersPrepareTheScreenFileForTheDesignerOnly)
{
    // The template a new screen file is made from. Its id is empty, and the opener has to fill in
    // the screen's name.
    file(QStringLiteral("dtmodini"), QStringLiteral("[fileini]\nid=\n[date]\nsort=1\n"));
    QStringList runs;
    const auto record = [&runs](const char *which) {
        return [&runs, which](const QString &fileName, const QString &section, QWidget *) {
            runs << QString::fromLatin1(which) + u' ' + fileName + u' ' + section;
        };
    };
    SetTreeDesignerRun(record("tree"));
    SetWebDesignerRun(record("web"));

    // Even the administrator is refused, and the refusal has to come before any work: no dialog
    // runs and no screen file is created.
    g_userName = ADMIN_ACCOUNT;
    EXPECT_FALSE(OpenTreeDesigner(QStringLiteral("mf32790"), QStringLiteral("tree"), nullptr));
    EXPECT_FALSE(OpenWebDesigner(QStringLiteral("mf32790"), QStringLiteral("htm1"), nullptr));
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_FALSE(QFile::exists(inifo(kScreen + ".ini")));

    g_userName = DESIGNER_ACCOUNT;
    // The opener takes the screen's name mf32790 and itself derives the file name dtmf32790, under
    // which value() then finds the keys.
    EXPECT_TRUE(OpenTreeDesigner(QStringLiteral("mf32790"), QStringLiteral("tree1"), nullptr));
    EXPECT_EQ(value(QStringLiteral("fileini"), "id"), QStringLiteral("mf32790"));
    EXPECT_EQ(value(QStringLiteral("date"), "sort"), QStringLiteral("1")); // from the template

    // A prepared file keeps the keys the designer saved.
    WriteIniString(kScreen, QStringLiteral("htm2"), QStringLiteral("htm"), QStringLiteral("a"));
    EXPECT_TRUE(OpenWebDesigner(QStringLiteral("mf32790"), QStringLiteral("htm2"), nullptr));
    EXPECT_EQ(value(QStringLiteral("htm2"), "htm"), QStringLiteral("a"));
    // Exactly two runs in this order also shows that the refused calls added none.
    EXPECT_EQ(runs, (QStringList{"tree dtmf32790 tree1", "web dtmf32790 htm2"}));
}

// Follows the date keys from a designer's save to the main frame: the screen opened next has to
// use the new sort and title, not the 1 and 本月 that the file began with.
TEST_F(ScreenDesigners, AScreenOpenedAfterASaveTakesTheNewDateKeys)
{
    settings(QStringLiteral("[caip]\nc32790=员工档案\n"));
    file(kScreen, QStringLiteral("[fileini]\nid=mf32790\n[date]\nsort=1\ntite=本月\n"));
    save<desigtree>(QStringLiteral("tree"), [](desigtree &d) {
        get<QComboBox>(d, desigtree::IDC_SORT)->setEditText(QStringLiteral("3")); // titled
        get<QLineEdit>(d, desigtree::IDC_TITE)->setText(QStringLiteral("上月"));
    });

    // Any user who opens the screen next.
    g_userName.clear();
    // Clears the whole table of 5 by 20 rights, so that the one set next is the only right the
    // user has.
    std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
    // ScreenMenuOf counts menus from 1 while the table's rows start at 0, hence the subtraction;
    // the item number is used as it is.
    g_menuRights[ScreenMenuOf(32790) - 1][ScreenItemOf(32790)] = 1;
    g_editionNo = 110;
    g_uiBusy = false;
    g_mdiClientRect = QRect(0, 0, 1000, 600);
    // No database here: the panes' load errors are told and passed over.
    messagesDuring([] {
        // The frame lives inside the lambda, so it is destroyed before the global state below is
        // reset.
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame());
        frame.resize(1100, 700);
        frame.show();
        QCoreApplication::processEvents();
        // Sends the same command number as a menu choice would. The events are processed
        // afterwards so that the child window is in place before it is counted.
        ASSERT_TRUE(frame.routeCommand(32790));
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.mdiArea()->subWindowList().size(), 1);
        // The request still holds what the screen was opened with, so it shows which values were
        // read from the file.
        EXPECT_EQ(g_openScreenRequest.dateKind, QStringLiteral("3"));
        EXPECT_EQ(g_openScreenRequest.dateTitle, QStringLiteral("上月"));
    });
    // The rights, the open request and the registry tree outlive the frame; they are cleared so
    // that later tests do not start from them.
    std::fill(&g_menuRights[0][0], &g_menuRights[0][0] + 5 * 20, 0);
    g_openScreenRequest.clear();
    registry::deleteTree(QStringLiteral("Software"));
}

// Checks the refusal in the dialogs themselves, apart from the one in the openers: calling DoModal
// directly as administrator has to return IDCANCEL.
TEST_F(ScreenDesigners, NobodyButTheDesignerGetsTheDialogs)
{
    g_userName = ADMIN_ACCOUNT;
    desigtree tree;
    tree.m_fileName = kScreen;
    EXPECT_EQ(tree.DoModal(), IDCANCEL);
    desghtm web;
    web.m_fileName = kScreen;
    EXPECT_EQ(web.DoModal(), IDCANCEL);
    EXPECT_FALSE(tree.isVisible() || web.isVisible());
}

} // namespace
