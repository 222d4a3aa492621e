// The programs name the machine's zone for the C library when TZ is unset:
// the same zone, read once; a zone the caller chose stays.

#include "LocalZone.h"

#include <QDateTime>
#include <QtTest>

#include <cstdlib>
#include <ctime>

class TstLocalZone : public QObject
{
    Q_OBJECT

private slots:
    void aChosenZoneStays_data();
    void aChosenZoneStays();
    void anUnsetZoneIsNamedAndUnchanged();
};

namespace {

// Offsets from universal time of a winter and a summer moment, and the
// local wall-clock time of one instant, as the C library gives them.
QList<int> LocalOffsets()
{
    QList<int> offsets;
    for (const QDate day : {QDate(2023, 1, 15), QDate(2023, 7, 15)}) {
        offsets << QDateTime(day, QTime(12, 0)).offsetFromUtc();
        offsets << QDateTime(day, QTime(12, 0), Qt::UTC).toLocalTime().time().msecsSinceStartOfDay();
    }
    return offsets;
}

} // namespace

void TstLocalZone::aChosenZoneStays_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("a named zone") << QByteArray("America/Bogota");
    QTest::newRow("a POSIX rule") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3");
    QTest::newRow("empty: universal time") << QByteArray("");
}
void TstLocalZone::aChosenZoneStays()
{
    QFETCH(QByteArray, zone);
    qputenv("TZ", zone);
    ::tzset();
    LocalZone::KeepLoaded();
    QVERIFY(std::getenv("TZ"));
    QCOMPARE(QByteArray(std::getenv("TZ")), zone);
}

void TstLocalZone::anUnsetZoneIsNamedAndUnchanged()
{
    qunsetenv("TZ");
    ::tzset();
    const QList<int> before = LocalOffsets();
    LocalZone::KeepLoaded();
    QVERIFY(std::getenv("TZ"));
    QCOMPARE(QByteArray(std::getenv("TZ")), QByteArray(":/etc/localtime"));
    QCOMPARE(LocalOffsets(), before);
}

QTEST_MAIN(TstLocalZone)
#include "tst_localzone.moc"
