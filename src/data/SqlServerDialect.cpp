#include "data/SqlServerDialect.h"

#include "data/OdbcRows.h"
#include "data/PeerSockets.h"
#include "data/SqlStates.h"
#include "data/TypedNull.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

namespace {

const QString Driver18 = QStringLiteral("ODBC Driver 18 for SQL Server");
const QString Driver17 = QStringLiteral("ODBC Driver 17 for SQL Server");

bool IsFreeTds(const Odbc::TDriver &d)
{
    return d.name.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive) ||
           d.library.contains(QLatin1String("libtdsodbc"), Qt::CaseInsensitive);
}

const Odbc::TDriver *Named(const QList<Odbc::TDriver> &installed, const QString &name)
{
    for (const Odbc::TDriver &d : installed)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

Odbc::TDriver Choose(const QString &requested, const QList<Odbc::TDriver> &installed)
{
    if (!requested.trimmed().isEmpty()) {
        if (const Odbc::TDriver *d = Named(installed, requested.trimmed()))
            return *d;
        // A driver's library given by its path needs no entry in odbcinst.ini.
        if (requested.contains(QLatin1Char('/')))
            return {requested.trimmed(), requested.trimmed()};
        QStringList names;
        for (const Odbc::TDriver &d : installed)
            names << d.name;
        throw EDatabaseError(QStringLiteral("The ODBC driver '%1' (OdbcDriver) is not installed; installed: %2")
                                 .arg(requested, names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
    }
    for (const QString &preferred : {Driver18, Driver17})
        if (const Odbc::TDriver *d = Named(installed, preferred))
            return *d;
    for (const Odbc::TDriver &d : installed)
        if (IsFreeTds(d))
            return d;
    throw EDatabaseError(QStringLiteral("No ODBC driver for SQL Server is installed: install Microsoft's (%1) or "
                                        "FreeTDS (Debian: apt-get install tdsodbc), or name one with OdbcDriver")
                             .arg(Driver18));
}

bool IsYes(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("yes") || v == QLatin1String("true");
}

// FreeTDS's encryption levels for the values of Microsoft's Encrypt.
QString FreeTdsEncryption(const QString &encrypt)
{
    const QString e = encrypt.trimmed().toLower();
    if (e == QLatin1String("no") || e == QLatin1String("false") || e == QLatin1String("optional"))
        return QStringLiteral("off");
    if (e == QLatin1String("yes") || e == QLatin1String("true") || e == QLatin1String("mandatory") ||
        e == QLatin1String("strict"))
        return QStringLiteral("require");
    return encrypt.trimmed();
}

} // namespace

QString TSqlServerDialect::ConnectionString(const TConnectTarget &target, const QList<Odbc::TDriver> &installed)
{
    const Odbc::TDriver driver = Choose(target.odbcDriver, installed);
    const bool freeTds = IsFreeTds(driver);
    QStringList parts{QStringLiteral("DRIVER=") + Odbc::Braced(driver.name)};
    // FreeTDS takes the port apart and refuses Microsoft's "host,port".
    if (freeTds || target.port <= 0)
        parts << QStringLiteral("SERVER=") + Odbc::Braced(target.server);
    else
        parts << QStringLiteral("SERVER=") + Odbc::Braced(QStringLiteral("%1,%2").arg(target.server).arg(target.port));
    if (freeTds && target.port > 0)
        parts << QStringLiteral("PORT=%1").arg(target.port);
    if (!target.database.isEmpty())
        parts << QStringLiteral("DATABASE=") + Odbc::Braced(target.database);
    if (freeTds) {
        // Texts travel as UTF-8 between FreeTDS and the driver manager.
        parts << QStringLiteral("ClientCharset=UTF-8");
        if (!target.encrypt.trimmed().isEmpty()) {
            const QString level = FreeTdsEncryption(target.encrypt);
            // FreeTDS checks a certificate only for a server of its own
            // settings file, never for one named here: its TLS takes any
            // certificate, which the alias must say it accepts.
            if (level == QLatin1String("require") && !IsYes(target.trustServerCertificate))
                throw EDatabaseError(
                    QStringLiteral("FreeTDS cannot check the server's certificate: with Encrypt=%1 the alias must "
                                   "say TrustServerCertificate=yes to take any certificate, or name Microsoft's "
                                   "driver (OdbcDriver=%2), which checks it")
                        .arg(target.encrypt.trimmed(), Driver18));
            parts << QStringLiteral("Encryption=") + Odbc::Braced(level);
        }
    } else {
        if (!target.encrypt.trimmed().isEmpty())
            parts << QStringLiteral("Encrypt=") + Odbc::Braced(target.encrypt.trimmed());
        if (!target.trustServerCertificate.trimmed().isEmpty())
            parts << QStringLiteral("TrustServerCertificate=") + Odbc::Braced(target.trustServerCertificate.trimmed());
    }
    // The login is written here, braced, never left to Qt: Qt 6.4 appends
    // PWD itself and hands the driver the string's length with its final
    // NUL, which then joins the password. Ending in ';' leaves the NUL an
    // attribute of its own, which drivers ignore.
    if (!target.userName.isEmpty())
        parts << QStringLiteral("UID=") + Odbc::Braced(target.userName);
    if (!target.password.isEmpty())
        parts << QStringLiteral("PWD=") + Odbc::Braced(target.password);
    return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

namespace {

// Dynamic properties of a connection's QODBC driver object: the sockets the
// process held before the connect and the server's port, then the sockets
// the connect opened.
const char *const SocketsBeforeProperty = "valtiqSocketsBefore";
const char *const ServerPortProperty = "valtiqServerPort";
const char *const SocketsProperty = "valtiqSockets";

QVariantList ToVariants(const std::set<ino_t> &inodes)
{
    QVariantList list;
    for (ino_t inode : inodes)
        list << QVariant::fromValue(static_cast<qulonglong>(inode));
    return list;
}

std::set<ino_t> FromVariants(const QVariant &value)
{
    std::set<ino_t> inodes;
    for (const QVariant &v : value.toList())
        inodes.insert(static_cast<ino_t>(v.toULongLong()));
    return inodes;
}

int PortOf(const TConnectTarget &target)
{
    return target.port > 0 ? target.port : 1433;
}

} // namespace

void TSqlServerDialect::Configure(QSqlDatabase &db, const TConnectTarget &target) const
{
    if (QSqlDriver *driver = db.driver()) {
        driver->setProperty(SocketsBeforeProperty, ToVariants(PeerSockets::Held()));
        driver->setProperty(ServerPortProperty, PortOf(target));
        driver->setProperty(SocketsProperty, QVariant());
    }
    db.setDatabaseName(ConnectionString(target, Odbc::InstalledDrivers()));
    db.setUserName(QString());
    db.setPassword(QString());
    QStringList options;
    if (target.timeouts.connect > 0)
        options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(target.timeouts.connect)
                << QStringLiteral("SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(target.timeouts.connect);
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

std::function<void()> TSqlServerDialect::ConnectInterrupter(const TConnectTarget &target) const
{
    // The connect runs on the caller's thread while this waits, and nothing
    // else of the module connects meanwhile: a socket that is new and goes to
    // the server's port is the connect's.
    return [before = PeerSockets::Held(), port = PortOf(target)] { PeerSockets::ShutDownNewOnes(before, port); };
}

QSqlError TSqlServerDialect::SetUpSession(QSqlDatabase &db, const TServerTimeouts &) const
{
    // Just connected, on the caller's thread, nothing else of the module
    // connecting meanwhile: the sockets new since Configure that go to the
    // server's port are this connection's.
    if (QSqlDriver *driver = db.driver())
        driver->setProperty(SocketsProperty,
                            ToVariants(PeerSockets::NewOnes(FromVariants(driver->property(SocketsBeforeProperty)),
                                                            driver->property(ServerPortProperty).toInt())));
    return QSqlError();
}

QStringList TSqlServerDialect::DayFirstDateStatements() const
{
    return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
}

void TSqlServerDialect::LimitStatement(QSqlQuery &query, const TServerTimeouts &timeouts) const
{
    if (timeouts.statement > 0)
        Odbc::SetQueryTimeout(Odbc::StatementHandle(query), timeouts.statement);
}

std::function<void()> TSqlServerDialect::Interrupter(const QSqlDatabase &db, const QSqlQuery *query) const
{
    // A cancel needs the server's answer, and FreeTDS, having sent one at
    // the statement's own timeout, waits that long again for it: shutting
    // the connection's socket down makes the driver's blocked read return
    // at once, whatever the call (a statement, a fetch, a commit).
    const std::set<ino_t> sockets = db.driver() ? FromVariants(db.driver()->property(SocketsProperty)) : std::set<ino_t>();
    if (!sockets.empty())
        return [sockets] { PeerSockets::ShutDown(sockets); };
    void *statement = query ? Odbc::StatementHandle(*query) : nullptr;
    if (!statement)
        return {};
    return [statement] { Odbc::Cancel(statement); };
}

namespace {

// The T-SQL type a JSON value of a column is read as; the INSERT converts it
// to the column's own. Texts are read whole, whatever their length.
QString JsonColumnType(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Bool: return QStringLiteral("BIT");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong: return QStringLiteral("BIGINT");
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QStringLiteral("DECIMAL(20, 0)");
    case QMetaType::Float:
    case QMetaType::Double: return QStringLiteral("FLOAT");
    case QMetaType::QDateTime: return QStringLiteral("DATETIME2(3)");
    case QMetaType::QDate: return QStringLiteral("DATE");
    default: return QStringLiteral("NVARCHAR(MAX)");
    }
}

} // namespace

QString TSqlServerDialect::JsonRowsInsertStatement(const QString &table, const QStringList &columns,
                                                   const QList<QMetaType> &types) const
{
    QStringList read;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // Bytes would travel as base64, which SQL Server decodes into a
        // binary column and Babelfish stores as it stands.
        if (types.value(c).id() == QMetaType::QByteArray)
            return QString();
        read << QStringLiteral("%1 %2 '$[%3]'").arg(columns[c], JsonColumnType(types.value(c))).arg(c);
    }
    // The parameter is cast: a long text may travel as NTEXT, which
    // OPENJSON does not take.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM OPENJSON(CAST(? AS NVARCHAR(MAX))) WITH (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), read.join(QStringLiteral(", ")));
}

QVariant TSqlServerDialect::BindMoment(const QDateTime &moment) const
{
    // A moment as text would be read by the session's DATEFORMAT; bound as
    // a timestamp it is read as what it is.
    return moment;
}

QVariant TSqlServerDialect::BindNull(TFieldType declared) const
{
    return TypedNull(declared);
}

std::unique_ptr<TRowReader> TSqlServerDialect::RowReader(QSqlQuery &query) const
{
    std::unique_ptr<TRowReader> reader = OdbcRowReader(query);
    return reader ? std::move(reader) : TDialect::RowReader(query);
}

bool TSqlServerDialect::ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &, TRowStore &store, QSqlError &error) const
{
    return ReadOdbcRows(query, store, error);
}

bool TSqlServerDialect::DiagnosticsOfTheDatabase(const QList<Odbc::TDiagnostic> &diagnostics)
{
    // FreeTDS: connection failed (20002), timeout (20003), read or write
    // failed (20004, 20006), unable to connect (20009), unexpected end of
    // the stream (20017), bad token from the server (20020).
    // SQL Server and Microsoft's driver: the network (64, 121, 233, 10053,
    // 10054, 10060, 10061), memory (701), a full file group or log (1105,
    // 9002), a killed session (596), shutdown (6005), a paused server
    // (17142) and a database that is not available (40613).
    static const int natives[] = {20002, 20003, 20004, 20006, 20009, 20017, 20020, 64,   121,   233,   10053,
                                  10054, 10060, 10061, 701,   1105,  9002,  596,   6005, 17142, 40613};
    for (const Odbc::TDiagnostic &d : diagnostics) {
        if (SqlStates::OfTheDatabase(d.state))
            return true;
        for (int n : natives)
            if (d.native == n)
                return true;
    }
    return false;
}

bool TSqlServerDialect::IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const
{
    // Qt's QODBC gives a failed fetch the kind of a connection error too:
    // the kind counts for the connect only, the diagnostics for statements.
    if (!query && error.type() == QSqlError::ConnectionError)
        return true;
    QList<Odbc::TDiagnostic> diagnostics = Odbc::Diagnostics(db, query);
    // Qt keeps the native number of the driver's last record.
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok);
    if (ok)
        diagnostics << Odbc::TDiagnostic{QString(), native, QString()};
    return DiagnosticsOfTheDatabase(diagnostics);
}

bool TSqlServerDialect::IsOverTheStatementLimit(const QSqlError &, const QSqlDatabase &db, const QSqlQuery *query) const
{
    if (!query)
        return false;
    for (const Odbc::TDiagnostic &d : Odbc::Diagnostics(db, query))
        if (d.state == QLatin1String("HYT00"))
            return true;
    return false;
}

TConnectFailure TSqlServerDialect::ConnectFailureOf(const QSqlError &error) const
{
    // Qt keeps the native number of the driver's last record. SQL Server:
    // login failed (18456), password expired or to be changed (18487,
    // 18488), account locked (18486).
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok);
    const QString text = error.text();
    if ((ok && (native == 18456 || native == 18486 || native == 18487 || native == 18488)) ||
        text.contains(QLatin1String("Login failed")) || text.contains(QLatin1String("password authentication failed")))
        return TConnectFailure::LoginRefused;
    if (error.type() == QSqlError::ConnectionError && ok && DiagnosticsOfTheDatabase({Odbc::TDiagnostic{QString(), native, QString()}}))
        return TConnectFailure::ServerUnreachable;
    if (text.contains(QLatin1String("Unable to connect")) || text.contains(QLatin1String("Server is unavailable")) ||
        text.contains(QLatin1String("TCP Provider")))
        return TConnectFailure::ServerUnreachable;
    return TConnectFailure::Other;
}

QStringList TSqlServerDialect::StatisticsStatements(const QString &) const
{
    // SQL Server creates and refreshes the statistics it plans with by
    // itself (AUTO_CREATE_STATISTICS and AUTO_UPDATE_STATISTICS are on by
    // default), on the first query that needs them.
    return {};
}

QStringList TSqlServerDialect::EmptyTablesStatements(const QStringList &tables) const
{
    QStringList statements;
    for (const QString &table : tables)
        statements << QStringLiteral("TRUNCATE TABLE ") + table;
    return statements;
}
