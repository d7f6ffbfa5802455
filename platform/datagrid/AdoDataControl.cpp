#include "datagrid/AdoDataControl.h"

#include "ado/Connection.h"

namespace datagrid {

namespace {

// A table or procedure name as a delimited identifier, unless it is one already or is
// qualified ("owner.name", "[a b]").
QString identifier(const QString &name)
{
    const QString n = name.trimmed();
    if (n.startsWith(u'[') || n.contains(u'.'))
        return n;
    QString q = n;
    q.replace(u']', QStringLiteral("]]"));
    return u'[' + q + u']';
}

} // namespace

AdoDataControl::AdoDataControl(QWidget *parent) : QWidget(parent)
{
    // The pane moves the focus here after it wrote a picture field.
    setFocusPolicy(Qt::StrongFocus);
}

AdoDataControl::~AdoDataControl() = default;

void AdoDataControl::setConnectionString(const QString &text)
{
    m_connectionString = text;
}

QString AdoDataControl::sourceText() const
{
    switch (m_commandType) {
    case adCmdTable:
        return QStringLiteral("select * from ") + identifier(m_recordSource);
    case adCmdStoredProc:
        return QStringLiteral("exec ") + identifier(m_recordSource);
    default:
        return m_recordSource;
    }
}

void AdoDataControl::Refresh()
{
    if (m_recordSource.trimmed().isEmpty())
        throw ado::Error::fromAdo(ado::adErrInvalidArgument, QStringLiteral("RecordSource"));
    if (!m_connection || m_connection->State() != ado::adStateOpen
        || m_openedWith != m_connectionString) {
        auto connection = ado::Connection::create();
        connection->Open(m_connectionString);
        // The old connection closes with the last Recordset that uses it.
        m_connection = connection;
        m_openedWith = m_connectionString;
    }
    auto rs = ado::Recordset::create();
    rs->Open(sourceText(), m_connection, ado::adOpenStatic, m_lockType);
    m_recordset = rs;
    emit RecordsetChanged();
}

} // namespace datagrid
