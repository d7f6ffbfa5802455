#pragma once
// The pieces of a grid pane's three loading steps that need no pane: the SQL texts of the
// source, arrange and show steps as the settings give them (before the pane's macros), the
// drops that come before a step's own text, the trailing cut of the show query, running a
// text on the shared Command, and the error report of a failing step.

#include <QString>
#include <QStringList>

// The notes after the failing text that the designer sees: a source or arrange text, and the
// show query (the designer's test run and a query the data control cannot open).
inline const QString STEP_ERROR_NOTE = QStringLiteral("    语句有错误");
inline const QString SHOW_ERROR_NOTE = QStringLiteral("   语句有错。");

// The show query of a pane without [order] fil and blankfil: 15 columns of table blank.
inline const QString BLANK_QUERY =
    QStringLiteral("select d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15 from blank ");

// [order] source of the tab's first page, [order] arrange and [order] fil (default blankfil,
// default BLANK_QUERY) of the form settings file, read as SQL texts.
QString ReadSourceText(const QString &firstPageIni);
QString ReadArrangeText(const QString &formIni);
QString ReadShowQuery(const QString &formIni);

// The drops before a step's own text: "drop table " + table, then the user's seven scratch
// tables [<login>].#1 to #7 (the login as a delimited name).
QStringList StepDropTexts(const QString &table, const QString &login);

// The show query without a condition left open at its end: trailing blanks removed; then a
// whole lower-case word "where" at the end (after a blank or ")") removed with the blanks
// before it; then a whole lower-case "and" at the end likewise. "order by brand", "demand"
// and "somewhere" keep their endings, and so does an upper-case WHERE.
QString TrailingCut(const QString &query);

// Runs the text on the shared Command as a text command and discards its results. False when
// it failed (also without a shared Command).
bool RunLoadText(const QString &text);

// Runs each text; a failure is ignored (a table that is not there).
void RunDropTexts(const QStringList &texts);

// A failing source or arrange text: the designer sees it with STEP_ERROR_NOTE, others
// "数据库异常，请稍后重试。"; the text goes to the error file (password masked).
void ReportStepError(const QString &text);

// A failing show query: the same with SHOW_ERROR_NOTE for the designer.
void ReportShowError(const QString &text);

// The main window takes its cursor again from g_uiBusy at once, as the design's WM_SETCURSOR
// to it does; nothing without a main window.
void RefreshMainCursor();
