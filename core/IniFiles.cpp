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
                     const QString &def)
{
    return ExpandGlobalMacros(GetIniStringRaw(file, section, key, def));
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

QString ExpandGlobalMacros(const QString &text)
{
    if (!text.contains(u'%'))
        return text;

    QString s = text;
    auto put = [&s](const char16_t *macro, const QString &value) {
        s.replace(QString::fromUtf16(macro), value, Qt::CaseSensitive);
    };

    if (g_userName == ADMIN_ACCOUNT || g_userName == DESIGNER_ACCOUNT) {
        put(u"%cuser%", QStringLiteral(" like '%' "));
    } else {
        put(u"%cuser%", u'=' + SqlTextLiteral(g_userName));
    }
    put(u"%database%", g_databaseName);
    put(u"%path%", g_appDir);
    put(u"%server%", g_serverName);
    put(u"%user%", g_userName);
    if (!g_password.isEmpty())
        put(u"%pasword%", g_password);
    else
        put(u"'%pasword%'", QStringLiteral("NULL"));
    put(u"%compname%", g_companyName);
    put(u"%compadd%", g_companyAddress);
    put(u"%dp1%", g_dpCaptions[0]);
    put(u"%dp2%", g_dpCaptions[1]);
    put(u"%dp3%", g_dpCaptions[2]);
    put(u"%dp4%", g_dpCaptions[3]);
    put(u"%dp5%", g_dpCaptions[4]);
    put(u"%dp6%", g_dpCaptions[5]);
    {
        QMutexLocker lock(&g_chosenFileLock);
        put(u"%file%", g_chosenFile);
    }
    put(u"%url%", g_localUrl);
    put(u"%uname%", g_userContactName);
    put(u"%utel%", g_userTel);
    put(u"%ufax%", g_userFax);
    put(u"%umob%", g_userMobile);
    put(u"%uot1%", g_userOther1);
    put(u"%uot2%", g_userOther2);
    put(u"%utax%", g_companyTaxNo);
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
