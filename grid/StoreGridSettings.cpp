/*
 * Moves a settings file into the table gridini and removes the file once its rows are committed.
 * StoreGridSettings drives it: it deletes the set's old rows, then has one row inserted per key,
 * all in one transaction. The helpers read the file anew for each value and run their statements
 * through the shared command, so they rely on the caller holding the connection lock. A failed key
 * is reported upwards as false, and the caller decides whether that undoes the whole set.
 */
#include "StoreGridSettings.h"

#include "DbShared.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"

#include "ado/Command.h"
#include "ado/Connection.h"
#include "ado/Error.h"

#include <QFile>

#include <optional>

namespace {

const QString kFile = QStringLiteral("gridini");
const QString kFileIni = QStringLiteral("fileini");
const QString kGrid = QStringLiteral("grid");
const QString kFailed = QStringLiteral("存入时发生异常，请稍后再试");
const QString kStored = QStringLiteral("设定已成功载入系统。");

// Values are bound to the question marks by position, so their order must follow the statement's
// columns. The command is shared, hence its parameters are cleared before each run. Errors pass on
// to the caller.
void runWithValues(const QString &sql, const QVector<ado::Variant> &values)
{
    CloseSharedRecordset();
    g_command->setCommandType(ado::adCmdText);
    g_command->setCommandText(sql);
    g_command->Parameters().clear();
    g_command->Execute(nullptr, values);
}

// A number of the set, or nothing: the column takes numbers only.
std::optional<qint64> fileNumber(const QString &key)
{
    bool ok = false;
    const qint64 n = GetIniString(kFile, kFileIni, key, QString()).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// One row for the key; true when the key is empty (no row) or its row was stored.
bool StoreGridSetting(const QString &key)
{
    const QString value = GetIniString(kFile, kGrid, key, QString());
    if (value.isEmpty())
        return true;
    // The three numbers are the same for the whole set, while stext takes the value and note the
    // key: readonly=1 is stored with stext "1" and note "readonly".
    const auto id = fileNumber(QStringLiteral("id"));
    const auto tab = fileNumber(QStringLiteral("tab"));
    const auto sort = fileNumber(QStringLiteral("sort"));
    if (!id || !tab || !sort)
        return false;
    try {
        runWithValues(
            QStringLiteral("insert into gridini(sid,stab,stext,ssort,note) values(?,?,?,?,?)"),
            {ado::Variant(*id), ado::Variant(*tab), ado::Variant(value), ado::Variant(*sort),
             ado::Variant(key)});
        return true;
    } catch (const ado::Error &) {
        // The error ends here as false, which lets the caption loop go on after a refused row
        // while a required key stops the upload.
        return false;
    }
}

} // namespace

const QStringList &RequiredGridSettingKeys()
{
    static const QStringList keys{
        QStringLiteral("readonly"), QStringLiteral("ispopu"),     QStringLiteral("nodep"),
        QStringLiteral("source"),   QStringLiteral("arrange"),    QStringLiteral("fil"),
        QStringLiteral("blank"),    QStringLiteral("add"),        QStringLiteral("inexport"),
        QStringLiteral("save"),     QStringLiteral("cancel"),     QStringLiteral("delete"),
        QStringLiteral("savecaip"), QStringLiteral("cancelcaip"), QStringLiteral("deletecaip")};
    return keys;
}

bool StoreGridSettings()
{
    const auto id = fileNumber(QStringLiteral("id"));
    bool stored = false;
    // A set id that is no number, or no connection or command, skips the database work and ends in
    // the failure message.
    if (id && g_connection && g_command) {
        auto lock = LockSharedConnection();
        try {
            g_connection->BeginTrans();
            try {
                runWithValues(QStringLiteral("delete from gridini where sid=?"),
                              {ado::Variant(*id)});
                bool complete = true;
                for (const QString &key : RequiredGridSettingKeys()) {
                    if (!StoreGridSetting(key)) {
                        complete = false;
                        break;
                    }
                }
                if (complete) {
                    for (int i = 0; i < 6; ++i)
                        StoreGridSetting(QStringLiteral("tabcaip") + QString::number(i));
                    g_connection->CommitTrans();
                    // Set only after the commit has returned, so an error raised by the commit
                    // itself still counts as not stored and goes to the rollback below.
                    stored = true;
                } else {
                    g_connection->RollbackTrans();
                }
            } catch (const ado::Error &) {
                // An error of this rollback is caught by the outer handler.
                g_connection->RollbackTrans();
            }
        } catch (const ado::Error &) {
            // no transaction could be begun or ended: nothing is taken as stored
        }
    }
    // The lock has been released by now, so neither message box keeps the connection waiting for
    // the user.
    if (!stored) {
        AfxMessageBox(kFailed);
        return false;
    }
    // The file goes only after the commit, because until then it is the sole copy of the new
    // settings.
    QFile::remove(IniFilePath(kFile));
    AfxMessageBox(kStored);
    return true;
}
