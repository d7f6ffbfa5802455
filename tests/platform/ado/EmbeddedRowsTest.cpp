// The embedded provider's Recordsets, whose rows the server hands over as it reads them,
// against the server's whole result converted cell by cell: the same fields, types, values and
// result sets; and a batch that fails after some rows were handed over fails as it did.

#include "ado/Connection.h"
#include "ado/EmbeddedProvider.h"
#include "ado/Recordset.h"
#include "shell/Shell.h"
#include "sqlserver/SqlServer.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

// Every call makes a separate connection to master on the server named after this computer. The
// tests do not share the connection used for setup, so rowkinds has to be an ordinary table and
// not a temporary one.
std::shared_ptr<Connection> openConnection()
{
    auto c = Connection::create();
    c->Open(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;PassWord=;"
                           "Initial Catalog=master;Data Source=") + shell::computerName());
    return c;
}

class EmbeddedRows : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // both suites of this file set up the one table
        auto c = openConnection();
        // No row in sysobjects means EndOfFile at once, and the table is then created. A table
        // that is already there is kept as it stands, so a change to the script below has no
        // effect until the old table is dropped.
        if (!c->Execute(QStringLiteral("select name from sysobjects where name = 'rowkinds'"))->EndOfFile())
            return;
        // Row 1 fills every column, row 2 leaves all but the key null, and row 3 holds an empty
        // string and a zero-length binary, which must not turn into nulls. The tests count on the
        // keys being exactly 1, 2 and 3.
        c->Execute(QStringLiteral(
            "create table rowkinds (k int primary key, i int, t tinyint, f bit, d decimal(18,2),"
            " w decimal(38,10), m money, x float, r real, dt datetime, sd smalldatetime, nv nvarchar(40),"
            " c char(5), v varchar(20), nt ntext, vb varbinary(20), im image, g uniqueidentifier)\n"
            "insert rowkinds values (1, -7, 200, 1, -1234.5, 12345678901234567890.0123456789, 3.1416, 0.1,"
            " 2.5, '2024-02-29 13:45:10.997', '2024-03-01 08:30', N'它''s \"引号\" 中文', 'ab', 'plain',"
            " N'长文本', 0x00ff10, 0x0102, '6F9619FF-8B86-D011-B42D-00C04FC964FF')\n"
            "insert rowkinds (k) values (2)\n"
            "insert rowkinds (k, nv, vb) values (3, N'', 0x)"));
    }

    // The batch's result sets through the server alone, each converted as the provider does.
    static QVector<ResultData> builtResults(const QString &batch)
    {
        // This folder has to be the one in which the provider's connection created rowkinds, or
        // the batch would not find the table.
        auto server = sqlserver::Server::open(sqlserver::Server::defaultDataFolder());
        const sqlserver::BatchResult r = server->connect(QString(), QString())->execute(batch);
        QVector<ResultData> out;
        for (const sqlserver::ResultSet &rs : r.resultSets) {
            ResultData data;
            for (const sqlserver::ColumnInfo &c : rs.columns)
                data.columns.append(columnMetaOf(c));
            // The store gets its width before any row arrives, so a result set without rows still
            // carries its columns and a row count of 0 to compare.
            data.rows = RowStore(int(rs.columns.size()));
            for (const QVector<sqlserver::Value> &row : rs.rows) {
                QVector<Variant> cells;
                // The declared type of the column goes along with each value, because a null cell
                // alone could not tell its type.
                for (qsizetype i = 0; i < row.size(); ++i)
                    cells.append(variantOf(row[i], rs.columns[i].type));
                data.rows.append(cells);
            }
            out.append(std::move(data));
        }
        return out;
    }

    // Each result set of the Recordset (NextRecordset in turn) against the built ones.
    static void expectSame(std::shared_ptr<Recordset> rs, const QVector<ResultData> &built)
    {
        // The built results lead the loop. A null Recordset stands for the end of the batch, so
        // running out early stops the comparison here, before anything is read through it.
        for (const ResultData &want : built) {
            ASSERT_TRUE(rs) << "fewer result sets than " << built.size();
            ASSERT_EQ(rs->Fields().Count(), want.columns.size());
            for (int i = 0; i < want.columns.size(); ++i) {
                const Field f = rs->Fields().Item(i);
                const ColumnMeta &c = want.columns[i];
                EXPECT_EQ(f.Name(), c.name);
                EXPECT_EQ(f.Type(), c.type) << c.name.toStdString();
                EXPECT_EQ(f.DefinedSize(), c.definedSize) << c.name.toStdString();
                EXPECT_EQ(f.Precision(), c.precision) << c.name.toStdString();
                EXPECT_EQ(f.NumericScale(), c.numericScale) << c.name.toStdString();
                EXPECT_EQ(f.meta().baseTable, c.baseTable);
                EXPECT_EQ(f.meta().isKey, c.isKey);
            }
            ASSERT_EQ(rs->RecordCount(), want.rows.rowCount());
            // The cells come from the current row of the Recordset, so MoveNext has to keep step
            // with r. The row counts were asserted equal first, which keeps the loop from reading
            // past the end.
            for (qint64 r = 0; r < want.rows.rowCount(); ++r, rs->MoveNext()) {
                for (int i = 0; i < want.columns.size(); ++i) {
                    const Variant got = rs->Fields().Item(i).Value();
                    const Variant expected = want.rows.value(r, i);
                    // Nullness is compared on its own, so that the empty string of row 3 cannot
                    // pass for a null, whatever sameAs makes of the pair.
                    EXPECT_TRUE(got.sameAs(expected) && got.isNull() == expected.isNull())
                        << "row " << r << " " << want.columns[i].name.toStdString() << ": "
                        << got.toString().toStdString() << " / " << expected.toString().toStdString();
                }
            }
            rs = rs->NextRecordset();
        }
        EXPECT_FALSE(rs) << "more result sets than " << built.size();
    }
};

