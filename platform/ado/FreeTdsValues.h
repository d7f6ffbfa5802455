#pragma once
// Values between DB-Library and ADO: the columns of a result as SQL Server's OLE DB provider
// describes them, the cells as DB-Library hands them over, and the '?' parameters of a
// command as a call of sp_executesql with typed parameters.

#include "ado/Provider.h"
#include "ado/Variant.h"

#include <QString>
#include <QVector>

namespace ado {

// A column as dbcolinfo (DBCOL2) describes it: its type and size on the server.
struct FreeTdsColumn
{
    QString name;
    int serverType = 0;      // the TDS type (SYBINTN, XSYBNVARCHAR, SYBMSDATE, ...)
    qint64 serverMaxLength = 0; // bytes on the server (nvarchar: twice the characters)
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool identity = false;
    QString declaration; // "nvarchar(max)", "decimal(38,10)", ...
};

// The column's ADO type, sizes and flags (no base table: the rows do not say).
ColumnMeta freeTdsColumnMeta(const FreeTdsColumn &column);

// A cell as dbdata, dbdatlen and dbcoltype give it (data null: SQL NULL), as the column's ADO
// type: decimal and money exact, datetime with its 1/300 s, date, time, datetime2 and
// datetimeoffset as ISO texts, texts from UTF-8, unknown types as DB-Library's text.
Variant freeTdsVariant(int clientType, const unsigned char *data, int length, const ColumnMeta &meta);

// A batch with '?' markers (outside literals, quoted names and comments) as a call of
// sp_executesql: the markers become @P1.., each parameter declared by its value's type and
// given as a literal of that type. False with a reason when the markers and the values do not
// match in number.
bool freeTdsParameterBatch(const QString &batch, const QVector<Variant> &parameters, QString *out,
                           QString *why);

// A value as a T-SQL literal and its parameter type ("int", "nvarchar(4000)", ...).
QString freeTdsLiteral(const Variant &value);
QString freeTdsParameterType(const Variant &value);

} // namespace ado
