#pragma once
// Settings files under <application folder>\inifo, named by base name ("cliuseinfo",
// "dtmf32773", "error"), and the global macros expanded in every value read.

#include <QString>

// What a text is that macros are expanded in, so that each macro goes in the right way. A text
// that runs as SQL takes the value macros (%server%, %user%, %pasword%, %compname%, %compadd%,
// %dp1%..%dp6%, %file%, %uname%, %utel%, %ufax%, %umob%, %uot1%, %uot2%, %utax%) as values, by
// the value rule of SqlValueAt, and %user% in front of a '.' as an owner name ([name]);
// the macros that come from the settings (%database%, %path%, %url%) and %cuser% are
// structure and go in as written (SqlStructureAt). Every other text (a caption, a path, an
// address, a number, a value read from the database) takes the plain values.
enum class MacroTarget { Text, Sql };

// Path of the settings file of a base name: g_appDir + "\inifo\" + file + ".ini".
QString IniFilePath(const QString &file);

// The value, cut to 3999 bytes; an empty or missing value gives def. The result, from the
// file or from def, is passed through ExpandGlobalMacros for target: a caller reading a text
// that will run as SQL passes MacroTarget::Sql.
QString GetIniString(const QString &file, const QString &section, const QString &key,
                     const QString &def, MacroTarget target = MacroTarget::Text);

// The same without macro expansion (the design tools keep macros as typed).
QString GetIniStringRaw(const QString &file, const QString &section, const QString &key,
                        const QString &def);

// Writes the value, or deletes the key when the value is empty. Always returns true: a write
// that fails is lost silently, as designed.
bool WriteIniString(const QString &file, const QString &section, const QString &key,
                    const QString &value);

// The text with the global macros (%cuser%, %database%, %path%, %server%, %user%,
// %pasword%, %compname%, %compadd%, %dp1%..%dp6%, %file%, %url%, %uname%, %utel%, %ufax%,
// %umob%, %uot1%, %uot2%, %utax%) replaced in that order, case-sensitively; a value put in
// by an earlier macro is seen by the later ones. See MacroTarget for what Sql changes.
QString ExpandGlobalMacros(const QString &text, MacroTarget target = MacroTarget::Text);

// Reads a decimal number the way the program reads numeric settings: the leading digits
// (after blanks and an optional sign); 0 when there are none.
int IniNumber(const QString &value);

// Sets %file% (g_chosenFile) under the lock that ExpandGlobalMacros reads it with, so that a
// worker expanding macros never sees a half-written text.
void SetChosenFile(const QString &path);
