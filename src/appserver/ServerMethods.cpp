#include "appserver/VNmPlSolDmr.h"

#include "data/DataPacket.h"
#include "platform/Exception.h"

Variant TVNmPlSolDmr::BuscarFechaServidor(QList<Variant *> &)
{
    const TDataPacket p = m_connection.OpenSQL(m_connection.Dialect().ServerClockStatement());
    if (p.rows.empty() || p.rows.front().empty() || p.rows.front().front().IsEmptyOrNull())
        throw EDatabaseError(QStringLiteral("BuscarFechaServidor: the database returned no date"));
    // SQLite answers text; the other engines a moment.
    const Variant v = CoerceToFieldType(p.rows.front().front(), TFieldType::DateTime);
    if (v.kind() != Variant::Kind::Date)
        throw EDatabaseError(QStringLiteral("BuscarFechaServidor: '%1' is not a date").arg(v.ToString()));
    return v;
}

namespace {

// A statement and its values from a request [statement, v1, v2, ...], bound
// in order of first appearance; an empty text or the reason it is unusable.
QString BindRequest(const TConnection &db, const Variant &request, const QString &method, QString &statement, TParams &params)
{
    if (!request.IsArray() || request.ArrayLength() < 1)
        return method + QStringLiteral(": the request is not an array holding a statement");
    statement = request[0].ToString();
    if (statement.trimmed().isEmpty())
        return method + QStringLiteral(": the request holds no statement");
    params.ParseSQL(db.Prepare(statement));
    const int values = request.ArrayLength() - 1;
    if (values != params.Count())
        return QStringLiteral("%1: the statement has %2 parameters and the request %3 values")
            .arg(method)
            .arg(params.Count())
            .arg(values);
    for (int i = 0; i < params.Count(); ++i)
        params[i].SetValue(request[i + 1]);
    return QString();
}

} // namespace

// args: the request (an array: the statement, then one value per parameter
// in order of appearance), data (not used), the error text (out). Result 0
// on success; 1 with the database's message in the error text on failure.
Variant TVNmPlSolDmr::EjecutarSQL(QList<Variant *> &args)
{
    if (args.size() < 3)
        throw EDatabaseError(
            QStringLiteral("EjecutarSQL takes three arguments (request, data, error text), not %1").arg(args.size()));
    Variant &errorText = *args[2];
    auto fail = [&](const QString &message) {
        errorText = Variant(message);
        return Variant(int32_t(1));
    };
    QString statement;
    TParams params;
    const QString unusable = BindRequest(m_connection, *args[0], QStringLiteral("EjecutarSQL"), statement, params);
    if (!unusable.isEmpty())
        return fail(unusable);
    try {
        m_connection.ExecSQL(statement, params);
    } catch (const Exception &e) {
        return fail(e.Message());
    }
    errorText = Variant(QString());
    return Variant(int32_t(0));
}

// args: the requests (an array of requests as EjecutarSQL takes them), the
// position from 0 of the request that failed (out), the error text (out).
// The statements run in one transaction of the server's connection: all of
// them take effect, or, on result 1, none.
Variant TVNmPlSolDmr::EjecutarSQLTransaccion(QList<Variant *> &args)
{
    if (args.size() < 3)
        throw EDatabaseError(
            QStringLiteral("EjecutarSQLTransaccion takes three arguments (requests, failed position, error text), not %1")
                .arg(args.size()));
    const Variant &requests = *args[0];
    Variant &failed = *args[1];
    Variant &errorText = *args[2];
    failed = Variant();
    auto fail = [&](int position, const QString &message) {
        failed = Variant(int32_t(position));
        errorText = Variant(message);
        return Variant(int32_t(1));
    };
    if (!requests.IsArray())
        return fail(0, QStringLiteral("EjecutarSQLTransaccion: the requests are not an array"));
    const int count = requests.ArrayLength();
    try {
        m_connection.StartTransaction();
    } catch (const Exception &e) {
        return fail(0, e.Message());
    }
    auto rollback = [&] {
        try {
            m_connection.Rollback();
        } catch (const Exception &) {
            // The failure that brought us here is the one to report.
        }
    };
    for (int i = 0; i < count; ++i) {
        QString statement;
        TParams params;
        const QString unusable =
            BindRequest(m_connection, requests[i], QStringLiteral("EjecutarSQLTransaccion"), statement, params);
        if (!unusable.isEmpty()) {
            rollback();
            return fail(i, unusable);
        }
        try {
            m_connection.ExecSQL(statement, params);
        } catch (const Exception &e) {
            rollback();
            return fail(i, e.Message());
        }
    }
    try {
        m_connection.Commit();
    } catch (const Exception &e) {
        rollback();
        return fail(count > 0 ? count - 1 : 0, e.Message());
    }
    errorText = Variant(QString());
    return Variant(int32_t(0));
}
