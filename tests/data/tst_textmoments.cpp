// Moments kept as text (SQLite's YYYY-MM-DD HH:MM:SS and the other ISO
// forms) read into a date field as the wall-clock time written, whatever the
// machine's time zone.

#include "data/DataPacket.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QtTest>

#include <ctime>

class TstTextMoments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readAsWritten_data();
    void readAsWritten();
    void impossibleMomentsAreRefused_data();
    void impossibleMomentsAreRefused();
};

void TstTextMoments::initTestCase()
{
    // A zone with daylight saving, in the POSIX form the C library reads
    // without a zone database: clocks go from 02:00 to 03:00 on the last
    // Sunday of March.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
}

void TstTextMoments::readAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("moment");
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
    };
    QTest::newRow("a day") << "2023-01-31" << EncodeDate(2023, 1, 31);
    QTest::newRow("a moment") << "2023-01-31 07:08:09" << at(2023, 1, 31, 7, 8, 9, 0);
    QTest::newRow("a T before the time") << "2023-01-31T07:08:09" << at(2023, 1, 31, 7, 8, 9, 0);
    QTest::newRow("milliseconds") << "2023-01-31 07:08:09.250" << at(2023, 1, 31, 7, 8, 9, 250);
    QTest::newRow("the last moment of a leap day") << "2024-02-29 23:59:59.999" << at(2024, 2, 29, 23, 59, 59, 999);
    QTest::newRow("in the spring gap of the zone") << "2023-03-26 02:30:00" << at(2023, 3, 26, 2, 30, 0, 0);
    QTest::newRow("in the autumn repeat of the zone") << "2023-10-29 02:30:00" << at(2023, 10, 29, 2, 30, 0, 0);
    QTest::newRow("with a zone of its own") << "2023-01-31T07:08:09Z" << at(2023, 1, 31, 7, 8, 9, 0);
    QTest::newRow("minutes only") << "2023-01-31T07:08" << at(2023, 1, 31, 7, 8, 0, 0);
}
void TstTextMoments::readAsWritten()
{
    QFETCH(QString, text);
    QFETCH(double, moment);
    for (const TFieldType type : {TFieldType::DateTime, TFieldType::Date, TFieldType::TimeStamp}) {
        const Variant v = CoerceToFieldType(Variant(text), type);
        QCOMPARE(v.kind(), Variant::Kind::Date);
        QCOMPARE(v.AsDate(), moment);
    }
}

void TstTextMoments::impossibleMomentsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("the thirtieth of February") << "2023-02-30";
    QTest::newRow("letters for digits") << "2023-0a-31 07:08:09";
}
void TstTextMoments::impossibleMomentsAreRefused()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(Exception, CoerceToFieldType(Variant(text), TFieldType::DateTime));
}

QTEST_MAIN(TstTextMoments)
#include "tst_textmoments.moc"
