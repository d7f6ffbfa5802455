// The piece-work entry in a real layout-7 frame after a real login: its arrangements, kinds,
// keys, lists, picks and calendar, and a save that reaches pane 1.

#include "PieceworkFixture.h"

#include "DropdownCombo.h"
#include "grid/datectrl.h"
#include "panes/inrecord.h"
#include "panes/inrecordsql.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

// Keeps the order of the list, so a comparison with the result checks order and count as well as
// the texts.
QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QStringList listed(const gridlist &list)
{
    QStringList out;
    for (int i = 0; i < list.listBox()->count(); ++i)
        out << list.listBox()->item(i)->text();
    return out;
}

} // namespace

// Opens layout 7 with chosen settings and drives the entry in m_pane3 through its fields, keys and
// lists. The helpers reach straight into the pane's members, so renaming a field or changing the
// order of m_labels shows up here.
class InrecordPane : public PieceworkTest
{
protected:
    // The settings are lines of key=value, each ending in a newline, and go into the [inrecord]
    // section before the frame opens. Gives null when the frame does not open or m_pane3 is not an
    // inrecord, so callers assert the result first. A test that calls it again goes on with the
    // new pointer.
    inrecord *openEntry(const QString &settings = QString())
    {
        ini(QLatin1String(kScreenIni), QStringLiteral("[inrecord]\n") + settings);
        if (!open(7))
            return nullptr;
        // Qt reports a focus widget only for an active window, and the key tests depend on it.
        m_frame->activateWindow();
        QApplication::setActiveWindow(m_frame.get());
        settle();
        return qobject_cast<inrecord *>(m_frame->m_pane3);
    }

    // The fields from the top, by the row their place is in.
    static QList<QWidget *> byRow(inrecord *p)
    {
        QList<QWidget *> fields = {p->m_date,    p->m_worker,  p->m_order,
                                   p->m_jobSheet, p->m_process, p->m_quantity};
        // Sorts by the y position inside the pane, so the result is the order the user sees and
        // not the order of the members. The six fields need different y values, as std::sort does
        // not keep the order of equal ones.
        std::sort(fields.begin(), fields.end(),
                  [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return fields;
    }

    static QStringList labels(inrecord *p)
    {
        QStringList out;
        for (QLabel *l : p->m_labels)
            out << l->text();
        return out;
    }

    // A list or calendar opened before may have taken the activation, so the frame is made active
    // again; otherwise setFocus() would not give the field the keyboard.
    void focus(QWidget *w)
    {
        QApplication::setActiveWindow(m_frame.get());
        w->setFocus();
        settle();
    }

    // For a combo box the key goes to the box itself and not to the line edit inside it.
    static void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget *target = w;
        if (auto *c = qobject_cast<QComboBox *>(w))
            target = c;
        QTest::keyClick(target, k, m);
        settle();
    }
};

TEST_F(InrecordPane, ArrangementsAndLabels)
{
    const QString labelKeys = QStringLiteral("per=工号\ngustorder=订单\nnuber=制单\nproc=工序\n"
                                             "vol=数量\n");
    // A pane of its own, outside any frame, whose field positions serve as the reference for the
    // daily arrangement at the end of each case.
    inrecord templ;
    const QList<QPoint> places = {templ.m_date->pos(),     templ.m_worker->pos(),
                                  templ.m_order->pos(),    templ.m_jobSheet->pos(),
                                  templ.m_process->pos(), templ.m_quantity->pos()};
    const QStringList daily = {"日期", "工号", "订单", "制单", "工序", "数量"};
    const QStringList flow = {"订单", "制单", "工序", "日期", "工号", "数量"};

    struct Case
    {
        const char *fmode;
        int arrangement;
    };
    // Only "1" selects the flow card; the unknown value "x" has to behave like "0".
    for (const Case c : {Case{"0", 0}, Case{"1", 1}, Case{"x", 0}}) {
        inrecord *p = openEntry(labelKeys + QStringLiteral("fmode=") + c.fmode + u'\n');
        ASSERT_TRUE(p);
        EXPECT_EQ(p->m_arrangement, c.arrangement) << c.fmode;
        EXPECT_EQ(labels(p), c.arrangement ? flow : daily) << c.fmode;
        EXPECT_EQ(p->m_flowCard->isChecked(), c.arrangement == 1) << c.fmode;
        EXPECT_EQ(p->m_daily->isChecked(), c.arrangement == 0) << c.fmode;
        EXPECT_TRUE(p->m_daily->isVisible());
        EXPECT_EQ(p->m_daily->text(), QStringLiteral("日报表模式"));
        EXPECT_EQ(p->m_flowCard->text(), QStringLiteral("流程卡模式"));
        const QList<QWidget *> rows = byRow(p);
        const QList<QWidget *> expected =
            c.arrangement ? QList<QWidget *>{p->m_order, p->m_jobSheet, p->m_process, p->m_date,
                                             p->m_worker, p->m_quantity}
                          : QList<QWidget *>{p->m_date, p->m_worker, p->m_order, p->m_jobSheet,
                                             p->m_process, p->m_quantity};
        EXPECT_EQ(rows, expected) << c.fmode;
        // The picture is for looking at by eye; no check depends on it.
        if (c.arrangement == 1)
            p->grab().save(QStringLiteral("/tmp/piecework-flowcard.png"));

        // A switch and back, by the radio buttons, which remember the choice.
        QTest::mouseClick(c.arrangement ? p->m_daily : p->m_flowCard, Qt::LeftButton);
        // The first click goes to the mode that is not active, so the expected labels are the
        // reverse of those above. Starting from fmode=0 the click on the flow card must show the
        // flow labels and store "1"; starting from 1 it must store "0".
        EXPECT_EQ(labels(p), c.arrangement ? daily : flow);
        EXPECT_EQ(GetIniStringRaw(QLatin1String(kScreenIni), "inrecord", "fmode", ""),
                  c.arrangement ? "0" : "1");
        QTest::mouseClick(c.arrangement ? p->m_flowCard : p->m_daily, Qt::LeftButton);
        EXPECT_EQ(labels(p), c.arrangement ? flow : daily);
        // Ends each case in the daily arrangement whatever it started with, so that the positions
        // can be compared with those of the untouched pane. A switch that left a field moved would
        // show here.
        QTest::mouseClick(p->m_daily, Qt::LeftButton);
        const QList<QWidget *> fields = {p->m_date,    p->m_worker,  p->m_order,
                                         p->m_jobSheet, p->m_process, p->m_quantity};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fields[i]->pos(), places[i]) << c.fmode << " field " << i;
    }
}

