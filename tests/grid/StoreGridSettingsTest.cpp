// Command 32931 of the stock document: inifo/gridini.ini uploaded into table gridini on the
// embedded server, a set replaced as a whole or not at all.

#include "DocumentFormFixture.h"

#include "grid/StoreGridSettings.h"

#include <QFile>

namespace {

// Every test starts with one stored row for set 7, so a replaced set and an untouched one can be
// told apart.
class StoreSettings : public DocumentFormTest
{
protected:
    void SetUp() override
    {
        DocumentFormTest::SetUp();
        // Read back through storedSet this row is fil=old/0/1. Its sort of 1 differs from the 2
        // that writeFile uses, and stext takes at most 40 characters.
        exec(QStringLiteral("if object_id('gridini') is not null drop table gridini "
                            "create table gridini(sid int null, stab int null, "
                            "stext nvarchar(40) null, ssort int null, note nvarchar(30) null) "
                            "insert gridini values(7, 0, N'old', 1, 'fil')"));
    }
    void TearDown() override
    {
        exec(QStringLiteral("drop table gridini"));
        DocumentFormTest::TearDown();
    }

    // The [grid] keys: the fifteen required ones with their own names as values, with the
    // given changes (an empty value leaves the key out).
    void writeFile(const QString &id, const QMap<QString, QString> &changes)
    {
        // The id is written as given, so a test can pass text that is no number. tab and sort
        // apply to the whole set and end up in stab and ssort of each row.
        QString text = QStringLiteral("[fileini]\nid=") + id + QStringLiteral("\ntab=0\nsort=2\n[grid]\n");
        for (const QString &key : RequiredGridSettingKeys()) {
            const QString value = changes.value(key, key);
            if (!value.isEmpty())
                text += key + u'=' + value + u'\n';
        }
        text += QStringLiteral("tabcaip0=总表\n");
        ini(QStringLiteral("gridini"), text);
    }

    // Gives each row of set 7 as note=stext/stab/ssort. Sorting by note makes the list independent
    // of the order of insertion.
    static QStringList storedSet()
    {
        QStringList rows;
        auto rs = g_connection->Execute(
            QStringLiteral("select note, stext, stab, ssort from gridini where sid=7 order by note"));
        for (; !rs->EndOfFile(); rs->MoveNext())
            rows << rs->Fields().Item(0).Value().toString() + u'=' + rs->Fields().Item(1).Value().toString()
                        + u'/' + rs->Fields().Item(2).Value().toString() + u'/'
                        + rs->Fields().Item(3).Value().toString();
        return rows;
    }

    // The file is removed only after a successful upload, so its presence tells a refused one.
    bool fileKept() const { return QFile::exists(inifo(QStringLiteral("gridini.ini"))); }
};

TEST_F(StoreSettings, TheSetIsReplacedQuotesKeptAMissingKeySkipped)
{
    writeFile(QStringLiteral("7"), {{QStringLiteral("fil"), QStringLiteral("select 'a' from t")},
                                    {QStringLiteral("nodep"), QString()}});
    EXPECT_TRUE(StoreGridSettings());
    EXPECT_EQ(messages, QStringList{QStringLiteral("设定已成功载入系统。")});
    const QStringList rows = storedSet();
    // Of the fifteen required keys nodep is left out, and writeFile always adds tabcaip0: 15 - 1 +
    // 1.
    EXPECT_EQ(rows.size(), 15); // 14 required keys and one tab caption
    EXPECT_TRUE(rows.contains(QStringLiteral("fil=select 'a' from t/0/2")));
    EXPECT_TRUE(rows.contains(QStringLiteral("tabcaip0=总表/0/2")));
    EXPECT_FALSE(rows.contains(QStringLiteral("fil=old/0/1")));
    EXPECT_FALSE(fileKept());
}

TEST_F(StoreSettings, ARefusedSetLeavesTheStoredOneAndTheFile)
{
    // The first case fails on the id. In the second, 60 characters do not fit the 40 of stext
    // while the other values do, so an unchanged table shows that no part of the set was kept. The
    // key save must be a required one, or writeFile would not write it.
    const struct
    {
        const char *name;
        QString id;
        QMap<QString, QString> changes;
    } cases[] = {
        {"an id that is no number", QStringLiteral("seven"), {}},
        {"a value the table refuses (too long)", QStringLiteral("7"),
         {{QStringLiteral("save"), QString(60, u'x')}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        writeFile(c.id, c.changes);
        EXPECT_FALSE(StoreGridSettings());
        EXPECT_EQ(messages, QStringList{QStringLiteral("存入时发生异常，请稍后再试")});
        // Both cases share the seeded row, so the second also relies on the first having left it
        // alone.
        EXPECT_EQ(storedSet(), QStringList{QStringLiteral("fil=old/0/1")});
        EXPECT_TRUE(fileKept());
    }
}

TEST_F(StoreSettings, TheStockDocumentRunsItAsCommand32931)
{
    DocumentFormPane *p = openForm(12, QStringLiteral("[format]\nstartmsg=0\n"));
    ASSERT_TRUE(p);
    writeFile(QStringLiteral("7"), {});
    // The command is only posted; settle lets it run before the results are read.
    PostCommand(p, mcertif::ID_FORM_STORESETTINGS);
    settle();
    EXPECT_EQ(messages, QStringList{QStringLiteral("设定已成功载入系统。")});
    // All fifteen required keys plus the tab caption.
    EXPECT_EQ(storedSet().size(), 16);
}

} // namespace
