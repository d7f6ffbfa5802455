// The two workbooks delivered in the application folder, read the way the first run imports
// them: Contrast.XLS into table contrast (rows whose column A is not "chna" and whose column G
// is not empty) and menue.xls into table admin (rows whose column A is 1 to 19).

#include "office/Workbook.h"

#include "TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using office::Cell;
using office::Sheet;
using office::Workbook;

namespace {

QString appFile(const char *name)
{
    return testsupport::sourceDir() + QStringLiteral("/appdir/") + QLatin1String(name);
}

bool isWholeNumber(const Cell &c)
{
    return c.type == Cell::Type::Number && c.number == std::floor(c.number);
}

// Columns that the import reads as text must hold text cells only, number columns numbers
// only (apart from the heading): the import guesses a column's type from its cells.
void expectColumnKinds(const Sheet &s, const QList<bool> &textColumn)
{
    for (int r = 1; r < s.rowCount(); ++r) {
        for (int c = 0; c < textColumn.size(); ++c) {
            const Cell &cell = s.cell(r, c);
            if (cell.isEmpty())
                continue;
            EXPECT_EQ(cell.type, textColumn[c] ? Cell::Type::Text : Cell::Type::Number)
                << "row " << r + 1 << " column " << c + 1;
        }
    }
}

TEST(DeliveredWorkbooks, ContrastHoldsTheDictionaryAndTheFixedRows)
{
    Workbook wb;
    ASSERT_TRUE(wb.open(appFile("Contrast.XLS"))) << wb.errorText().toStdString();
    const Sheet *s = wb.sheet(QStringLiteral("contrast"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->columnCount(), 7);

    const QStringList heading{QStringLiteral("chna"), QStringLiteral("engl"),
                              QStringLiteral("sele"), QStringLiteral("withe"),
                              QStringLiteral("nub"), QStringLiteral("note"),
                              QStringLiteral("nober")};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(s->cell(0, c).text, heading[c]);
    expectColumnKinds(*s, {true, true, true, false, false, true, false});

    // The rows the import takes, by nober, and what the table's columns allow.
    QMap<int, int> rowOfNober;
    QSet<QString> names;
    for (int r = 0; r < s->rowCount(); ++r) {
        if (s->cell(r, 0).text == QStringLiteral("chna") || s->cell(r, 6).isEmpty())
            continue;
        const Cell &nober = s->cell(r, 6);
        ASSERT_TRUE(isWholeNumber(nober)) << "row " << r + 1;
        EXPECT_FALSE(rowOfNober.contains(int(nober.number))) << "nober twice: " << nober.number;
        rowOfNober.insert(int(nober.number), r);

        const QString chna = s->cell(r, 0).text;
        const QString engl = s->cell(r, 1).text;
        EXPECT_FALSE(chna.trimmed().isEmpty()) << "chna is not null, row " << r + 1;
        EXPECT_FALSE(engl.trimmed().isEmpty()) << "an empty engl ends every look-up, row " << r + 1;
        EXPECT_LE(chna.size(), 100);
        EXPECT_LE(engl.size(), 30);
        EXPECT_LE(s->cell(r, 2).text.size(), 30);
        EXPECT_LE(s->cell(r, 5).text.size(), 100);
        for (int c : {3, 4}) {
            const Cell &n = s->cell(r, c);
            EXPECT_TRUE(n.isEmpty() || isWholeNumber(n)) << "row " << r + 1 << " column " << c;
        }
        EXPECT_FALSE(names.contains(engl)) << "field twice: " << engl.toStdString();
        names.insert(engl);
    }

    const auto chnaOf = [&](int nober) {
        return rowOfNober.contains(nober) ? s->cell(rowOfNober[nober], 0).text : QString();
    };
    for (int nober : {1, 2, 3, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 77, 98,
                      99}) {
        ASSERT_TRUE(rowOfNober.contains(nober)) << "fixed row " << nober;
        EXPECT_FALSE(chnaOf(nober).isEmpty()) << "fixed row " << nober;
    }
    // The payroll constants go into SQL texts as numbers.
    for (int nober : {37, 38, 39, 40}) {
        bool ok = false;
        chnaOf(nober).toDouble(&ok);
        EXPECT_TRUE(ok) << "row " << nober << ": " << chnaOf(nober).toStdString();
    }
    // Department texts that are empty or end in "h" would switch pop-up entries off.
    for (int nober = 41; nober <= 46; ++nober)
        EXPECT_FALSE(chnaOf(nober).endsWith(u'h'));
    EXPECT_EQ(chnaOf(77), QStringLiteral("0")) << "the default first month";
    EXPECT_EQ(chnaOf(98), QStringLiteral("no")) << "stock not managed by batch";

    // Dictionary rows for the fields of the edition's tables and views, with captions and
    // decimals, and for the columns of the designer's rights table and data dictionary.
    const auto expectField = [&](const char *field, const QString &caption, int decimals) {
        for (auto it = rowOfNober.cbegin(); it != rowOfNober.cend(); ++it) {
            if (s->cell(*it, 1).text == QLatin1String(field)) {
                EXPECT_EQ(s->cell(*it, 0).text, caption) << field;
                EXPECT_EQ(s->cell(*it, 4).number, decimals) << field;
                EXPECT_GT(it.key(), 99) << field << " lies among the fixed rows";
                return;
            }
        }
        ADD_FAILURE() << "no dictionary row for " << field;
    };
    expectField("idno", QStringLiteral("身份证号"), 0);
    expectField("realwage", QStringLiteral("实发工资"), 2);
    expectField("price", QStringLiteral("工价"), 4);
    expectField("monemamount", QStringLiteral("金额"), 2);
    expectField("overdata", QStringLiteral("超出数量"), 2);
    expectField("account", QStringLiteral("帐户"), 0);
    expectField("t5", QStringLiteral("报表查询"), 0);
    expectField("nober", QStringLiteral("序号"), 0);

    // The load keeps the first 350 rows by falling nober: every row of this edition fits, with
    // room for the fields a company adds.
    EXPECT_LE(rowOfNober.size(), 300);
    // Fields of the materials edition have their own workbook.
    EXPECT_FALSE(names.contains(QStringLiteral("mcoding")));
    EXPECT_FALSE(names.contains(QStringLiteral("matintext7")));
}

TEST(DeliveredWorkbooks, MenueHoldsTheRightsOfItems1To19)
{
    Workbook wb;
    ASSERT_TRUE(wb.open(appFile("menue.xls"))) << wb.errorText().toStdString();
    const Sheet *s = wb.sheet(QStringLiteral("Sheet1"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->columnCount(), 11);
    expectColumnKinds(*s, {false, true, true, true, true, true, true, true, true, true, true});

    QList<int> items;
    for (int r = 0; r < s->rowCount(); ++r) {
        const Cell &nou = s->cell(r, 0);
        if (nou.type != Cell::Type::Number || nou.number <= 0 || nou.number >= 20)
            continue;
        ASSERT_TRUE(isWholeNumber(nou));
        const int item = int(nou.number);
        items << item;
        for (int menu = 0; menu < 5; ++menu) {
            const QString right = s->cell(r, 1 + 2 * menu).text;
            const QString description = s->cell(r, 2 + 2 * menu).text;
            EXPECT_LE(right.size(), 5);
            EXPECT_LE(description.size(), 50);
            // The template account holds every right the login reads (items 1 to 15).
            EXPECT_EQ(right, item <= 15 ? QStringLiteral("√") : QString())
                << "item " << item << " menu " << menu + 1;
            EXPECT_FALSE(description.isEmpty()) << "item " << item << " menu " << menu + 1;
        }
    }
    QList<int> expected;
    for (int i = 1; i <= 19; ++i)
        expected << i;
    EXPECT_EQ(items, expected);
    EXPECT_EQ(s->cell(2, 2).text, QStringLiteral("数据恢复")) << "item A2 opens the restore";
    EXPECT_EQ(s->cell(1, 4).text, QStringLiteral("员工档案")) << "item B1 is described by its screen";
}

} // namespace
