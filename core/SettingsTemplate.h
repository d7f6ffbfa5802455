#pragma once
// Settings files made from a template: the screen settings file dtmf<id>.ini from
// dtmodini.ini (key id), a form settings file from modini.ini (key idtab).

#include <QString>

// Makes sure settings file base is marked as present by key in section fileini. When the key
// is empty: a missing file is first made as a copy of the template (made writable), then the
// key is written with value. A file that exists keeps every line it has, so a screen's date,
// tree and web settings or a form's SQL texts are never lost to the template. The key is read
// raw, or with the global macros expanded when expandMacros is set. Failures (a missing
// template, a file that cannot be written) go unnoticed.
void EnsureSettingsFile(const QString &base, const QString &key, const QString &templateBase,
                        const QString &value, bool expandMacros = false);
