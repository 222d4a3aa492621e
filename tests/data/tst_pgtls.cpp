// A PostgreSQL alias's TLS keys, reached through libpq: a cluster of this
// program's own that takes TLS connections only, with a certificate signed
// by an authority made for the run (scripts/pg-cluster.sh start DIR --tls).

#include "data/Connection.h"
#include "data/ConnectionAlias.h"
#include "platform/Exception.h"
#include "support/TestSuite.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// `KEY=value` lines of an env file written by pg-cluster.sh.
QHash<QString, QString> ReadEnv(const QString &path)
{
    // Stays empty when the file cannot be opened; initTestCase notices because the authority's
    // name is then missing.
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // Lines may be written for a shell: "export A=b" gives the key A and the value b.
        const QString text = QString::fromUtf8(line).remove(QStringLiteral("export ")).trimmed();
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // Splitting at the first '=' lets a value hold more of them. A line without '=' or without
        // a key is left out.
        if (eq > 0)
            values.insert(text.left(eq), text.mid(eq + 1));
    }
    return values;
}

} // namespace

// One cluster and one suite root serve all rows: initTestCase fills the members, and each row
// rewrites the alias file and opens a connection of its own.
class TstPgTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void aliasReachesTheServer_data();
    void aliasReachesTheServer();
    void badKeysAreNamedBeforeConnecting_data();
    void badKeysAreNamedBeforeConnecting();

private:
    // The script is found from the test data folder, two levels up, so VALTIQ_TEST_DATA has to be
    // set.
    QString Script() const { return QDir(qEnvironmentVariable("VALTIQ_TEST_DATA")).filePath(QStringLiteral("../../scripts/pg-cluster.sh")); }
    // The alias SRV of the suite root, with the cluster's coordinates and
    // `keys`.
    void WriteAlias(const QString &keys) const
    {
        // mkpath also succeeds when the folder exists, so this can run for each row.
        QDir().mkpath(m_root->filePath(QStringLiteral("Version")));
        QFile f(m_root->filePath(QStringLiteral("Version/Conexiones.ini")));
        // Truncating removes the keys of the row before.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The four values go in with a single arg call, so a '%' followed by a digit inside one of
        // them is not taken for a placeholder. User and password are not written here; the test
        // sets them on the connection.
        f.write(QStringLiteral("[SRV]\nDriver=PG\nDatabase=%1\nServer=%2\nPort=%3\nConnectTimeout=10\n%4\n")
                    .arg(m_env.value(QStringLiteral("VALTIQ_TEST_PG_DB")), m_env.value(QStringLiteral("VALTIQ_TEST_PG_HOST")),
                         m_env.value(QStringLiteral("VALTIQ_TEST_PG_PORT")), keys)
                    .toUtf8());
    }

    // Pointers, because the folders are made only once PostgreSQL is found; a null m_cluster tells
    // cleanupTestCase there is nothing to stop. Both folders are deleted with the test object,
    // after the server has been stopped.
    std::unique_ptr<QTemporaryDir> m_cluster, m_root;
    QHash<QString, QString> m_env;
};

void TstPgTls::initTestCase()
{
    // Without PostgreSQL the suite is skipped on a developer's machine but fails in CI, where a
    // skip could go unnoticed.
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/15/bin/initdb"))) {
        if (TestSuite::InCi())
            QFAIL("PostgreSQL 15 is not installed");
        QSKIP("PostgreSQL 15 is not installed");
    }
    m_cluster = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cluster->isValid());
    // The postgres user, when run as root, must reach the cluster's folder.
    QFile::setPermissions(m_cluster->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    QProcess start;
    // Error output is merged in so that a failed start shows the script's whole output.
    start.setProcessChannelMode(QProcess::MergedChannels);
    // A password no message could hold by chance.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tests look for this password in error messages, and a plain word might turn up there for
    // other reasons.
    env.insert(QStringLiteral("VALTIQ_TEST_PG_PASSWORD"), QStringLiteral("clave-%1").arg(QRandomGenerator::system()->generate64()));
    start.setProcessEnvironment(env);
    start.start(QStringLiteral("bash"), {Script(), QStringLiteral("start"), m_cluster->filePath(QStringLiteral("c")),
                                         QStringLiteral("--tls")});
    QVERIFY(start.waitForFinished(120000));
    QVERIFY2(start.exitCode() == 0, start.readAll().constData());
    // The script leaves its settings in the cluster's folder; host, port, database, user and
    // password are all taken from there.
    m_env = ReadEnv(m_cluster->filePath(QStringLiteral("c/env")));
    QVERIFY(!m_env.value(QStringLiteral("VALTIQ_TEST_PG_CA")).isEmpty());

    // Relative certificate files are taken under the suite root.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Has to be set before an alias is read by name alone, as the tests do: that is how
    // Version/Conexiones.ini under this folder is found.
    qputenv("VALTIQ_ROOT", m_root->path().toUtf8());
    const QString ca = m_env.value(QStringLiteral("VALTIQ_TEST_PG_CA"));
    QVERIFY(QFile::copy(ca, m_root->filePath(QStringLiteral("ca.crt"))));
    // A copy whose name has a blank and single quotes, characters that need quoting in a libpq
    // connection string.
    QVERIFY(QFile::copy(ca, m_root->filePath(QStringLiteral("la 'autoridad'.crt"))));
    // An authority that signed nothing of the server's.
    QProcess other;
    // Makes a self-signed certificate, valid for one day. With -nodes the key has no passphrase,
    // so openssl does not stop to ask for one.
    other.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                            QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=otra"),
                                            QStringLiteral("-keyout"), m_root->filePath(QStringLiteral("otra.key")),
                                            QStringLiteral("-out"), m_root->filePath(QStringLiteral("otra.crt"))});
    QVERIFY(other.waitForFinished(60000) && other.exitCode() == 0);
}

