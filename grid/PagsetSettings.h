#pragma once
// What the print settings dialog (pagset) shows and writes, without the dialog: the values of
// its controls read from the settings files, and the writes of a save in each mode, so that
// the rules (yes/no/delete, defaults that delete their key, a combo without a match leaving
// its key) are tested as a table of control states and written keys.
//
// Files: cliuseinfo ([report], [system]), the form file params[0] + params[1] ([report],
// [format]) and the screen file "dt" + params[0] ([grid]).

#include <QString>
#include <QStringList>

#include <array>

using PagsetParams = std::array<QString, 10>;

// The state of the dialog's controls. A combo's value is the index of its selected entry, -1
// for none.
struct PagsetState
{
    // System group.
    QString hight, hi, left, right;
    bool singl = false, thou = false, ali = false, isformat = false;
    int warning = -1; // "无", "提示", "禁止"
    // Page group.
    QString rpname, tr, arl, arl1;
    int font = -1; // "1" to "9"
    bool formThou = false, formAli = false, formIsformat = false;
    bool gridissele = false, nosort = false, screen = false;
    // Column group (mode 3).
    QString caption, prn, decimals, so1;
    bool sup = false;
};

QStringList PagsetWarningEntries();
QStringList PagsetFontEntries();

// The entry whose text begins with the stored text, searching from the second entry and
// then the first; -1 when none does.
int MatchComboEntry(const QStringList &entries, const QString &stored);

// The controls' values as the settings hold them (defaults where a key is missing);
// entries 3 and 5 of the parameters go into the column caption and decimals as they are.
PagsetState LoadPagsetState(const PagsetParams &params);

// Writes the state as the save of the mode does, then updates the column's row of contrast
// (mode 3) and reloads the field dictionary. The account is checked here again: the warning
// and contrast are written only for admin and the designer. A field that has no contrast row
// is reported; a failing reload keeps the dictionary the program had.
void SavePagsetState(const PagsetState &state, int mode, const PagsetParams &params);
