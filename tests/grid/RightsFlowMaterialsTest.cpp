// Edition 320: the designer grants a new account its menu items on the rights screen (32939) and
// edits a caption on the data dictionary (32936); the account then logs in through the login
// dialog and finds exactly those items enabled.

#define GRID_FIXTURE_EDITION 320
#define GRID_FIXTURE_DATABASE "materialstest"
#define GRID_FIXTURE_APPDIR "appdir-materials"
#include "DeliveredFixture.h"

#include "UserAccounts.h"

namespace {

class MaterialsRights : public DeliveredFolderTest
{
protected:
    void SetUp() override
    {
        DeliveredFolderTest::SetUp();
        deliver(QStringLiteral("appdir-materials"));
    }
    void TearDown() override
    {
        // The screens of later tests run as the administrator again.
        m_main.reset();
        loginThroughDialog(ADMIN_ACCOUNT, QStringLiteral("583921"));
        DeleteAccount(kAccount);
        DeliveredFolderTest::TearDown();
    }

    static inline const QString kAccount = QStringLiteral("李'四");
};

TEST_F(MaterialsRights, TheAccountSeesExactlyTheItemsTheDesignerChecked)
{
    ASSERT_EQ(AddAccount(kAccount), AccountResult::Done);
    messages.clear();

    CChildFrame *frame = openScreen(ID_RIGHTS_TABLE);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("权限设置"));
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Fifteen items of each account with the descriptions of this edition's menus; a new
    // account starts with none checked. Granted: suppliers and materials of the basic data
    // menu, the receipt note of the stock menu.
    int rowsOfAccount = 0;
    for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext()) {
        if (column(p, QStringLiteral("name")) != kAccount)
            continue;
        ++rowsOfAccount;
        for (const char *t : {"t1", "t2", "t3", "t4", "t5"})
            EXPECT_EQ(column(p, QLatin1String(t)).trimmed(), QString());
        const QString nou = column(p, QStringLiteral("nou"));
        if (nou == u"1")
            EXPECT_EQ(column(p, QStringLiteral("c4")), QStringLiteral("材料入库单"));
        if (nou == u"1" || nou == u"3")
            edit(p, {{QStringLiteral("t2"), QStringLiteral("√")}});
        if (nou == u"1")
            edit(p, {{QStringLiteral("t4"), QStringLiteral("√")}});
    }
    EXPECT_EQ(rowsOfAccount, 15);
    EXPECT_TRUE(p->IsCommandEnabled(QStringLiteral("save")));
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    frame->grab().save(QStringLiteral("/tmp/materials-rights.png"));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from admin where t1 = N'√' and t4 = N'√'")),
              QStringList{"15"});

    m_main.reset();
    ASSERT_TRUE(loginThroughDialog(kAccount, QStringLiteral("583921")))
        << messages.join(u'|').toStdString();
    QStringList granted;
    for (int m = 0; m < 5; ++m) {
        for (int k = 1; k <= 15; ++k) {
            if (g_menuRights[m][k])
                granted << QStringLiteral("%1%2").arg(QChar(u'A' + m)).arg(k);
        }
    }
    EXPECT_EQ(granted, (QStringList{"B1", "B3", "D1"}));
}

TEST_F(MaterialsRights, TheDesignerRenamesAColumnOnTheDataDictionary)
{
    CChildFrame *frame = openScreen(ID_DATA_DICTIONARY);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("数据字典"));
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    frame->grab().save(QStringLiteral("/tmp/materials-dictionary.png"));
    ASSERT_TRUE(moveTo(p, QStringLiteral("engl"), QStringLiteral("matnet")));
    const QString before = column(p, QStringLiteral("chna"));
    edit(p, {{QStringLiteral("chna"), QStringLiteral("规格'型号")}});
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select chna from contrast where engl = 'matnet'")),
              QStringList{QStringLiteral("规格'型号")});
    exec(QStringLiteral("update contrast set chna = N'%1' where engl = 'matnet'").arg(before));
}

} // namespace