void TstPgTls::cleanupTestCase()
{
    // Qt Test also calls this after a skipped or failed initTestCase, so the cluster may not
    // exist.
    if (m_cluster) {
        QProcess stop;
        stop.start(QStringLiteral("bash"), {Script(), QStringLiteral("stop"), m_cluster->filePath(QStringLiteral("c"))});
        stop.waitForFinished(60000);
    }
}

void TstPgTls::aliasReachesTheServer_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("failure"); // part of the message when it does not

    // Connecting is not enough for the rows that expect it: the test then asks the server whether
    // the session is encrypted.
    QTest::newRow("no key: libpq prefers TLS") << "" << true << "";
    QTest::newRow("require") << "SSLMode=require" << true << "";
    QTest::newRow("a mode in capitals is libpq's") << "SSLMode=Require" << true << "";
    // ABSOLUTE_CA is a marker that the test replaces with the full path of the cluster's authority
    // file.
    QTest::newRow("verify-full, the authority by an absolute name") << "SSLMode=verify-full\nSSLRootCert=ABSOLUTE_CA" << true
                                                                    << "";
    QTest::newRow("verify-full, the authority under the suite root") << "SSLMode=verify-full\nSSLRootCert=ca.crt" << true
                                                                     << "";
    QTest::newRow("verify-ca, a name with blanks and quotes") << "SSLMode=verify-ca\nSSLRootCert=la 'autoridad'.crt"
                                                              << true << "";
    QTest::newRow("disable: the server takes TLS only") << "SSLMode=disable" << false << "no encryption";
    // The file is there and readable but did not sign the server's certificate, so the failure
    // comes from verification.
    QTest::newRow("verify-full, another authority") << "SSLMode=verify-full\nSSLRootCert=otra.crt" << false
                                                    << "certificate verify failed";
    // The message has to name the missing file.
    QTest::newRow("verify-full, an authority file that is not there")
        << "SSLMode=verify-full\nSSLRootCert=no-esta.crt" << false << "no-esta.crt";
}

void TstPgTls::aliasReachesTheServer()
{
    QFETCH(QString, keys);
    QFETCH(bool, connects);
    QFETCH(QString, failure);
    WriteAlias(QString(keys).replace(QLatin1String("ABSOLUTE_CA"), m_env.value(QStringLiteral("VALTIQ_TEST_PG_CA"))));
    TConnection c;
    TConnectionAlias::Read(QStringLiteral("SRV")).ApplyTo(c);
    c.UserName = m_env.value(QStringLiteral("VALTIQ_TEST_PG_USER"));
    c.SetPassword(m_env.value(QStringLiteral("VALTIQ_TEST_PG_PASSWORD")));
    try {
        c.Open();
    } catch (const Exception &e) {
        // An exception in a row that should connect fails here, with its message shown.
        QVERIFY2(!connects, qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(failure), qPrintable(e.Message()));
        // The password never shows in what went wrong.
        QVERIFY(!e.Message().contains(m_env.value(QStringLiteral("VALTIQ_TEST_PG_PASSWORD"))));
        return;
    }
    // Reached only when Open did not throw.
    QVERIFY2(connects, "connected where it should not");
    // Asks the server about this very session, so the answer does not rest on what the client was
    // told to use. It matters most for the row with no key, where libpq's `prefer` could also
    // settle for an unencrypted session.
    const auto rows = c.OpenSQL(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), TParams()).rows;
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.at(0).at(0).AsBoolean());
}

void TstPgTls::badKeysAreNamedBeforeConnecting_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("named");
    // An underscore where libpq's verify-full has a hyphen.
    QTest::newRow("a mode libpq does not know") << "SSLMode=verify_full" << "SSLMode=verify_full";
    // Qt separates connection options with ';', so this file name would be read as a second option
    // that turns TLS off.
    QTest::newRow("a file name with ';'") << "SSLCert=a;sslmode=disable" << "SSLCert=a;sslmode=disable";
}

void TstPgTls::badKeysAreNamedBeforeConnecting()
{
    QFETCH(QString, keys);
    QFETCH(QString, named);
    WriteAlias(keys);
    try {
        // Reading alone must refuse the alias; no connection object is made in this test.
        TConnectionAlias::Read(QStringLiteral("SRV"));
        QFAIL("the alias was taken");
    } catch (const EDatabaseError &e) {
        // The message must give the alias, the file and the key with its value, enough to find the
        // line to correct.
        QVERIFY2(e.Message().contains(QLatin1String("'SRV'")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QLatin1String("Conexiones.ini")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(named), qPrintable(e.Message()));
    }
}

QTEST_GUILESS_MAIN(TstPgTls)
#include "tst_pgtls.moc"
