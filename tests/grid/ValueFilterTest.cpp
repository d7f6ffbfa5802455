// The value filter: the Filter text built from the dialog's three fields, the rows it shows
// on a real pane, the lists of distinct values, and what a refused filter leaves.

#include "GridCommandsFixture.h"

#include "DbHelpers.h"
#include "grid/ValueFilter.h"
#include "grid/popsele.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>

namespace {

// One table of cases drives two parameterised suites. The first passes the three fields straight
// to BuildValueFilter and compares the text; the second types the same fields into the popsele
// dialog over a real pane and compares the Recordset's Filter and the keys of the rows left. Two
// further tests on the pane look at the drop-down lists and at a filter that the Recordset turns
// down. The pane tests set a filter of their own first, so that replacing it and keeping it can be
// told apart.
struct FilterCase
{
    // Becomes part of the generated test name, so it has to be unique and made of letters, digits
    // and underscores.
    const char *name;
    // Indexes kFields and kTypes as well as the pane's columns, so all three must keep the same
    // order.
    int column; // of gcm
    // A comma separates several values here, while in the bounds it belongs to the value.
    const char *equal;
    const char *lower;
    const char *upper;
    const char *filter;  // expected Filter text; null: refused
    // Left empty for a refused case, where the pane test expects the rows of the earlier filter
    // instead.
    const char *keys;    // k of the rows shown, in order
};

// A failing case is named, not dumped as bytes.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

// Rows 2 and 5 share the name B, which is why name<='B' shows 1,2,5. Text parts keep their blanks:
// "A, C" looks for ' C' and finds row 1 alone. Number columns take blanks around a value and a
// leading sign, but refuse a comma in a bound, words, quotes and a second point, since their
// values go into the filter unquoted.
const FilterCase kFilterCases[] = {
    {"nothing_shows_all", 1, "", "", "", "", "1,2,3,4,5"},
    {"three_values", 1, "A,B,C", "", "", "name='A' or name='B' or name='C'", "1,2,3,5"},
    {"equal_wins_over_bounds", 1, "C", "A", "B", "name='C'", "3"},
    {"both_bounds", 1, "", "B", "C", "name>='B' and name<='C'", "2,3,5"},
    {"upper_only", 1, "", "", "B", "name<='B'", "1,2,5"},
    {"lower_only", 1, "", "C", "", "name>='C'", "3,4"},
    {"comma_in_a_bound_is_one_value", 1, "", "1,5", "", "name>='1,5'", "1,2,3,4,5"},
    {"a_quote", 1, "O'Brien", "", "", "name='O''Brien'", "4"},
    {"parts_keep_their_blanks", 1, "A, C", "", "", "name='A' or name=' C'", "1"},
    {"integer_unquoted", 5, "5,15", "", "", "qty=5 or qty=15", "1,3,5"},
    {"integer_bounds", 5, "", "6", "12", "qty>=6 and qty<=12", "2,4"},
    {"numeric_with_point_and_sign", 6, "", "+1.5", "3.25", "amount>=+1.5 and amount<=3.25", "1,2,3"},
    {"numeric_blanks_around", 6, "", " 4", "", "amount>=4", "4,5"},
    {"numeric_comma_refused", 5, "", "1,5", "", nullptr, ""},
    {"numeric_word_refused", 5, "5 or 1=1", "", "", nullptr, ""},
    {"numeric_quote_refused", 6, "", "1'", "", nullptr, ""},
    {"numeric_two_points_refused", 6, "", "", "1.2.3", nullptr, ""},
};

// Needs no fixture state, as BuildValueFilter is called without a pane.
class ValueFilterText : public ::testing::TestWithParam<FilterCase>
{
};

const char *const kFields[] = {"k", "name", "flag", "mark", "owner", "qty", "amount", "day", "cord2"};
// Runs parallel to kFields. The type decides the quoting: column 1 with 202 gives name='A', column
// 5 with 3 gives qty=5.
const int kTypes[] = {3, 202, 202, 202, 202, 3, 131, 135, 202};

TEST_P(ValueFilterText, IsBuiltFromTerms)
{
    const FilterCase &c = GetParam();
    // Starts with a text so that a refusal can be seen to clear it.
    QString filter = QStringLiteral("old");
    QString error;
    const bool ok = BuildValueFilter(QLatin1String(kFields[c.column]), kTypes[c.column],
                                     {QString::fromUtf8(c.equal), QString::fromUtf8(c.lower),
                                      QString::fromUtf8(c.upper)},
                                     &filter, &error);
    EXPECT_EQ(ok, c.filter != nullptr);
    // The pointer is tested, not the text: an empty expected filter is a success that shows all
    // rows, a null one is a refusal.
    if (c.filter) {
        EXPECT_EQ(filter, QString::fromUtf8(c.filter));
    } else {
        EXPECT_EQ(filter, QString());
        EXPECT_TRUE(error.contains(QStringLiteral("数字"))) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueFilterText, ::testing::ValuesIn(kFilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The parameter interface is mixed in so that TEST_P and TEST_F can share this fixture. The TEST_F
// tests have no parameter and must not call GetParam().
class ValueFilterPane : public GridCommandsTest, public ::testing::WithParamInterface<FilterCase>
{
protected:
    // Column 0 holds k, so the joined text gives both which rows are shown and their order.
    QString shownKeys() { return column(0).join(u','); }

    // The dialog filled in as the user does it, then OK.
    void filterWith(int col, const QString &equal, const QString &lower, const QString &upper)
    {
        // The selected column is the one the dialog filters, so it is chosen before the command
        // runs.
        selectColumns(col, col);
        withDialog<popsele>(ID_FORM_FILTER, [&](popsele *d) {
            d->equalBox()->setEditText(equal);
            d->lowerBox()->setEditText(lower);
            d->upperBox()->setEditText(upper);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
    }
};

TEST_P(ValueFilterPane, ShowsTheMatchingRows)
{
    const FilterCase &c = GetParam();
    showRows();
    // An earlier filter, which a refused one leaves in place.
    p->m_recordset->setFilter(QStringLiteral("k<>2"));
    filterWith(c.column, QString::fromUtf8(c.equal), QString::fromUtf8(c.lower),
               QString::fromUtf8(c.upper));
    if (c.filter) {
        EXPECT_TRUE(messages.isEmpty());
        const QString filter = VariantToText(p->m_recordset->Filter());
        // Clearing a filter reads back as "0", not as an empty text.
        EXPECT_EQ(filter, *c.filter ? QString::fromUtf8(c.filter) : QStringLiteral("0"));
        // The new filter replaces k<>2 rather than adding to it: name<='B' brings row 2 back.
        EXPECT_EQ(shownKeys(), QString::fromUtf8(c.keys));
    } else {
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(VariantToText(p->m_recordset->Filter()), QStringLiteral("k<>2"));
        EXPECT_EQ(shownKeys(), QStringLiteral("1,3,4,5"));
    }
}

// The same table again, so a case added there runs both as text and on the pane.
INSTANTIATE_TEST_SUITE_P(Cases, ValueFilterPane, ::testing::ValuesIn(kFilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ValueFilterPane, TheListsOfAFilteredGridOfferEveryValueAsTheServerOrdersThem)
{
    showRows();
    // Leaves one row visible, so lists gathered from the visible rows would hold a single name.
    p->m_recordset->setFilter(QStringLiteral("k=1"));
    p->m_recordset->MoveFirst();
    QStringList names, quantities, amounts, days;
    selectColumns(1, 1);
    withDialog<popsele>(ID_FORM_FILTER, [&](popsele *d) {
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("1400"))->text(), QStringLiteral("姓名 ="));
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("1382"))->text(), QStringLiteral("姓名 >="));
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("1010"))->text(), QStringLiteral("姓名 <="));
        EXPECT_EQ(QApplication::focusWidget(), d->okButton());
        // The third box is covered by listOf below.
        for (QComboBox *box : {d->equalBox(), d->upperBox()}) {
            // The entries are read while the list is down, as opening it is what the user does to
            // get them.
            box->showPopup();
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            box->hidePopup();
            // The first box has nothing to compare with; the second must offer the same entries.
            if (!names.isEmpty())
                EXPECT_EQ(items, names);
            names = items;
        }
        d->reject();
    });
    // "B" and "b " are one value for the server.
    EXPECT_EQ(names, (QStringList{"A", "B", "C", "O'Brien"}));
    EXPECT_EQ(p->m_recordset->AbsolutePosition(), 1); // the cursor did not move
    EXPECT_EQ(shownKeys(), QStringLiteral("1"));     // Cancel changed nothing

    // Opens the dialog on a column, reads the list of the lower box and cancels, so one call
    // leaves no filter behind for the next.
    const auto listOf = [&](int col) {
        QStringList items;
        selectColumns(col, col);
        withDialog<popsele>(ID_FORM_FILTER, [&](popsele *d) {
            d->lowerBox()->showPopup();
            for (int i = 0; i < d->lowerBox()->count(); ++i)
                items << d->lowerBox()->itemText(i);
            d->lowerBox()->hidePopup();
            d->reject();
        });
        return items;
    };
    // Sorted as numbers; as text, 10 and 15 would come before 5.
    EXPECT_EQ(listOf(5), (QStringList{"5", "10", "15"}));
    EXPECT_EQ(listOf(6), (QStringList{"1.50", "2.00", "3.25", "4.00", "5.00"}));
    // A null is the smallest value; it shows as an empty entry.
    EXPECT_EQ(listOf(7), (QStringList{"", "2024-01-02"}));
    EXPECT_EQ(listOf(8), (QStringList{"", "D1", "D2"}));
}

TEST_F(ValueFilterPane, EnterMovesOnAndAFilterTheRowsRefuseIsReported)
{
    showRows();
    p->m_recordset->setFilter(QStringLiteral("k<>2"));
    selectColumns(7, 7); // a date column: "abc" is no date
    withDialog<popsele>(ID_FORM_FILTER, [&](popsele *d) {
        d->equalBox()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        // An editable combo box may hand the focus to its line edit, so either widget counts.
        EXPECT_TRUE(d->lowerBox()->isAncestorOf(QApplication::focusWidget())
                    || QApplication::focusWidget() == d->lowerBox());
        d->lowerBox()->setEditText(QStringLiteral("abc"));
        d->equalBox()->setEditText(QStringLiteral("A,B"));
        screenshot(d, QStringLiteral("/tmp/gridcmds-filter.png"));
        // The equal text was there for the screenshot. Left in place, it would win over the bound
        // and "abc" would go untested.
        d->equalBox()->setEditText(QString());
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("筛选条件无法使用，显示的记录未变。"));
    // The refused filter must not cost the user the one that was active.
    EXPECT_EQ(VariantToText(p->m_recordset->Filter()), QStringLiteral("k<>2"));
    EXPECT_EQ(shownKeys(), QStringLiteral("1,3,4,5"));
}

} // namespace
