// The print settings dialog: control states and the keys a save writes in each mode, as a
// table; the combo rule; the contrast row of the column (a quote in the caption, an account
// that may not change it, a field without a row); a failing dictionary reload; Enter as Tab.

#include "GridPaneFixture.h"

#include "DbHelpers.h"
#include "FieldDictionary.h"
#include "grid/pagset.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

class Pagset : public GridPaneTest
{
protected:
    void SetUp() override
    {
        GridPaneTest::SetUp();
        g_loggedInUser = ADMIN_ACCOUNT;
        params[0] = QStringLiteral("mf1");
        params[1] = QStringLiteral("01");
    }

    // The key as the file holds it; "<none>" when it is missing.
    QString key(const QString &file, const QString &section, const QString &name) const
    {
        const QString v = GetIniStringRaw(file, section, name, QStringLiteral("<none>"));
        return v;
    }

    PagsetParams params;
};

TEST_F(Pagset, ComboEntryBeginsWithTheStoredTextFromTheSecondEntry)
{
    const QStringList fonts = PagsetFontEntries();
    EXPECT_EQ(MatchComboEntry(fonts, "5"), 4);
    EXPECT_EQ(MatchComboEntry(fonts, "12"), -1);
    EXPECT_EQ(MatchComboEntry(fonts, ""), 1); // every entry begins with it: the second wins
    EXPECT_EQ(MatchComboEntry(PagsetWarningEntries(), "禁"), 2);
    EXPECT_EQ(MatchComboEntry(PagsetWarningEntries(), "stop"), -1);
}

TEST_F(Pagset, WrittenKeysPerMode)
{
    settings("[system]\nwarning=stop\nthou=yes\n[report]\nsingl=yes\n");
    ini("mf101", "[format]\nfont=12\narl=1\n");
    PagsetState s = LoadPagsetState(params);
    EXPECT_EQ(s.hight, "50");
    EXPECT_EQ(s.warning, -1);
    EXPECT_EQ(s.font, -1);
    EXPECT_TRUE(s.thou && s.singl && s.gridissele && s.nosort && s.screen);
    EXPECT_EQ(s.arl, "1");
    EXPECT_EQ(s.arl1, "2");

    s.thou = false;
    s.singl = false;
    s.arl = "2";
    s.arl1 = "1";
    s.gridissele = false;
    s.formThou = true;
    s.prn = "3";
    s.sup = true;
    struct Row
    {
        const char *file, *section, *name;
        QString mode0, mode2, mode3;
    } rows[] = {
        {"cliuseinfo", "report", "hight", "50", "50", "50"},
        {"cliuseinfo", "report", "singl", "no", "no", "no"},
        {"cliuseinfo", "system", "thou", "<none>", "<none>", "<none>"},
        {"cliuseinfo", "system", "isformat", "no", "no", "no"},
        {"cliuseinfo", "system", "warning", "stop", "stop", "stop"},
        {"mf101", "format", "font", "12", "12", "12"},
        {"mf101", "format", "arl", "1", "<none>", "<none>"},
        {"mf101", "format", "arl1", "<none>", "1", "1"},
        {"mf101", "format", "thou", "<none>", "yes", "yes"},
        {"mf101", "format", "gridissele", "<none>", "no", "no"},
        {"mf101", "format", "nosort", "<none>", "<none>", "<none>"},
        {"mf101", "format", "tr", "<none>", "1", "1"},
        {"dtmf1", "grid", "screen", "<none>", "<none>", "<none>"},
        {"mf101", "format", "prn4", "<none>", "<none>", "3"},
        {"mf101", "format", "sup4", "<none>", "<none>", "yes"},
    };
    params[2] = "4";
    params[6] = "nosuchfield";
    for (int mode : {0, 2, 3}) {
        settings("[system]\nwarning=stop\nthou=yes\n[report]\nsingl=yes\n");
        ini("mf101", "[format]\nfont=12\narl=1\n");
        messages.clear();
        SavePagsetState(s, mode, params);
        for (const Row &r : rows) {
            const QString expected = mode == 0 ? r.mode0 : mode == 2 ? r.mode2 : r.mode3;
            EXPECT_EQ(key(r.file, r.section, r.name), expected)
                << "mode " << mode << " " << r.file << " " << r.name;
        }
        // Mode 3 names a field that contrast lacks: said, not lost silently.
        EXPECT_EQ(messages.size(), mode == 3 ? 1 : 0) << messages.join('|').toStdString();
    }
    // Ticking "显示行头" again deletes the key, so that it reads back as "yes".
    s.gridissele = true;
    SavePagsetState(s, 2, params);
    EXPECT_EQ(key("mf101", "format", "gridissele"), "<none>");
    EXPECT_TRUE(LoadPagsetState(params).gridissele);
}

