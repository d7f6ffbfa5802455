#include "IniFiles.h"

#include "Globals.h"
#include "Paths.h"
#include "SqlText.h"

#include "profile/PrivateProfile.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// %file% is written by a grid command's file dialog on the user-interface thread while a
// statistics worker may be expanding macros; both sides take this lock.
QMutex g_chosenFileLock;

} // namespace

QString IniFilePath(const QString &file)
{
    return AppPath(QStringLiteral("inifo\\") + file + QStringLiteral(".ini"));
}

QString GetIniStringRaw(const QString &file, const QString &section, const QString &key,
                        const QString &def)
{
    const QString value = profile::readString(IniFilePath(file), section, key);
    return value.isEmpty() ? def : value;
}

QString GetIniString(const QString &file, const QString &section, const QString &key,
                     const QString &def, MacroTarget target)
{
    return ExpandGlobalMacros(GetIniStringRaw(file, section, key, def), target);
}

bool WriteIniString(const QString &file, const QString &section, const QString &key,
                    const QString &value)
{
    const QString path = IniFilePath(file);
    if (value.isEmpty())
        profile::deleteKey(path, section, key);
    else
        profile::writeString(path, section, key, value);
    return true;
}

QString ExpandGlobalMacros(const QString &text, MacroTarget target)
{
    if (!text.contains(u'%'))
        return text;

    const bool sql = target == MacroTarget::Sql;
    QString s = text;
    // The values of the run: in a SQL text each goes in as one value, whatever it holds (a
    // chosen file name or a user's own contact field may hold a quote).
    auto value = [&s, sql](const char16_t *macro, const QString &v) {
        if (sql)
            ReplaceSqlValue(s, QStringView(macro), v);
        else
            s.replace(QString::fromUtf16(macro), v, Qt::CaseSensitive);
    };
    // What the settings say (the database, the folders) and what the program builds itself.
    auto structure = [&s, sql](const char16_t *macro, const QString &v) {
        if (sql)
            ReplaceSqlStructure(s, QStringView(macro), v);
        else
            s.replace(QString::fromUtf16(macro), v, Qt::CaseSensitive);
    };

    if (g_userName == ADMIN_ACCOUNT || g_userName == DESIGNER_ACCOUNT) {
        structure(u"%cuser%", QStringLiteral(" like '%' "));
    } else {
        structure(u"%cuser%", u'=' + SqlTextLiteral(g_userName));
    }
    structure(u"%database%", g_databaseName);
    structure(u"%path%", g_appDir);
    value(u"%server%", g_serverName);
    if (sql) {
        // "%user%.printcord": the login as the owner of a table, a name, not a value.
        ReplaceSqlMacro(s, u"%user%.", [](SqlPlace place) {
            return (place == SqlPlace::Code ? SqlDelimitedName(g_userName)
                                            : SqlValueIn(place, g_userName))
                   + u'.';
        });
    }
    value(u"%user%", g_userName);
    if (!g_password.isEmpty())
        value(u"%pasword%", g_password);
    else
        s.replace(QStringLiteral("'%pasword%'"), QStringLiteral("NULL"), Qt::CaseSensitive);
    value(u"%compname%", g_companyName);
    value(u"%compadd%", g_companyAddress);
    value(u"%dp1%", g_dpCaptions[0]);
    value(u"%dp2%", g_dpCaptions[1]);
    value(u"%dp3%", g_dpCaptions[2]);
    value(u"%dp4%", g_dpCaptions[3]);
    value(u"%dp5%", g_dpCaptions[4]);
    value(u"%dp6%", g_dpCaptions[5]);
    {
        QMutexLocker lock(&g_chosenFileLock);
        value(u"%file%", g_chosenFile);
    }
    structure(u"%url%", g_localUrl);
    value(u"%uname%", g_userContactName);
    value(u"%utel%", g_userTel);
    value(u"%ufax%", g_userFax);
    value(u"%umob%", g_userMobile);
    value(u"%uot1%", g_userOther1);
    value(u"%uot2%", g_userOther2);
    value(u"%utax%", g_companyTaxNo);
    return s;
}

int IniNumber(const QString &value)
{
    const QString t = value.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    long long n = 0;
    bool any = false;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        n = n * 10 + (t[i].unicode() - u'0');
        if (n > 2147483647LL)
            n = 2147483647LL;
        any = true;
        ++i;
    }
    if (!any)
        return 0;
    return int(negative ? -n : n);
}

void SetChosenFile(const QString &path)
{
    QMutexLocker lock(&g_chosenFileLock);
    g_chosenFile = path;
}
