#include "SchemaDatabase.h"

#include "SchemaRunner.h"

namespace {

int s_databaseCount = 0;

QString text(const sqlserver::Value &value)
{
    struct Visitor
    {
        QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(const sqlserver::Decimal &v) const { return v.toString(); }
        QString operator()(double v) const { return QString::number(v, 'g', 15); }
        QString operator()(const sqlserver::DateTime &v) const { return v.toString(); }
        QString operator()(const QString &v) const { return v; }
        QString operator()(const QByteArray &v) const { return QString::fromLatin1(v.toHex()); }
    };
    return std::visit(Visitor(), value.data);
}

} // namespace

void SchemaDatabase::SetUp()
{
    m_server = sqlserver::Server::open(sqlserver::Server::defaultDataFolder());
    m_session = m_server->connect(QString(), QString());
    m_database = QStringLiteral("schematest%1").arg(++s_databaseCount);
    exec(QStringLiteral("CREATE DATABASE ") + m_database);
    exec(QStringLiteral("USE ") + m_database);
    SetSchemaSession(m_session.get());
}

void SchemaDatabase::TearDown()
{
    SetSchemaSession(nullptr);
}

void SchemaDatabase::exec(const QString &sql)
{
    try {
        m_session->execute(sql);
    } catch (const sqlserver::SqlError &e) {
        ADD_FAILURE() << "error " << e.number() << ": " << e.message().toStdString() << "\n  in "
                      << sql.toStdString();
    }
}

int SchemaDatabase::errorOf(const QString &sql, QString *message)
{
    try {
        m_session->execute(sql);
        return 0;
    } catch (const sqlserver::SqlError &e) {
        if (message)
            *message = e.message();
        return e.number();
    }
}

QStringList SchemaDatabase::rows(const QString &sql)
{
    QStringList out;
    try {
        const sqlserver::BatchResult result = m_session->execute(sql);
        if (result.resultSets.isEmpty())
            return {QStringLiteral("(no result set)")};
        for (const auto &row : result.resultSets.first().rows) {
            QStringList fields;
            for (const auto &field : row)
                fields << text(field);
            out << fields.join(u'|');
        }
    } catch (const sqlserver::SqlError &e) {
        out << QStringLiteral("error %1: %2").arg(e.number()).arg(e.message());
    }
    return out;
}

QStringList SchemaDatabase::columns(const QString &sql)
{
    QStringList out;
    try {
        const sqlserver::BatchResult result = m_session->execute(sql);
        if (result.resultSets.isEmpty())
            return {QStringLiteral("(no result set)")};
        for (const auto &column : result.resultSets.first().columns)
            out << column.name + u' ' + column.type.name()
                       + (column.nullable ? QString() : QStringLiteral(" not null"));
    } catch (const sqlserver::SqlError &e) {
        out << QStringLiteral("error %1: %2").arg(e.number()).arg(e.message());
    }
    return out;
}

QString SchemaDatabase::value(const QString &sql)
{
    const QStringList r = rows(sql);
    return r.isEmpty() ? QString() : r.first().section(u'|', 0, 0);
}

void SchemaDatabase::checkCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rows(QString::fromUtf8(c.sql)).join(u'\n').toStdString(),
                  c.expected.join(u'\n').toStdString())
            << c.sql;
    }
}
