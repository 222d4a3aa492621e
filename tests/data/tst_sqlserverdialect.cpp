/*
 * Checks how the SQL Server dialect builds its ODBC connection string, reads ODBC diagnostics and
 * types its nulls, all without a server or an installed driver. The list of installed drivers is
 * handed in by each row, so the choice of driver and the spelling that goes with it can be
 * compared as plain text. Refusals are checked through the text of the EDatabaseError thrown.
 * Diagnostics are built by hand from a state and a native number, and the null test asks the
 * dialect directly for a bound value.
 */
#include "data/Dialect.h"
#include "data/SqlServerDialect.h"
#include "platform/Exception.h"

#include <QtTest>

// These types are carried in data columns, and QVariant has to know them for addColumn and QFETCH
// to work.
Q_DECLARE_METATYPE(QList<Odbc::TDriver>)
Q_DECLARE_METATYPE(Odbc::TDiagnostic)
Q_DECLARE_METATYPE(TFieldType)

namespace {

// Each driver is a registered name and its library. Both matter: the tests find a driver by its
// name and, for FreeTDS, also by the file name of its library.
const Odbc::TDriver FreeTds{QStringLiteral("FreeTDS"), QStringLiteral("libtdsodbc.so")};
const Odbc::TDriver Ms18{QStringLiteral("ODBC Driver 18 for SQL Server"),
                         QStringLiteral("/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1")};
const Odbc::TDriver Ms17{QStringLiteral("ODBC Driver 17 for SQL Server"),
                         QStringLiteral("/opt/microsoft/msodbcsql17/lib64/libmsodbcsql-17.10.so.5.1")};
// FreeTDS registered under a name of the administrator's.
const Odbc::TDriver TdsOtherName{QStringLiteral("TDS"), QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so")};

// The common starting point of the rows: each changes only the fields it is about, so a difference
// in the expected string comes from those fields. Port 0 stands for none given.
TConnectTarget Target(int port = 1433)
{
    TConnectTarget t;
    t.server = QStringLiteral("db.example");
    t.port = port;
    t.database = QStringLiteral("nomina");
    t.userName = QStringLiteral("valtiq");
    t.password = QStringLiteral("s3creto");
    return t;
}

} // namespace

// How the module reaches SQL Server through ODBC, and how it tells a
// failure of the server from a refused statement.
class TstSqlServerDialect : public QObject
{
    Q_OBJECT

private slots:
    void connectionString_data();
    void connectionString();
    void driverThatIsMissing_data();
    void driverThatIsMissing();
    void encryptionOverFreeTds_data();
    void encryptionOverFreeTds();
    void failureOfTheDatabase_data();
    void failureOfTheDatabase();
    void nullsAreTyped_data();
    void nullsAreTyped();
};

void TstSqlServerDialect::connectionString_data()
{
    QTest::addColumn<TConnectTarget>("target");
    QTest::addColumn<QList<Odbc::TDriver>>("installed");
    QTest::addColumn<QString>("expected");

    // Shared by the rows that keep the login of Target(). It comes last in the string, after the
    // options of the driver and of encryption.
    const QString login = QStringLiteral("UID={valtiq};PWD={s3creto};");
    // FreeTDS takes the port as a key of its own and is told the client's character set; the
    // Microsoft drivers below get "host,port" in SERVER and no ClientCharset.
    QTest::newRow("FreeTDS alone: the port apart") << Target() << QList<Odbc::TDriver>{FreeTds}
                                                   << QStringLiteral("DRIVER={FreeTDS};SERVER={db.example};PORT=1433;"
                                                                     "DATABASE={nomina};ClientCharset=UTF-8;") +
                                                          login;
    // FreeTDS stands first in the list and driver 18 last, so the choice follows a preference
    // among drivers and not the order of installation.
    QTest::newRow("driver 18 before FreeTDS: host,port")
        << Target() << QList<Odbc::TDriver>{FreeTds, Ms17, Ms18}
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER={db.example,1433};DATABASE={nomina};") + login;
    QTest::newRow("driver 17 when 18 is missing")
        << Target() << QList<Odbc::TDriver>{FreeTds, Ms17}
        << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};SERVER={db.example,1433};DATABASE={nomina};") + login;
    // The name "TDS" tells nothing, but the library is libtdsodbc.so, so the FreeTDS spelling is
    // used: PORT apart and ClientCharset present. DRIVER still carries the registered name, which
    // is the one the driver manager can look up.
    QTest::newRow("FreeTDS under another name, known by its library")
        << Target(14330) << QList<Odbc::TDriver>{TdsOtherName}
        << QStringLiteral("DRIVER={TDS};SERVER={db.example};PORT=14330;DATABASE={nomina};ClientCharset=UTF-8;") + login;
    // With port 0 the server stands alone in its braces; a ",0" would ask for a port that does not
    // exist.
    QTest::newRow("no port: the driver's default")
        << Target(0) << QList<Odbc::TDriver>{Ms18}
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER={db.example};DATABASE={nomina};") + login;

