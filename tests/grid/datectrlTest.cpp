// The calendar pop-up driven through its window by real key and mouse events: the two forms of
// the posted date, the arrow keys across months and years, the loss of the focus, and the
// pop-up's own end.

#include "PopupOwner.h"
#include "grid/datectrl.h"

#include <QCalendarWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class DatectrlTest : public ::testing::Test
{
protected:
    // Opens a calendar as an owner does; a valid day is selected first, as the user would.
    datectrl *open(bool cellMode, const QDate &day = QDate())
    {
        auto *popup = new datectrl;
        popup->m_cellMode = cellMode;
        popup->m_owner = &owner;
        popup->m_text.clear();
        popup->Create(&owner);
        popup->move(200, 200);
        popup->show();
        last = popup;
        EXPECT_TRUE(QTest::qWaitForWindowActive(popup));
        if (day.isValid())
            popup->calendar()->setSelectedDate(day);
        return popup;
    }

    void key(datectrl *popup, Qt::Key k) { QTest::keyClick(popup->windowHandle(), k); }

    // Clicks the cell of a day of the month shown (days 1 to 23 are never shown twice).
    void clickDay(datectrl *popup, int day)
    {
        auto *view = popup->calendar()->findChild<QTableView *>();
        ASSERT_TRUE(view);
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                bool number = false;
                if (model->index(r, c).data().toInt(&number) == day && number) {
                    const QRect cell = view->visualRect(model->index(r, c));
                    const QPoint at = view->viewport()->mapTo(popup, cell.center());
                    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, at);
                    return;
                }
            }
        }
        FAIL() << "day " << day << " not shown";
    }

    // The window is closed and the object gone once the owner has its event.
    void expectGone()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(last.isNull());
    }

    PopupOwner owner;
    QPointer<datectrl> last;
};

TEST_F(DatectrlTest, AClickedDayHasNoLeadingZerosAndEnterTwoDigits)
{
    const struct
    {
        bool cellMode;
        int code;
    } modes[] = {{true, FA_CELL_PICKED}, {false, PICK_DATE}};
    for (const auto &m : modes) {
        datectrl *popup = open(m.cellMode, QDate(2025, 1, 20));
        clickDay(popup, 1);
        EXPECT_EQ(owner.received().last(), (PostedAction{m.code, "2025/1/1"}));
        expectGone();

        popup = open(m.cellMode, QDate(2025, 1, 1));
        key(popup, Qt::Key_Return);
        EXPECT_EQ(owner.received().last(), (PostedAction{m.code, "2025/01/01"}));
        expectGone();
    }
    EXPECT_EQ(owner.received().size(), 4);
}

TEST_F(DatectrlTest, ArrowsMoveTheSelectionOneStepPerPressAcrossMonthsAndYears)
{
    const struct
    {
        QDate from;
        Qt::Key key;
        QString posted;
    } cases[] = {
        {QDate(2024, 12, 31), Qt::Key_Right, "2025/01/01"},
        {QDate(2025, 1, 1), Qt::Key_Left, "2024/12/31"},
        {QDate(2024, 3, 3), Qt::Key_Up, "2024/02/25"},
        {QDate(2024, 12, 28), Qt::Key_Down, "2025/01/04"},
        {QDate(2024, 2, 28), Qt::Key_Right, "2024/02/29"},
    };
    for (const auto &c : cases) {
        datectrl *popup = open(true, c.from);
        key(popup, c.key);
        key(popup, Qt::Key_Enter);
        EXPECT_EQ(owner.received().last().text, c.posted) << c.from.toString().toStdString();
        expectGone();
    }
}

TEST_F(DatectrlTest, EnterAtOnceTakesToday)
{
    datectrl *popup = open(false);
    EXPECT_EQ(popup->calendar()->selectedDate(), QDate::currentDate());
    // The day shown as selected is today as well.
    EXPECT_EQ(popup->calendar()->findChild<QTableView *>()->currentIndex().data().toInt(),
              QDate::currentDate().day());
    key(popup, Qt::Key_Return);
    EXPECT_EQ(owner.received(), (QList<PostedAction>{
                                    {PICK_DATE, QDate::currentDate().toString("yyyy/MM/dd")}}));
    expectGone();
}

TEST_F(DatectrlTest, LosingTheFocusOrEscClosesWithoutAResult)
{
    open(true);
    QWidget elsewhere;
    elsewhere.setGeometry(600, 100, 100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    expectGone();

    // Esc closes it as well.
    datectrl *popup = open(false);
    key(popup, Qt::Key_Escape);
    expectGone();
    EXPECT_TRUE(owner.received().isEmpty());
}

} // namespace
