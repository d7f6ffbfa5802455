// The personnel forms in real layout-8 and layout-9 frames after a real login: the checks, a
// new employee read back, duplicates of both forms, the change form following the list,
// Cancel, the department path and the empty organisation, the designer's command.

#include "PersonnelFixture.h"

#include "CommandIds.h"
#include "grid/GridDesigner.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class PersonnelForm : public PersonnelTest
{
};

TEST_F(PersonnelForm, ChecksInTheirOrder)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    // The paper in the middle of a wider pane, every control moved with it.
    m_frame->resize(1300, 800);
    settle();
    QWidget *paper = f->control(personin::IDC_PAPER);
    EXPECT_EQ(paper->x(), (f->width() - paper->width()) / 2);
    EXPECT_EQ(f->control(personin::IDC_PHOTO)->x() - paper->x(), 18);
    f->grab().save(QStringLiteral("/tmp/personnel-personin.png"));
    EXPECT_EQ(f->label(personin::IDC_TITLE)->text(), QStringLiteral("入 职 登 记 表"));
    // Each step fills what the check before it missed; the department code comes last.
    const std::pair<std::function<void()>, const char *> steps[] = {
        {[] {}, "工号不可为空."},
        {[f] { f->edit(personin::IDC_WORKNO)->setText(QStringLiteral("2001 ")); }, "姓名不可为空."},
        {[f] { f->edit(personin::IDC_NAME)->setText(QStringLiteral("王五")); }, "性别不可为空."},
        {[f] { choose(f, personin::IDC_SEX, QStringLiteral("女")); }, "身份证不可为空."},
        {[f] { f->edit(personin::IDC_IDNO)->setText(QStringLiteral("ID2001")); },
         "薪制不可为空."},
        {[f] { choose(f, personin::IDC_WAGESORT, QStringLiteral("计时")); }, "未设置所属部门."},
    };
    // A blank work number fails first whatever the others hold.
    fillRequired(f, QStringLiteral("   "), QStringLiteral("X"));
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList{"工号不可为空."});
    f->ClearPersonForm();
    for (const auto &[step, message] : steps) {
        step();
        command(f, ID_FORM_SAVE);
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(message)});
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from persontable")), QStringList{"2"});

    // A list dropped and closed without a choice is empty again.
    DropdownCombo *sex = f->dropList(personin::IDC_SEX);
    sex->showPopup();
    EXPECT_EQ(sex->count(), 2);
    EXPECT_EQ(sex->itemText(0), QStringLiteral("女"));
    sex->hidePopup();
    EXPECT_EQ(sex->currentText(), QString());
    // The wage list leaves the empty settings out; education has its defaults.
    DropdownCombo *wage = f->dropList(personin::IDC_WAGESORT);
    wage->showPopup();
    wage->hidePopup();
    EXPECT_EQ(wage->count(), 2);
    EXPECT_EQ(wage->itemText(1), QStringLiteral("计时"));
    DropdownCombo *degree = f->dropList(personin::IDC_DEGREE);
    degree->showPopup();
    degree->hidePopup();
    EXPECT_EQ(degree->count(), 6);
    EXPECT_EQ(degree->itemText(5), QStringLiteral("本科"));
}

