#pragma once
// The provider of the embedded SQL Server (platform/sqlserver): sessions on the server of the
// default data folder, values and column metadata mapped to ADO types as SQL Server's OLE DB
// provider maps them.

#include "ado/Error.h"
#include "ado/Provider.h"

namespace sqlserver {
struct ColumnInfo;
struct TypeInfo;
struct Value;
class SqlError;
} // namespace sqlserver

namespace ado {

class EmbeddedProvider : public Provider
{
public:
    QString name() const override { return QStringLiteral("SQLOLEDB"); }
    std::unique_ptr<ProviderSession> open(const OpenRequest &request) override;
};

// The mappings, open to the tests.
ColumnMeta columnMetaOf(const sqlserver::ColumnInfo &column);
Variant variantOf(const sqlserver::Value &value, const sqlserver::TypeInfo &type);
void valueOf(const Variant &variant, sqlserver::Value *value, sqlserver::TypeInfo *type);
Error errorOf(const sqlserver::SqlError &error);

} // namespace ado
