#pragma once
// The provider of remote SQL Servers, on FreeTDS's DB-Library (built with MSDBLIB). Every
// session is encrypted (the provider's own freetds.conf requires it), speaks UTF-8, starts
// with SQL Server's OLE DB session options and reads each batch to its end before it returns,
// so several Recordsets stay open on one connection. Base tables and keys come from
// sp_describe_first_result_set at the first edit, kept per text on the session.

#include "ado/Provider.h"

namespace ado {

class FreeTdsProvider : public Provider
{
public:
    QString name() const override { return QStringLiteral("SQLOLEDB"); }
    std::unique_ptr<ProviderSession> open(const OpenRequest &request) override;
};

// The batch that asks for the base columns of a text's first result set, and the base
// columns read from its result (visible columns in order), open to the tests.
QString describeBatchOf(const QString &text);
bool applyDescription(const ResultData &description, QVector<ColumnMeta> *columns);

} // namespace ado
