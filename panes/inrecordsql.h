#pragma once
// The SQL texts of the piece-work entry's lists, free of widgets: the placeholders of the
// configured drop-down and type-ahead texts, and the initials search on the workers' names.

#include <QString>

#include <array>
#include <utility>
#include <vector>

// The branch condition of %pk1%: everything for admin and the designer, else the rows of the
// user's branch value (a literal, ' doubled) and those of no branch.
QString Pk1Condition(const QString &userName, const QString &branchFilter);

// A configured text with %pk1% (condition, as structure) and the values %gor%, %nur% and
// %cutext% replaced in one pass over the text, each by the value rule for the place it stands
// in: a value holding one of the placeholders is not expanded again. values: placeholder and
// value; the pk1 condition, when given, goes in as written.
QString FillListSql(const QString &configured,
                    const std::vector<std::pair<QString, QString>> &values,
                    const QString &pk1Condition = QString());

// The worker list of the initials search for typed (trimmed, at most 20 characters kept),
// or an empty text when a character is not a to z. initials: ch0 to ch26; branchCode: the
// user's branch code, empty for none. The boundaries and the code go in as literals.
QString InitialsSql(const QString &typed, const std::array<QString, 27> &initials,
                    const QString &branchCode);
