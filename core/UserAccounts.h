#pragma once
// The SQL of the user accounts, without widgets: the accounts dialog (serctrl) shows the tree
// and calls these. An account is four things of one name: an SQL login, its database user
// with its roles, a row of accedit and a rights table copied from admin. Everything runs on
// the shared g_command under the shared connection's lock.
//
// Kept as designed: every account made here is a sysadmin login and db_owner of the database,
// since the program's own maintenance and the configured SQL texts run with the logged-in
// account's rights; and the dialog's success message names the initial password, since the
// administrator must pass it on (the one place where a password is shown).

#include <QString>
#include <QStringList>

#include <optional>

enum class AccountResult {
    Done,      // the change is made
    Unchanged, // a rename to the same name: nothing to do
    Refused,   // the name cannot be used; nothing was run that changes anything
    Failed,    // a statement failed; what this call had made is taken back where it can be
};

// The longest account name: the key of accedit is nvarchar(16).
constexpr int ACCOUNT_NAME_MAX = 16;

// The accounts of accedit other than sa, admin and 设计师, right-trimmed, in the server's
// order; nothing when the list cannot be read.
std::optional<QStringList> ListAccounts();

// Whether name (right-trimmed) may become an account: refused when it is longer than 16
// characters, holds a control character, is "sa", "admin" or "设计师" in any case, is an
// account of accedit other than renamedFrom, or names a table or view of the database; for
// a rename (renamedFrom not empty) also when a login of that name exists. Failed when the
// checks cannot be read.
AccountResult CheckAccountName(const QString &name, const QString &renamedFrom = QString());

// Adds the account: its login (an existing login of that name is kept, password included),
// the rights table copied from admin and the accedit row. Each statement runs on its own and
// the first failure stops; the login and the table made by a failed add are removed again.
AccountResult AddAccount(const QString &name);

// Renames the account: the new login is made first, so that a refused new name leaves the old
// account able to log in; then the old account's login, user and own tables go, and its row
// and rights table take the new name. A failure before the old login went takes the new login
// back.
AccountResult RenameAccount(const QString &oldName, const QString &newName);

// Removes every part of the account: the tables of its own schema, its roles, user and login,
// its rights table and its row. Every failure is ignored; the special accounts are never
// touched.
void DeleteAccount(const QString &name);
