// The parser of definitions: data types, column definitions and their constraints (keys,
// checks, defaults, foreign keys), CREATE, ALTER and DROP.

#include "ParserImpl.h"

namespace sqlserver {

// defaultLength: of a char, varchar, nchar, nvarchar, binary or varbinary without one (1 in
// a declaration, 30 in CAST and CONVERT)
TypeInfo Parser::dataType(int defaultLength)
{
    const Token &t = peek();
    if (!(t.kind == Tok::Ident || t.kind == Tok::QuotedId))
        syntaxError(t);
    // The name alone fixes the base type. The bracketed part, or its absence, then only adjusts
    // precision, scale and length, or chooses between the two float sizes.
    TypeInfo ti;
    QString tn = t.text;
    next();
    // NATIONAL is joined to the word after it, so NATIONAL CHAR(10) becomes nchar and goes on
    // through the same lookup and size checks as a type written that way.
    if (tn.compare(QLatin1String("national"), Qt::CaseInsensitive) == 0) {
        tn = QStringLiteral("n") + name();
    }
    // PRECISION is consumed only after DOUBLE. The two words count as float, while DOUBLE alone
    // goes to typeFromName unchanged.
    if (tn.compare(QLatin1String("double"), Qt::CaseInsensitive) == 0 && accept("precision"))
        tn = QStringLiteral("float");
    if (!typeFromName(tn, &ti))
        raise(2715, QStringLiteral("第 1 个列、参数或变量: 找不到数据类型 %1。").arg(tn), 16);
    if (peek().isOp("(")) {
        next();
        // Without a digit count, a stays 0, so MAX on a decimal fails the 1 to 38 check below. A
        // missing second number leaves b at 0, which is the scale of decimal(10).
        int a = 0, b = 0;
        bool max = false;
        if (accept("max"))
            max = true;
        else if (peek().kind == Tok::Integer)
            a = next().text.toInt();
        else
            syntaxError(peek());
        if (acceptOp(",")) {
            if (peek().kind != Tok::Integer)
                syntaxError(peek());
            b = next().text.toInt();
        }
        expectOp(")");
        switch (ti.type) {
        case SqlType::Decimal:
        case SqlType::Numeric:
            // The precision is checked first, and the scale may then be at most the precision:
            // decimal(10,2) passes, decimal(5,7) raises 2750 for the 7.
            if (a < 1 || a > 38)
                raise(2750, QStringLiteral("列或参数 #1: 指定的列精度 %1 无效。精度必须介于 1 和 38 之间。").arg(a));
            if (b > a)
                raise(2750, QStringLiteral("列或参数 #1: 指定的小数位数 %1 无效。").arg(b));
            ti.precision = a;
            ti.scale = b;
            break;
        case SqlType::Float:
            // The number in float(n) only selects the storage size: float(24) becomes Real and
            // float(25) stays Float. makeType then rebuilds the whole TypeInfo, so no field of the
            // previous type is left over.
            ti.type = a <= 24 ? SqlType::Real : SqlType::Float;
            ti = makeType(ti.type);
            break;
        case SqlType::Char:
        case SqlType::VarChar:
        case SqlType::NChar:
        case SqlType::NVarChar:
        case SqlType::Binary:
        case SqlType::VarBinary:
            // MAX is allowed for the varying-length types only, so char(max), nchar(max) and
            // binary(max) are syntax errors.
            if (max && (ti.type == SqlType::Char || ti.type == SqlType::NChar ||
                        ti.type == SqlType::Binary))
                syntaxError(peek());
            // The limit is in characters for the Unicode types and in bytes for the others:
            // varchar(8000) and nvarchar(4000) pass, nvarchar(4001) raises 2717. A length of 0 is
            // refused as well.
            if (!max && (a < 1 || a > 8000 ||
                         (isUnicodeType(ti.type) && a > 4000)))
                raise(2717, QStringLiteral("列、参数或变量 #1 的大小 (%1) 超过了允许的最大值。").arg(a));
            // Code that reads the length must treat -1 as MAX and not as a size.
            ti.length = max ? -1 : a;
            break;
        // For the remaining types the numbers in brackets are read and dropped, and ti stays as
        // typeFromName filled it.
        default:
            break;
        }
    } else {
        switch (ti.type) {
        case SqlType::Decimal:
        case SqlType::Numeric:
            ti.precision = 18;
            ti.scale = 0;
            break;
        case SqlType::Char:
        case SqlType::VarChar:
        case SqlType::NChar:
        case SqlType::NVarChar:
        case SqlType::Binary:
        case SqlType::VarBinary:
            // Only a length of 0 is replaced, so a length that came with the type name is kept.
            if (ti.length == 0)
                ti.length = defaultLength;
            break;
        default:
            break;
        }
    }
    return ti;
}

QString Parser::sourceText(int fromTok, int toTok) const
{
    // toTok is exclusive and must be greater than fromTok, because the end is worked out from the
    // token before it.
    const int a = m_toks[fromTok].pos;
    const int b = m_toks[toTok - 1].pos + m_toks[toTok - 1].text.size() +
                  (m_toks[toTok - 1].kind == Tok::String ? 2 : 0);
    return m_text.mid(a, b - a);
}

// The expression and its source text.
ExprP Parser::exprWithText(QString *text)
{
    // The text runs from the first token of the expression to the start of the token that follows
    // it, and trimming removes the gap between them. CHECK (a > 0 ) therefore yields "a > 0", and
    // DEFAULT (0) NOT NULL yields "(0)" with its brackets.
    const int a = m_i;
    ExprP e = expr();
    const int b = m_i;
    const int startPos = m_toks[a].pos;
    const int endPos = m_toks[b].pos;
    *text = m_text.mid(startPos, endPos - startPos).trimmed();
    return e;
}

// Reads the name and the type, then takes options in whatever order they come until a token starts
// none of them. That token, usually a comma or a closing bracket, is left for the caller.
ColumnDef Parser::columnDef()
{
    ColumnDef c;
    c.name = name();
    c.type = dataType();
    while (true) {
        if (accept("null")) {
            c.nullable = true;
            c.nullSpecified = true;
        } else if (peek().is("not") && peek(1).is("null")) {
            next();
            next();
            c.nullable = false;
            c.nullSpecified = true;
        } else if (accept("identity")) {
            c.identity = true;
            // The brackets are optional, but once opened they must hold both seed and step. Plain
            // IDENTITY leaves the initial values of ColumnDef in place.
            if (acceptOp("(")) {
                c.seed = signedInteger();
                expectOp(",");
                c.step = signedInteger();
                expectOp(")");
            }
        } else if (peek().is("constraint")) {
            next();
            QString cname = name();
            // The kind of constraint is known only after its name, so the name is held in cname
            // until the branch that can store it. The words are peeked here because keyConstraint
            // and columnReference consume them themselves.
            if (peek().is("primary") || peek().is("unique")) {
                c.constraintName = cname;
                keyConstraint(&c);
            } else if (accept("check")) {
                c.checkName = cname;
                expectOp("(");
                c.check = exprWithText(&c.checkText);
                expectOp(")");
            } else if (accept("default")) {
                c.defaultExpr = exprWithText(&c.defaultText);
            } else if (peek().is("references") || peek().is("foreign")) {
                c.references.push_back(columnReference(c.name, cname));
            } else {
                syntaxError(peek());
            }
        } else if (peek().is("primary") || peek().is("unique")) {
            keyConstraint(&c);
        } else if (accept("default")) {
            c.defaultExpr = exprWithText(&c.defaultText);
        } else if (accept("check")) {
            expectOp("(");
            c.check = exprWithText(&c.checkText);
            expectOp(")");
        } else if (accept("collate")) {
            // The collation name is consumed so that the loop can go on, but it is not stored in
            // the column.
            name();
        } else if (peek().is("references") || peek().is("foreign")) {
            c.references.push_back(columnReference(c.name, QString()));
        } else {
            break;
        }
    }
    // This waits until all options are read, because NULL or NOT NULL may come before or after
    // PRIMARY KEY. An explicit choice is kept, and only an unstated one becomes NOT NULL. Identity
    // columns follow the same rule.
    if (c.primaryKey && !c.nullSpecified)
        c.nullable = false;
    if (c.identity && !c.nullSpecified)
        c.nullable = false;
    return c;
}

// The sign is a separate token, so it is taken first. A Number token is accepted too and loses its
// fraction towards zero: -2.7 gives -2.
qint64 Parser::signedInteger()
{
    bool neg = acceptOp("-");
    if (peek().kind != Tok::Integer && peek().kind != Tok::Number)
        syntaxError(peek());
    const qint64 v = qint64(next().text.toDouble());
    return neg ? -v : v;
}

// A column's [FOREIGN KEY] REFERENCES ...
ConstraintDef Parser::columnReference(const QString &column, const QString &constraintName)
{
    // Builds the same ConstraintDef as a table-level foreign key, with the column itself as the
    // only local column, so both forms can be handled alike later.
    ConstraintDef k;
    k.kind = ConstraintDef::ForeignKey;
    k.name = constraintName;
    k.columns << column;
    if (accept("foreign"))
        expect("key");
    references(&k);
    return k;
}

// REFERENCES table [(columns)] [ON DELETE action] [ON UPDATE action] [NOT FOR REPLICATION]
void Parser::references(ConstraintDef *k)
{
    expect("references");
    k->refTable = objectName();
    // The column list may be left out, and refColumns is then empty. Code that uses the constraint
    // has to handle that case.
    if (acceptOp("(")) {
        do {
            k->refColumns << name();
        } while (acceptOp(","));
        expectOp(")");
    }
    while (peek().is("on")) {
        next();
        // action points at the field to fill, so the action words are parsed once for both DELETE
        // and UPDATE. The clauses may come in either order, and a repeated one overwrites the
        // earlier value. This relies on syntaxError throwing, since action would otherwise still
        // be null below.
        QString *action = nullptr;
        if (accept("delete"))
            action = &k->onDelete;
        else if (accept("update"))
            action = &k->onUpdate;
        else
            syntaxError(peek());
        if (accept("no")) {
            expect("action");
            *action = QStringLiteral("NO ACTION");
        } else if (accept("cascade")) {
            *action = QStringLiteral("CASCADE");
        } else if (accept("set")) {
            if (accept("null")) {
                *action = QStringLiteral("SET NULL");
            } else {
                expect("default");
                *action = QStringLiteral("SET DEFAULT");
            }
        } else {
            syntaxError(peek());
        }
    }
    // Both words are checked before either is consumed. In REFERENCES t(id) NOT NULL the NOT
    // belongs to the column, and columnDef must still find it there.
    if (peek().is("not") && peek(1).is("for")) {
        next();
        next();
        expect("replication");
    }
}

// The caller has already seen PRIMARY or UNIQUE, so anything but PRIMARY must be UNIQUE here.
// CLUSTERED and NONCLUSTERED are read without being recorded.
void Parser::keyConstraint(ColumnDef *c)
{
    if (accept("primary")) {
        expect("key");
        c->primaryKey = true;
    } else {
        expect("unique");
        c->unique = true;
    }
    if (!accept("clustered"))
        accept("nonclustered");
}

// CHECK, DEFAULT and FOREIGN KEY return from their own branches. PRIMARY KEY and UNIQUE go on to
// the shared column list at the end.
ConstraintDef Parser::tableConstraint()
{
    ConstraintDef k;
    if (accept("constraint"))
        k.name = name();
    if (accept("primary")) {
        expect("key");
        k.kind = ConstraintDef::PrimaryKey;
    } else if (accept("unique")) {
        k.kind = ConstraintDef::Unique;
    } else if (accept("check")) {
        k.kind = ConstraintDef::Check;
        expectOp("(");
        k.check = exprWithText(&k.checkText);
        expectOp(")");
        return k;
    } else if (accept("default")) {
        k.kind = ConstraintDef::Default;
        // A default keeps its expression in check and checkText, the same fields a CHECK uses, so
        // kind must be tested before they are read.
        k.check = exprWithText(&k.checkText);
        expect("for");
        k.column = name();
        return k;
    } else if (accept("foreign")) {
        expect("key");
        k.kind = ConstraintDef::ForeignKey;
        expectOp("(");
        do {
            k.columns << name();
        } while (acceptOp(","));
        expectOp(")");
        references(&k);
        return k;
    } else {
        syntaxError(peek());
    }
    if (!accept("clustered"))
        accept("nonclustered");
    expectOp("(");
    do {
        k.columns << name();
        // A sort direction after a key column is accepted and not kept.
        if (!accept("asc"))
            accept("desc");
    } while (acceptOp(","));
    expectOp(")");
    return k;
}

// Looks at the next token without consuming it, so that tableConstraint and columnDef can both
// start from the same place.
bool Parser::startsConstraint() const
{
    return peek().is("constraint") || peek().is("primary") || peek().is("unique") ||
           peek().is("check") || peek().is("foreign");
}

StmtP Parser::createStatement()
{
    expect("create");
    // createRoutine is tried first and yields null when no routine follows. The tests below then
    // expect to stand on the word right after CREATE.
    if (StmtP r = createRoutine(false))
        return r;
    if (accept("database")) {
        auto s = make(Stmt::CreateDatabase);
        s->target.parts << name();
        // The file and collation options are skipped without being stored. Only tokens that can
        // belong to them are passed over, so a following statement is kept even without a
        // semicolon: in CREATE DATABASE d COLLATE x SELECT 1, x is skipped because COLLATE
        // precedes it, and SELECT ends the loop.
        while (peek().kind != Tok::End && !peek().isOp(";") && !peek().is("go") &&
               (peek().is("on") || peek().is("log") || peek().isOp("(") || peek().isOp(")") ||
                peek().isOp(",") || peek().isOp("=") || peek().kind == Tok::String ||
                peek().kind == Tok::Integer || peek().is("primary") || peek().is("collate") ||
                peek().is("name") || peek().is("filename") || peek().is("size") ||
                peek().is("maxsize") || peek().is("filegrowth") || peek().is("unlimited") ||
                (peek().kind == Tok::Ident && peek(-1).is("collate"))))
            next();
        return s;
    }
    if (accept("table")) {
        auto s = make(Stmt::CreateTable);
        s->target = objectName();
        expectOp("(");
        do {
            if (peek().isOp(")"))
                break; // a trailing comma
            if (startsConstraint())
                s->constraints.push_back(tableConstraint());
            else
                s->columnDefs.push_back(columnDef());
        } while (acceptOp(","));
        expectOp(")");
        // The filegroup name is read and dropped.
        if (accept("on"))
            name();
        return s;
    }
    // UNIQUE and CLUSTERED stand before INDEX, so they are consumed before it is certain that an
    // index follows. If none does, the error at the end names the word found there.
    bool uniqueIdx = accept("unique");
    if (!accept("clustered"))
        accept("nonclustered");
    if (accept("index")) {
        auto s = make(Stmt::CreateIndex);
        s->uniqueIndex = uniqueIdx;
        s->indexName = name();
        expect("on");
        s->target = objectName();
        expectOp("(");
        do {
            s->columns << name();
            if (!accept("asc"))
                accept("desc");
        } while (acceptOp(","));
        expectOp(")");
        if (accept("with")) {
            // index options are accepted and have no effect here
            if (acceptOp("(")) {
                // The opening bracket is already consumed, hence the start at 1. For (A = (1)) the
                // depth goes 1, 2, 1, 0, and the last bracket is consumed by the same turn that
                // reaches 0. The test for End stops the loop when the text runs out.
                int depth = 1;
                while (depth > 0 && peek().kind != Tok::End) {
                    if (peek().isOp("("))
                        ++depth;
                    if (peek().isOp(")"))
                        --depth;
                    next();
                }
            } else {
                name();
            }
        }
        return s;
    }
    // unsupported must throw, as there is no statement to return here.
    unsupported(QStringLiteral("CREATE %1").arg(peek().text.toUpper()));
}

StmtP Parser::alterStatement()
{
    expect("alter");
    if (StmtP r = createRoutine(true))
        return r;
    if (!accept("table"))
        unsupported(QStringLiteral("ALTER %1").arg(peek().text.toUpper()));
    auto s = make(Stmt::AlterTable);
    s->target = objectName();
    if (peek().is("with") && (peek(1).is("check") || peek(1).is("nocheck"))) {
        next();
        // WITH CHECK and WITH NOCHECK are both consumed here, and only the second sets noCheck.
        // Either must be followed by ADD.
        s->noCheck = next().is("nocheck");
        if (!peek().is("add"))
            syntaxError(peek());
    }
    if (accept("add")) {
        // The first item decides the action. After a constraint, each further item must be a
        // constraint too, whereas a list that starts with a column may mix both, so code handling
        // ADD has to look at columnDefs and constraints.
        if (startsConstraint()) {
            s->alterAction = QStringLiteral("ADDCONSTRAINT");
            do {
                s->constraints.push_back(tableConstraint());
            } while (acceptOp(","));
        } else {
            s->alterAction = QStringLiteral("ADD");
            do {
                if (startsConstraint())
                    s->constraints.push_back(tableConstraint());
                else
                    s->columnDefs.push_back(columnDef());
            } while (acceptOp(","));
        }
        return s;
    }
    if (accept("drop")) {
        if (accept("constraint")) {
            s->alterAction = QStringLiteral("DROPCONSTRAINT");
            do {
                s->dropNames << name();
            } while (acceptOp(","));
            return s;
        }
        accept("column");
        s->alterAction = QStringLiteral("DROPCOLUMN");
        do {
            // COLUMN may be repeated before each name, so DROP COLUMN a, b and DROP COLUMN a,
            // COLUMN b give the same dropNames.
            accept("column");
            s->dropNames << name();
        } while (acceptOp(","));
        return s;
    }
    if (peek().is("alter") && peek(1).is("column")) {
        next();
        next();
        s->alterAction = QStringLiteral("ALTERCOLUMN");
        // The new definition is parsed like one in CREATE TABLE, with exactly one entry in
        // columnDefs. Its nullSpecified tells whether nullability was written out.
        s->columnDefs.push_back(columnDef());
        return s;
    }
    syntaxError(peek());
}

StmtP Parser::dropStatement()
{
    expect("drop");
    if (accept("table")) {
        auto s = make(Stmt::DropTable);
        if (peek().is("if") && peek(1).is("exists")) {
            next();
            next();
            // One IF EXISTS covers the entire list of tables.
            s->ifExists = true;
        }
        do {
            s->names.push_back(objectName());
        } while (acceptOp(","));
        return s;
    }
    if (accept("index")) {
        auto s = make(Stmt::DropIndex);
        do {
            ObjectName n = objectName();
            // Both spellings end up as the table's parts followed by the index name: ix ON dbo.t
            // becomes dbo, t, ix, while the form t.ix already has that order.
            if (accept("on")) {
                ObjectName t = objectName();
                t.parts << n.name();
                n = t;
            }
            s->names.push_back(n);
        } while (acceptOp(","));
        return s;
    }
    Stmt::Kind k = Stmt::Empty;
    if (accept("view"))
        k = Stmt::DropView;
    else if (accept("procedure") || accept("proc"))
        k = Stmt::DropProc;
    else if (peek().is("function"))
        k = Stmt::DropProc; // option "function", below
    else if (accept("trigger"))
        k = Stmt::DropTrigger;
    else if (accept("database"))
        k = Stmt::DropDatabase;
    else
        unsupported(QStringLiteral("DROP %1").arg(peek().text.toUpper()));
    auto s = make(k);
    // FUNCTION was only peeked at above because the statement did not exist yet. Consuming it here
    // sets the flag that separates a function from a procedure, as both have the kind DropProc.
    if (accept("function"))
        s->isFunction = true;
    do {
        s->names.push_back(objectName());
    } while (acceptOp(","));
    return s;
}

} // namespace sqlserver
