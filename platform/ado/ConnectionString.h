#pragma once
// Connection strings in both forms the program builds:
//   "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=..;PassWord=..;Initial Catalog=..;Data Source=.."
//   "Driver={SQL Server};Server=..;Database=..;Uid=..;pwd=.."
// Keys are case-insensitive; blanks around keys and values are ignored; a value may be
// enclosed in double or single quotes (the same quote doubled inside stands for itself) or, as
// ODBC writes it, in braces ("}}" inside stands for "}"). "==" in a key is a literal "=".
// When a key occurs twice the last one counts.

#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

namespace ado {

class ConnectionString
{
public:
    // Parses the text. Returns false with a reason for an unbalanced quote or a pair without
    // "=".
    static bool parse(const QString &text, ConnectionString *out, QString *error = nullptr);

    bool contains(const QString &key) const;
    QString value(const QString &key) const; // "" when missing
    QStringList keys() const;                // in order of first appearance, as written

    // The values under their synonyms.
    QString provider() const; // Provider
    QString driver() const;   // Driver (braces removed)
    QString server() const;   // Data Source, Server, Address, Addr, Network Address
    QString database() const; // Initial Catalog, Database
    QString user() const;     // User ID, UID, User
    QString password() const; // Password, PWD

    // The pairs written out again, values quoted where needed; without the password when
    // withPassword is false.
    QString toString(bool withPassword = true) const;

    // True when the provider or driver names SQL Server (SQLOLEDB, the native clients, the
    // ODBC drivers "SQL Server" and "... for SQL Server").
    bool namesSqlServer() const;

private:
    QString first(std::initializer_list<const char *> names) const;
    QVector<std::pair<QString, QString>> m_pairs; // key as written, value
};

// A value made safe for a connection string: returned unchanged when it holds nothing
// special, else enclosed in double quotes with embedded double quotes doubled (or in single
// quotes when it holds double quotes but no single quote), so that a ';' in a password
// cannot add an attribute.
QString quoteConnectionValue(const QString &value);

} // namespace ado
