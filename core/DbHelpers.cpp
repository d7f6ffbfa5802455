/*
 * Reads single values, updates single columns and asks the server's date through the shared
 * command object. Each of these three operations takes the connection lock, and the two reads copy
 * their result into local variables and close the shared Recordset before the lock is released.
 * Message boxes appear after that, so no lock taken here is held while a box waits for the user.
 */
#include "DbHelpers.h"

#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "SqlText.h"

#include "ado/Ado.h"

#include <QRegularExpression>

namespace {

// A number as UpdateValue accepts it for a numeric update.
bool isNumber(const QString &value)
{
    // Digits may stand on either side of the point: "5.", ".5" and " -3 " match, while an empty
    // text, "." and "1e5" do not.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return number.match(value).hasMatch();
}

} // namespace

void CloseSharedRecordset()
{
    if (g_recordset && g_recordset->State() == ado::adStateOpen)
        g_recordset->Close();
}

void RunSharedLookup(const QString &sql)
{
    CloseSharedRecordset();
    // Throwing lets callers handle a missing command object in the same catch as a failing
    // statement.
    if (!g_command)
        throw ado::Error::fromAdo(ado::adErrObjectClosed);
    g_command->setCommandText(sql);
    g_command->setCommandType(ado::adCmdText);
    g_recordset = g_command->Execute();
}

std::unique_lock<std::recursive_mutex> LockSharedConnection()
{
    // The mutex is recursive, so a thread that already holds the lock can call these helpers
    // without blocking itself.
    return g_connection ? g_connection->lock() : std::unique_lock<std::recursive_mutex>();
}

QString SelectValue(const QString &table, const QString &column, const QString &condition)
{
    const QString sql = QStringLiteral("select ") + column + QStringLiteral(" from ") + table
                        + QStringLiteral(" where ") + condition;
    QString value;
    QString failedText;
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(sql);
            // A failure while reading the value (a column name the result does not have) is
            // handled like a failing select.
            if (!(g_recordset->BOF() && g_recordset->EndOfFile()))
                value = VariantToText(g_recordset->Fields().Item(column).Value());
        } catch (const ado::Error &) {
            failed = true;
            // Copied under the lock, because another thread may set a new command text once it is
            // released.
            failedText = g_command ? g_command->CommandText() : sql;
        }
        CloseSharedRecordset();
    }
    if (failed) {
        if (g_userName == DESIGNER_ACCOUNT)
            AfxMessageBox(MaskPassword(failedText));
        // A failed select and a select without rows give the same empty text, so the caller cannot
        // tell them apart.
        return QString();
    }
    return ExpandGlobalMacros(value);
}

bool UpdateValue(const QString &table, const QString &column, const QString &value,
                 const QString &condition, bool numeric)
{
    QString literal;
    if (numeric) {
        // Only a number goes in unquoted, so no text can change what the statement does.
        if (!isNumber(value))
            return false;
        literal = value.trimmed();
    } else {
        literal = SqlTextLiteral(value);
    }
    const QString sql = QStringLiteral("update ") + table + QStringLiteral(" set ") + column
                        + u'=' + literal + QStringLiteral(" where ") + condition;

    auto lock = LockSharedConnection();
    try {
        if (!g_command)
            return false;
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        g_command->Execute();
    } catch (const ado::Error &) {
        return false;
    }
    // True means that the statement ran; a condition that selects no row also ends here.
    return true;
}

QString GetServerDate()
{
    QString date;
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(QStringLiteral("select getdate() as tim "));
            date = VariantToText(g_recordset->Fields().Item(QStringLiteral("tim")).Value());
        } catch (const ado::Error &) {
            failed = true;
        }
        CloseSharedRecordset();
    }
    // An empty date counts as a failure too, since VariantToText gives an empty text for null and
    // for types it does not convert.
    if (failed || date.isEmpty()) {
        AfxMessageBox(DB_ERROR_AGAIN);
        EndProgram(1); // exit code 1: the program did not end normally
    }
    g_workString = date;
    return date;
}
