#pragma once
// T-SQL parser: tokens to the syntax tree of Ast.h. Throws SqlError 102/156 on a syntax error
// and 40515 naming a construct that this server does not support.

#include "Ast.h"
#include "Lexer.h"

namespace sqlserver {

Batch parseBatch(const QString &text);

// A lone expression (column defaults and checks kept in the catalog).
ExprP parseExpression(const QString &text);

} // namespace sqlserver
