#pragma once
// The pane layer of macros of the grid forms, ExpandFormMacros, and the taking of a sender
// pane's record (TakeSenderRecord) whose values that layer puts into the pane's SQL texts.
// Both are free of widgets: the pane fills a FormMacroContext from its own state and its
// child frame and calls them just before a text runs (the document forms add their own
// macros after ExpandFormMacros).
//
// Values enter the SQL only as values (ReplaceSqlValue, core/SqlText): the typed and picked
// texts (%to%, %comsele%, ^p^ .. ^ppppp^), the pf slots, the fields of the current row, and a
// message text that a web page sent. The configuration goes in as written (ReplaceSqlStructure):
// the tree filter, the dates, the table names, the payroll values, %cb%, #1..#7, %rand%,
// %curtime%, %filt%, and the message text filled from the [message] msgctrl template.

#include "Globals.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class CChildFrame;

namespace ado {
class Recordset;
}

constexpr int PF_SLOT_COUNT = 100;
using PfSlots = std::array<QString, PF_SLOT_COUNT>;

// The pane's message text (%msgctrl%, and %where% while [message] msgctrl is set) with where
// it came from. A msgctrl template filled by TakeSenderRecord is configuration and goes in as
// built; a text that a web page sent (FA_PAGE_DATA, FA_PAGE_TEXT) is a value. The pane's saved
// copy of the message text is one of these as well, so that the card report restores both.
struct FormMessage
{
    QString text;
    bool fromPage = false;
};

// Everything ExpandFormMacros reads. The process values are taken from the globals when the
// context is made; a test may set them.
struct FormMacroContext
{
    // The pane.
    bool whereIsMessage = false; // the condition source is the message text, not the tree filter
    FormMessage message;         // %msgctrl%
    QString arrangeTable;        // %arrange%
    QString workTable;           // %tabl%
    QString chosenMonth;         // %comsele%
    std::array<QString, 5> treeResults; // the pop-up tree's result texts 1 to 5: ^ppppp^ .. ^p^
    PfSlots pf;                         // %pf0% .. %pf99%
    bool emptyFlag = true;              // the bound record set has no rows
    std::shared_ptr<ado::Recordset> recordset; // the bound record set; null when none is bound

    // The child frame (takeFrame fills them).
    QString treeFilter; // m_treeFilter, %where% unless whereIsMessage
    QString dateTo;     // m_dateTo, %timend%
    QString dateFrom;   // m_dateFrom, %timstart%
    QString date;       // m_date, %tim%
    QString toText;     // m_toText, %to%

    // The process.
    QString userName = g_userName; // #1 .. #7
    QString wrate = g_wrate;
    QString oneday = g_oneday;
    QString otwage = g_otwage;
    QString guarbas = g_guarbas;
    QString cbValue = g_cbValue;
    // Reads the server date for %curtime%; GetServerDate when not set.
    std::function<QString()> serverDate;

    void takeFrame(const CChildFrame &frame);
};

// The text with the pane's macros replaced, in the order of the grid pane's design: %where%,
// %timend%, %timstart%, %tim%, %arrange%, %tabl%, %to%, %comsele%, %wrate%, %oneday%,
// %otwage%, %guarbas%, #1 .. #7, %cb%, %rand%, %curtime%, %msgctrl%, ^ppppp^ .. ^p^,
// %pf0% .. %pf99%, %f0% .. %f<fields - 1>%, %filt%. Each step replaces every occurrence,
// case-sensitively, left to right; a later step sees what an earlier one put in. The server
// date is read only when the text holds %curtime% (its failure ends the program, as
// GetServerDate does). A failure while reading the record set (an ado::Error) passes to the
// caller.
QString ExpandFormMacros(const QString &text, const FormMacroContext &context);

// The [message] msgctrl template of a form settings file, read as a SQL text (the global
// macros in it go in by the value rule).
QString ReadMessageTemplate(const QString &formIni);

// What a pane takes from the sender's current row.
struct TakenRecord
{
    PfSlots pf;          // the texts of the columns 0 to 99 (pictures and other types empty)
    FormMessage message; // the template of formIni with each %pf<i>% filled by the value rule
};

// Takes the current row of sender (a null or closed record set, or one without a current row
// or without columns, gives empty slots and the unfilled template). Picture columns
// (adLongVarBinary) go to <application folder>\usepicture\pic<k>.jpg, k counting the picture
// columns from 0; a null picture deletes its file; a write that fails is skipped. The sender
// stays where it was.
TakenRecord TakeSenderRecord(const std::shared_ptr<ado::Recordset> &sender, const QString &formIni);
