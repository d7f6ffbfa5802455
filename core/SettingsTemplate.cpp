/*
 * Creates a settings file from its template on first need and marks it as present through a key in
 * section fileini.
 */
#include "SettingsTemplate.h"

#include "IniFiles.h"

#include <QFile>

void EnsureSettingsFile(const QString &base, const QString &key, const QString &templateBase,
                        const QString &value, bool expandMacros)
{
    const QString section = QStringLiteral("fileini");
    const QString present = expandMacros ? GetIniString(base, section, key, QString())
                                         : GetIniStringRaw(base, section, key, QString());
    if (!present.isEmpty())
        return;
    const QString target = IniFilePath(base);
    // QFile::copy does not overwrite, so the copy comes before the key is written; a failed copy
    // still leads on to the write.
    if (!QFile::exists(target) && QFile::copy(IniFilePath(templateBase), target)) {
        // The copy takes the template's permissions; the file must stay writable.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    WriteIniString(base, section, key, value);
}
