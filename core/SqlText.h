#pragma once
// Quoting of values and names that the program puts into the SQL texts it builds itself.

#include <QString>

// A text as a SQL string literal: enclosed in single quotes, each single quote doubled.
QString SqlTextLiteral(const QString &text);

// A name (a table named after an account, a database) as a delimited identifier: enclosed
// in brackets, each ']' doubled, so that no character of it can change what the statement
// does.
QString SqlDelimitedName(const QString &name);
