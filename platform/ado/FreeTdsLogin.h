#pragma once
// What the remote provider needs without DB-Library itself: the FreeTDS login a connection
// string asks for, the servers of the FreeTDS configuration files, the private configuration
// that makes every session encrypted, and SQL Server's and DB-Library's numbers as ado::Error.

#include "ado/Error.h"
#include "ado/Provider.h"

#include <QString>
#include <QStringList>

namespace ado {

struct FreeTdsLogin
{
    QString server;   // "HOST:PORT", "HOST\INSTANCE", "HOST" or a freetds.conf section
    QString database; // "" = the login's default database
    QString user;     // "" = Kerberos (the integrated login)
    QString password;
    int loginTimeout = 15; // seconds
    QString charset = QStringLiteral("UTF-8");
};

// The server as FreeTDS names it: "HOST,PORT" and "tcp:HOST,PORT" become "HOST:PORT"; instance
// names and freetds.conf sections pass unchanged.
QString freeTdsServerName(const QString &dataSource);

// The login for an open request. False with a reason for a "Connect Timeout" that is no
// number of seconds or an "Encrypt" value that is not a yes or no; "Encrypt=no" does not turn
// encryption off (every session is encrypted).
bool freeTdsLoginOf(const OpenRequest &request, FreeTdsLogin *out, QString *why);

// The sections with a "host" of the FreeTDS files ($FREETDSCONF, ~/.freetds.conf, the
// system's), in that order, each name once, without Debian's examples egServer50 and
// egServer73.
QStringList freeTdsConfiguredServers();
// The sections with a "host" in one file's text.
QStringList freeTdsServersIn(const QString &confText);
// The configuration files FreeTDS reads, as the user set them up (before the provider put its
// own in front), in FreeTDS's order; missing files left out.
QStringList freeTdsConfigFiles();

// The text of the provider's own configuration: the [global] and server sections of the
// user's files (the first file that has a section gives it), each ending with
// "encryption = require", so no login leaves the computer in clear.
QString freeTdsEncryptedConfig(const QStringList &files);

// Every section name of a file's text ([global] excluded).
QStringList freeTdsSectionsIn(const QString &confText);
// A section of the provider's configuration for a server that no file names ("HOST:PORT",
// "HOST\INSTANCE", "HOST"): FreeTDS then finds every server in the provider's file and reads
// no [global] of the user's files, which could turn encryption off.
QString freeTdsServerSection(const QString &section, const QString &server);

// Puts the provider's configuration file in front (FREETDSCONF), keeping the user's setting
// for freeTdsConfigFiles.
void useFreeTdsConfig(const QString &path);

// A message of the server (library = false) or an error of DB-Library (library = true, the
// number one of DB-Library's SYBE... numbers), as the handlers received it.
struct FreeTdsMessage
{
    int number = 0;
    int severity = 0;
    int state = 0;
    QString text;
    bool library = false;
};

// A message of the server as ADO gives it: 208/3701 a missing object, 2627/2601/547/515 an
// integrity violation, 8152 and 2628 truncation (2628 counted as 8152), 18456 a failed login,
// 4060 a database that cannot be opened; severity 20 and up ends the session (a broken
// connection).
Error freeTdsServerError(const FreeTdsMessage &message);

// The error of a login that failed, from what the handlers received while it ran: a server
// that never answered (no socket, unknown name, time-out) as "does not exist or access
// denied"; else the server's own error (18456, 4060); else a refused Kerberos login as a
// failed login; else a server that cannot encrypt.
Error freeTdsOpenError(const QVector<FreeTdsMessage> &messages, bool kerberos, const QString &server);

// The first error of a batch (DECISIONS: Execute raises the first), or false when there is
// none: server messages of severity 10 and below are no errors; a time-out; a connection that
// died (DB-Library's read, write and end-of-file errors, or `dead`).
bool freeTdsBatchError(const QVector<FreeTdsMessage> &messages, bool dead, Error *out);

// The texts ADO gives for a server that does not answer, a broken connection, a statement
// that ran out of time and a server that cannot encrypt.
Error serverNotFoundError();
Error brokenConnectionError();
Error timeoutError();
Error encryptionRefusedError(const QString &server);

} // namespace ado
