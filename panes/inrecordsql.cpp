/*
 * Builds the SQL texts behind the entry's lists and runs none of them. Pk1Condition gives the
 * branch condition that FillListSql can set into a configured text along with the other values,
 * while InitialsSql writes the worker search from typed letters. Values go in as literals, so
 * quoting rests on the SqlText helpers.
 */
#include "inrecordsql.h"

#include "Globals.h"
#include "SqlText.h"

#include <QStringList>

namespace {

// Stands for every placeholder while the one pass runs; a settings text, read from the
// program's code page, never holds this non-character.
const QString kMark = QString(QChar(0xFFFF));

} // namespace

// The like '%' matches any potext1 that is not null, so with the null test the first form lets all
// rows through and still fits where a condition is expected.
QString Pk1Condition(const QString &userName, const QString &branchFilter)
{
    if (userName == ADMIN_ACCOUNT || userName == DESIGNER_ACCOUNT)
        return QStringLiteral("( potext1 like '%' or potext1 is null )");
    return QStringLiteral("( potext1=") + SqlTextLiteral(branchFilter)
           + QStringLiteral(" or potext1 is null )");
}

QString FillListSql(const QString &configured,
                    const std::vector<std::pair<QString, QString>> &values,
                    const QString &pk1Condition)
{
    // Each placeholder found, left to right, becomes the mark; the marks are then replaced in
    // order, and a replaced text is never searched again.
    struct Found
    {
        // Points into the caller's values or pk1Condition, which outlive the call; nothing is
        // copied.
        const QString *value;
        bool structure;
    };
    const QString pk1 = QStringLiteral("%pk1%");
    std::vector<Found> order;
    QString sql;
    for (qsizetype i = 0; i < configured.size();) {
        bool matched = false;
        // A null condition leaves %pk1% in the text as it stands.
        if (!pk1Condition.isNull() && QStringView(configured).mid(i).startsWith(pk1)) {
            order.push_back({&pk1Condition, true});
            sql += kMark;
            i += pk1.size();
            matched = true;
        }
        for (const auto &[name, value] : values) {
            if (matched || !QStringView(configured).mid(i).startsWith(name))
                continue;
            order.push_back({&value, false});
            sql += kMark;
            i += name.size();
            matched = true;
        }
        if (!matched)
            sql += configured[i++];
    }
    size_t next = 0;
    ReplaceSqlMacro(sql, kMark, [&](SqlPlace place) {
        // The marks must be visited left to right, once each, for next to pair them with the
        // entries of order.
        const Found &f = order[next++];
        return f.structure ? SqlStructureIn(place, *f.value) : SqlValueIn(place, *f.value);
    });
    return sql;
}

QString InitialsSql(const QString &typed, const std::array<QString, 27> &initials,
                    const QString &branchCode)
{
    const QString letters = typed.trimmed().left(20);
    if (letters.isEmpty())
        return QString();
    for (const QChar c : letters) {
        if (c < u'a' || c > u'z')
            return QString();
    }
    QStringList terms;
    // The first four letters count; later ones are checked but add no term. "wx" asks for a first
    // character from initials[22] up to but not including initials[23], and a second from
    // initials[23] to before initials[24]. A z needs initials[26], hence 27 boundaries.
    for (qsizetype k = 0; k < qMin<qsizetype>(4, letters.size()); ++k) {
        const int n = letters[k].unicode() - u'a';
        const QString character = QStringLiteral("substring(name,%1,1)").arg(k + 1);
        terms << character + QStringLiteral(">=") + SqlTextLiteral(initials[n])
                     + QStringLiteral(" and ") + character + u'<'
                     + SqlTextLiteral(initials[n + 1]);
    }
    QString branch;
    if (!branchCode.isEmpty())
        branch = QStringLiteral(" and substring(wheelcord,1,%1)=").arg(branchCode.size())
                 + SqlTextLiteral(branchCode);
    return QStringLiteral("select rtrim(ltrim(workno))+' '+ rtrim(ltrim(name)) as d  "
                          "from personview where ( outday is null ")
           + branch + QStringLiteral(" ) and (") + terms.join(QStringLiteral(" and "))
           + u')';
}
