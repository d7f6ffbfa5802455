#pragma once
// The statements that act on the server rather than on tables: KILL, RECONFIGURE, BACKUP and
// RESTORE; and OPENROWSET in a FROM clause. The parser hands them the token stream through
// TokenCursor. (CREATE/DROP DATABASE and EXEC are the parser's own; the system procedures
// run in SystemProcedures.cpp.)

#include "Ast.h"
#include "Lexer.h"

#include <functional>

namespace sqlserver {

struct ServerStmt
{
    enum Kind { Kill, Reconfigure, Backup, Restore };
    Kind kind = Kill;
    QStringList names; // the database

    ExprP value;         // KILL's session id; BACKUP/RESTORE's DISK = path
    bool log = false;    // BACKUP LOG
    bool verifyOnly = false; // RESTORE VERIFYONLY
    QStringList options; // WITH INIT, NORECOVERY, REPLACE, ... in lower case
    ExprP fileNumber;    // RESTORE ... WITH FILE = n
};

// The parser's tokens, as server statements read them.
struct TokenCursor
{
    std::function<const Token &(int)> peek;
    std::function<const Token &()> next;
    std::function<ExprP()> expr;
    std::function<bool(const Token &)> isName;
    std::function<void(const Token &)> syntaxError; // throws
};

// The statement at the cursor when it is one of the server statements, else null with
// nothing read.
StmtP parseServerStatement(TokenCursor &c);

// OPENROWSET(provider, provider string, query) [AS] alias, at the cursor.
TableRefP parseOpenRowset(TokenCursor &c);

} // namespace sqlserver