TEST_F(InrecordPane, EntryKinds)
{
    // With isscreen=yes the sixth label must read 条码 although vol asks for 数量, so this kind
    // overrides the label setting.
    inrecord *p = openEntry(QStringLiteral("isscreen=yes\nvol=数量\n"));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->m_order->isEnabled());
    EXPECT_FALSE(p->m_jobSheet->isEnabled());
    EXPECT_FALSE(p->m_process->isEnabled());
    EXPECT_FALSE(p->m_daily->isVisible());
    EXPECT_FALSE(p->m_flowCard->isVisible());
    EXPECT_EQ(p->label(inrecord::IDC_LABEL6)->text(), QStringLiteral("条码"));
    for (int width : {1000, 1400}) {
        m_frame->resize(width, 600);
        settle();
        // QRect::right() is x + width - 1, hence the + 1. The field has to end 20 pixels before
        // the pane's right edge at both widths: in a pane 900 wide it would end at 880.
        EXPECT_EQ(p->m_quantity->geometry().right() + 1, p->width() - 20) << width;
    }

    // A value other than yes also hides the mode buttons, but leaves the order field enabled and
    // the quantity field at a fixed width.
    p = openEntry(QStringLiteral("isscreen=other\n"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->m_order->isEnabled());
    EXPECT_FALSE(p->m_daily->isVisible());
    EXPECT_FALSE(p->m_flowCard->isVisible());
    EXPECT_EQ(p->label(inrecord::IDC_LABEL6)->text(), QStringLiteral("数量"));
    // Taken before the frame grows to 1300, to show that this kind does not stretch the field as
    // the one above does.
    const int width = p->m_quantity->width();
    m_frame->resize(1300, 600);
    settle();
    EXPECT_EQ(p->m_quantity->width(), width);
}

