// What Oracle's dialect hands to QOCI, pinned without Oracle's driver or a
// server: a test driver registered under QOCI's name records the open, the
// statements and the values bound, and answers with QOCI's errors.

#include "data/Connection.h"
#include "data/ConnectionAlias.h"
#include "data/Dialect.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/RecordingOciDriver.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts `keys` after the section head and the Driver line of alias NOMINA, so each key in `keys`
// brings its own line end. The file is closed when `f` goes out of scope, so its text is on disk
// before the caller reads the returned path.
QString WriteAlias(const QTemporaryDir &dir, const QString &keys)
{
    const QString path = dir.filePath(QStringLiteral("Conexiones.ini"));
    QFile f(path);
    // Truncating matters where a test writes twice in one folder, as postgresDriverOnlyInTheTests
    // does: the second alias replaces the first.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(("[NOMINA]\nDriver=ORA\n" + keys).toUtf8());
    return path;
}

// A connection through the alias written with `keys`, as the suite makes it.
void ConnectThrough(const QTemporaryDir &dir, const QString &keys, TConnection &c)
{
    // The file holds no user or password, so both are set on the connection before Open. An
    // exception from Read, ApplyTo or Open passes straight to the caller; refusedTargets and
    // connectFailuresAreTold count on that.
    TConnectionAlias::Read(QStringLiteral("NOMINA"), WriteAlias(dir, keys)).ApplyTo(c);
    c.UserName = QStringLiteral("VALTIQ");
    c.SetPassword(QStringLiteral("s3creta"));
    c.Open();
}

// A piece of a regular expression, joined by the tests to the text that must come before it. The
// parentheses are escaped to match literally, and \S+ takes any placeholder without blanks, so
// TO_DATE(:P, 'YYYY-MM-DD HH24:MI:SS') matches.
const QString MomentPlaceholder = QStringLiteral("TO_DATE\\(\\S+, 'YYYY-MM-DD HH24:MI:SS'\\)");

} // namespace

// Lets TParam be a column of a test's data table and be read back with QFETCH. The macro belongs
// outside any namespace.
Q_DECLARE_METATYPE(TParam)

class TstOciDriver : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the other tests. The recording driver has to be registered before the
    // first connection is opened.
    void initTestCase()
    {
        RecordingOci::Register();
        // A value left in the caller's environment would admit QPSQL and make the first checks of
        // postgresDriverOnlyInTheTests fail.
        qunsetenv("VALTIQ_TEST_ORACLE_OVER_QPSQL");
    }
    // Qt Test calls this before each test function and each data row. The tests compare exact
    // counts of opens, statements and executions, which would add up across rows without it.
    void init() { RecordingOci::Reset(); }

    void connectDescriptor_data();
    void connectDescriptor();
    void refusedTargets_data();
    void refusedTargets();
    void postgresDriverOnlyInTheTests();

    void momentsBindAsDateText_data();
    void momentsBindAsDateText();
    void aStatementIsPreparedForEachChoiceOfMoments();

    void failuresAreRecognised_data();
    void failuresAreRecognised();
    void connectFailuresAreTold_data();
    void connectFailuresAreTold();
    void noWatchdogActionThroughQoci();
};

