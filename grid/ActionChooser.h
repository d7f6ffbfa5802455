#pragma once
// The two choices an action may ask the user for before its texts run: the import file and
// the month; and the picture file of a picture cell's button. They go through this interface
// so that a test can answer them; the program's own chooser opens the open-file dialogs and
// the month choice (comsele).

#include <QString>

class QWidget;

class ActionChooser
{
public:
    virtual ~ActionChooser() = default;

    // The workbook to import: its full path, or empty after Cancel. startFolder is empty
    // (the current folder) or the network folder of this computer.
    virtual QString chooseFile(QWidget *owner, const QString &startFolder) = 0;

    // The month choice with its prompt and list text (empty: the months of the database).
    // True after OK; chosen holds the chosen text either way (empty after Cancel).
    virtual bool chooseMonth(QWidget *owner, const QString &prompt, const QString &listSql,
                             QString *chosen) = 0;

    // The picture for a picture cell or a personnel photo (jpg or bmp): its full path, or empty
    // after Cancel.
    virtual QString choosePicture(QWidget *owner);
};

// The chooser the actions use: the one set, else the program's own dialogs.
ActionChooser &CurrentActionChooser();
// Sets the chooser (the caller keeps it alive); null puts the program's own back.
void SetActionChooser(ActionChooser *chooser);
