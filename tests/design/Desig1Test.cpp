// The grid pane designer: its loads and saves of a form settings file, the column fields,
// check-all (hassele), the Enter key, and "编辑指令".

#include "AppFolder.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "QuestionBox.h"
#include "design/desig1.h"

#include "profile/PrivateProfile.h"
#include "shell/Shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the desig1 dialog against a real settings file in the temporary folder and then reads the
// file back. A test writes the form file, save() opens the dialog on one column, changes fields
// and presses the save button, and value() shows what reached the file. Keys of a column carry its
// number, such as rh2 or lock2, while keys like table or startmsg belong to the whole form. The
// user name, the opener and the message hook are process-wide, so they have to be set before the
// dialog is used.
const QString kForm = QStringLiteral("mf3277301");

// Logs in as the designer and supplies the template file; each test then writes the form file it
// needs.
class Desig1 : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // DoModal refuses other users, as the last test shows.
        g_userName = DESIGNER_ACCOUNT;
        // modini.ini is the template for a form file that does not exist yet. Its idtab is empty
        // and is filled with the form's name when a file is made from it.
        ASSERT_TRUE(testsupport::writeCp936(
            inifo("modini.ini"), QStringLiteral("[fileini]\r\nidtab=\r\n[grid]\r\n[format]\r\n")));
    }
    void TearDown() override
    {
        // An opener set by a test refers to a local list of that test, so it must not outlive the
        // test.
        shell::setOpener({});
        AppFolderTest::TearDown();
    }

    // Takes text with plain \n line ends and writes it with CRLF in CP936. Text that already had
    // \r\n would end up with a doubled \r.
    void form(const QString &text)
    {
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        ASSERT_TRUE(testsupport::writeCp936(inifo(kForm + ".ini"), crlf));
    }

    QString value(const char *section, const QString &key)
    {
        return GetIniStringRaw(kForm, QString::fromLatin1(section), key, QStringLiteral("<none>"));
    }

    // Opens the dialog on a column, lets edit change it, then presses "保存".
    void save(int column, const std::function<void(desig1 &)> &edit = {})
    {
        desig1 dialog;
        // Form and column have to be set before OnInitDialog, which loads the fields for them.
        dialog.m_formName = kForm;
        dialog.m_column = column;
        dialog.OnInitDialog();
        // Shown without DoModal, which would block here; the visibility checks in edit need a
        // shown dialog.
        dialog.show();
        if (edit)
            edit(dialog);
        QTest::mouseClick(qobject_cast<QPushButton *>(dialog.control(desig1::IDC_OK)),
                          Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    // The result is null if the control is not a T, and the callers use it directly, so the id and
    // the widget type have to match.
    template <typename T>
    static T *get(desig1 &d, int id)
    {
        return qobject_cast<T *>(d.control(id));
    }
};

TEST_F(Desig1, LoadsAndSavesTheGridKeysTrimmed)
{
    // The text that %dp1% stands for: lock2=%dp1% reads as 1 and ticks the lock box.
    g_dpCaptions[0] = QStringLiteral("1");
    // The blank source and the padded arrange are there for the trimming: after the save the first
    // key is gone and the second reads "a, b". The keys ending in 2 belong to column 2, the one
    // opened below.
    form(QStringLiteral("[grid]\nreadonly=yes\nsource=   \narrange= a, b \ntable=pieces\n"
                        "tabcaip0=本月\n[message]\nsemsg=2\nmsgctrl=%f1%\n"
                        "[format]\ndotclik=3\nrh2=1\nbutton2=1\nlock2=%dp1%\nlisttext2=select a\n"));
    QString caption;
    save(2, [&](desig1 &d) {
        caption = d.windowTitle();
        EXPECT_TRUE(get<QCheckBox>(d, desig1::IDC_READONLY)->isChecked());
        EXPECT_EQ(get<QComboBox>(d, desig1::IDC_MESSAGE)->currentText(), QStringLiteral("2"));
        // No startmsg: the pane's default, so that a save keeps the start load.
        EXPECT_EQ(get<QComboBox>(d, desig1::IDC_START)->currentText(), QStringLiteral("1"));
        // Shown unexpanded, unlike lock2, so that a save writes the macro back and not its current
        // value.
        EXPECT_EQ(get<QLineEdit>(d, desig1::IDC_MSGCTRL)->text(), QStringLiteral("%f1%"));
        EXPECT_TRUE(get<QCheckBox>(d, desig1::IDC_CHECK)->isChecked());
        EXPECT_TRUE(get<QCheckBox>(d, desig1::IDC_BUTTON)->isChecked());
        EXPECT_TRUE(get<QCheckBox>(d, desig1::IDC_LOCK)->isChecked()); // macros expanded
        EXPECT_EQ(get<QPlainTextEdit>(d, desig1::IDC_LISTTEXT)->toPlainText(),
                  QStringLiteral("select a"));
        EXPECT_FALSE(get<QLineEdit>(d, desig1::IDC_SOURCE)->isVisible());

        // The message list offers 0 to 3 at every drop-down; the start field has none.
        for (int i = 0; i < 2; ++i) {
            // Opened twice because the list is filled on opening: a second filling must replace
            // the entries and not append to them.
            get<QComboBox>(d, desig1::IDC_MESSAGE)->showPopup();
            get<QComboBox>(d, desig1::IDC_MESSAGE)->hidePopup();
        }
        QStringList offered;
        for (int i = 0; i < get<QComboBox>(d, desig1::IDC_MESSAGE)->count(); ++i)
            offered << get<QComboBox>(d, desig1::IDC_MESSAGE)->itemText(i);
        EXPECT_EQ(offered, QStringList({"0", "1", "2", "3"}));
        // Filling the list must leave the current text of the editable box alone.
        EXPECT_EQ(get<QComboBox>(d, desig1::IDC_MESSAGE)->currentText(), QStringLiteral("2"));
        EXPECT_EQ(get<QComboBox>(d, desig1::IDC_START)->count(), 0);

        get<QCheckBox>(d, desig1::IDC_READONLY)->setChecked(false);
        // A blank message field is saved as "0" and not deleted, unlike an empty table caption.
        get<QComboBox>(d, desig1::IDC_MESSAGE)->setEditText(QStringLiteral("  "));
        get<QLineEdit>(d, desig1::IDC_TABLE)->setText(QStringLiteral(" 工资 "));
        // The first caption field belongs to tabcaip0: the fields count from 1, the keys from 0.
        get<QLineEdit>(d, desig1::IDC_TAB1)->clear();
        get<QCheckBox>(d, desig1::IDC_LOCK)->setChecked(false);
    });
    EXPECT_EQ(caption, kForm);
    EXPECT_EQ(value("grid", "readonly"), QStringLiteral("no"));
    EXPECT_EQ(value("message", "semsg"), QStringLiteral("0"));
    EXPECT_EQ(value("format", "startmsg"), QStringLiteral("1"));
    EXPECT_EQ(value("grid", "table"), QStringLiteral("工资"));
    EXPECT_EQ(value("grid", "tabcaip0"), QStringLiteral("<none>"));
    EXPECT_EQ(value("grid", "arrange"), QStringLiteral("a, b"));
    // Looks for the key name itself, so a source key left behind with an empty value would be
    // found too.
    EXPECT_FALSE(profile::keyNames(inifo(kForm + ".ini"), "grid").contains("source"));
    EXPECT_EQ(value("message", "msgctrl"), QStringLiteral("%f1%"));
    EXPECT_EQ(value("format", "dotclik"), QStringLiteral("3"));
    // Unticking replaces the macro %dp1% with a plain 0.
    EXPECT_EQ(value("format", "lock2"), QStringLiteral("0"));
    EXPECT_EQ(value("format", "button2"), QStringLiteral("1"));
    // Fields that were not touched have to survive the save with their old values.
    EXPECT_EQ(value("format", "listtext2"), QStringLiteral("select a"));

    // Ticked again, readonly comes back as "yes"; an emptied start field saves "0".
    save(2, [](desig1 &d) {
        get<QCheckBox>(d, desig1::IDC_READONLY)->setChecked(true);
        get<QComboBox>(d, desig1::IDC_START)->setEditText(QString());
    });
    EXPECT_EQ(value("grid", "readonly"), QStringLiteral("yes"));
    EXPECT_EQ(value("format", "startmsg"), QStringLiteral("0"));
}

// hassele depends on all columns together, so a save of one column has to look at the rh keys of
// the others before it drops or sets the flag.
TEST_F(Desig1, CheckAllStaysWhileAnyColumnIsTicked)
{
    form(QStringLiteral("[format]\nrh1=1\nrh2=1\nhassele=yes\n"));
    const auto untick = [](desig1 &d) { get<QCheckBox>(d, desig1::IDC_CHECK)->setChecked(false); };
    // Column 1 goes to 0 while rh2 is still 1, so the flag stays. The next save clears column 2,
    // the last ticked one, and the flag is deleted.
    save(1, untick);
    EXPECT_EQ(value("format", "rh1"), QStringLiteral("0"));
    EXPECT_EQ(value("format", "hassele"), QStringLiteral("yes"));
    save(2, untick);
    EXPECT_EQ(value("format", "rh2"), QStringLiteral("0"));
    EXPECT_EQ(value("format", "hassele"), QStringLiteral("<none>"));
    // Ticking a single column brings the flag back, also for a column number of two digits.
    save(12, [](desig1 &d) { get<QCheckBox>(d, desig1::IDC_CHECK)->setChecked(true); });
    EXPECT_EQ(value("format", "hassele"), QStringLiteral("yes"));
}

// Column -1 means that none is selected. The fields of a column are disabled, while those of the
// whole form can still be edited and saved.
TEST_F(Desig1, WithoutASelectedColumnNoColumnKeyIsWritten)
{
    form(QStringLiteral("[format]\nhassele=yes\nrh0=0\n"));
    save(-1, [](desig1 &d) {
        for (int id : {desig1::IDC_CHECK, desig1::IDC_BUTTON, desig1::IDC_LOCK,
                       desig1::IDC_LISTTEXT})
            EXPECT_FALSE(d.control(id)->isEnabled()) << id;
        EXPECT_TRUE(d.control(desig1::IDC_TABLE)->isEnabled());
    });
    const QStringList keys = profile::keyNames(inifo(kForm + ".ini"), "format");
    // startmsg is the sole addition. A key such as rh-1 would show up here, and hassele stays
    // although no column is ticked, because no column was saved.
    EXPECT_EQ(keys, (QStringList{"hassele", "rh0", "startmsg"}));
    EXPECT_EQ(value("format", "hassele"), QStringLiteral("yes"));
}

TEST_F(Desig1, EnterBreaksTheLineInTheListTextAndMovesOnElsewhere)
{
    desig1 dialog;
    dialog.m_formName = kForm;
    dialog.OnInitDialog();
    dialog.show();
    // Qt reports a focus widget only in an active window, so the focus checks below need this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *listText = get<QPlainTextEdit>(dialog, desig1::IDC_LISTTEXT);
    listText->setFocus();
    QTest::keyClicks(listText, QStringLiteral("select a"));
    // Sent to the window and not to the text field, so the key takes the normal way through the
    // dialog's own handling of Enter.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QTest::keyClicks(listText, QStringLiteral("from t"));
    EXPECT_EQ(listText->toPlainText(), QStringLiteral("select a\nfrom t"));
    EXPECT_EQ(QApplication::focusWidget(), listText);

    QWidget *table = dialog.control(desig1::IDC_TABLE);
    table->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), table);
    EXPECT_TRUE(dialog.isVisible()); // Enter never saves
}

