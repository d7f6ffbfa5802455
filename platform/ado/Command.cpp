/*
 * Runs an SQL text on a connection and hands the result back as a read-only Recordset. Parameters
 * are looked up by position or by name, and Execute converts their values to their declared types
 * unless the caller passes values of its own. A bad argument, an unknown parameter or an absent
 * connection is thrown as an Error.
 */
#include "ado/Command.h"

#include "ado/Connection.h"
#include "ado/Recordset.h"

namespace ado {

Parameter &Parameters::Item(int index)
{
    if (index < 0 || index >= m_items.size())
        throw Error::fromAdo(adErrItemNotFound, QString::number(index));
    return m_items[index];
}

Parameter &Parameters::Item(const QString &name)
{
    for (Parameter &p : m_items)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw Error::fromAdo(adErrItemNotFound, name);
}

void Parameters::Delete(int index)
{
    // Called for its range check, which throws before remove can see a bad index.
    Item(index);
    m_items.remove(index);
}

std::shared_ptr<Command> Command::create()
{
    return std::shared_ptr<Command>(new Command());
}

void Command::setCommandType(CommandTypeEnum type)
{
    if (type != adCmdText && type != adCmdUnknown)
        throw Error::fromAdo(adErrInvalidArgument);
    m_type = type;
}

Parameter Command::CreateParameter(const QString &name, DataType type,
                                   ParameterDirectionEnum direction, qint64 size,
                                   const Variant &value)
{
    Parameter p;
    p.Name = name;
    p.Type = type;
    p.Direction = direction;
    p.Size = size;
    p.Value = value;
    return p;
}

std::shared_ptr<Recordset> Command::Execute(qint64 *recordsAffected, const QVector<Variant> &parameters)
{
    if (!m_connection)
        throw Error::fromAdo(adErrObjectClosed);
    QVector<Variant> values = parameters;
    // Values passed in replace the stored parameters as a whole and are not converted here.
    if (values.isEmpty()) {
        for (const Parameter &p : m_parameters.items()) {
            Variant v;
            if (!p.Value.convertTo(p.Type, &v))
                throw Error::fromAdo(adErrDataConversion, p.Name);
            values.append(v);
        }
    }
    // Held until the Recordset is built, not just for the run.
    auto guard = m_connection->lock();
    BatchOutput out = m_connection->run(m_text, values);
    if (recordsAffected) {
        // Counts of 2 and 3 give 5; a batch without counts gives -1, not 0.
        qint64 n = out.rowCounts.isEmpty() ? -1 : 0;
        for (qint64 c : out.rowCounts)
            n += c;
        *recordsAffected = n;
    }
    return Recordset::fromBatch(m_connection, m_text, std::move(out), adLockReadOnly);
}

} // namespace ado