// Rows of alias keys with the exact database name that must reach the driver. The comparison is on
// the whole text, so the order of the descriptor's parts counts too.
void TstOciDriver::connectDescriptor_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("database");

    // Both limits are expected at 15 seconds in rows whose keys set no ConnectTimeout, so this
    // pins the default.
    const QString limits = QStringLiteral("(CONNECT_TIMEOUT=15)(TRANSPORT_CONNECT_TIMEOUT=15)");
    QTest::newRow("service name, a pluggable database")
        << "Server=db01.example.com\nPort=1522\nServiceName=nomina.example.com\n"
        << "(DESCRIPTION=" + limits +
               "(ADDRESS=(PROTOCOL=TCP)(HOST=db01.example.com)(PORT=1522))(CONNECT_DATA=(SERVICE_NAME=nomina.example.com)))";
    // With no Port key the descriptor says 1521.
    QTest::newRow("SID, default port") << "Server=10.0.0.7\nSID=ORCL\n"
                                       << "(DESCRIPTION=" + limits +
                                              "(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.7)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))";
    // Database counts as the SID only beside a Server. The last two rows have no Server, and there
    // the same key is handed over unchanged.
    QTest::newRow("database as the SID, as QOCI reads it")
        << "Server=db01\nPort=1521\nDatabase=NOMINA\n"
        << "(DESCRIPTION=" + limits + "(ADDRESS=(PROTOCOL=TCP)(HOST=db01)(PORT=1521))(CONNECT_DATA=(SID=NOMINA)))";
    // Zero leaves both timeouts out of the descriptor instead of writing them as 0.
    QTest::newRow("no connect limit") << "Server=db01\nServiceName=nomina\nConnectTimeout=0\n"
                                      << "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db01)(PORT=1521))"
                                         "(CONNECT_DATA=(SERVICE_NAME=nomina)))";
    QTest::newRow("Easy Connect, handed over as it is") << "Database=//db01.example.com:1521/nomina.example.com\n"
                                                       << "//db01.example.com:1521/nomina.example.com";
    QTest::newRow("net service name of tnsnames.ora") << "Database=NOMINA\n"
                                                      << "NOMINA";
}

// With a server the descriptor is the module's, by service name or SID;
// Qt gets no host, or QOCI would write its own descriptor, by SID only.
void TstOciDriver::connectDescriptor()
{
    QFETCH(QString, keys);
    QFETCH(QString, database);
    QTemporaryDir dir;
    TConnection c;
    ConnectThrough(dir, keys, c);
    const auto &opens = RecordingOci::Recorded().opens;
    // One open exactly: a retry or a trial connection would show here.
    QCOMPARE(opens.size(), size_t(1));
    QCOMPARE(opens[0].database, database);
    QCOMPARE(opens[0].hostName, QString());
    // -1 is what Qt uses for a port that was not set; the port travels inside the descriptor.
    QCOMPARE(opens[0].port, -1);
    QCOMPARE(opens[0].userName, QStringLiteral("VALTIQ"));
    QVERIFY(opens[0].passwordGiven);
    // QOCI takes no limits among its options; one it does not know only
    // makes it warn.
    QCOMPARE(opens[0].connectOptions, QString());
}

// Targets that must be refused, each with the words the message has to hold so that the user can
// find the key at fault.
void TstOciDriver::refusedTargets_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("named");

    QTest::newRow("service name and SID") << "Server=db01\nServiceName=nomina\nSID=ORCL\n" << "ServiceName y SID";
    QTest::newRow("service name without a server") << "ServiceName=nomina\n" << "Server";
    // Put into the descriptor as it stands, this value would close HOST and open another:
    // (HOST=db01)(HOST=otro).
    QTest::newRow("a host that would change the descriptor") << "Server=db01)(HOST=otro\nServiceName=nomina\n"
                                                             << "Server";
    QTest::newRow("a service name with a blank") << "Server=db01\nServiceName=nomina (x)\n" << "ServiceName";
    // Here the text would become (SID=ORCL)(SERVER=DEDICATED), adding a setting the alias has no
    // key for.
    QTest::newRow("a SID with '='") << "Server=db01\nSID=ORCL)(SERVER=DEDICATED\n" << "SID";
}

void TstOciDriver::refusedTargets()
{
    QFETCH(QString, keys);
    QFETCH(QString, named);
    QTemporaryDir dir;
    TConnection c;
    // The try block covers reading the alias, applying it and opening, so the test does not fix
    // which of these steps refuses the target.
    try {
        ConnectThrough(dir, keys, c);
        QFAIL("the target was taken");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(named), qPrintable(e.Message()));
    }
    // The refusal has to come before the driver is asked to open anything.
    QVERIFY(RecordingOci::Recorded().opens.empty());
}

