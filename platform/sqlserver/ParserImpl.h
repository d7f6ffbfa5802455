#pragma once
// The T-SQL parser's class, shared by its files: Parser.cpp (tokens, names, statements),
// ParserDdl.cpp (types, columns, constraints, CREATE, ALTER, DROP), ParserQueries.cpp (SELECT,
// FROM, joins) and ParserExpressions.cpp (operators, literals, function calls, CASE).
// Private to platform/sqlserver: the public entry points are in Parser.h.

#include "Parser.h"

#include "CommonTables.h"
#include "ServerStatements.h"
#include "Values.h"

#include <QSet>

namespace sqlserver {

class Parser
{
public:
    Parser(const QString &text) : m_text(text), m_toks(tokenize(text)) {}

    Batch batch();
    ExprP lone();

private:
    // The words that cannot stand as a name without brackets.
    static const QSet<QString> &reserved();

    const Token &peek(int k = 0) const;
    const Token &next();
    bool accept(const char *kw);
    bool acceptOp(const char *op);
    [[noreturn]] void syntaxError(const Token &t);
    void expect(const char *kw);
    void expectOp(const char *op);
    [[noreturn]] void unsupported(const QString &what);
    bool isName(const Token &t) const;
    QString name();
    QString plainName();
    ObjectName objectName();

    // ------------------------------------------------------------------ statements

    StmtP statement();
    StmtP withStatement();
    int maxRecursionOption();
    StmtP make(Stmt::Kind k);
    StmtP statementBody();
    TokenCursor cursor();
    StmtP serverStatement();
    bool startsExpression() const;
    StmtP selectStatement();
    StmtP execStatement();
    void routineBody(Stmt *s);
    StmtP createRoutine(bool alter);
    StmtP insertStatement();
    ExprP topClause();
    StmtP updateStatement();
    StmtP deleteStatement();
    StmtP declareStatement();
    StmtP setStatement();
    StmtP raiserrorStatement();

    // ------------------------------------------------------------------ definitions

    TypeInfo dataType(int defaultLength = 1);
    QString sourceText(int fromTok, int toTok) const;
    ExprP exprWithText(QString *text);
    ColumnDef columnDef();
    qint64 signedInteger();
    ConstraintDef columnReference(const QString &column, const QString &constraintName);
    void references(ConstraintDef *k);
    void keyConstraint(ColumnDef *c);
    ConstraintDef tableConstraint();
    bool startsConstraint() const;
    StmtP createStatement();
    StmtP alterStatement();
    StmtP dropStatement();

    // ------------------------------------------------------------------ queries

    QueryP query();
    void queryTerm(Query *q);
    ExprP functionCall(const Token &t, const QString &lower);
    std::vector<OrderItem> orderList();
    SelectCore selectCore();
    SelectItem selectItem();
    void tableHints();
    std::vector<TableRefP> fromList();
    TableRefP tablePrimary();
    TableRefP joinedTable();

    // ------------------------------------------------------------------ expressions

    ExprP node(Expr::Kind k, int pos);

    ExprP condition() { return expr(); }

    // Nesting and chains beyond these are refused: the tree is walked recursively.
    struct Depth
    {
        Parser *p;
        explicit Depth(Parser *parser) : p(parser)
        {
            if (++p->m_depth > 200)
                raise(191, QStringLiteral("语句的某些部分嵌套过深。请重写查询或将其分解为较小的查询。"), 15);
        }
        ~Depth() { --p->m_depth; }
    };
    ExprP deep(ExprP e);
    void chain(int *n);
    ExprP expr();
    ExprP orExpr();
    ExprP andExpr();
    ExprP notExpr();
    ExprP predicate();
    ExprP additive();
    ExprP multiplicative();
    ExprP unary();
    ExprP literal(const Value &v, const TypeInfo &t, int pos);
    ExprP primary();
    ExprP identifierExpr();
    static bool isDatePartFunction(const QString &f);
    ExprP caseExpr();
    QString m_text;
    QVector<Token> m_toks;
    int m_i = 0;
    int m_params = 0;
    int m_depth = 0;
    int m_queryNesting = 0; // queries inside queries (SELECT INTO is refused there)
};

} // namespace sqlserver
