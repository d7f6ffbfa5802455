#pragma once
// The save of the piece-work entry, free of widgets: the texts of the six fields in, one row of
// prodamount out, with the checks in their fixed order, the message of the first failing one
// and the field the focus goes to. The pane (inrecord) feeds it its fields and moves the focus.
//
// Every value from a field or a barcode is bound to a '?' of the statement as text, so the
// server reads the process and the quantity as numbers or fails the query.

#include <QRandomGenerator>
#include <QString>

#include <memory>

namespace ado {
class Command;
}

// The fields of the entry, by what they hold.
enum class EntryField { None, Date, Worker, Order, JobSheet, Process, Quantity };

struct EntryTexts
{
    QString date, worker, order, jobSheet, process, quantity; // as typed, untrimmed
};

class inrecordsave
{
public:
    // screenIni: the base name of the screen settings file ("dt" + the main grid name).
    explicit inrecordsave(const QString &screenIni = QString());

    // What the pane does after a save attempt: move the focus (None: leave it), select the
    // focused field's text, or empty that field first.
    struct Outcome
    {
        bool saved = false;
        EntryField focus = EntryField::None;
        bool selectText = false;
        bool emptyField = false;
    };

    // arrangement: 0 daily report, 1 flow card (where the next entry starts).
    Outcome SaveRecord(const EntryTexts &fields, int arrangement);

    // Checks the worker number and fills m_idno; false after its message.
    bool CheckWorker(const QString &worker);

    // The insert of both ways, with the members as they stand. The barcode insert stores
    // nothing when a row with m_cord exists by then and shows the duplicate message, so that
    // two stations cannot store one code twice.
    enum class Inserted { Row, Duplicate, Failed };
    Inserted InsertRow(bool barcode);

    // The screen settings file; the pane sets it at its initial update.
    QString m_screenIni;

    // The statement object used; g_command unless a test gives another connection's.
    std::shared_ptr<ado::Command> m_command;

    QString m_idno, m_order, m_jobSheet, m_process, m_quantity, m_entryDate, m_cord;

    // The quantity rule: ASCII digits, at most one point, at least one digit.
    static bool IsQuantity(const QString &text);

private:
    Outcome saveBarcode(const EntryTexts &fields);
    Outcome saveKeyboard(const EntryTexts &fields, int arrangement);
    Outcome saved(bool barcode, int arrangement);

    QRandomGenerator m_random;
};