// Each case puts the focus in one field, sends one key and looks where the focus went. Enter
// follows the arrangement: from the worker it leads to the order in the daily mode, but to the
// quantity in the flow card mode, where the worker comes just before it. Ctrl+Enter in an empty
// worker, order or job sheet moves on like Enter, while an empty process keeps the focus.
TEST_F(InrecordPane, KeysMoveTheFocus)
{
    // The values are indexes into fields below, so both must list the fields in the same order.
    enum F { Date, Worker, Order, Job, Process, Qty };
    struct Case
    {
        const char *label;
        int fmode;
        F from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        F to;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Case cases[] = {
        {"enter in date", 0, Date, Qt::Key_Return, none, Worker},
        {"enter in worker, daily", 0, Worker, Qt::Key_Return, none, Order},
        {"enter in worker, flow card", 1, Worker, Qt::Key_Return, none, Qty},
        {"ctrl+enter, empty worker, daily", 0, Worker, Qt::Key_Return, Qt::ControlModifier, Order},
        {"ctrl+enter, empty worker, flow", 1, Worker, Qt::Key_Return, Qt::ControlModifier, Qty},
        {"enter in order", 0, Order, Qt::Key_Return, none, Job},
        {"enter in order, flow card", 1, Order, Qt::Key_Return, none, Job},
        {"ctrl+enter, empty order", 0, Order, Qt::Key_Return, Qt::ControlModifier, Job},
        {"enter in job sheet", 0, Job, Qt::Key_Return, none, Process},
        {"ctrl+enter, empty job sheet", 1, Job, Qt::Key_Return, Qt::ControlModifier, Process},
        {"enter in process, daily", 0, Process, Qt::Key_Return, none, Qty},
        {"enter in process, flow card", 1, Process, Qt::Key_Return, none, Date},
        {"ctrl+enter, empty process", 0, Process, Qt::Key_Return, Qt::ControlModifier, Process},
        {"shift+enter in quantity", 0, Qty, Qt::Key_Return, Qt::ShiftModifier, Date},
        {"keypad enter in date", 1, Date, Qt::Key_Enter, none, Worker},
        {"up in worker", 0, Worker, Qt::Key_Up, none, Date},
        {"up in date wraps", 0, Date, Qt::Key_Up, none, Qty},
        {"up in the order combo", 0, Order, Qt::Key_Up, none, Worker},
        {"down in the process combo", 1, Process, Qt::Key_Down, none, Qty},
        {"down in date", 1, Date, Qt::Key_Down, none, Worker},
    };
    // The pane is opened once for each mode and the cases of the other mode are skipped, so the
    // cases of one mode run on the same pane one after the other.
    for (int fmode : {0, 1}) {
        inrecord *p = openEntry(QStringLiteral("fmode=%1\n").arg(fmode));
        ASSERT_TRUE(p);
        const QList<QWidget *> fields = {p->m_date,    p->m_worker,  p->m_order,
                                         p->m_jobSheet, p->m_process, p->m_quantity};
        // A combo box would normally step through its items on Up and Down. With two items and
        // none selected, any such step would leave a text behind, which the check after the cases
        // would find.
        p->m_order->addItems({QStringLiteral("A1"), QStringLiteral("B1")});
        p->m_order->setCurrentIndex(-1);
        for (const Case &c : cases) {
            if (c.fmode != fmode)
                continue;
            focus(fields[c.from]);
            QWidget *focused = QApplication::focusWidget();
            ASSERT_TRUE(focused) << c.label;
            QTest::keyClick(focused, c.key, c.mods);
            settle();
            QWidget *now = QApplication::focusWidget();
            // The focus may sit in a widget inside the field, so a child of the expected field
            // counts too.
            EXPECT_TRUE(now == fields[c.to] || fields[c.to]->isAncestorOf(now)) << c.label;
        }
        // The combos' item never changes with the arrows.
        EXPECT_EQ(p->m_order->currentText(), QString());
    }
}

TEST_F(InrecordPane, DropDownTextsTakeValues)
{
    // The tokens stand inside quotes in the statement: %gor% takes the order and %nur% the job
    // sheet. The values put in must therefore be fit for a quoted literal.
    inrecord *p = openEntry(QStringLiteral(
        "com1=select gustorder from precprudview where %pk1% order by processnuber\n"
        "com6=select nuber from production where gustorder='%gor%'\n"
        "com3=select processname from process where gustorder='%gor%' and nuber='%nur%'\n"));
    ASSERT_TRUE(p);
    // The blanks and the quote are deliberate. The job sheet list can only find J'1 if the order
    // goes in trimmed and with its quote doubled, as gustorder='O''1'.
    p->m_order->setEditText(QStringLiteral(" O'1 "));
    p->m_jobSheet->setEditText(QStringLiteral("J'1"));
    p->m_jobSheet->showPopup();
    EXPECT_EQ(items(p->m_jobSheet), QStringList{QStringLiteral("J'1")});
    // Filling the list must not replace what was typed, even though the box is filled again each
    // time it drops down.
    EXPECT_EQ(p->m_jobSheet->currentText(), QStringLiteral("J'1"));
    p->m_jobSheet->hidePopup();
    p->m_process->showPopup();
    EXPECT_EQ(items(p->m_process), QStringList{QStringLiteral("熨烫")});
    p->m_process->hidePopup();

    struct Case
    {
        const char *label;
        QString user;
        QString branchFilter;
        QStringList orders;
    };
    // The admin and branch B1 see the same five orders, while branch B'1 loses K2 and keeps the
    // other four. The quote in that branch name must not break the statement, which would leave
    // the list empty.
    const Case cases[] = {
        {"admin", ADMIN_ACCOUNT, QString(), {"AB12", "F1", "K1", "K2", "O'1"}},
        {"branch B1", QStringLiteral("u1"), QStringLiteral("B1"),
         {"AB12", "F1", "K1", "K2", "O'1"}},
        {"branch with a quote", QStringLiteral("u1"), QStringLiteral("B'1"),
         {"AB12", "F1", "K1", "O'1"}},
    };
    for (const Case &c : cases) {
        // The user and branch are changed while the pane stays open, so each drop-down has to
        // build its statement from the current values.
        g_userName = c.user;
        g_branchFilter = c.branchFilter;
        p->m_order->showPopup();
        EXPECT_EQ(items(p->m_order), c.orders) << c.label;
        EXPECT_EQ(p->m_order->currentText(), QStringLiteral(" O'1 ")) << c.label;
        p->m_order->hidePopup();
    }
    // A failing text leaves the list empty, without a message.
    ini(QLatin1String(kScreenIni), QStringLiteral("[inrecord]\ncom6=select nothing from nowhere\n"));
    // The new com6 takes effect without reopening the pane, as the text is read at each drop-down.
    // The list held J'1 before, so being empty now also shows that the old entries were removed.
    p->m_jobSheet->showPopup();
    EXPECT_TRUE(items(p->m_jobSheet).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    p->m_jobSheet->hidePopup();
}

// The step list shows each step's number and name; the one chosen leaves its number.
TEST_F(InrecordPane, AStepChosenFromItsDropDownKeepsItsNumber)
{
    inrecord *p = openEntry(QStringLiteral(
        "com3=select procn from inputview where gustorder='%gor%' and nuber='%nur%'\n"));
    ASSERT_TRUE(p);
    p->m_order->setEditText(QStringLiteral("AB12"));
    p->m_jobSheet->setEditText(QStringLiteral("07"));
    p->m_process->showPopup();
    settle();
    // The row is the number, two blanks and the name; of this only 003 may end up in the field.
    ASSERT_EQ(items(p->m_process), QStringList{QStringLiteral("003  裁剪")});
    QAbstractItemView *view = p->m_process->view();
    // A real click on the row takes the same path as a user's choice, which setCurrentIndex()
    // would not. visualRect() is in viewport coordinates, so the click is sent to the viewport and
    // not to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 0)).center());
    settle();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(p->m_process->currentText(), QStringLiteral("003"));
}

TEST_F(InrecordPane, TypeAheadListsAboveTheField)
{
    exec(QStringLiteral("update production set guestname = N'客户' where gustorder = 'K1'"));
    inrecord *p = openEntry(QStringLiteral("com1high=120\n"));
    ASSERT_TRUE(p);
    // The typed part ends in a quote, which the search has to double: O' becomes the literal
    // 'O'''. It must find O'1 and no other order.
    p->m_order->setEditText(QStringLiteral("O'"));
    focus(p->m_order);
    key(p->m_order, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(p->m_pickList.isVisible());
    EXPECT_EQ(listed(p->m_pickList), QStringList{QStringLiteral("O'1")});
    EXPECT_EQ(p->m_pickList.m_resultCode, inrecord::PICK_ORDER);
    // The height comes from com1high, the width from the field.
    EXPECT_EQ(p->m_pickList.height(), 120);
    EXPECT_EQ(p->m_pickList.width(), p->m_order->width());
    // The list sits directly on top of the field. With the field at y 500 and a height of 120, it
    // covers 380 to 499, and bottom() + 1 is 500 again.
    EXPECT_EQ(p->m_pickList.geometry().bottom() + 1, p->m_order->mapToGlobal(QPoint()).y());
    EXPECT_TRUE(p->m_pickList.m_listSql.contains(QStringLiteral("charindex('O''',gustorder)")));

    // Picked with Enter: the order goes in whole.
    QTest::keyClick(p->m_pickList.listBox(), Qt::Key_Return);
    settle();
    EXPECT_EQ(p->m_order->currentText(), QStringLiteral("O'1"));

    // %gor% holding %nur% is not expanded again.
    ini(QLatin1String(kScreenIni),
        QStringLiteral("[inrecord]\ncom3ctrl=select '%gor%|%nur%|%cutext%'\n"));
    // Replacing the tokens one after the other would turn the order's %nur% into %cutext% and then
    // into x, and list x'|x|x. Only a single pass over the statement leaves the typed tokens as
    // they are.
    p->m_order->setEditText(QStringLiteral("%nur%'"));
    p->m_jobSheet->setEditText(QStringLiteral("%cutext%"));
    p->m_process->setEditText(QStringLiteral("x"));
    focus(p->m_process);
    key(p->m_process, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(listed(p->m_pickList), QStringList{QStringLiteral("%nur%'|%cutext%|x")});
    // No height is set for com3 here, so the list takes 200.
    EXPECT_EQ(p->m_pickList.height(), 200);
    EXPECT_EQ(p->m_pickList.m_resultCode, inrecord::PICK_PROCESS);
}

// Sends picks straight to the pane, with the codes that a pick list carries in m_resultCode, and
// compares what lands in the field.
TEST_F(InrecordPane, PicksCutTheirText)
{
    struct Case
    {
        int code;
        const char *text;
        const char *field;
    };
    // Each code cuts in its own way. A worker keeps the part before the blank, and a text without
    // a blank gives an empty field. An order or a date goes in whole. A process or job sheet keeps
    // the number before the name, but a text that begins with a blank, or has none, stays uncut.
    const Case cases[] = {
        {PICK_WORKER, "1001 张三", "1001"},
        {PICK_WORKER, "1001", ""},
        {inrecord::PICK_ORDER, "AB 12", "AB 12"},
        {inrecord::PICK_PROCESS, "001  裁剪", "001"},
        {inrecord::PICK_PROCESS, " 001 裁剪", " 001 裁剪"},
        {inrecord::PICK_PROCESS, "001", "001"},
        {PICK_JOBSHEET, "07  衬衫", "07"},
        {PICK_JOBSHEET, " 07", " 07"},
        {PICK_DATE, "2013/5/6", "2013/5/6"},
    };
    inrecord *p = openEntry();
    ASSERT_TRUE(p);
    for (const Case &c : cases) {
        PostFormAction(p, c.code, QString::fromUtf8(c.text));
        settle();
        const QString got = c.code == PICK_WORKER     ? p->m_worker->text()
                            : c.code == PICK_DATE     ? p->m_date->text()
                            : c.code == PICK_JOBSHEET ? p->m_jobSheet->currentText()
                            : c.code == inrecord::PICK_ORDER ? p->m_order->currentText()
                                                             : p->m_process->currentText();
        EXPECT_EQ(got, QString::fromUtf8(c.field)) << c.code << " " << c.text;
    }
    // An action that is not a pick must leave the fields alone, even when its text looks like a
    // date; the marker text would be overwritten otherwise.
    p->m_date->setText(QStringLiteral("keep"));
    PostFormAction(p, FA_REQUERY, QStringLiteral("2014/1/1"));
    settle();
    EXPECT_EQ(p->m_date->text(), QStringLiteral("keep"));
}

TEST_F(InrecordPane, OneCalendarAfterTwoCtrlEnter)
{
    inrecord *p = openEntry();
    ASSERT_TRUE(p);
    focus(p->m_date);
    key(p->m_date, Qt::Key_Return, Qt::ControlModifier);
    key(p->m_date, Qt::Key_Return, Qt::ControlModifier);
    // Objects given to deleteLater() live until their deferred delete event is handled. It is
    // forced here, so that a calendar already discarded is not counted among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    const QList<datectrl *> calendars = p->findChildren<datectrl *>();
    ASSERT_EQ(calendars.size(), 1);
    datectrl *calendar = calendars.first();
    EXPECT_EQ(calendar, p->m_calendar.data());
    EXPECT_TRUE(calendar->isVisible());
    const QPoint fieldCorner = p->m_date->mapToGlobal(QPoint(p->m_date->width(), p->m_date->height()));
    // The calendar hangs below the field with the right edges in line. Its geometry is compared
    // with global coordinates because it is a window of its own, though still a child of the pane.
    EXPECT_EQ(calendar->geometry().right() + 1, fieldCorner.x());
    EXPECT_EQ(calendar->y(), fieldCorner.y());
    calendar->m_text.clear();
    // Enter closes the calendar; the deferred delete has to run again before the children can be
    // counted as none.
    calendar->OnCalendarEnter();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(p->m_date->text().isEmpty());
    EXPECT_TRUE(p->findChildren<datectrl *>().isEmpty());
}

TEST_F(InrecordPane, InitialsSearch)
{
    // The boundary characters of the pinyin initials, a to z, and the end of z, in the
    // engine's pinyin order (吖 reads ya there).
    const QString bounds = QStringLiteral("阿八嚓咑妸发旮哈丌丌咔垃妈拏喔妑七呥仨他哇哇哇夕丫帀咗");
    // These settings have to be written before the pane opens, as it is the opened pane's
    // m_initials that is checked below.
    QString chengl = QStringLiteral("[system]\nwarning=提示\n[chengl]\n");
    // A letter reaches from its own boundary up to the next one, so 26 letters need 27 keys, ch0
    // to ch26. The letter i shares 丌 with j, and u and v share 哇 with w, which leaves these three
    // without any characters.
    for (int i = 0; i < 27; ++i)
        chengl += QStringLiteral("ch%1=%2\n").arg(i).arg(bounds[i]);
    settings(chengl);
    // A name for each initial that has syllables (not i, u, v), by its first two characters.
    const QStringList names = {"安平", "白云", "陈晨", "邓丽", "鄂尔", "方圆", "高山", "黄河",
                               "江海", "孔明", "李雷", "马力", "牛顿", "欧阳", "潘安", "钱多",
                               "任重", "孙悟", "唐僧", "王五", "徐静", "杨柳", "周正"};
    // Runs parallel to names and secondInitials, 23 entries each; a name added to one has to be
    // added to all three at the same position.
    const QString initials = QStringLiteral("abcdefghjklmnopqrstwxyz");
    // Only the names below may be in the table, since each search expects exactly one hit.
    exec(QStringLiteral("delete from persontable"));
    for (int i = 0; i < names.size(); ++i)
        exec(QStringLiteral("insert into persontable (workno, name, sex, wheelcord, inday, wagesort, "
                            "idno) values ('%1', N'%2', '男', '0101', '2010-01-01', '计件', 'I%1')")
                 .arg(3000 + i)
                 .arg(names[i]));
    inrecord *p = openEntry();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_initials[25], QStringLiteral("帀"));
    const QStringList secondInitials = {"p", "y", "c", "l", "e", "y", "s", "h", "h", "m", "l", "l",
                                        "d", "y", "a", "d", "z", "w", "s", "w", "j", "l", "z"};
    for (int i = 0; i < names.size(); ++i) {
        // For i = 0 this types "ap", which has to list "3000 安平" and nobody else; both letters
        // count, not just the first.
        const QString typed = initials.mid(i, 1) + secondInitials[i];
        p->m_worker->setText(typed);
        focus(p->m_worker);
        key(p->m_worker, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(listed(p->m_pickList), QStringList{QStringLiteral("%1 %2").arg(3000 + i).arg(names[i])})
            << typed.toStdString();
        EXPECT_EQ(p->m_pickList.height(), 60);
        EXPECT_EQ(p->m_pickList.m_resultCode, int(PICK_WORKER));
    }
    // Picked: the number goes in.
    QTest::keyClick(p->m_pickList.listBox(), Qt::Key_Return);
    settle();
    // The list of the last pass is still open, so the pick is "3022 周正": 3000 + 23 - 1.
    EXPECT_EQ(p->m_worker->text(), QString::number(3000 + names.size() - 1));

    // An upper-case letter and a digit are both refused, with one message each. The messages are
    // cleared in each pass because the whole list is compared.
    for (const char *bad : {"Zs", "z3"}) {
        messages.clear();
        p->m_worker->setText(QString::fromUtf8(bad));
        focus(p->m_worker);
        key(p->m_worker, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(messages, QStringList{QStringLiteral("非法字符,请重新输入.")}) << bad;
    }

    // Every boundary 吖: nobody.
    std::array<QString, 27> all;
    all.fill(QStringLiteral("吖"));
    // The statement is built and run without the pane, so the boundaries can be chosen freely.
    // With all of them equal each letter's range is empty, for the last letter as well as for the
    // first.
    const QString sql = InitialsSql(QStringLiteral("zz"), all, QString());
    EXPECT_EQ(rows(sql), QStringList());
    EXPECT_EQ(rows(InitialsSql(QStringLiteral("ap"), all, QString())), QStringList());
}

TEST_F(InrecordPane, SaveReachesPaneOne)
{
    // Both settings are written before the pane opens. The second gives pane 1 its statement,
    // without which it would have no recordset to check.
    settings(QStringLiteral("[system]\nwarning=无\n"));
    ini(QStringLiteral("mf3277301"),
        QStringLiteral("[order]\nfil=select gustorder, nuber, pronuber, amount from prodamount\n"));
    inrecord *p = openEntry();
    ASSERT_TRUE(p);
    GridFormPane *grid = pane(1);
    ASSERT_TRUE(grid && grid->m_recordset);
    // Starting from no rows makes the single row found later the work of this save.
    EXPECT_EQ(grid->m_recordset->RecordCount(), 0);
    log1.entries.clear();
    p->m_date->setText(QStringLiteral("2013-05-06"));
    p->m_worker->setText(QStringLiteral("1001"));
    p->m_order->setEditText(QStringLiteral("AB12"));
    p->m_jobSheet->setEditText(QStringLiteral("07"));
    p->m_process->setEditText(QStringLiteral("3"));
    p->m_quantity->setText(QStringLiteral("5"));
    focus(p->m_quantity);
    // With all six fields filled, Enter in the quantity saves instead of only moving the focus.
    key(p->m_quantity, Qt::Key_Return);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(count(), QStringLiteral("1"));
    // After a save the entry is ready for the next worker: the number is selected, so typing
    // replaces it, and the quantity stays for reuse.
    EXPECT_EQ(QApplication::focusWidget(), p->m_worker);
    EXPECT_EQ(p->m_worker->selectedText(), QStringLiteral("1001"));
    EXPECT_EQ(p->m_quantity->text(), QStringLiteral("5"));
    EXPECT_TRUE(log1.entries.contains(QStringLiteral("4"))) << log1.entries.join(u' ').toStdString();
    // The test does not refresh the grid itself, so the row can only be there if the save made
    // pane 1 read its data again.
    ASSERT_EQ(grid->m_recordset->RecordCount(), 1);
    grid->m_recordset->MoveFirst();
    // Item 0 is gustorder, the first column of the statement given to pane 1 above.
    EXPECT_EQ(grid->m_recordset->Fields().Item(0).Value().toString(), QStringLiteral("AB12"));
    m_frame->resize(1000, 600);
    settle();
    m_frame->grab().save(QStringLiteral("/tmp/piecework-layout7-after-save.png"));
}
