#include "appserver/VNmPlSolDmr.h"

#include "data/DataPacket.h"
#include "platform/Exception.h"

namespace {

// The database server's local date and time, by dialect.
QString ServerClockStatement(const TConnection &connection)
{
    switch (connection.DbmsType()) {
    case TDbmsType::Sqlite: return QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
    case TDbmsType::PostgreSql: return QStringLiteral("SELECT LOCALTIMESTAMP(3)");
    case TDbmsType::MsSqlServer: return QStringLiteral("SELECT GETDATE()");
    case TDbmsType::Oracle: return QStringLiteral("SELECT SYSDATE FROM DUAL");
    case TDbmsType::Unknown: break;
    }
    throw EDatabaseError(
        QStringLiteral("BuscarFechaServidor: no clock statement for the driver '%1'").arg(connection.DriverName()));
}

} // namespace

Variant TVNmPlSolDmr::BuscarFechaServidor(QList<Variant *> &)
{
    const TDataPacket p = m_connection.OpenSQL(ServerClockStatement(m_connection));
    if (p.rows.empty() || p.rows.front().empty() || p.rows.front().front().IsEmptyOrNull())
        throw EDatabaseError(QStringLiteral("BuscarFechaServidor: the database returned no date"));
    // SQLite answers text; the other engines a moment.
    const Variant v = CoerceToFieldType(p.rows.front().front(), TFieldType::DateTime);
    if (v.kind() != Variant::Kind::Date)
        throw EDatabaseError(QStringLiteral("BuscarFechaServidor: '%1' is not a date").arg(v.ToString()));
    return v;
}

// args: the request (an array: the statement, then one value per parameter
// in order of appearance), data (not used), the error text (out). Result 0
// on success; 1 with the database's message in the error text on failure.
Variant TVNmPlSolDmr::EjecutarSQL(QList<Variant *> &args)
{
    if (args.size() < 3)
        throw EDatabaseError(QStringLiteral("EjecutarSQL takes three arguments (request, data, error text), not %1")
                                 .arg(args.size()));
    const Variant &request = *args[0];
    Variant &errorText = *args[2];
    auto fail = [&](const QString &message) {
        errorText = Variant(message);
        return Variant(int32_t(1));
    };
    if (!request.IsArray() || request.ArrayLength() < 1)
        return fail(QStringLiteral("EjecutarSQL: the request is not an array holding a statement"));
    const QString statement = request[0].ToString();
    if (statement.trimmed().isEmpty())
        return fail(QStringLiteral("EjecutarSQL: the request holds no statement"));

    TParams params;
    params.ParseSQL(m_connection.Prepare(statement));
    const int values = request.ArrayLength() - 1;
    if (values != params.Count())
        return fail(QStringLiteral("EjecutarSQL: the statement has %1 parameters and the request %2 values")
                        .arg(params.Count())
                        .arg(values));
    for (int i = 0; i < params.Count(); ++i)
        params[i].SetValue(request[i + 1]);
    try {
        m_connection.ExecSQL(statement, params);
    } catch (const Exception &e) {
        return fail(e.Message());
    }
    errorText = Variant(QString());
    return Variant(int32_t(0));
}
