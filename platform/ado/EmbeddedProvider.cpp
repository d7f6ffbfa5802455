/*
 * Connects the ADO layer to the embedded SQL Server and picks the provider for a server name. A
 * batch takes one path: execute turns the parameters into server values with valueOf, the server
 * session runs the text and pushes its rows into a sink, and the sink converts each cell with
 * variantOf before storing it. Column metadata and cell values both start from the same type
 * mapping, so a field and its values agree on the ADO type. A SqlError caught while opening or
 * executing leaves as an ado::Error.
 */
#include "ado/EmbeddedProvider.h"

#include "ado/Error.h"
#include "ado/FreeTdsLogin.h"
#include "ado/FreeTdsProvider.h"
#include "shell/Shell.h"
#include "sqlserver/SqlServer.h"

namespace ado {

using sqlserver::SqlType;

namespace {

const QString kSource = QStringLiteral("Microsoft OLE DB Provider for SQL Server");

// A negative length is taken as the unbounded form of a type: a VarChar of length -1 becomes
// adLongVarChar, one of length 50 adVarChar. The switch has no default, so the return after it
// serves a value outside the listed types, with the same answer as an untyped NULL column.
DataType adoTypeOf(const sqlserver::TypeInfo &t)
{
    switch (t.type) {
    case SqlType::Null: return adVarWChar;
    case SqlType::Bit: return adBoolean;
    case SqlType::TinyInt: return adUnsignedTinyInt;
    case SqlType::SmallInt: return adSmallInt;
    case SqlType::Int: return adInteger;
    case SqlType::BigInt: return adBigInt;
    case SqlType::Decimal:
    case SqlType::Numeric: return adNumeric;
    case SqlType::Money:
    case SqlType::SmallMoney: return adCurrency;
    case SqlType::Float: return adDouble;
    case SqlType::Real: return adSingle;
    case SqlType::DateTime:
    case SqlType::SmallDateTime: return adDBTimeStamp;
    case SqlType::Char: return adChar;
    case SqlType::VarChar: return t.length < 0 ? adLongVarChar : adVarChar;
    case SqlType::NChar: return adWChar;
    case SqlType::NVarChar: return t.length < 0 ? adLongVarWChar : adVarWChar;
    case SqlType::Text: return adLongVarChar;
    case SqlType::NText: return adLongVarWChar;
    case SqlType::Binary: return adBinary;
    case SqlType::VarBinary: return t.length < 0 ? adLongVarBinary : adVarBinary;
    case SqlType::Image: return adLongVarBinary;
    case SqlType::UniqueIdentifier: return adGUID;
    }
    return adVarWChar;
}

} // namespace

// Copies the names and flags as they are and derives type, size, precision and scale from the SQL
// type. Types that set no precision or scale in the switch keep the defaults of ColumnMeta.
ColumnMeta columnMetaOf(const sqlserver::ColumnInfo &c)
{
    ColumnMeta m;
    m.name = c.name;
    m.type = adoTypeOf(c.type);
    m.nullable = c.nullable;
    m.identity = c.identity;
    m.baseTable = c.baseTable;
    m.baseSchema = c.baseSchema;
    m.baseColumn = c.baseColumn;
    m.isKey = c.isKey;
    // DefinedSize, Precision and NumericScale as the OLE DB provider reports them.
    const int big = 2147483647;
    switch (c.type.type) {
    // An ADO Boolean is a 16-bit value, hence two bytes for a one-bit column.
    case SqlType::Bit: m.definedSize = 2; m.precision = 255; break;
    case SqlType::TinyInt: m.definedSize = 1; m.precision = 3; break;
    case SqlType::SmallInt: m.definedSize = 2; m.precision = 5; break;
    case SqlType::Int: m.definedSize = 4; m.precision = 10; break;
    case SqlType::BigInt: m.definedSize = 8; m.precision = 19; break;
    case SqlType::Decimal:
    case SqlType::Numeric:
        // The size stays 19 whatever the declared precision: decimal(10,2) gives size 19,
        // precision 10, scale 2.
        m.definedSize = 19;
        m.precision = c.type.precision;
        m.numericScale = c.type.scale;
        break;
    case SqlType::Money: m.definedSize = 8; m.precision = 19; break;
    case SqlType::SmallMoney: m.definedSize = 4; m.precision = 10; break;
    case SqlType::Float: m.definedSize = 8; m.precision = 15; break;
    case SqlType::Real: m.definedSize = 4; m.precision = 7; break;
    case SqlType::DateTime: m.definedSize = 16; m.precision = 23; m.numericScale = 3; break;
    case SqlType::SmallDateTime: m.definedSize = 16; m.precision = 16; m.numericScale = 0; break;
    case SqlType::Text:
    case SqlType::Image: m.definedSize = big; break;
    // The size of a Unicode column counts characters of two bytes, so the limit is halved:
    // 2147483647 / 2 = 1073741823.
    case SqlType::NText: m.definedSize = big / 2; break;
    case SqlType::UniqueIdentifier: m.definedSize = 16; break;
    case SqlType::Char:
    case SqlType::VarChar:
    case SqlType::Binary:
    case SqlType::VarBinary: m.definedSize = c.type.length < 0 ? big : c.type.length; break;
    case SqlType::NChar:
    case SqlType::NVarChar: m.definedSize = c.type.length < 0 ? big / 2 : c.type.length; break;
    case SqlType::Null: m.definedSize = 0; break;
    }
    return m;
}

// The C++ type held in the value chooses the branch and the declared column type only refines the
// label. Where the two do not match, the label falls back to one that suits the data, for example
// adBigInt for an integer in a column that is not of an integer type.
Variant variantOf(const sqlserver::Value &value, const sqlserver::TypeInfo &type)
{
    const DataType t = adoTypeOf(type);
    return std::visit(
        [&](const auto &x) -> Variant {
            using X = std::decay_t<decltype(x)>;
            // NULL comes first and ignores the column type, so it is the same Null variant in
            // every column.
            if constexpr (std::is_same_v<X, std::monostate>) {
                return Variant::null();
            } else if constexpr (std::is_same_v<X, qint64>) {
                // Bit columns arrive as integers. They become a real Boolean here, any non-zero
                // number being true.
                if (t == adBoolean)
                    return Variant(x != 0);
                return Variant(x, isIntegerType(t) ? t : adBigInt);
            } else if constexpr (std::is_same_v<X, sqlserver::Decimal>) {
                return Variant(Decimal{x.units, x.scale}, t == adCurrency ? adCurrency : adNumeric);
            } else if constexpr (std::is_same_v<X, double>) {
                return Variant(x, t == adSingle ? adSingle : adDouble);
            } else if constexpr (std::is_same_v<X, sqlserver::DateTime>) {
                // The server's days since 1900-01-01 and 1/300-second ticks, milliseconds
                // rounded as the server shows them (without the cost of a local QDateTime).
                static const QDate base(1900, 1, 1);
                // A tick is 10/3 ms, and adding 1 before the integer division rounds to the
                // nearest millisecond: 1 tick gives 11/3 = 3, 2 ticks 21/3 = 7, 3 ticks 31/3 = 10.
                // The last tick of a day, 25919999, gives 86399997 ms, that is 23:59:59.997, so
                // rounding does not spill into the next day.
                return Variant(Timestamp{base.addDays(x.days), int((qint64(x.ticks) * 10 + 1) / 3)}, adDBTimeStamp);
            } else if constexpr (std::is_same_v<X, QString>) {
                if (t == adGUID) {
                    // ADO shows a GUID in braces, upper case.
                    QString g = x.toUpper();
                    if (!g.startsWith(u'{'))
                        g = u'{' + g + u'}';
                    return Variant(g, adGUID);
                }
                return Variant(x, isTextType(t) ? t : adVarWChar);
            } else {
                return Variant(x, isBinaryType(t) ? t : adLongVarBinary);
            }
        },
        value.data);
}

// The way back, used for parameters. No column is known here, so the SQL type is worked out from
// the variant's own type and, for texts, binaries and decimals, from the size or scale of the
// data. The type is reset first, so that nothing from an earlier use of the same object remains.
void valueOf(const Variant &v, sqlserver::Value *value, sqlserver::TypeInfo *type)
{
    *type = sqlserver::TypeInfo{};
    // Null and Empty are sent alike, as NULL with the default TypeInfo.
    if (v.isNullOrEmpty()) {
        value->data = std::monostate{};
        return;
    }
    const DataType t = v.type();
    const Variant::Data &d = v.data();
    if (const auto *i = std::get_if<qint64>(&d)) {
        value->data = *i;
        switch (t) {
        case adBoolean: type->type = SqlType::Bit; break;
        case adTinyInt:
        case adUnsignedTinyInt: type->type = SqlType::TinyInt; break;
        case adSmallInt: type->type = SqlType::SmallInt; break;
        case adInteger: type->type = SqlType::Int; break;
        // Integer types not listed above go out as BigInt, the widest integer the server has.
        default: type->type = SqlType::BigInt; break;
        }
    } else if (const auto *dec = std::get_if<Decimal>(&d)) {
        value->data = sqlserver::Decimal{dec->units, dec->scale};
        if (t == adCurrency) {
            type->type = SqlType::Money;
            type->precision = 19;
            type->scale = 4;
        } else {
            // 38 is the largest precision SQL Server allows, and the scale is the value's own, so
            // a decimal with scale 2 is declared decimal(38,2).
            type->type = SqlType::Decimal;
            type->precision = 38;
            type->scale = dec->scale;
        }
    } else if (const auto *x = std::get_if<double>(&d)) {
        value->data = *x;
        type->type = t == adSingle ? SqlType::Real : SqlType::Float;
    } else if (const auto *dt = std::get_if<Timestamp>(&d)) {
        value->data = sqlserver::DateTime::fromQDateTime(dt->toQDateTime());
        // Date variants of any ADO type are declared DateTime. The time passes through a QDateTime
        // to be turned back into days and ticks.
        type->type = SqlType::DateTime;
    } else if (const auto *s = std::get_if<QString>(&d)) {
        if (t == adGUID) {
            // Takes off the braces that variantOf adds, and only when both are there. The return
            // below skips the length rules for ordinary texts, which a GUID does not need.
            QString g = *s;
            if (g.startsWith(u'{') && g.endsWith(u'}'))
                g = g.mid(1, g.size() - 2);
            value->data = g;
            type->type = SqlType::UniqueIdentifier;
            return;
        }
        value->data = *s;
        // SQL Server has no varchar(0), so an empty text is declared with length 1, while "abc"
        // gets length 3. The binary branch below does the same.
        const int length = int(std::max<qsizetype>(1, s->size()));
        switch (t) {
        case adChar:
        case adVarChar:
            type->type = SqlType::VarChar;
            type->length = length;
            break;
        case adLongVarChar: type->type = SqlType::Text; break;
        case adLongVarWChar: type->type = SqlType::NText; break;
        default:
            type->type = SqlType::NVarChar;
            type->length = length;
            break;
        }
    } else if (const auto *b = std::get_if<QByteArray>(&d)) {
        value->data = *b;
        if (t == adLongVarBinary) {
            type->type = SqlType::Image;
        } else {
            type->type = SqlType::VarBinary;
            type->length = int(std::max<qsizetype>(1, b->size()));
        }
    }
}

// Only the number and the message are carried over; severity and state keep their default of 0.
// The number decides the HRESULT and SQLSTATE in Error::fromServer.
Error errorOf(const sqlserver::SqlError &e)
{
    return Error::fromServer(e.number(), e.message(), kSource);
}

namespace {

// The rows of each result set go into the Recordset's store as the server reads them, so
// they are held once, in the store's form.
class ResultsInto : public sqlserver::ResultSink
{
public:
    // Grows by one entry in results for each begin. Row counts and messages are not filled by the
    // sink; execute adds them when the batch is done.
    BatchOutput out;

