#pragma once
// Quoting of values and names that the program puts into SQL texts: the texts it builds
// itself, and the configured texts whose macros the two macro layers fill.

#include <QString>
#include <QStringView>

#include <functional>

// A text as a SQL string literal: enclosed in single quotes, each single quote doubled.
QString SqlTextLiteral(const QString &text);

// A name (a table named after an account, a database) as a delimited identifier: enclosed
// in brackets, each ']' doubled, so that no character of it can change what the statement
// does.
QString SqlDelimitedName(const QString &name);

// Where a place of a T-SQL text stands, read as the server's lexer reads the text before it:
// in a '...' or N'...' literal ('' inside understood), in a [...] or "..." name (]] and ""
// understood), in a -- or /* */ comment (block comments nest), or in the code around them.
enum class SqlPlace { Code, Literal, BracketName, QuotedName, Comment };
SqlPlace SqlPlaceAt(QStringView sql, qsizetype pos);

// The value rule: a value (typed, scanned, picked, sent by a web page or read from a data
// row) as it must go in at pos of sql so that it stays one value. In a literal every ' is
// doubled; in a delimited name its closing character is doubled; outside them a plain decimal
// number (digits, an optional '-' and fraction) goes in as it is and anything else, the empty
// text included, as N'...'. In a comment nothing goes in: nothing there runs, and a line
// break or "*/" in the value would end the comment.
QString SqlValueAt(QStringView sql, qsizetype pos, const QString &value);
QString SqlValueIn(SqlPlace place, const QString &value);

// A structural text (configuration: a condition, a table name, a date) as it goes in at a
// place: as written in code; in a literal or a delimited name with its closing character
// doubled, so that it cannot end the literal it was put into; nothing in a comment.
QString SqlStructureIn(SqlPlace place, const QString &text);

// Replaces every occurrence of macro in sql, left to right and case-sensitively, by what
// render gives for the place of that occurrence in the text as it stands (with the earlier
// occurrences already replaced). A replaced text is not searched again. Where an insertion
// would join with its neighbours into "--", "/*", "*/" or a doubled closing character, a
// blank is put between them, so that a negative number after a minus cannot start a comment
// and a literal put in cannot run on into the next one.
void ReplaceSqlMacro(QString &sql, QStringView macro,
                     const std::function<QString(SqlPlace)> &render);

// ReplaceSqlMacro with the value rule (SqlValueIn) and with the structure rule
// (SqlStructureIn).
void ReplaceSqlValue(QString &sql, QStringView macro, const QString &value);
void ReplaceSqlStructure(QString &sql, QStringView macro, const QString &text);

// True for the texts that the value rule puts in unquoted: an optional '-', decimal digits,
// and optionally a point followed by digits.
bool IsPlainSqlNumber(QStringView text);
