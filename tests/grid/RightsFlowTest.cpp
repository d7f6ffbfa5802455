// The designer grants a new account its menu items on the rights screen (32939); the account
// then logs in through the login dialog and finds exactly those items enabled.

#include "DeliveredScreensFixture.h"

#include "UserAccounts.h"

#include "shell/Shell.h"

namespace {

class RightsFlow : public DeliveredScreens
{
protected:
    void TearDown() override
    {
        // The screens of later tests run as the administrator again.
        login(ADMIN_ACCOUNT, QStringLiteral("583921"));
        DeleteAccount(kAccount);
        DeliveredScreens::TearDown();
    }

    bool login(const QString &user, const QString &password)
    {
        m_main.reset();
        return loginThroughDialog(user, password);
    }

    static inline const QString kAccount = QStringLiteral("王'小二");
};

TEST_F(RightsFlow, TheAccountSeesExactlyTheItemsTheDesignerChecked)
{
    ASSERT_EQ(AddAccount(kAccount), AccountResult::Done);
    messages.clear();

    CChildFrame *frame = openScreen(32939);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("权限设置"));
    GridFormPane *p = grid(frame);
    ASSERT_TRUE(p && p->m_recordset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Fifteen items of each account; a new account starts with none checked.
    int rowsOfAccount = 0;
    for (p->m_recordset->MoveFirst(); !p->m_recordset->EndOfFile(); p->m_recordset->MoveNext()) {
        if (column(p, QStringLiteral("account")) != kAccount)
            continue;
        ++rowsOfAccount;
        for (const char *t : {"t1", "t2", "t3", "t4", "t5"})
            EXPECT_EQ(column(p, QLatin1String(t)).trimmed(), QString());
        // Items 1 (employees) and 4 (attendance) of the personnel menu, item 3 of the
        // production menu (the month's piece-work list).
        const QString nou = column(p, QStringLiteral("nou"));
        if (nou == u"1" || nou == u"4")
            edit(p, {{QStringLiteral("t2"), QStringLiteral("√")}});
        if (nou == u"3")
            edit(p, {{QStringLiteral("t3"), QStringLiteral("√")}});
    }
    EXPECT_EQ(rowsOfAccount, 15);
    EXPECT_TRUE(p->IsCommandEnabled(QStringLiteral("save")));
    command(p, ID_FORM_SAVE);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    frame->grab().save(QStringLiteral("/tmp/screens-rights.png"));

    // The administrator's template and the designer's own table are untouched.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from admin where t1 = N'√' and t2 = N'√'")),
              QStringList{"15"});

    ASSERT_TRUE(login(kAccount, QStringLiteral("583921")))
        << messages.join(u'|').toStdString();
    QStringList granted;
    for (int m = 0; m < 5; ++m) {
        for (int k = 1; k <= 15; ++k) {
            if (g_menuRights[m][k])
                granted << QStringLiteral("%1%2").arg(QChar(u'A' + m)).arg(k);
        }
    }
    EXPECT_EQ(granted, (QStringList{"B1", "B4", "C3"}));
}

} // namespace