// QtDriver=QPSQL carries Oracle's dialect to the tests' engine only.
void TstOciDriver::postgresDriverOnlyInTheTests()
{
    QTemporaryDir dir;
    const QString keys = QStringLiteral("Server=127.0.0.1\nPort=5432\nDatabase=valtiq\nQtDriver=QPSQL\n");
    // With the variable unset, reading the alias is already an error.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TConnectionAlias::Read(QStringLiteral("NOMINA"), WriteAlias(dir, keys)));
    TConnection c;
    // The same driver set by hand, without an alias file, must be refused as well, this time when
    // the dialect is asked for.
    c.SetDriverName(QStringLiteral("ORA"));
    c.QtDriver = QStringLiteral("QPSQL");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.Dialect());

    qputenv("VALTIQ_TEST_ORACLE_OVER_QPSQL", "1");
    // The guard clears the variable however the function ends. A failed QCOMPARE returns early,
    // and the tests after it would otherwise run with QPSQL admitted.
    const auto restore = qScopeGuard([] { qunsetenv("VALTIQ_TEST_ORACLE_OVER_QPSQL"); });
    const TConnectionAlias alias = TConnectionAlias::Read(QStringLiteral("NOMINA"), WriteAlias(dir, keys));
    alias.ApplyTo(c);
    // Only the Qt driver changes: the type and the moment placeholder stay those of plain Oracle.
    QCOMPARE(c.Dialect().QtDriver(), QStringLiteral("QPSQL"));
    QCOMPARE(c.Dialect().Type(), TDbmsType::Oracle);
    QCOMPARE(c.Dialect().MomentPlaceholder(), TDialect::For(TDbmsType::Oracle)->MomentPlaceholder());
    // Any other driver stays refused.
    c.QtDriver = QStringLiteral("QODBC");
    // The variable is still set here, so it admits QPSQL and not just any driver.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.Dialect());
}

// Each row gives a parameter, whether its placeholder must be wrapped in TO_DATE, and the value
// the driver must receive, type included.
void TstOciDriver::momentsBindAsDateText_data()
{
    QTest::addColumn<TParam>("param");
    QTest::addColumn<bool>("asDate");
    QTest::addColumn<QVariant>("bound");

    const TDateTime day = EncodeDate(2023, 1, 31);
    TParam moment(QStringLiteral("P"));
    // The 750 milliseconds are cut, not rounded: 13:30:05.750 is bound as 13:30:05, where rounding
    // would give 13:30:06.
    moment.SetAsDateTime(ComposeDateTime(day, EncodeTime(13, 30, 5, 750)));
    QTest::newRow("a moment, to the second") << moment << true << QVariant(QStringLiteral("2023-01-31 13:30:05"));
    // A date alone is bound with its midnight written out, so one format serves both kinds.
    TParam date(QStringLiteral("P"), TFieldType::Date);
    date.SetAsDateTime(day);
    QTest::newRow("a date") << date << true << QVariant(QStringLiteral("2023-01-31 00:00:00"));
    // With no value the placeholder is still wrapped, and what is bound is a null of text type,
    // not an untyped null.
    QTest::newRow("a date parameter without a value")
        << TParam(QStringLiteral("P"), TFieldType::DateTime) << true << QVariant(QMetaType::fromType<QString>());
    // The text looks like a date but is not wrapped: the parameter's type decides, not its
    // content.
    TParam text(QStringLiteral("P"), TFieldType::String);
    text.SetAsString(QStringLiteral("2023-01-31"));
    QTest::newRow("a text stays a text") << text << false << QVariant(QStringLiteral("2023-01-31"));
    TParam number(QStringLiteral("P"));
    number.SetAsInteger(7);
    QTest::newRow("a number stays a number") << number << false << QVariant(7);
}

