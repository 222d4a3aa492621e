/*
 * Opens one database session per login and answers the client by provider name or by method name.
 * The constructor applies the alias, the user and the password to m_connection and opens it. Both
 * record calls go through Records, which runs the client's own text for a pass-through provider,
 * builds the text itself for the log provider and raises for a name it does not know. Invoke
 * checks the argument pointers and hands over to the matching method. Provider and method names
 * are matched without regard to case.
 */
#include "appserver/VNmPlSolDmr.h"

#include "data/ConnectionAlias.h"
#include "platform/Exception.h"

TVNmPlSolDmr::TVNmPlSolDmr(const TServerLogin &login)
{
    TConnectionAlias::Read(login.alias).ApplyTo(m_connection);
    m_connection.UserName = login.userName;
    m_connection.SetPassword(login.password);
    // Set before Open, because Open itself calls the hook once the session is up; set later, it
    // would miss this session. If one of its statements throws, Open closes the connection and the
    // constructor fails with it.
    m_connection.AfterConnect = [](TConnection &c) {
        // The export groups a month of movements on this session.
        for (const QString &statement : c.Dialect().LargeReadSessionStatements())
            c.ExecSQL(statement);
    };
    m_connection.Open();
}

TVNmPlSolDmr::~TVNmPlSolDmr() = default;

QStringList TVNmPlSolDmr::PassThroughProviders()
{
    return {
        QStringLiteral("DtsPNmNcmov"),
        QStringLiteral("DtsPData"),
        QStringLiteral("DtsPNmNcmco"),
        QStringLiteral("DtsPNmNccon"),
        QStringLiteral("DtsPGnTerce"),
        QStringLiteral("DtsPNmMovto"),
        QStringLiteral("DtsPNmCtaco"),
        QStringLiteral("DtsPNmNcconC"),
        QStringLiteral("DtsPTemporal"),
        // The base process form's statement query and its company dataset.
        QStringLiteral("DtsPConsulta"),
        QStringLiteral("DtsPGnEmpre"),
    };
}

QString TVNmPlSolDmr::LogStatement(const TParams &params)
{
    QString sql = QStringLiteral(
        "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO\n"
        "  FROM GN_DLOGE\n"
        " WHERE COD_EMPR = :PSM_COD_EMPR\n"
        "   AND RMT_LOGP = :PIN_RMT_LOGP\n");
    // The report sends the program without a value: then every program of
    // the session is listed. A text of blanks counts as no value.
    const TParam *program = params.FindParam(QStringLiteral("PST_COD_PROG"));
    // Trailing blanks and case do not matter to the match: 'abc ' finds 'ABC'. When the condition
    // is left out the parameter may stay in `params`, since the connection binds only the names it
    // finds in the text.
    if (program && !program->IsNull() && !program->Value().ToString().trimmed().isEmpty())
        sql += QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))\n");
    sql += QStringLiteral(" ORDER BY RMT_ERRO");
    return sql;
}

TDataPacket TVNmPlSolDmr::GetRecords(const QString &providerName, const QString &commandText, const TParams &params)
{
    return Records(providerName, commandText, params, false);
}

TDataPacket TVNmPlSolDmr::GetRecordsForDataSet(const QString &providerName, const QString &commandText, const TParams &params)
{
    return Records(providerName, commandText, params, true);
}

TDataPacket TVNmPlSolDmr::Records(const QString &providerName, const QString &commandText, const TParams &params, bool byColumn)
{
    // Both forms send the same statement and parameters; `byColumn` only decides whether the
    // packet is filled as a column store or as rows.
    const auto read = [&](const QString &sql) {
        return byColumn ? m_connection.OpenSQLByColumn(sql, params) : m_connection.OpenSQL(sql, params);
    };
    if (providerName.compare(LogProvider(), Qt::CaseInsensitive) == 0)
        return read(LogStatement(params));
    for (const QString &name : PassThroughProviders()) {
        if (providerName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (commandText.trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("Provider '%1' of the application server %2 received no statement")
                                     .arg(name, QLatin1String(ProgId)));
        // `name` is the list's spelling, not the caller's, so an exact comparison is enough even
        // when the client sent "dtspdata". The sizing has to come before the read, as it changes
        // the settings of the session the read runs on.
        if (name == GroupedProvider())
            m_connection.SizeSessionForLargeRead(commandText, params);
        return read(commandText);
    }
    throw EDatabaseError(
        QStringLiteral("The application server %1 has no provider named '%2'").arg(QLatin1String(ProgId), providerName));
}

Variant TVNmPlSolDmr::Invoke(const QString &method, QList<Variant *> args)
{
    // EjecutarSQL and EjecutarSQLTransaccion check how many arguments they get and then
    // dereference them, so a null pointer has to be stopped here.
    for (Variant *a : args)
        if (!a)
            throw EDatabaseError(QStringLiteral("%1.%2: an argument is missing").arg(QLatin1String(ProgId), method));
    if (method.compare(QLatin1String("BuscarFechaServidor"), Qt::CaseInsensitive) == 0)
        return BuscarFechaServidor(args);
    if (method.compare(QLatin1String("EjecutarSQL"), Qt::CaseInsensitive) == 0)
        return EjecutarSQL(args);
    if (method.compare(QLatin1String("EjecutarSQLTransaccion"), Qt::CaseInsensitive) == 0)
        return EjecutarSQLTransaccion(args);
    if (method.compare(QLatin1String("DiviPol"), Qt::CaseInsensitive) == 0)
        return DiviPol(args);
    throw EMethodNotFound(QStringLiteral("The application server %1 has no method named '%2'").arg(QLatin1String(ProgId), method));
}