    // A named driver wins over the preferred one. It is matched without regard to case, and the
    // string carries the registered spelling: "freetds" becomes DRIVER={FreeTDS}.
    TConnectTarget named = Target();
    named.odbcDriver = QStringLiteral("freetds");
    QTest::newRow("OdbcDriver names FreeTDS while 18 is installed")
        << named << QList<Odbc::TDriver>{Ms18, FreeTds}
        << QStringLiteral("DRIVER={FreeTDS};SERVER={db.example};PORT=1433;DATABASE={nomina};ClientCharset=UTF-8;") + login;

    // A path needs no registration: the installed list is empty and the path itself goes into
    // DRIVER. The file name still decides the spelling, here that of FreeTDS.
    TConnectTarget byPath = Target();
    byPath.odbcDriver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
    QTest::newRow("OdbcDriver as a library's path")
        << byPath << QList<Odbc::TDriver>{}
        << QStringLiteral("DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};SERVER={db.example};PORT=1433;"
                          "DATABASE={nomina};ClientCharset=UTF-8;") +
               login;

    // Inside braces only '}' ends a value, so only it is doubled: a;b}c{=d becomes {a;b}}c{=d},
    // with ';', '{' and '=' left as they are. Without the doubling the password would end after
    // "b" and the rest would be read as further keys.
    TConnectTarget awkward = Target();
    awkward.password = QStringLiteral("a;b}c{=d");
    awkward.userName = QStringLiteral("dom}user");
    QTest::newRow("login with ';', braces and '=': braced, '}' doubled")
        << awkward << QList<Odbc::TDriver>{FreeTds}
        << QStringLiteral("DRIVER={FreeTDS};SERVER={db.example};PORT=1433;DATABASE={nomina};ClientCharset=UTF-8;"
                          "UID={dom}}user};PWD={a;b}}c{=d};");

    // One target serves the next two rows, to show that the same alias keys are written
    // differently for each driver.
    TConnectTarget encrypted = Target();
    encrypted.encrypt = QStringLiteral("yes");
    encrypted.trustServerCertificate = QStringLiteral("yes");
    QTest::newRow("Encrypt and TrustServerCertificate reach driver 18")
        << encrypted << QList<Odbc::TDriver>{Ms18}
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER={db.example,1433};DATABASE={nomina};"
                          "Encrypt={yes};TrustServerCertificate={yes};") +
               login;
    // FreeTDS has no Encrypt key here: "yes" turns into the level "require".
    // TrustServerCertificate is not written; it only decides whether the level may be.
    QTest::newRow("Encrypt as FreeTDS's encryption level")
        << encrypted << QList<Odbc::TDriver>{FreeTds}
        << QStringLiteral("DRIVER={FreeTDS};SERVER={db.example};PORT=1433;DATABASE={nomina};ClientCharset=UTF-8;"
                          "Encryption={require};") +
               login;

    // With both user and password empty, neither UID nor PWD may appear, not even as empty braces,
    // which would be a login with an empty name.
    TConnectTarget trusted = Target();
    trusted.userName.clear();
    trusted.password.clear();
    QTest::newRow("no login given: none written")
        << trusted << QList<Odbc::TDriver>{Ms18}
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER={db.example,1433};DATABASE={nomina};");
}

void TstSqlServerDialect::connectionString()
{
    QFETCH(TConnectTarget, target);
    QFETCH(QList<Odbc::TDriver>, installed);
    QFETCH(QString, expected);
    QCOMPARE(TSqlServerDialect::ConnectionString(target, installed), expected);
}