// A moment reaches Oracle as a DATE made from its text, never as the zoned
// timestamp QOCI makes of a Qt date-time.
void TstOciDriver::momentsBindAsDateText()
{
    QFETCH(TParam, param);
    QFETCH(bool, asDate);
    QFETCH(QVariant, bound);
    QTemporaryDir dir;
    TConnection c;
    ConnectThrough(dir, QStringLiteral("Server=db01\nServiceName=nomina\n"), c);
    TParams params;
    params.Add(param);
    c.ExecSQL(QStringLiteral("UPDATE T SET A = 1 WHERE FEC_PROC >= :P"), params);

    const auto &log = RecordingOci::Recorded();
    QCOMPARE(log.prepared.size(), size_t(1));
    const QRegularExpression wrapped(QStringLiteral("FEC_PROC >= ") + MomentPlaceholder);
    // Checked in both directions: a date row must match the wrapped form, and a text or number row
    // must not.
    QCOMPARE(wrapped.match(log.prepared[0]).hasMatch(), asDate);
    QCOMPARE(log.executions.size(), size_t(1));
    // The wrapping adds no bind of its own; the format is a literal in the statement.
    QCOMPARE(log.executions[0].values.size(), qsizetype(1));
    const QVariant &value = log.executions[0].values[0];
    // Type and nullness are compared apart from the value, because equality alone is too lenient:
    // a null text equals an empty one, and an int 7 equals a 64-bit 7.
    QCOMPARE(value.metaType(), bound.metaType());
    QCOMPARE(value.isNull(), bound.isNull());
    QCOMPARE(value, bound);
}

// The same SQL text needs two prepared forms, since wrapping A depends on its type. Each form must
// be prepared once and then reused.
void TstOciDriver::aStatementIsPreparedForEachChoiceOfMoments()
{
    QTemporaryDir dir;
    TConnection c;
    ConnectThrough(dir, QStringLiteral("Server=db01\nServiceName=nomina\n"), c);
    const QString sql = QStringLiteral("INSERT INTO T (A, B) VALUES (:A, :B)");
    TParams dates;
    dates.Add(TParam(QStringLiteral("A"))).SetAsDateTime(EncodeDate(2023, 1, 1));
    // B is an integer in both lists, so the type of A is the only thing that tells the two forms
    // apart.
    dates.Add(TParam(QStringLiteral("B"))).SetAsInteger(1);
    TParams texts;
    texts.Add(TParam(QStringLiteral("A"))).SetAsString(QStringLiteral("x"));
    texts.Add(TParam(QStringLiteral("B"))).SetAsInteger(2);
    // The lists alternate on purpose. Three rounds of two give six executions, and keeping only
    // the last statement would prepare six times instead of two.
    for (int i = 0; i < 3; ++i) {
        c.ExecSQL(sql, dates);
        c.ExecSQL(sql, texts);
    }
    const auto &log = RecordingOci::Recorded();
    QCOMPARE(log.prepared.size(), size_t(2));
    // `dates` ran first, so the first statement prepared is the wrapped one.
    QVERIFY(QRegularExpression(QStringLiteral("VALUES \\(") + MomentPlaceholder).match(log.prepared[0]).hasMatch());
    QVERIFY(!log.prepared[1].contains(QStringLiteral("TO_DATE")));
    QCOMPARE(log.executions.size(), size_t(6));
    // Index 5 is the last run of `texts`; its first value is the one for A.
    QCOMPARE(log.executions[5].values.at(0), QVariant(QStringLiteral("x")));
}

// Oracle error numbers and the kind of exception each must become. The rows made in the loop pad
// the number to five digits, so 28 is named ORA-00028.
void TstOciDriver::failuresAreRecognised_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("kind");

    // The database cannot go on: the run ends instead of logging bad data.
    for (int n : {3113, 3114, 3135, 12170, 12541, 12514, 12609, 1013, 1033, 1034, 1089, 1092, 28, 1012, 2396, 1653,
                  1654, 1652, 4031, 257, 25408})
        QTest::newRow(qPrintable(QStringLiteral("ORA-%1").arg(n, 5, 10, QLatin1Char('0')))) << n << "unavailable";
    QTest::newRow("ORA-12899 value too large for column") << 12899 << "too long";
    QTest::newRow("ORA-01489 concatenation too long") << 1489 << "too long";
    QTest::newRow("ORA-01461 a long bind into a VARCHAR2") << 1461 << "too long";
    QTest::newRow("ORA-00955 name already used") << 955 << "exists";
    QTest::newRow("ORA-01408 column list already indexed") << 1408 << "exists";
    // A statement the database refused: the data, not the database.
    QTest::newRow("ORA-00001 unique constraint") << 1 << "statement";
    QTest::newRow("ORA-00942 no such table") << 942 << "statement";
    QTest::newRow("ORA-01400 NULL into NOT NULL") << 1400 << "statement";
    QTest::newRow("ORA-01722 invalid number") << 1722 << "statement";
    // A busy resource counts as a refused statement, so the connection is kept.
    QTest::newRow("ORA-00054 resource busy") << 54 << "statement";
}

