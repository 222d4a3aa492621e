/*
 * Turns one section of the connections file into a checked set of settings and copies them onto a
 * TConnection. Read does the checking: it stops at the first bad value with an EDatabaseError that
 * names the alias and the file, so a caller gets either a complete TConnectionAlias or none.
 * ApplyTo then copies the result without checking again, and leaves the login and the opening to
 * its caller. The engine is settled early in Read, because the dialect, TLS and SQLite file checks
 * after it depend on it.
 */
#include "data/ConnectionAlias.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/SuitePaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A file an alias names: a Windows path mapped onto the suite root, a
// relative one taken under it.
QString SuiteFile(const QString &name)
{
    // Mapping comes first, so that the absolute test judges the path that will really be used. On
    // Unix a mapped result of "/etc/ca.pem" is returned unchanged, while "certs/ca.pem" goes
    // through SuitePaths::Path.
    const QString mapped = SuitePaths::MapWindowsPath(name);
    return QFileInfo(mapped).isAbsolute() ? mapped : SuitePaths::Path(mapped);
}

// SSLMode and the certificate files of a PostgreSQL alias. The mode must be
// one libpq knows (in any letter case), so a mistyped one is refused here,
// naming the alias, rather than by libpq with no word of where it came from.
void ReadPgTls(const TIniFile &ini, const QString &alias, const QString &path, TPgTls &tls)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"),    QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    const QString mode = ini.ReadString(alias, QStringLiteral("SSLMode"), QString());
    // Stored in lower case, so "Verify-CA" passes the check below as "verify-ca", while the
    // message quotes the text as written. An absent mode stays empty and is accepted.
    tls.mode = mode.toLower();
    if (!tls.mode.isEmpty() && !modes.contains(tls.mode))
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 tiene un modo TLS no válido: SSLMode=%3 "
                                            "(debe ser %4)")
                                 .arg(alias, path, mode, modes.join(QStringLiteral(", "))));
    // Pairs each key with the TPgTls member that receives it, so one loop applies the same checks
    // to all; a further file needs only a row here.
    const struct
    {
        const char *key;
        QString TPgTls::*file;
    } files[] = {{"SSLRootCert", &TPgTls::rootCert}, {"SSLCert", &TPgTls::cert}, {"SSLKey", &TPgTls::key},
                 {"SSLCrl", &TPgTls::crl}};
    for (const auto &f : files) {
        const QString name = ini.ReadString(alias, QLatin1String(f.key), QString());
        // Qt hands libpq the options separated by ';', so a name with one
        // cannot get through whole.
        if (name.contains(QLatin1Char(';')))
            throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 nombra un archivo con ';': %3=%4")
                                     .arg(alias, path, QLatin1String(f.key), name));
        // An empty name must bypass SuiteFile, which would treat it as a relative path; empty
        // means libpq's default.
        tls.*f.file = name.isEmpty() ? QString() : SuiteFile(name);
    }
}

} // namespace