// Each message is a fragment to be found in the error, so the wording around it may change without
// breaking the row.
void TstSqlServerDialect::driverThatIsMissing_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QList<Odbc::TDriver>>("installed");
    QTest::addColumn<QString>("message");

    // With nothing installed, the error has to tell the administrator what to install.
    QTest::newRow("none installed") << QString() << QList<Odbc::TDriver>{}
                                    << QStringLiteral("apt-get install tdsodbc");
    // A driver of another engine counts as none: it must not be picked just because it is the only
    // one there.
    QTest::newRow("only drivers of other engines")
        << QString() << QList<Odbc::TDriver>{{QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so")}}
        << QStringLiteral("No ODBC driver for SQL Server is installed");
    // A driver asked for by name is never replaced by another, although FreeTDS could be used; the
    // error lists what is installed, so that the name can be corrected.
    QTest::newRow("the one named is not installed")
        << QStringLiteral("ODBC Driver 18 for SQL Server") << QList<Odbc::TDriver>{FreeTds}
        << QStringLiteral("'ODBC Driver 18 for SQL Server' (OdbcDriver) is not installed; installed: FreeTDS");
}

void TstSqlServerDialect::driverThatIsMissing()
{
    QFETCH(QString, requested);
    QFETCH(QList<Odbc::TDriver>, installed);
    QFETCH(QString, message);
    TConnectTarget target = Target();
    target.odbcDriver = requested;
    try {
        TSqlServerDialect::ConnectionString(target, installed);
        // QFAIL records the failure and returns, so a call that does not throw cannot pass
        // unnoticed.
        QFAIL("a connection string without a driver");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        // Error messages end up on screens and in logs, so the password of the target must not be
        // part of them.
        QVERIFY2(!e.Message().contains(target.password), qPrintable(e.Message()));
    }
}

// FreeTDS takes any certificate for a server named in the connection
// string, so TLS through it is written only when the alias accepts that.
void TstSqlServerDialect::encryptionOverFreeTds_data()
{
    QTest::addColumn<QString>("encrypt");
    QTest::addColumn<QString>("trust");
    QTest::addColumn<QString>("level"); // empty: refused

    QTest::newRow("Encrypt=yes alone: refused") << "yes" << "" << "";
    QTest::newRow("Encrypt=yes, certificate to be checked: refused") << "yes" << "no" << "";
    QTest::newRow("Encrypt=strict alone: refused") << "strict" << "" << "";
    // "mandatory" is taken as a synonym of "yes", and both give the level "require".
    QTest::newRow("Encrypt=mandatory, any certificate taken") << "mandatory" << "yes" << "require";
    // The value "True" counts as "yes", in whatever case the alias writes it here.
    QTest::newRow("Encrypt=yes, any certificate taken (True)") << "yes" << "True" << "require";
    // With encryption off there is no certificate to accept, so the missing trust key is no reason
    // to refuse; the level is written as "off" and not left out.
    QTest::newRow("Encrypt=no: no TLS, nothing to check") << "no" << "" << "off";
}

// Both outcomes pass through one body: a string that comes back requires a level in the row, and
// an exception requires that the row has none. Neither can therefore stand in for the other.
void TstSqlServerDialect::encryptionOverFreeTds()
{
    QFETCH(QString, encrypt);
    QFETCH(QString, trust);
    QFETCH(QString, level);
    TConnectTarget target = Target();
    target.encrypt = encrypt;
    target.trustServerCertificate = trust;
    try {
        const QString s = TSqlServerDialect::ConnectionString(target, {FreeTds});
        QVERIFY2(!level.isEmpty(), qPrintable(s));
        QVERIFY2(s.contains(QStringLiteral("Encryption={%1};").arg(level)), qPrintable(s));
    } catch (const EDatabaseError &e) {
        QVERIFY2(level.isEmpty(), qPrintable(e.Message()));
        // A refusal has to name both ways out: accept any certificate in the alias, or use a
        // driver that checks it.
        QVERIFY2(e.Message().contains(QStringLiteral("TrustServerCertificate=yes")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("ODBC Driver 18")), qPrintable(e.Message()));
    }
}

// True marks trouble with the server or the connection, false a statement or data that the server
// refused while working normally. A diagnostic can be told by its state, by its native number, or
// by both.
void TstSqlServerDialect::failureOfTheDatabase_data()
{
    QTest::addColumn<Odbc::TDiagnostic>("diagnostic");
    QTest::addColumn<bool>("ofTheDatabase");

    // The message text is left empty, so the decision can rest only on the state and the native
    // number.
    const auto d = [](const char *state, int native) { return Odbc::TDiagnostic{QLatin1String(state), native, QString()}; };
    QTest::newRow("communication link failure") << d("08S01", 0) << true;
    QTest::newRow("connection not open") << d("08003", 0) << true;
    QTest::newRow("statement's limit expired") << d("HYT00", 0) << true;
    QTest::newRow("connection's limit expired") << d("HYT01", 0) << true;
    // From here on several rows have an empty state, so the native number alone must be enough.
    QTest::newRow("FreeTDS: unable to connect") << d("", 20009) << true;
    QTest::newRow("FreeTDS: read from the server failed") << d("", 20004) << true;
    QTest::newRow("FreeTDS: unexpected end of the stream") << d("", 20017) << true;
    QTest::newRow("FreeTDS: timeout") << d("", 20003) << true;
    QTest::newRow("SQL Server: connection reset") << d("", 10054) << true;
    // State 42000 is also that of ordinary statement errors; the native number 9002 has to
    // outweigh it.
    QTest::newRow("SQL Server: transaction log full") << d("42000", 9002) << true;
    QTest::newRow("SQL Server: session being killed") << d("", 596) << true;
    QTest::newRow("SQL Server: shutdown in progress") << d("", 6005) << true;
    QTest::newRow("duplicate key: bad data") << d("23000", 2627) << false;
    QTest::newRow("missing table: bad statement") << d("42S02", 208) << false;
    QTest::newRow("division by zero: bad data") << d("22012", 8134) << false;
    QTest::newRow("conversion failed: bad data") << d("22018", 245) << false;
    // A deadlock ends the transaction but the server is well, and running it again may succeed, so
    // it does not count as a failure of the database.
    QTest::newRow("deadlock victim: tried again by the caller") << d("40001", 1205) << false;
    QTest::newRow("an informational message") << d("01000", 5701) << false;
}

void TstSqlServerDialect::failureOfTheDatabase()
{
    QFETCH(Odbc::TDiagnostic, diagnostic);
    QFETCH(bool, ofTheDatabase);
    // Each diagnostic is judged twice, alone and after an informational record, so code that looks
    // only at the first record would fail the true rows.
    QCOMPARE(TSqlServerDialect::DiagnosticsOfTheDatabase({diagnostic}), ofTheDatabase);
    // Among ordinary records, the one that tells decides.
    QCOMPARE(TSqlServerDialect::DiagnosticsOfTheDatabase({Odbc::TDiagnostic{QStringLiteral("01000"), 0, QString()}, diagnostic}),
             ofTheDatabase);
}

void TstSqlServerDialect::nullsAreTyped_data()
{
    QTest::addColumn<TFieldType>("declared");
    QTest::addColumn<int>("metaType");
    QTest::newRow("float") << TFieldType::Float << int(QMetaType::Double);
    // A small integer is bound as a plain Int, since QVariant's usual integer type is wide enough
    // for it.
    QTest::newRow("small integer") << TFieldType::SmallInt << int(QMetaType::Int);
    QTest::newRow("large integer") << TFieldType::LargeInt << int(QMetaType::LongLong);
    QTest::newRow("date and time") << TFieldType::DateTime << int(QMetaType::QDateTime);
    QTest::newRow("text") << TFieldType::String << int(QMetaType::QString);
    QTest::newRow("bytes") << TFieldType::Blob << int(QMetaType::QByteArray);
    // A null still needs some type when none is declared, and text is the one expected.
    QTest::newRow("no declared type: a text") << TFieldType::Unknown << int(QMetaType::QString);
}

void TstSqlServerDialect::nullsAreTyped()
{
    QFETCH(TFieldType, declared);
    QFETCH(int, metaType);
    // An untyped NULL goes out through ODBC as binary data, which a number
    // or date column refuses.
    const QVariant v = TDialect::For(TDbmsType::MsSqlServer)->BindNull(declared);
    // Both checks are needed: the value must be null and yet carry the type of its column, which a
    // default-constructed QVariant does not.
    QVERIFY(v.isNull());
    QCOMPARE(v.typeId(), metaType);
}

QTEST_GUILESS_MAIN(TstSqlServerDialect)
#include "tst_sqlserverdialect.moc"