TEST_F(PersonnelForm, NewEmployeeWithEveryColumn)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    fillRequired(f, QStringLiteral("2001"), QStringLiteral("ID'2001"));
    f->edit(personin::IDC_NAME)->setText(QStringLiteral("O'Neil"));
    f->edit(personin::IDC_ADDRESS)->setText(QStringLiteral("河西路'3号"));
    f->edit(personin::IDC_CARD)->setText(QStringLiteral("C9"));
    f->edit(personin::IDC_PROVINCE)->setText(QStringLiteral("湖南"));
    f->edit(personin::IDC_DATY)->setText(QStringLiteral("组长"));
    choose(f, personin::IDC_DEGREE, QStringLiteral("高中"));
    f->edit(personin::IDC_SCHOOL)->setText(QStringLiteral("一中"));
    f->edit(personin::IDC_SAFETY)->setText(QStringLiteral("S1"));
    f->edit(personin::IDC_TEL)->setText(QStringLiteral("6222"));
    f->datePicker(personin::IDC_INDAY)->setText(QStringLiteral("2020-03-04"));
    // Delete gives the birth date no date.
    f->datePicker(personin::IDC_BIRTHDAY)->setText(QStringLiteral("1999-01-01"));
    QTest::keyClick(f->datePicker(personin::IDC_BIRTHDAY), Qt::Key_Delete);
    EXPECT_TRUE(f->datePicker(personin::IDC_BIRTHDAY)->isNone());
    f->edit(personin::IDC_JUST21)->setText(QStringLiteral("x1"));
    f->edit(personin::IDC_JUST22)->setText(QStringLiteral("x2"));
    f->multiLine(personin::IDC_POLITICAL)->setPlainText(QStringLiteral("本科\n培训"));
    f->multiLine(personin::IDC_NATION)->setPlainText(QStringLiteral("工厂"));
    f->multiLine(personin::IDC_HEALTH)->setPlainText(QStringLiteral("优秀"));
    log2.entries.clear();
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(rows(QStringLiteral(
                  "select workno, card, name, sex, province, idno, address, wagesort, daty, "
                  "degree, school, safety, tel, wheelcord, inday, just1, just2, just21, just22, "
                  "just23, changname, political, nation, health, "
                  "case when birthday is null then 'null' else 'date' end, "
                  "case when changtim is null then 'null' else 'time' end "
                  "from persontable where workno='2001'")),
              QStringList{"2001|C9|O'Neil|男|湖南|ID'2001|河西路'3号|计件|组长|高中|一中|S1|6222|"
                          "000101|2020-03-04|0.00|0.00|x1|x2|admin|admin|本科\n培训|工厂|优秀|"
                          "null|time"});
    // Cleared, and the list asked to requery.
    EXPECT_EQ(f->edit(personin::IDC_WORKNO)->text(), QString());
    EXPECT_EQ(f->dropList(personin::IDC_SEX)->currentText(), QString());
    EXPECT_EQ(f->datePicker(personin::IDC_INDAY)->date(), QDate::currentDate());
    EXPECT_TRUE(log2.entries.contains(QStringLiteral("4")));

    // The same work number, then the same ID number, again.
    for (const auto &[workno, idno] : {std::pair{"2001", "ID9"}, std::pair{"2009", "ID'2001"}}) {
        fillRequired(f, QLatin1String(workno), QString::fromUtf8(idno));
        command(f, ID_FORM_SAVE);
        EXPECT_EQ(messages, QStringList{"工号/身份证号已存在"}) << workno;
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from persontable")), QStringList{"3"});
}

TEST_F(PersonnelForm, ChangeFormFollowsTheList)
{
    perchang *f = qobject_cast<perchang *>(openForm(9));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->label(personin::IDC_TITLE)->text(), QStringLiteral("人 事 档 案 卡"));

    // Before a row: no save, and Cancel does nothing.
    CommandState state;
    f->updateCommand(ID_FORM_SAVE, state);
    EXPECT_FALSE(state.enabled);
    fillRequired(f, QStringLiteral("1001"), QStringLiteral("ID1001"));
    command(f, ID_FORM_SAVE);
    command(f, ID_FORM_CANCEL);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(f->edit(personin::IDC_NAME)->text(), QStringLiteral("王五"));
    EXPECT_EQ(rows(QStringLiteral("select name from persontable where idno='ID1001'")),
              QStringList{"张三"});

    showListRow(0);
    EXPECT_EQ(f->edit(personin::IDC_WORKNO)->text(), QStringLiteral("1001"));
    EXPECT_EQ(f->edit(personin::IDC_NAME)->text(), QStringLiteral("张三"));
    EXPECT_TRUE(f->edit(personin::IDC_IDNO)->isReadOnly());
    EXPECT_EQ(f->edit(personin::IDC_JUST1)->text(), QStringLiteral("1.234567"));
    EXPECT_TRUE(f->datePicker(personin::IDC_BIRTHDAY)->isNone());
    EXPECT_EQ(f->datePicker(personin::IDC_INDAY)->text(), QStringLiteral("2010-01-01"));
    // A two-level department: its two names and four blanks.
    EXPECT_EQ(f->edit(personin::IDC_DEPARTMENT)->text(), QStringLiteral("生产部 一车间    "));
    f->updateCommand(ID_FORM_SAVE, state);
    EXPECT_TRUE(state.enabled);
    m_frame->resize(1300, 800);
    settle();
    f->grab().save(QStringLiteral("/tmp/personnel-perchang.png"));

    // Cancel reloads the row.
    f->edit(personin::IDC_NAME)->setText(QStringLiteral("改名"));
    command(f, ID_FORM_CANCEL);
    EXPECT_EQ(f->edit(personin::IDC_NAME)->text(), QStringLiteral("张三"));

    // The other employee's work number is refused, one's own accepted; the six decimals of
    // just1 survive, the null birth date stays null.
    f->edit(personin::IDC_WORKNO)->setText(QStringLiteral("1002"));
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList{"工号/身份证号已存在。"});
    f->edit(personin::IDC_WORKNO)->setText(QStringLiteral("1001"));
    f->edit(personin::IDC_NAME)->setText(QStringLiteral("张三丰"));
    log2.entries.clear();
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(rows(QStringLiteral("select name, cast(just1 as nvarchar(20)), "
                                  "case when birthday is null then 'null' else 'date' end, "
                                  "checkname from persontable where idno='ID1001'")),
              QStringList{"张三丰|1.234567|null|admin"});
    EXPECT_TRUE(log2.entries.contains(QStringLiteral("4")));

    // The second row, with its birth date; its allowances with two places when the rest of
    // their six are zeros.
    exec(QStringLiteral("update persontable set just1 = 150.5, just2 = 0 where idno='ID1002'"));
    showListRow(1);
    EXPECT_EQ(f->edit(personin::IDC_NAME)->text(), QStringLiteral("李四"));
    EXPECT_EQ(f->edit(personin::IDC_JUST1)->text(), QStringLiteral("150.50"));
    EXPECT_EQ(f->edit(personin::IDC_JUST2)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f->datePicker(personin::IDC_BIRTHDAY)->text(), QStringLiteral("1990-05-06"));

    // An update that reaches no row (the employee deleted meanwhile) is a failed save.
    exec(QStringLiteral("delete from persontable where idno='ID1002'"));
    command(f, ID_FORM_SAVE);
    EXPECT_EQ(messages, QStringList{"保存失败，请稍后再试。"});
}