    // Must come before the rows of a result set: it fixes the column types that row converts with
    // and opens the entry that row appends to. One sink serves all result sets of a batch, so the
    // types of the previous one are cleared here.
    void begin(const QVector<sqlserver::ColumnInfo> &columns) override
    {
        m_types.clear();
        ResultData data;
        data.columns.reserve(columns.size());
        for (const sqlserver::ColumnInfo &c : columns) {
            data.columns.append(columnMetaOf(c));
            m_types.append(c.type);
        }
        data.rows = RowStore(int(columns.size()));
        // One row buffer, sized once per result set and overwritten by each row, which spares an
        // allocation per row.
        m_cells.resize(columns.size());
        out.results.append(std::move(data));
    }

    // Runs over the declared columns, not over the values received: a short row is filled up with
    // Null and surplus values are ignored, so each stored row has exactly as many cells as there
    // are columns.
    void row(const QVector<sqlserver::Value> &values) override
    {
        const qsizetype n = m_types.size();
        for (qsizetype i = 0; i < n; ++i)
            m_cells[i] = i < values.size() ? variantOf(values[i], m_types[i]) : Variant::null();
        out.results.last().rows.append(m_cells);
    }

    void end() override {}
    // Withdraws the result set begun last, together with the rows it already took. It needs a
    // begin before it, as removeLast must not be called on an empty list.
    void drop() override { out.results.removeLast(); }

private:
    QVector<sqlserver::TypeInfo> m_types;
    QVector<Variant> m_cells;
};

class EmbeddedSession : public ProviderSession
{
public:
    EmbeddedSession(std::shared_ptr<sqlserver::Server> server, std::unique_ptr<sqlserver::Session> session)
        : m_server(std::move(server)), m_session(std::move(session))
    {
    }