TEST_F(Desig1, EditCommandMarksTheFileKeepingItsKeysAndOpensIt)
{
    QStringList opened;
    // Records the target instead of starting a real program. The return value tells the dialog
    // whether the file could be opened.
    shell::setOpener([&opened](const QString &target) {
        opened << target;
        return true;
    });
    const auto press = [] {
        desig1 dialog;
        dialog.m_formName = kForm;
        dialog.OnInitDialog();
        dialog.show();
        QTest::mouseClick(qobject_cast<QPushButton *>(dialog.control(desig1::IDC_EDIT_FILE)),
                          Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
    };

    press(); // no file: made from the template
    EXPECT_EQ(value("fileini", "idtab"), kForm);
    EXPECT_TRUE(profile::sectionNames(inifo(kForm + ".ini")).contains("grid"));

    // This file has no [fileini] section. The mark has to be added in place: building the file
    // again from the template would lose the table, the list text and the comment line.
    form(QStringLiteral("; hand-written\n[grid]\ntable=pieces\n[format]\nlisttext1=select 1\n"));
    press();
    EXPECT_EQ(value("fileini", "idtab"), kForm);
    EXPECT_EQ(value("grid", "table"), QStringLiteral("pieces"));
    EXPECT_EQ(value("format", "listtext1"), QStringLiteral("select 1"));
    EXPECT_TRUE(testsupport::readFile(inifo(kForm + ".ini")).startsWith("; hand-written"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], IniFilePath(kForm));

    // Nothing can open it: the user is told, the dialog stays.
    shell::setOpener([](const QString &) { return false; });
    QStringList messages;
    // The hook takes the place of the message box, which would wait for a click. It is removed
    // right after the press because it refers to the local list.
    SetMessageBoxHook([&messages](const QString &text) { messages << text; });
    press();
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("无法打开：") + IniFilePath(kForm)});
}

TEST_F(Desig1, NobodyButTheDesignerGetsTheDialog)
{
    g_userName = ADMIN_ACCOUNT;
    desig1 dialog;
    dialog.m_formName = kForm;
    // Returns at once for the administrator, without waiting for input, and no form file is
    // created on the way.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(QFile::exists(inifo(kForm + ".ini")));
}

} // namespace
