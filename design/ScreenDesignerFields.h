#pragma once
// What the screen designers (desigtree, desghtm) share: their editable lists, their
// multi-line fields of numbered keys, their Enter key and their button row.

#include <QString>
#include <QStringList>

#include <initializer_list>

struct MarkerField;
class QComboBox;
class QDialog;
class QEvent;
class QHBoxLayout;
class QObject;
class QPlainTextEdit;
class QWidget;

// Empties the list and fills it with items, keeping the typed text.
void RefillList(QComboBox *box, const QStringList &items);

// The trimmed text of an editable list; replacement when it is empty.
QString TextOr(const QComboBox *box, const QString &replacement);

// Shows the field's keys of section as lines key=value.
void LoadMarkerField(QPlainTextEdit *edit, const MarkerField &field, const QString &file,
                     const QString &section);
// Writes the values cut from the text as they are (an empty one deletes its key); a key
// whose marker line was removed keeps its value.
void SaveMarkerField(const QPlainTextEdit *edit, const MarkerField &field, const QString &file,
                     const QString &section);

// Whether e is an Enter in one of dialog's fields that is to move to the next field: anywhere
// but in the multi-line fields, where Enter starts a new line.
bool EnterMovesOn(const QDialog *dialog, QObject *watched, QEvent *e,
                  std::initializer_list<const QPlainTextEdit *> multiLine);

struct DialogButton
{
    int id;
    const char *text;
};
// The buttons, right-aligned, none of them a default button (Enter moves on instead).
QHBoxLayout *DialogButtonRow(QWidget *dialog, std::initializer_list<DialogButton> buttons);