// The name becomes the last part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct Case
{
    const char *name;
    const char *batch;
};

// Rows are compared by position and each batch runs twice, once on each path. A batch must
// therefore fix its row order and leave nothing behind, which is why the cursor is deallocated.
// The third SELECT of several_sets still gives one row, with a count of 0.
const Case kCases[] = {
    {"every_type_nulls_and_empty_values", "select * from rowkinds order by k"},
    {"expressions", "select k + 0.5 as half, nv + N'！' as more, -d as neg, dateadd(day, 1, dt) as next,"
                    " cast(null as nvarchar(3)) as nothing from rowkinds order by k"},
    {"several_sets", "select k from rowkinds where k < 3 order by k select nv from rowkinds where k = 1"
                     " select count(*) as n from rowkinds where k > 100"},
    {"cursor_fetch_among_selects",
     "declare cur cursor for select k, nv from rowkinds order by k open cur select 'first' as w"
     " fetch next from cur fetch next from cur close cur deallocate cur"},
};

class EmbeddedRowsCases : public EmbeddedRows, public ::testing::WithParamInterface<Case>
{
};

TEST_P(EmbeddedRowsCases, RecordsetEqualsTheWholeResult)
{
    // The expressions batch holds a full-width character, so the text must be decoded as UTF-8.
    const QString batch = QString::fromUtf8(GetParam().batch);
    auto rs = Recordset::create();
    rs->Open(batch, openConnection(), adOpenStatic, adLockBatchOptimistic);
    expectSame(rs, builtResults(batch));
}

INSTANTIATE_TEST_SUITE_P(Batches, EmbeddedRowsCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST_F(EmbeddedRows, ABatchThatFailsAfterRowsGivesTheErrorAlone)
{
    // the second SELECT fails at its third row, after the first SELECT and two rows of its own
    auto c = openConnection();
    // With keys 1, 2 and 3 the quotients are 10 / -2 = -5 and 10 / -1 = -10, then a division by
    // zero, which is SQL Server's error 8134.
    const QString batch = QStringLiteral("select k from rowkinds select 10 / (k - 3) as q from rowkinds"
                                         " select nv from rowkinds where k = 1");
    try {
        auto rs = Recordset::create();
        rs->Open(batch, c, adOpenStatic, adLockBatchOptimistic);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.nativeError(), 8134);
    }
    // in a TRY block the failed SELECT leaves no rows and the CATCH block's result follows
    auto rs = Recordset::create();
    // The connection that has just failed is used again, so the error must leave it working. A
    // single field called e shows that the k and q columns of the failed SELECT did not come
    // through as a first result.
    rs->Open(QStringLiteral("begin try select k, 10 / (k - 3) as q from rowkinds end try"
                            " begin catch select error_number() as e end catch"),
             c, adOpenStatic, adLockBatchOptimistic);
    ASSERT_EQ(rs->Fields().Count(), 1);
    EXPECT_EQ(rs->Fields().Item(0).Name(), QStringLiteral("e"));
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 8134);
    EXPECT_FALSE(rs->NextRecordset());
}

} // namespace