TEST_F(PersonnelForm, DepartmentChoice)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    QTest::mouseClick(static_cast<QPushButton *>(f->control(personin::IDC_CHOOSE_DEPARTMENT)),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(messages, QStringList());
    ASSERT_TRUE(f->m_departmentPopup.IsWindowVisible());
    QWidget *popup = f->m_departmentPopup.window();
    QLineEdit *department = f->edit(personin::IDC_DEPARTMENT);
    EXPECT_EQ(popup->pos(), department->mapToGlobal(QPoint(0, department->height())));
    EXPECT_EQ(popup->width(), int(department->width() * 0.8));
    // The organisation's departments; a double click on one comes back with WM_TREEDONE.
    QTreeWidget *tree = f->m_departmentPopup.tree();
    const QList<QTreeWidgetItem *> found =
        tree->findItems(QStringLiteral("一车间"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    for (QTreeWidgetItem *i = found[0]->parent(); i; i = i->parent())
        i->setExpanded(true);
    const QPoint at = tree->visualItemRect(found[0]).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(department->text(), QStringLiteral("生产部 一车间"));
    EXPECT_EQ(f->edit(personin::IDC_WHEELCORD)->text(), QStringLiteral("000101"));
    EXPECT_FALSE(f->m_departmentPopup.IsWindowVisible());
    f->m_departmentPopup.DestroyWindow();

    // Without an organisation: the message and the editor.
    exec(QStringLiteral("delete from strust"));
    f->ChooseDepartment();
    EXPECT_EQ(messages, QStringList{"请先建立企业的组织结构。"});
    EXPECT_EQ(editorRuns, 1);
    EXPECT_FALSE(f->m_departmentPopup.IsWindowVisible());
}

TEST_F(PersonnelForm, GridDesignerForTheDesignerOnly)
{
    QList<GridDesignerInput> runs;
    SetGridDesignerRun([&runs](const GridDesignerInput &input, QWidget *) { runs << input; });
    personin *f = openForm(9);
    ASSERT_TRUE(f);
    CommandState state;
    f->updateCommand(ID_DESIGN_GRID, state);
    EXPECT_FALSE(state.enabled);
    command(f, ID_DESIGN_GRID); // posted directly, as a key or a button would
    EXPECT_TRUE(runs.isEmpty());
    g_userName = DESIGNER_ACCOUNT;
    g_loggedInUser = DESIGNER_ACCOUNT;
    f->updateCommand(ID_DESIGN_GRID, state);
    EXPECT_TRUE(state.enabled);
    command(f, ID_DESIGN_GRID);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].formName, QStringLiteral("mf3277301"));
    EXPECT_EQ(runs[0].column, 0);
    SetGridDesignerRun(nullptr);
}

TEST_F(PersonnelForm, EnterMovesOnExceptInLongTexts)
{
    personin *f = openForm(8);
    ASSERT_TRUE(f);
    m_frame->activateWindow();
    QApplication::setActiveWindow(m_frame.get());
    f->edit(personin::IDC_WORKNO)->setFocus();
    settle();
    QTest::keyClick(f->edit(personin::IDC_WORKNO), Qt::Key_Return);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), f->edit(personin::IDC_NAME));
    QPlainTextEdit *history = f->multiLine(personin::IDC_NATION);
    history->setFocus();
    QTest::keyClicks(history, QStringLiteral("a"));
    QTest::keyClick(history, Qt::Key_Return);
    QTest::keyClicks(history, QStringLiteral("b"));
    EXPECT_EQ(history->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(QApplication::focusWidget(), history);
}

} // namespace
