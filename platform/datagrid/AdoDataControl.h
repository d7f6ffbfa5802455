#pragma once
// The ADO Data Control: a Recordset over a connection of its own. ConnectionString names the
// server, database and login ("Driver={SQL Server};Server=..;Database=..;Uid=..;pwd=.."),
// RecordSource the rows (a SQL text, a table name or a procedure name, by CommandType);
// Refresh opens the Recordset, or opens it again.
//
// The Recordset is opened with batch-optimistic locking: a grid's edits stay in it until the
// owner calls UpdateBatch, which is how the grid panes decide when a cell is written.

#include "ado/Error.h"
#include "ado/Recordset.h"

#include <QWidget>

#include <memory>

namespace ado {
class Connection;
}

namespace datagrid {

// How RecordSource is read.
enum AdoCommandType { adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8 };

class AdoDataControl : public QWidget
{
    Q_OBJECT
public:
    explicit AdoDataControl(QWidget *parent = nullptr);
    ~AdoDataControl() override;

    QString ConnectionString() const { return m_connectionString; }
    // A changed string takes effect at the next Refresh (the connection is opened again).
    void setConnectionString(const QString &text);

    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString &source) { m_recordSource = source; }

    AdoCommandType CommandType() const { return m_commandType; }
    void setCommandType(AdoCommandType type) { m_commandType = type; }

    ado::LockTypeEnum LockType() const { return m_lockType; }
    void setLockType(ado::LockTypeEnum lockType) { m_lockType = lockType; }

    // Opens the connection when needed and the Recordset of RecordSource. Throws ado::Error
    // (a failed login, a bad query, ...); on failure the previous Recordset stays.
    void Refresh();

    // The Recordset of the last successful Refresh (null before it).
    std::shared_ptr<ado::Recordset> Recordset() const { return m_recordset; }
    std::shared_ptr<ado::Connection> connection() const { return m_connection; }

signals:
    // A Refresh succeeded; bound grids show the new Recordset.
    void RecordsetChanged();

private:
    QString sourceText() const;

    QString m_connectionString;
    QString m_openedWith;
    QString m_recordSource;
    AdoCommandType m_commandType = adCmdText;
    ado::LockTypeEnum m_lockType = ado::adLockBatchOptimistic;
    std::shared_ptr<ado::Connection> m_connection;
    std::shared_ptr<ado::Recordset> m_recordset;
};

} // namespace datagrid
