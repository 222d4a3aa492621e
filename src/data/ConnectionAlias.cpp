#include "data/ConnectionAlias.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/SuitePaths.h"

#include <QDir>
#include <QFileInfo>

TConnectionAlias TConnectionAlias::Read(const QString &alias, const QString &iniPath)
{
    const QString path = iniPath.isEmpty() ? SuitePaths::ConexionesIni() : iniPath;
    if (!QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("No existe el archivo de conexiones %1, donde se busca el alias de conexión "
                                            "'%2'. Verifique la carpeta de la suite (VALTIQ_ROOT) o cree el archivo con "
                                            "una sección [%2] que tenga Driver, Database, Server y Port.")
                                 .arg(path, alias));
    const TIniFile ini(path);
    if (alias.trimmed().isEmpty() || !ini.SectionExists(alias))
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' no existe en %2. Verifique el alias con que se "
                                            "abrió la sesión, o agregue a ese archivo una sección [%1] con Driver, "
                                            "Database, Server y Port.")
                                 .arg(alias, path));
    TConnectionAlias a;
    a.name = alias;
    a.file = path;
    a.dbmsType = SqlDialect::DbmsTypeOf(ini.ReadString(alias, QStringLiteral("Driver"), QString()));
    a.driver = SqlDialect::DriverName(a.dbmsType);
    if (a.dbmsType == TDbmsType::Unknown)
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 tiene un controlador desconocido: Driver=%3 "
                                            "(debe ser SQLITE, PG, MSSQL u ORA)")
                                 .arg(alias, path, ini.ReadString(alias, QStringLiteral("Driver"), QString())));
    a.database = ini.ReadString(alias, QStringLiteral("Database"), QString());
    a.server = ini.ReadString(alias, QStringLiteral("Server"), QString());
    const QString port = ini.ReadString(alias, QStringLiteral("Port"), QString());
    if (!port.isEmpty() && (!TryStrToInt(port, a.port) || a.port < 1 || a.port > 65535))
        throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 tiene un puerto no válido: Port=%3 "
                                            "(debe ser un número de 1 a 65535)")
                                 .arg(alias, path, port));
    a.odbcDriver = ini.ReadString(alias, QStringLiteral("OdbcDriver"), QString());
    a.encrypt = ini.ReadString(alias, QStringLiteral("Encrypt"), QString());
    a.trustServerCertificate = ini.ReadString(alias, QStringLiteral("TrustServerCertificate"), QString());
    // Seconds, 0 for no limit; a statement's limit is kept below what a
    // server counts in milliseconds.
    const auto seconds = [&](const QString &key, int &value) {
        const QString text = ini.ReadString(alias, key, QString());
        if (!text.isEmpty() && (!TryStrToInt(text, value) || value < 0 || value > 2000000))
            throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 tiene un tiempo no válido: %3=%4 "
                                                "(debe ser un número de segundos de 0 a 2000000)")
                                     .arg(alias, path, key, text));
    };
    seconds(QStringLiteral("ConnectTimeout"), a.timeouts.connect);
    seconds(QStringLiteral("StatementTimeout"), a.timeouts.statement);
    seconds(QStringLiteral("KeepAliveIdle"), a.timeouts.keepAliveIdle);
    if (a.dbmsType == TDbmsType::Sqlite) {
        if (a.database.isEmpty())
            throw EDatabaseError(QStringLiteral("El alias de conexión '%1' de %2 no indica el archivo de base de datos: "
                                                "escríbalo en Database")
                                     .arg(alias, path));
        const QString mapped = SuitePaths::MapWindowsPath(a.database);
        a.database = QFileInfo(mapped).isAbsolute() ? mapped : SuitePaths::Path(mapped);
    }
    return a;
}

void TConnectionAlias::ApplyTo(TConnection &c) const
{
    c.SetDriverName(driver);
    c.Database = database;
    c.Server = server;
    c.Port = port;
    c.OdbcDriver = odbcDriver;
    c.Encrypt = encrypt;
    c.TrustServerCertificate = trustServerCertificate;
    c.CreateMissingFile = false;
    c.Timeouts = timeouts;
    c.SettingsOrigin = QStringLiteral("del alias '%1' en %2").arg(name, file);
}