void TstOciDriver::failuresAreRecognised()
{
    QFETCH(int, number);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    TConnection c;
    ConnectThrough(dir, QStringLiteral("Server=db01\nServiceName=nomina\n"), c);
    // Set after connecting, so that the failure falls on the statement below.
    RecordingOci::Recorded().failNextExecution = RecordingOci::OraError(number, QStringLiteral("as Oracle says it"));
    QString caught;
    try {
        c.ExecSQL(QStringLiteral("UPDATE T SET A = :A"), [] {
            TParams p;
            p.Add(TParam(QStringLiteral("A"))).SetAsInteger(1);
            return p;
        }());
    } catch (const EDatabaseUnavailable &e) {
        caught = QStringLiteral("unavailable");
        QVERIFY2(e.Message().contains(QStringLiteral("ORA-")), qPrintable(e.Message()));
    } catch (const EDatabaseValueTooLong &) {
        // EDatabaseError is caught last, so "statement" means that none of the narrower kinds
        // matched. With no exception at all `caught` stays empty and the comparison fails.
        caught = QStringLiteral("too long");
    } catch (const EDatabaseObjectExists &) {
        caught = QStringLiteral("exists");
    } catch (const EDatabaseError &) {
        caught = QStringLiteral("statement");
    }
    QCOMPARE(caught, kind);
    // A database that failed is let go, so the next use connects again.
    QCOMPARE(c.Connected(), kind != QLatin1String("unavailable"));
}

void TstOciDriver::connectFailuresAreTold_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("kind");
    QTest::newRow("ORA-12541 no listener") << 12541 << "unavailable";
    QTest::newRow("ORA-12514 service unknown to the listener") << 12514 << "unavailable";
    QTest::newRow("ORA-01034 not available") << 1034 << "unavailable";
    QTest::newRow("ORA-01017 invalid user or password") << 1017 << "login";
    QTest::newRow("ORA-28000 account locked") << 28000 << "login";
    // Neither the database's absence nor a bad login: this one must arrive as a plain
    // EDatabaseError.
    QTest::newRow("ORA-01045 no CREATE SESSION") << 1045 << "other";
}

void TstOciDriver::connectFailuresAreTold()
{
    QFETCH(int, number);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    TConnection c;
    // Set before connecting, unlike in failuresAreRecognised, because here Open itself has to
    // fail.
    RecordingOci::Recorded().failNextOpen =
        RecordingOci::OraError(number, QStringLiteral("as Oracle says it"), QSqlError::ConnectionError);
    QString caught;
    try {
        ConnectThrough(dir, QStringLiteral("Server=db01\nServiceName=nomina\n"), c);
    } catch (const EDatabaseUnavailable &) {
        caught = QStringLiteral("unavailable");
    } catch (const EDatabaseLoginRefused &e) {
        caught = QStringLiteral("login");
        // A refused login is where the password could most easily slip into a message.
        QVERIFY2(!e.Message().contains(QStringLiteral("s3creta")), qPrintable(e.Message()));
    } catch (const EDatabaseError &) {
        caught = QStringLiteral("other");
    }
    QCOMPARE(caught, kind);
    // Whatever the kind of failure, the connection must not pass for open.
    QVERIFY(!c.Connected());
}

// QOCI hands out no handle through which another thread could end a call,
// and sets no call timeout: the watchdog has no action on Oracle, and the
// limits are Oracle Net's (docs/oracle.md).
void TstOciDriver::noWatchdogActionThroughQoci()
{
    QTemporaryDir dir;
    TConnection c;
    ConnectThrough(dir, QStringLiteral("Server=db01\nServiceName=nomina\n"), c);
    // Asked on an open connection, so the empty answer cannot be put down to a closed one.
    QVERIFY(!c.Dialect().Interrupter(c.SqlDatabase(), nullptr));
}

QTEST_GUILESS_MAIN(TstOciDriver)
#include "tst_ocidriver.moc"
