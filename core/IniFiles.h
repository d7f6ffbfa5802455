#pragma once
// Settings files under <application folder>\inifo, named by base name ("cliuseinfo",
// "dtmf32773", "error"), and the global macros expanded in every value read.

#include <QString>

// Path of the settings file of a base name: g_appDir + "\inifo\" + file + ".ini".
QString IniFilePath(const QString &file);

// The value, cut to 3999 bytes; an empty or missing value gives def. The result, from the
// file or from def, is passed through ExpandGlobalMacros.
QString GetIniString(const QString &file, const QString &section, const QString &key,
                     const QString &def);

// The same without macro expansion (the design tools keep macros as typed).
QString GetIniStringRaw(const QString &file, const QString &section, const QString &key,
                        const QString &def);

// Writes the value, or deletes the key when the value is empty. Always returns true: a write
// that fails is lost silently, as designed.
bool WriteIniString(const QString &file, const QString &section, const QString &key,
                    const QString &value);

// The text with the global macros (%cuser%, %database%, %path%, %server%, %user%,
// %pasword%, %compname%, %compadd%, %dp1%..%dp6%, %file%, %url%, %uname%, %utel%, %ufax%,
// %umob%, %uot1%, %uot2%, %utax%) replaced in that order, case-sensitively.
QString ExpandGlobalMacros(const QString &text);

// Reads a decimal number the way the program reads numeric settings: the leading digits
// (after blanks and an optional sign); 0 when there are none.
int IniNumber(const QString &value);

// Sets %file% (g_chosenFile) under the lock that ExpandGlobalMacros reads it with, so that a
// worker expanding macros never sees a half-written text.
void SetChosenFile(const QString &path);
