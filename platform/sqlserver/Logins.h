#pragma once
// What the server keeps in master besides tables: logins with their Argon2id password hashes
// and server roles, the configuration options of sp_configure, and the list of databases with
// their state. One object per Server, on a connection of its own to master.sqlite; every
// member is safe to call from any thread.

#include "SqlServer.h"

#include <QHash>
#include <QMutex>

#include <chrono>

struct sqlite3;

namespace sqlserver {

class Logins
{
public:
    // Throws SqlError 4060 when master cannot be opened or made. newMaster: master.sqlite was
    // just made for a new data folder. An existing master without the logins table (empty,
    // damaged, or its tables gone) is refused with the file's name, never made again: the
    // SQL logins would be lost without a word.
    Logins(const QString &dataFolder, bool newMaster);
    ~Logins();

    // The integrated login: the operating-system user who owns the data folder (sysadmin).
    QString integratedLogin() const { return m_integrated; }

    // Checks a login and its password: the login's name as stored. An empty login is the
    // integrated one. Throws SqlError 18456 on an unknown login or a wrong password. A check
    // that succeeded is remembered (as a keyed hash, never the password) for that login and
    // password, so repeated opens do not pay for Argon2id again.
    //
    // Against guessing: an unknown login costs what a wrong password costs (it is checked
    // against a hash of its own), so login names cannot be found by timing; and after failures
    // of one login name every further check of it first waits pauseBefore(), which doubles with
    // each failure and ends with a success.
    QString authenticate(const QString &login, const QString &password);
    std::chrono::milliseconds pauseBefore(const QString &login);

    // The longest password kept (SQL Server's sysname); a longer one is refused when it is
    // set, never cut.
    static constexpr int kMaxPasswordLength = 128;

    struct Login
    {
        QString name;
        QString defaultDatabase;
        QString language;
        bool windows = false;
    };
    bool find(const QString &name, Login *out = nullptr);
    bool checkPassword(const QString &name, const QString &password);

    void add(const QString &name, const QString &password, const QString &defaultDatabase,
             const QString &language);
    void drop(const QString &name);
    void setPassword(const QString &name, const QString &password);

    static bool isServerRole(const QString &role);
    bool isMember(const QString &login, const QString &role);
    void addToRole(const QString &login, const QString &role);
    void dropFromRole(const QString &login, const QString &role);

    // sp_configure
    struct Option
    {
        QString name;
        int minimum = 0, maximum = 1;
        int config = 0, run = 0;
        bool advanced = false;
    };
    QVector<Option> options();
    bool option(const QString &name, Option *out);
    void setOption(const QString &name, int value); // name as listed
    void reconfigure();                              // run values := config values
    int runValue(const QString &name);

    // sysdatabases
    void registerDatabase(const QString &name);
    void unregisterDatabase(const QString &name);
    bool isRestoring(const QString &name);
    void setRestoring(const QString &name, bool restoring);

private:
    void prepare(const QString &dataFolder, bool newMaster); // the tables and views of master
    QByteArray verifiedMark(const QString &storedHash, const QString &password) const;
    void failed(const QString &login); // counts a failure and throws 18456
    QString unknownLoginHash();

    struct Failures
    {
        int count = 0;
        qint64 lastMs = 0; // QDateTime::currentMSecsSinceEpoch of the last one
    };

    QMutex m_mutex;
    sqlite3 *m_db = nullptr;
    QString m_folder;
    QString m_integrated;
    QHash<QString, QByteArray> m_verified; // lower-case login -> mark of hash and password
    QByteArray m_key;                      // per process, for the marks
    QHash<QString, Failures> m_failures;   // lower-case login -> failures since its last success
    QString m_unknownHash;                 // a hash of a random password, made on first need
};

} // namespace sqlserver
