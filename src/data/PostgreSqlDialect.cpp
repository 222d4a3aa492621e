#include "data/PostgreSqlDialect.h"

#include "data/DriverHandle.h"
#include "data/PgRows.h"
#include "data/SqlStates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>

namespace {

// The libpq connection behind a PostgreSQL connection of Qt.
PGconn *PgConnection(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    return DriverHandle<PGconn>(db.driver()->handle(), "pg_conn*", "PGconn*");
}

// A value of a libpq connection string, quoted, so blanks, quotes and
// backslashes in a file name stay part of it.
QString ConnInfoValue(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The most rows any step of a plan expects: for a grouped read, those its
// scan reads, at least as many as the groups it can make. Below a Gather
// the figures are each process's: the planner divides the rows among the
// workers and the leader, which takes 1 - 0.3 a worker's share of them.
double LargestPlanRows(const QJsonValue &plan, double processes = 1)
{
    double rows = plan[u"Plan Rows"].toDouble(-1) * processes;
    if (const int workers = plan[u"Workers Planned"].toInt(0); workers > 0)
        processes = workers + std::max(0.0, 1.0 - 0.3 * workers);
    for (const QJsonValue &child : plan[u"Plans"].toArray())
        rows = std::max(rows, LargestPlanRows(child, processes));
    return rows;
}

} // namespace

void TPostgreSqlDialect::Configure(QSqlDatabase &db, const TConnectTarget &target) const
{
    NameServerDatabase(db, target);
    const TServerTimeouts &t = target.timeouts;
    QStringList options{QStringLiteral("connect_timeout=%1").arg(t.connect)};
    if (t.keepAliveIdle > 0)
        options << QStringLiteral("keepalives=1") << QStringLiteral("keepalives_idle=%1").arg(t.keepAliveIdle)
                << QStringLiteral("keepalives_interval=10") << QStringLiteral("keepalives_count=3");
    else
        options << QStringLiteral("keepalives=0");
    const TPgTls &tls = target.pgTls;
    const std::pair<const char *, const QString *> tlsOptions[] = {
        {"sslmode", &tls.mode}, {"sslrootcert", &tls.rootCert}, {"sslcert", &tls.cert}, {"sslkey", &tls.key}, {"sslcrl", &tls.crl}};
    for (const auto &[keyword, value] : tlsOptions)
        if (!value->isEmpty())
            options << QLatin1String(keyword) + QLatin1Char('=') + ConnInfoValue(*value);
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

QSqlError TPostgreSqlDialect::SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const
{
    if (timeouts.statement <= 0)
        return QSqlError();
    QSqlQuery limit(db);
    if (!limit.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeouts.statement) * 1000)))
        return limit.lastError();
    return QSqlError();
}

QStringList TPostgreSqlDialect::LargeReadSessionStatements() const
{
    return {QStringLiteral("SET random_page_cost = %1").arg(QLatin1String(LargeReadRandomPageCost))};
}

qint64 TPostgreSqlDialect::LargeReadWorkMemKiB(double rows)
{
    if (!(rows > 0))
        return LargeReadWorkMemMinKiB;
    const double kib = std::ceil(rows * static_cast<double>(LargeReadWorkMemBytesPerRow) / 1024.0);
    return static_cast<qint64>(std::clamp(kib, static_cast<double>(LargeReadWorkMemMinKiB),
                                          static_cast<double>(LargeReadWorkMemMaxKiB)));
}

QStringList TPostgreSqlDialect::LargeReadStatementsFor(const QSqlDatabase &db, const QString &sql,
                                                       const std::vector<std::optional<QByteArray>> &values) const
{
    PGconn *conn = PgConnection(db);
    if (!conn)
        return {};
    const QByteArray explain = QByteArrayLiteral("EXPLAIN (FORMAT JSON) ") + sql.toUtf8();
    std::vector<const char *> texts;
    for (const std::optional<QByteArray> &value : values)
        texts.push_back(value ? value->constData() : nullptr);
    PGresult *result = PQexecParams(conn, explain.constData(), static_cast<int>(texts.size()), nullptr, texts.data(),
                                    nullptr, nullptr, 0);
    double rows = -1;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 && PQnfields(result) == 1)
        rows = LargestPlanRows(QJsonDocument::fromJson(QByteArray(PQgetvalue(result, 0, 0))).array().at(0)[u"Plan"]);
    PQclear(result);
    if (rows < 0)
        return {};
    return {QStringLiteral("SET work_mem = '%1kB'").arg(LargeReadWorkMemKiB(rows))};
}

std::function<void()> TPostgreSqlDialect::Interrupter(const QSqlDatabase &db, const QSqlQuery *) const
{
    // A cancel request would need the server to answer; shutting the socket
    // down in both directions makes libpq's blocked read return at once.
    PGconn *conn = PgConnection(db);
    const int socket = conn ? PQsocket(conn) : -1;
    if (socket < 0)
        return {};
    return [socket] { ::shutdown(socket, SHUT_RDWR); };
}

bool TPostgreSqlDialect::ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &db, TRowStore &store, QSqlError &error) const
{
    return ReadPgRows(query, PgConnection(db), store, error);
}

bool TPostgreSqlDialect::IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *) const
{
    if (error.type() == QSqlError::ConnectionError || SqlStates::OfTheDatabase(error.nativeErrorCode()))
        return true;
    // libpq's own failures carry no SQLSTATE; the connection's state tells
    // whether it is gone.
    PGconn *conn = PgConnection(db);
    return conn && PQstatus(conn) == CONNECTION_BAD;
}

TConnectFailure TPostgreSqlDialect::ConnectFailureOf(const QSqlError &error) const
{
    // libpq's failures before a server answers (refused, unknown host, out
    // of time) carry no SQLSTATE and no FATAL; a server's refusals are
    // FATAL, in English or in the server's language.
    const QString text = error.text();
    const bool login = error.nativeErrorCode().startsWith(QLatin1String("28")) ||
                       text.contains(QLatin1String("password authentication failed")) ||
                       text.contains(QLatin1String("no password supplied")) ||
                       text.contains(QLatin1String("autentificación password")) ||
                       (text.contains(QLatin1String("role \"")) && text.contains(QLatin1String("does not exist")));
    if (login)
        return TConnectFailure::LoginRefused;
    if (!text.contains(QLatin1String("FATAL")) || text.contains(QLatin1String("the database system is")))
        return TConnectFailure::ServerUnreachable;
    return TConnectFailure::Other;
}

QStringList TPostgreSqlDialect::SchemaPreamble() const
{
    // "already exists, skipping" notices of a second run are not news.
    return {QStringLiteral("SET LOCAL client_min_messages = warning")};
}

QStringList TPostgreSqlDialect::EmptyTablesStatements(const QStringList &tables) const
{
    // At once, and inside the transaction.
    return {QStringLiteral("TRUNCATE TABLE ") + tables.join(QStringLiteral(", "))};
}
