// The session password of the programs: taken from the environment without
// leaving its text there, and the process then kept out of core dumps.

#include "SessionPassword.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

class TstSessionPassword : public QObject
{
    Q_OBJECT

private slots:
    void noPasswordLeavesTheProcessAsItIs();
    void environmentTextIsWipedInPlace_data();
    void environmentTextIsWipedInPlace();
};

void TstSessionPassword::noPasswordLeavesTheProcessAsItIs()
{
    ::unsetenv(SessionPassword::EnvironmentVariable);
    const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    QVERIFY(SessionPassword::Read(false).isEmpty());
    QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), before);
}

void TstSessionPassword::environmentTextIsWipedInPlace_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ascii") << QByteArray("S3cr3t-4417");
    QTest::newRow("beyond ascii, in UTF-8") << QByteArray("contrase\xC3\xB1" "a-\xE2\x82\xAC");
}

void TstSessionPassword::environmentTextIsWipedInPlace()
{
    QFETCH(QByteArray, utf8);
    QVERIFY(::setenv(SessionPassword::EnvironmentVariable, utf8.constData(), 1) == 0);
    const char *where = std::getenv(SessionPassword::EnvironmentVariable);
    QVERIFY(where);
    const size_t length = std::strlen(where);

    QCOMPARE(SessionPassword::Read(false), QString::fromUtf8(utf8));
    QVERIFY(!std::getenv(SessionPassword::EnvironmentVariable));
    // The bytes where the value lay are blank now. The block stays this
    // process's: setenv allocated it and unsetenv does not free it.
    for (size_t i = 0; i < length; ++i)
        QCOMPARE(where[i], '\0');
    QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

QTEST_GUILESS_MAIN(TstSessionPassword)
#include "tst_sessionpassword.moc"
