#pragma once
// T-SQL lexer: keywords in any case, [delimited] and "quoted" identifiers, Chinese regular
// identifiers, N'...' and '...' literals, numbers, 0x binary, @var, @@name, #temp names,
// -- and /* */ comments, '?' parameter markers.

#include <QString>
#include <QVector>

namespace sqlserver {

enum class Tok {
    End,
    Ident,     // regular identifier (text as written) or #temp
    QuotedId,  // [x] or "x"
    Variable,  // @x (text includes the @)
    SysVar,    // @@x (text includes @@)
    String,    // text without quotes, '' undone
    Integer,
    Number,    // with a decimal point
    Float,     // with an exponent
    Binary,    // text: the hex digits
    Param,     // ?
    Op,        // ( ) , . ; + - * / % = < > <= >= <> != !< !> & | ^ ~ ::
};

struct Token
{
    Tok kind = Tok::End;
    QString text;
    int line = 1;
    int pos = 0; // offset in the batch
    int end = 0; // offset just after the token
    bool national = false; // N'...': nvarchar; a plain '...' is varchar
    bool is(const char *keyword) const; // identifier equal to keyword, any case
    bool isOp(const char *op) const;
};

// Throws SqlError 102/105 on an unterminated literal or identifier.
QVector<Token> tokenize(const QString &batch);

} // namespace sqlserver
