// The limits of a server connection as the alias sets them, and a server
// that takes the connection and never answers.

#include "data/Connection.h"
#include "data/ConnectionAlias.h"
#include "platform/Exception.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Puts a one-section INI file into the caller's directory and gives back its path. The keys are
// appended as they stand after the Server line, so each must bring its own line end. The file goes
// with the QTemporaryDir, which therefore has to outlive the reading. The path comes back even
// when the file could not be opened.
QString WriteAlias(const QTemporaryDir &dir, const QString &keys, const QString &driver = QStringLiteral("PG"))
{
    const QString path = dir.filePath(QStringLiteral("Conexiones.ini"));
    QFile f(path);
    // The driver is filled in before the keys are joined on, so a '%' in a key is left alone. The
    // QFile is closed when the function returns, which puts the text on disk before the caller
    // reads it.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((QStringLiteral("[SRV]\nDriver=%1\nDatabase=valtiq\nServer=127.0.0.1\n").arg(driver) + keys).toUtf8());
    return path;
}

// A socket on the loopback that takes connections (the system completes
// them) and never says a word.
class SilentServer
{
public:
    // A step that fails leaves the port at 0, which the test checks before it connects; the
    // destructor still closes a descriptor that was opened.
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so bind() takes a free one and runs in parallel do not collide;
        // getsockname() then reads back which one it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // The order matters: the address is bound before the socket listens, and the port is known
        // only after the bind. Nobody calls accept(): the backlog of 8 is what lets a client's
        // connect succeed.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

class TstServerTimeouts : public QObject
{
    Q_OBJECT

private slots:
    void aliasKeys_data();
    void aliasKeys();
    void badAliasKeyIsNamed_data();
    void badAliasKeyIsNamed();
    void silentServerEndsTheConnect_data();
    void silentServerEndsTheConnect();
};

void TstServerTimeouts::aliasKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("connect");
    QTest::addColumn<int>("statement");
    QTest::addColumn<int>("keepAlive");
    // The expected defaults come from a default-constructed value, so a changed default needs no
    // change in these rows.
    const TServerTimeouts defaults;
    QTest::newRow("none: the defaults") << "" << defaults.connect << defaults.statement << defaults.keepAliveIdle;
    QTest::newRow("all three") << "ConnectTimeout=3\nStatementTimeout=120\nKeepAliveIdle=30\n" << 3 << 120 << 30;
    // A zero is a setting of its own and must not be taken for a missing key: statement and
    // keepAliveIdle become 0, while connect, not written, keeps its default.
    QTest::newRow("zero waits without limit") << "StatementTimeout=0\nKeepAliveIdle=0\n" << defaults.connect << 0 << 0;
    QTest::newRow("key case and blanks") << "statementtimeout = 45 \n" << defaults.connect << 45 << defaults.keepAliveIdle;
}

void TstServerTimeouts::aliasKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, connect);
    QFETCH(int, statement);
    QFETCH(int, keepAlive);
    QTemporaryDir dir;
    const TConnectionAlias alias = TConnectionAlias::Read(QStringLiteral("SRV"), WriteAlias(dir, keys));
    TConnection c;
    alias.ApplyTo(c);
    QCOMPARE(c.Timeouts.connect, connect);
    QCOMPARE(c.Timeouts.statement, statement);
    QCOMPARE(c.Timeouts.keepAliveIdle, keepAlive);
}

void TstServerTimeouts::badAliasKeyIsNamed_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("letters") << "ConnectTimeout=abc";
    QTest::newRow("negative") << "StatementTimeout=-5";
    QTest::newRow("fraction") << "KeepAliveIdle=1.5";
    // Digits only, but beyond a 32-bit int (at most 2147483647): it must be refused, not wrapped
    // or cut.
    QTest::newRow("too large") << "StatementTimeout=99999999999";
}

void TstServerTimeouts::badAliasKeyIsNamed()
{
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString path = WriteAlias(dir, line + QLatin1Char('\n'));
    try {
        TConnectionAlias::Read(QStringLiteral("SRV"), path);
        QFAIL("a bad value was taken");
    } catch (const EDatabaseError &e) {
        // The message has to quote the whole key=value line and the alias, so that whoever edits
        // the file finds the entry.
        QVERIFY2(e.Message().contains(line) && e.Message().contains(QLatin1String("SRV")), qPrintable(e.Message()));
    }
}

void TstServerTimeouts::silentServerEndsTheConnect_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("qtDriver");
    QTest::newRow("PostgreSQL") << "PG" << "QPSQL";
    QTest::newRow("SQL Server") << "MSSQL" << "QODBC";
}

void TstServerTimeouts::silentServerEndsTheConnect()
{
    QFETCH(QString, driver);
    QFETCH(QString, qtDriver);
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        QSKIP("the Qt driver of this engine is not installed");
    SilentServer silent;
    // Stops here if the socket could not be set up; otherwise the alias would carry port 0 and the
    // test would measure something else.
    QVERIFY(silent.Port() > 0);
    QTemporaryDir dir;
    // The alias is written after the socket exists because its port is known only at run time.
    const QString path = WriteAlias(dir, QStringLiteral("Port=%1\nConnectTimeout=2\n").arg(silent.Port()), driver);
    TConnection c;
    TConnectionAlias::Read(QStringLiteral("SRV"), path).ApplyTo(c);
    c.UserName = QStringLiteral("valtiq");
    c.SetPassword(QStringLiteral("valtiq"));
    QElapsedTimer timer;
    timer.start();
    // The type counts: a server that does not answer is reported as unavailable, not as a plain
    // EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseUnavailable, c.Open());
    // Bounded by the alias's limit, not by the server; the margin is for a
    // loaded machine.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!c.Connected());
    // The check above is wide, 60 s against a limit of 2 s, so the time really taken is logged for
    // comparison.
    qInfo("a silent server ended the connect after %lld ms (ConnectTimeout=2)", timer.elapsed());
}

QTEST_GUILESS_MAIN(TstServerTimeouts)
#include "tst_servertimeouts.moc"
