#include "data/OracleDialect.h"

#include "data/TypedNull.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>

namespace {

// Values written into a descriptor: a host, a service name or a SID. Any
// parenthesis, '=' or blank would change the descriptor, so only what these
// names are made of gets there.
void CheckDescriptorValue(const QString &key, const QString &value, bool host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._$#-]+$"));
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9._:%-]+$"));
    if (!(host ? hostName : name).match(value).hasMatch())
        throw EDatabaseError(QStringLiteral("El valor de %1 no sirve para conectarse a Oracle: '%2' (letras, dígitos y . _ - $ #)")
                                 .arg(key, value));
}

// ORA numbers of a database that cannot go on.
bool OraOfTheDatabase(int code)
{
    static const int codes[] = {
        28,    // the session was killed
        1012,  // not logged on
        1013,  // the call was cancelled (a limit of the server or of Oracle Net)
        1033,  // initialisation or shutdown in progress
        1034,  // not available
        1089,  // immediate shutdown in progress
        1092,  // the instance ended the connection
        2396,  // the session was idle longer than allowed
        3113,  // end of file on the communication channel
        3114,  // not connected
        3135,  // connection lost contact
        4031,  // out of shared memory
        1652,  // the temporary tablespace is full
        1653,  // a table cannot grow: its tablespace is full
        1654,  // an index cannot grow
        1688,  // a partition cannot grow
        1691,  // a LOB segment cannot grow
        257,   // the archiver is stuck: no change can be written
        25408, // the call cannot be replayed after a failover
    };
    for (int c : codes)
        if (code == c)
            return true;
    // Oracle Net: the listener, the address, the timeouts (12170 connect,
    // 12609 receive), the protocol adapters.
    return code >= 12150 && code < 12700;
}

} // namespace

QString TOracleDialect::ConnectDescriptor(const TConnectTarget &target)
{
    if (!target.serviceName.isEmpty() && !target.sid.isEmpty())
        throw EDatabaseError(QStringLiteral("Una conexión a Oracle lleva ServiceName o SID, no los dos"));
    CheckDescriptorValue(QStringLiteral("Server"), target.server, true);
    QString connectData;
    if (!target.serviceName.isEmpty()) {
        CheckDescriptorValue(QStringLiteral("ServiceName"), target.serviceName, false);
        connectData = QStringLiteral("(SERVICE_NAME=%1)").arg(target.serviceName);
    } else {
        // The database as the SID is how QOCI reads Server, Port, Database.
        const QString sid = target.sid.isEmpty() ? target.database : target.sid;
        CheckDescriptorValue(target.sid.isEmpty() ? QStringLiteral("Database") : QStringLiteral("SID"), sid, false);
        connectData = QStringLiteral("(SID=%1)").arg(sid);
    }
    QString limits;
    if (target.timeouts.connect > 0)
        limits = QStringLiteral("(CONNECT_TIMEOUT=%1)(TRANSPORT_CONNECT_TIMEOUT=%1)").arg(target.timeouts.connect);
    return QStringLiteral("(DESCRIPTION=%1(ADDRESS=(PROTOCOL=TCP)(HOST=%2)(PORT=%3))(CONNECT_DATA=%4))")
        .arg(limits, target.server)
        .arg(target.port > 0 ? target.port : 1521)
        .arg(connectData);
}

void TOracleDialect::Configure(QSqlDatabase &db, const TConnectTarget &target) const
{
    if (target.server.isEmpty()) {
        if (!target.serviceName.isEmpty() || !target.sid.isEmpty())
            throw EDatabaseError(QStringLiteral("ServiceName y SID de una conexión a Oracle necesitan Server"));
        db.setDatabaseName(target.database);
    } else {
        // No host for Qt: with one, QOCI writes its own descriptor, by SID.
        db.setDatabaseName(ConnectDescriptor(target));
    }
    db.setUserName(target.userName);
    db.setPassword(target.password);
}

QStringList TOracleDialect::DayFirstDateStatements() const
{
    return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
}

QString TOracleDialect::MomentPlaceholder() const
{
    return QStringLiteral("TO_DATE(?, 'YYYY-MM-DD HH24:MI:SS')");
}

QString TOracleDialect::MomentText(const QDateTime &moment)
{
    // A DATE keeps whole seconds; the fraction goes.
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant TOracleDialect::BindMoment(const QDateTime &moment) const
{
    return MomentText(moment);
}

QVariant TOracleDialect::BindNull(TFieldType declared) const
{
    // A moment's placeholder reads a text.
    return IsDateType(declared) ? QVariant(QMetaType::fromType<QString>()) : TypedNull(declared);
}

bool TOracleDialect::IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &, const QSqlQuery *) const
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && OraOfTheDatabase(code);
}

TConnectFailure TOracleDialect::ConnectFailureOf(const QSqlError &error) const
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return TConnectFailure::Other;
    // Invalid user or password, a null password, a locked or expired account.
    if (code == 1017 || code == 1005 || code == 28000 || code == 28001)
        return TConnectFailure::LoginRefused;
    return OraOfTheDatabase(code) ? TConnectFailure::ServerUnreachable : TConnectFailure::Other;
}

bool TOracleDialect::IsObjectThatExists(const QSqlError &error) const
{
    // 955: name already used by an existing object; 1408: such column list
    // already indexed.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("955") || code == QLatin1String("1408");
}

bool TOracleDialect::IsValueTooLong(const QSqlError &error) const
{
    // 12899: value too large for column; 1489: result of string
    // concatenation is too long; 1461: a bind over 4000 bytes outside a LONG
    // or LOB column; 1401: inserted value too large for column.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("12899") || code == QLatin1String("1489") || code == QLatin1String("1461") ||
           code == QLatin1String("1401");
}

QStringList TOracleDialect::StatisticsStatements(const QString &table) const
{
    return {QStringLiteral("BEGIN DBMS_STATS.GATHER_TABLE_STATS(USER, '%1'); END;").arg(table.toUpper())};
}