TEST_F(Pagset, ContrastRowOfTheColumnWithAQuote)
{
    exec("if not exists (select 1 from contrast where engl='pgtest') "
         "insert into contrast(nober, engl, chna, nub) values (9999, 'pgtest', 'x', 0)");
    params[2] = "0";
    params[3] = "x";
    params[5] = "0";
    params[6] = "pgtest";
    PagsetState s = LoadPagsetState(params);
    s.caption = "O'Brien 数量";
    s.decimals = "3";
    SavePagsetState(s, 3, params);
    EXPECT_EQ(SelectValue("contrast", "chna", "engl='pgtest'"), "O'Brien 数量");
    EXPECT_EQ(SelectValue("contrast", "nub", "engl='pgtest'"), "3");
    // The dictionary was loaded again and holds the new caption.
    QString caption;
    int decimals = -1;
    EXPECT_TRUE(LookUpField("pgtest", &caption, &decimals));
    EXPECT_EQ(caption, "O'Brien 数量");

    // Another account: contrast and the warning stay as they were, whatever the controls say.
    g_loggedInUser = QStringLiteral("zhang");
    settings("[system]\nwarning=无\n");
    s.caption = "changed";
    s.warning = 2;
    SavePagsetState(s, 3, params);
    EXPECT_EQ(SelectValue("contrast", "chna", "engl='pgtest'"), "O'Brien 数量");
    EXPECT_EQ(key("cliuseinfo", "system", "warning"), "无");
    exec("delete from contrast where engl='pgtest'");
}

TEST_F(Pagset, FailingReloadKeepsTheDictionary)
{
    ASSERT_FALSE(g_fieldNames[0].isEmpty());
    const auto names = g_fieldNames;
    exec("exec sp_rename 'contrast', 'contrast_away'");
    SavePagsetState(LoadPagsetState(params), 2, params);
    exec("exec sp_rename 'contrast_away', 'contrast'");
    EXPECT_EQ(messages, QStringList{"数据库异常，请稍后再试。"});
    EXPECT_EQ(g_fieldNames, names);
}

TEST_F(Pagset, DialogByModeAndAccountEnterMovesOn)
{
    pagset dialog;
    dialog.m_openMode = 2;
    dialog.m_params = params;
    g_loggedInUser = QStringLiteral("zhang");
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(650, 450));
    const auto enabled = [&](const char *id) {
        return dialog.findChild<QWidget *>(QLatin1String(id))->isEnabled();
    };
    EXPECT_TRUE(enabled("1029"));
    EXPECT_FALSE(enabled("1300"));
    EXPECT_FALSE(enabled("1003")); // not admin
    EXPECT_FALSE(enabled("1038"));
    QWidget *left = dialog.findChild<QWidget *>("1091");
    left->setFocus();
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(QApplication::focusWidget(), left);
    dialog.grab().save("/tmp/pagset.png");
    dialog.saveButton()->setFocus();
    QTest::keyClick(dialog.saveButton(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
