/*
 * Fills, reads and lays out the controls of the designer dialogs. A multi-line field passes
 * through MarkerField in both directions: loading builds its text from the settings file, saving
 * cuts the text and writes back the keys found. The Enter check decides only; the calling event
 * filter moves the focus.
 */
#include "ScreenDesignerFields.h"

#include "IniFiles.h"
#include "MarkerField.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

void RefillList(QComboBox *box, const QStringList &items)
{
    // clear() also empties the edit line, and adding to an empty box selects its first item, so
    // the text is taken before and put back last.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

QString TextOr(const QComboBox *box, const QString &replacement)
{
    const QString text = box->currentText().trimmed();
    return text.isEmpty() ? replacement : text;
}

void LoadMarkerField(QPlainTextEdit *edit, const MarkerField &field, const QString &file,
                     const QString &section)
{
    QString text = field.build([&](const QString &key) {
        return GetIniStringRaw(file, section, key, QString());
    });
    // The edit keeps its lines as paragraphs; a CR would show as a character of its own.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(text);
}

void SaveMarkerField(const QPlainTextEdit *edit, const MarkerField &field, const QString &file,
                     const QString &section)
{
    const QMap<QString, QString> values = field.cut(edit->toPlainText());
    for (const QString &key : field.keys) {
        // A missing key and an empty value differ here: without its line a key is not written at
        // all, while inport1= writes an empty value.
        if (values.contains(key))
            WriteIniString(file, section, key, values.value(key));
    }
}

bool EnterMovesOn(const QDialog *dialog, QObject *watched, QEvent *e,
                  std::initializer_list<const QPlainTextEdit *> multiLine)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(e)->key();
    auto *w = qobject_cast<QWidget *>(watched);
    // A pop-up list is a window of its own, so an Enter pressed there stays with it.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !w || w->window() != dialog)
        return false;
    for (const QPlainTextEdit *edit : multiLine) {
        // The ancestor test covers the inner widgets of the edit, such as its viewport.
        if (w == edit || edit->isAncestorOf(w))
            return false;
    }
    return true;
}

QHBoxLayout *DialogButtonRow(QWidget *dialog, std::initializer_list<DialogButton> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const DialogButton &b : buttons) {
        // The dialog becomes the parent at once, so the button can be found by its id name before
        // the row is added to a layout.
        auto *button = new QPushButton(QString::fromUtf8(b.text), dialog);
        button->setObjectName(QString::number(b.id));
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    return row;
}
