#pragma once
// Qt's own Chinese translations for tesknor, so that the buttons of its message read in
// Chinese like its text.

// Installs qtbase's zh_CN catalogue on the application; false when it is not installed (the
// Debian package qt6-translations-l10n).
bool LoadQtTranslations();