TConnectionAlias TConnectionAlias::Read(const QString &alias, const QString &iniPath)
{
    const QString path = iniPath.isEmpty() ? SuitePaths::ConexionesIni() : iniPath;
    // Tested apart from the section, so that the message can tell a missing file from a missing
    // alias.
    if (!QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("No existe el archivo de conexiones %1, donde se busca el alias de conexión "
                                            "'%2'. Verifique la carpeta de la suite (VALTIQ_ROOT) o cree el archivo con "
                                            "una sección [%2] que tenga Driver, Database, Server y Port.")
                                 .arg(path, alias));
    const TIniFile ini(path);
    // A blank alias is refused before any section is looked up.
    if (alias.trimmed().isEmpty() || !ini.SectionExists(alias))
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' no existe en %2. Verifique el alias con que se "
                                            "abrió la sesión, o agregue a ese archivo una sección [%1] con Driver, "
                                            "Database, Server y Port.")
                                 .arg(alias, path));
    TConnectionAlias a;
    TConnectTarget &t = a.target;
    t.createMissingFile = false;
    a.name = alias;
    a.file = path;
    a.dbmsType = SqlDialect::DbmsTypeOf(ini.ReadString(alias, QStringLiteral("Driver"), QString()));
    // Taken from the engine rather than from the file, so the rest of the program sees one
    // spelling; the messages quote the file's own text.
    a.driver = SqlDialect::DriverName(a.dbmsType);
    if (a.dbmsType == TDbmsType::Unknown)
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 tiene un controlador desconocido: Driver=%3 "
                                            "(debe ser SQLITE, PG, MSSQL u ORA)")
                                 .arg(alias, path, ini.ReadString(alias, QStringLiteral("Driver"), QString())));
    t.database = ini.ReadString(alias, QStringLiteral("Database"), QString());
    t.server = ini.ReadString(alias, QStringLiteral("Server"), QString());
    const QString port = ini.ReadString(alias, QStringLiteral("Port"), QString());
    // Read as text to tell an absent port, which keeps the target's default, from a bad one.
    // TryStrToInt fills t.port before the range tests read it: "70000" parses and is then refused,
    // as is "0".
    if (!port.isEmpty() && (!TryStrToInt(port, t.port) || t.port < 1 || t.port > 65535))
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 tiene un puerto no válido: Port=%3 "
                                            "(debe ser un número de 1 a 65535)")
                                 .arg(alias, path, port));
    t.odbcDriver = ini.ReadString(alias, QStringLiteral("OdbcDriver"), QString());
    t.encrypt = ini.ReadString(alias, QStringLiteral("Encrypt"), QString());
    t.trustServerCertificate = ini.ReadString(alias, QStringLiteral("TrustServerCertificate"), QString());
    t.serviceName = ini.ReadString(alias, QStringLiteral("ServiceName"), QString());
    t.sid = ini.ReadString(alias, QStringLiteral("SID"), QString());
    // Checked whatever the engine is, like the port and the time limits.
    if (!t.serviceName.isEmpty() && !t.sid.isEmpty())
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 lleva ServiceName y SID: una conexión a "
                                            "Oracle se hace por uno de los dos")
                                 .arg(alias, path));
    a.qtDriver = ini.ReadString(alias, QStringLiteral("QtDriver"), QString());
    if (!a.qtDriver.isEmpty() && !TDialect::For(a.dbmsType, a.qtDriver))
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 pide el controlador de Qt %3 para %4: solo "
                                            "las pruebas llevan ORA sobre QPSQL (VALTIQ_TEST_ORACLE_OVER_QPSQL=1)")
                                 .arg(alias, path, a.qtDriver, a.driver));
    // Seconds, 0 for no limit; a statement's limit is kept below what a
    // server counts in milliseconds.
    const auto seconds = [&](const QString &key, int &value) {
        const QString text = ini.ReadString(alias, key, QString());
        // An absent key leaves the default in value. The upper limit of 2000000 s is 2,000,000,000
        // ms, which still fits a signed 32-bit integer (2,147,483,647).
        if (!text.isEmpty() && (!TryStrToInt(text, value) || value < 0 || value > 2000000))
            throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 tiene un tiempo no válido: %3=%4 "
                                                "(debe ser un número de segundos de 0 a 2000000)")
                                     .arg(alias, path, key, text));
    };
    seconds(QStringLiteral("ConnectTimeout"), t.timeouts.connect);
    seconds(QStringLiteral("StatementTimeout"), t.timeouts.statement);
    seconds(QStringLiteral("KeepAliveIdle"), t.timeouts.keepAliveIdle);
    // For other engines the TLS keys are not read, so a bad SSLMode there raises no error.
    if (a.dbmsType == TDbmsType::PostgreSql)
        ReadPgTls(ini, alias, path, t.pgTls);
    if (a.dbmsType == TDbmsType::Sqlite) {
        // Must precede SuiteFile, which could turn an empty name into a path that no longer looks
        // empty. For the server engines Database is kept as written.
        if (t.database.isEmpty())
            throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 no indica el archivo de base de datos: "
                                                "escríbalo en Database")
                                     .arg(alias, path));
        t.database = SuiteFile(t.database);
    }
    return a;
}

// Empty values are copied too, so a connection used before keeps none of these settings from its
// earlier alias. User name, password and AfterConnect are left alone.
void TConnectionAlias::ApplyTo(TConnection &c) const
{
    // Goes through the setter because it also sets the connection's engine type.
    c.SetDriverName(driver);
    c.Database = target.database;
    c.Server = target.server;
    c.Port = target.port;
    c.OdbcDriver = target.odbcDriver;
    c.Encrypt = target.encrypt;
    c.TrustServerCertificate = target.trustServerCertificate;
    c.PgTls = target.pgTls;
    c.ServiceName = target.serviceName;
    c.SID = target.sid;
    c.QtDriver = qtDriver;
    c.CreateMissingFile = target.createMissingFile;
    c.Timeouts = target.timeouts;
    // Both values go in one arg call, so a "%2" inside the alias name is not taken for a
    // placeholder.
    c.SettingsOrigin = QStringLiteral("del alias '%1' en %2").arg(name, file);
}
