#pragma once
// ADODB.Command: a text command on an active connection, with '?' parameter markers.

#include "ado/Error.h"
#include "ado/Variant.h"

#include <QString>
#include <QVector>

#include <memory>

namespace ado {

class Connection;
class Recordset;

enum CommandTypeEnum { adCmdText = 1, adCmdUnknown = 8 };
enum ParameterDirectionEnum { adParamInput = 1 };

struct Parameter
{
    QString Name;
    DataType Type = adVariant;
    ParameterDirectionEnum Direction = adParamInput;
    qint64 Size = 0;
    Variant Value;
};

class Parameters
{
public:
    void Append(const Parameter &p) { m_items.append(p); }
    int Count() const { return int(m_items.size()); }
    Parameter &Item(int index);             // throws adErrItemNotFound
    Parameter &Item(const QString &name);   // case-insensitive; throws adErrItemNotFound
    void Delete(int index);
    void clear() { m_items.clear(); }
    const QVector<Parameter> &items() const { return m_items; }

private:
    QVector<Parameter> m_items;
};

class Command
{
public:
    static std::shared_ptr<Command> create();

    std::shared_ptr<Connection> ActiveConnection() const { return m_connection; }
    void setActiveConnection(std::shared_ptr<Connection> connection) { m_connection = std::move(connection); }

    QString CommandText() const { return m_text; }
    void setCommandText(const QString &text) { m_text = text; }

    // Text commands only: adCmdText (and adCmdUnknown, taken as text); others throw
    // adErrInvalidArgument when set.
    CommandTypeEnum CommandType() const { return m_type; }
    void setCommandType(CommandTypeEnum type);

    ado::Parameters &Parameters() { return m_parameters; }
    static Parameter CreateParameter(const QString &name, DataType type,
                                     ParameterDirectionEnum direction = adParamInput,
                                     qint64 size = 0, const Variant &value = Variant());

    // Runs the command text with the Parameters (or with `parameters` when given, which bind
    // the markers in order). Returns the first result set as a read-only Recordset, closed when
    // there is none; recordsAffected: the rows of the DML statements, summed. Throws Error
    // (adErrObjectClosed without an open active connection).
    std::shared_ptr<Recordset> Execute(qint64 *recordsAffected = nullptr,
                                       const QVector<Variant> &parameters = {});

private:
    Command() = default;
    std::shared_ptr<Connection> m_connection;
    QString m_text;
    CommandTypeEnum m_type = adCmdText;
    ado::Parameters m_parameters;
};

} // namespace ado
