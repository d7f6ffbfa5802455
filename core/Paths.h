#pragma once
// Paths as the settings and the program's texts write them: with '\' between names and file
// names matched without regard to case inside the application folder, as on the file system
// the settings were made for.

#include <QString>

// The native form of a path: every '\' becomes '/', and each name that does not exist with
// that spelling is replaced by the one existing entry of the same name in another case.
QString NativePath(const QString &path);

// g_appDir + "\" + relative, in native form.
QString AppPath(const QString &relative);
