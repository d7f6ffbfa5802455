#pragma once
// What the toolkit's own widgets need to fit a Chinese program: Qt's Chinese translations, so
// that the standard dialogs and buttons (printer set-up, file chooser and its error boxes, the
// buttons of message boxes) read in Chinese like every text of the program; and the face of
// the menus, in which the blank padding of menu texts lines up.

#include <QFont>

// Installs Qt's own zh_CN translations (qtbase, and qtwebengine for the web panes' menus) on
// the application and makes zh_CN the default locale of the standard widgets; a second call
// adds nothing. False when the base catalogue is missing (the Debian package
// qt6-translations-l10n).
bool LoadQtTranslations();

// The face of the menus. PadMenuText counts a Chinese character as two bytes and pads with
// blanks, which lines the "^" marks up only where a Chinese character is exactly as wide as
// two blanks, as in the 12-pixel menu font the padding was made for. WenQuanYi Zen Hei Mono
// is such a face (its Latin half is half an em); the Micro Hei Mono face is not (0.6 em).
QFont MenuTextFont();

// Every menu of the program (drop-downs and pop-ups, also those of dialogs) in MenuTextFont.
void InstallMenuFont();