    BatchOutput execute(const QString &batch, const QVector<Variant> &parameters) override
    {
        // Checked before anything is converted. The error is the one the FreeTDS side gives for a
        // lost connection, so callers need to know only one.
        if (!m_session->isOpen())
            throw brokenConnectionError();
        ResultsInto into;
        sqlserver::BatchResult result;
        try {
            // Two parallel arrays: index i of both describes parameter i, in the order the caller
            // passed them.
            QVector<sqlserver::Value> values(parameters.size());
            QVector<sqlserver::TypeInfo> types(parameters.size());
            for (qsizetype i = 0; i < parameters.size(); ++i)
                valueOf(parameters[i], &values[i], &types[i]);
            result = m_session->execute(batch, values, types, &into);
        } catch (const sqlserver::SqlError &e) {
            throw errorOf(e); // what the sink took goes with it: the caller sees the error alone
        }
        into.out.rowCounts = std::move(result.rowCounts);
        into.out.messages = std::move(result.messages);
        // The output is a member of the local sink, which a plain return would copy, rows
        // included; the move hands them over.
        return std::move(into.out);
    }

    QString currentDatabase() const override { return m_session->currentDatabase(); }
    bool isOpen() const override { return m_session->isOpen(); }
    // Closing a session that is already closed does nothing.
    void close() override
    {
        if (m_session->isOpen())
            m_session->close();
    }

private:
    // Keeps the server alive as long as the session. Members are destroyed in reverse order of
    // declaration, so the session below goes first and this must stay above it.
    std::shared_ptr<sqlserver::Server> m_server;
    std::unique_ptr<sqlserver::Session> m_session;
};

} // namespace

// Takes user, password and database from the request; its server name is not read here, since
// providerForServer has already used it for the choice. Failures to open the data folder and
// failures to log in leave through the same catch.
std::unique_ptr<ProviderSession> EmbeddedProvider::open(const OpenRequest &request)
{
    std::shared_ptr<sqlserver::Server> server;
    try {
        server = sqlserver::Server::open(sqlserver::Server::defaultDataFolder());
        std::unique_ptr<sqlserver::Session> session = server->connect(request.user, request.password, request.database);
        return std::make_unique<EmbeddedSession>(server, std::move(session));
    } catch (const sqlserver::SqlError &e) {
        throw errorOf(e);
    }
}

bool isLocalServerName(const QString &serverName)
{
    const QString computer = shell::computerName();
    // The empty check matters because every text starts with the empty text: without it, an
    // unknown computer name would make all servers local. Only the server name is upper-cased, so
    // the comparison relies on computerName giving upper case.
    return !computer.isEmpty() && serverName.trimmed().toUpper().startsWith(computer);
}

// Each provider is created on first use and then shared by all callers for the rest of the run, so
// a provider must keep no state belonging to one connection.
std::shared_ptr<Provider> providerForServer(const QString &serverName)
{
    if (isLocalServerName(serverName)) {
        static const std::shared_ptr<Provider> embedded = std::make_shared<EmbeddedProvider>();
        return embedded;
    }
    static const std::shared_ptr<Provider> remote = std::make_shared<FreeTdsProvider>();
    return remote;
}

} // namespace ado
