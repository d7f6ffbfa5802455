/*
 * Reads each login password by its key through GetIniStringRaw on every call, passing the fallback
 * along and keeping nothing between calls.
 */
#include "Passwords.h"

#include "IniFiles.h"

QString TempLoginPassword()
{
    return GetIniStringRaw(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                           QStringLiteral("temppwd"), QStringLiteral("pxqmvt"));
}

QString InitialAccountPassword()
{
    return GetIniStringRaw(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                           QStringLiteral("initpwd"), QStringLiteral("583921"));
}
