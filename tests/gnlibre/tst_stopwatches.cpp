/*
 * Checks numbered stopwatches, the text of the span between two moments, and a date written with a
 * picture read from Version/Textos.ini. initTestCase points VALTIQ_ROOT at a temporary directory
 * and fixes the regional settings; the date tests then write or remove the ini file before calling
 * the helper. The start times are shared between instances and outlive a test, so the timing tests
 * each keep to a stopwatch number of their own, and number 3 must stay unstarted. Upper limits are
 * measured with a separate QElapsedTimer instead of fixed figures, so a slow machine does not fail
 * them.
 */
#include "gnlibre/DtmGnLibre.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <QtTest>

// Stopwatches, elapsed-time text and the server date picture.
class TstStopwatches : public QObject
{
    Q_OBJECT

private:
    // Constructed before initTestCase sets the root, so the date tests rely on the root being
    // looked up when the helper runs, not in the constructor.
    TDtmGnLibre lib;
    QTemporaryDir root;

    // The parts are joined by ComposeDateTime, not by adding, because before day zero (1899-12-30)
    // the time fraction counts away from zero: 1899-12-29 06:00 is -1.25, not -0.75.
    static TDateTime DT(const QDate &d, const QTime &t)
    {
        return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                               EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
    }
    // A TDateTime counts days, so a difference of two has to be scaled before it can be compared
    // with milliseconds.
    static double Ms(TDateTime days) { return days * DateTimeConstants::MSecsPerDay; }
    void WriteTextosIni(const QByteArray &content);

private slots:
    void initTestCase();

    void startReturnsNowAndReadGivesElapsed();
    void neverStartedReadsFromDayZero();
    void startingTwiceKeepsTheSecondStart();
    void stopwatchesAreSharedByTheModule();
    void badAction_data();
    void badAction();
    void badNumber_data();
    void badNumber();

    void timeEllapsed_data();
    void timeEllapsed();
    void timeEllapsedWholeSecondsReadWhole();

    void fechaServidor_data();
    void fechaServidor();
    void fechaServidorWithoutPicture_data();
    void fechaServidorWithoutPicture();
};

void TstStopwatches::initTestCase()
{
    QVERIFY(root.isValid());
    // Has to be set before a test calls FechaServidor, so that the outcome does not depend on a
    // Textos.ini present on the machine.
    qputenv("VALTIQ_ROOT", QFile::encodeName(root.path()));
    // Fixed regional settings: '/' and ':' as separators, AM and PM.
    SetFormatSettings(TFormatSettings{});
}

// An existing directory is fine for mkpath, and Truncate drops what the previous row wrote. The
// file is closed when f goes out of scope, so the content is on disk before the caller goes on.
void TstStopwatches::WriteTextosIni(const QByteArray &content)
{
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Version")));
    QFile f(root.path() + QStringLiteral("/Version/Textos.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

void TstStopwatches::startReturnsNowAndReadGivesElapsed()
{
    QElapsedTimer clock;
    // Started before the stopwatch and read after it, so this clock spans the longer time and
    // gives a sure upper limit.
    clock.start();
    const TDateTime before = Now();
    const TDateTime started = lib.Cronometro(2, QLatin1Char('I'));
    const TDateTime after = Now();
    QVERIFY(started >= before && started <= after);

    QThread::msleep(300);
    const TDateTime elapsed = lib.Cronometro(2, QLatin1Char('R'));
    const qint64 upper = clock.elapsed();
    // Both readings of the clock are whole milliseconds: allow one at each end.
    QVERIFY2(Ms(elapsed) >= 300 - 2 && Ms(elapsed) <= static_cast<double>(upper + 2),
             qPrintable(QStringLiteral("%1 ms, at most %2").arg(Ms(elapsed)).arg(upper)));
    // Reading does not stop or reset the stopwatch: a later reading cannot be smaller.
    QVERIFY(Ms(lib.GetTiempoCronometro(2)) >= Ms(elapsed));
}

// An unstarted stopwatch has a start of 0. The elapsed time is then Now() - 0, which is the
// current moment itself, and no error is raised.
void TstStopwatches::neverStartedReadsFromDayZero()
{
    // Nothing in this test starts stopwatch 3.
    const TDateTime before = Now();
    const TDateTime read = lib.Cronometro(3, QLatin1Char('R'));
    const TDateTime after = Now();
    QVERIFY(read >= before && read <= after);
}

void TstStopwatches::startingTwiceKeepsTheSecondStart()
{
    lib.IniciarCronometro(1);
    QThread::msleep(300);
    QElapsedTimer sinceSecond;
    // Runs from just before the second start, so it covers all the time the stopwatch may count
    // from there.
    sinceSecond.start();
    lib.IniciarCronometro(1);
    // No more than the time since the second start (whole milliseconds at
    // each end), at least 300 ms less than since the first, however slow
    // the machine.
    const double read = Ms(lib.GetTiempoCronometro(1));
    QVERIFY2(read <= static_cast<double>(sinceSecond.elapsed() + 2), qPrintable(QStringLiteral("the first start was kept: %1 ms").arg(read)));
}

void TstStopwatches::stopwatchesAreSharedByTheModule()
{
    TDtmGnLibre other;
    lib.IniciarCronometro(5);
    QThread::msleep(300);
    QElapsedTimer sinceOther;
    sinceOther.start();
    // Moves the start that lib sees as well. With a start per instance, lib would still count from
    // its own and read at least 300 ms more.
    other.IniciarCronometro(5);
    const double read = Ms(lib.GetTiempoCronometro(5));
    QVERIFY2(read <= static_cast<double>(sinceOther.elapsed() + 2), qPrintable(QStringLiteral("each instance kept its own start: %1 ms").arg(read)));
}

// Only the capitals I (start) and R (read) are valid; letter case matters.
void TstStopwatches::badAction_data()
{
    QTest::addColumn<QChar>("action");
    QTest::newRow("lower-case i") << QChar('i');
    QTest::newRow("lower-case r") << QChar('r');
    QTest::newRow("X") << QChar('X');
    QTest::newRow("blank") << QChar(' ');
}

void TstStopwatches::badAction()
{
    QFETCH(QChar, action);
    lib.IniciarCronometro(4);
    const TDateTime before = lib.GetTiempoCronometro(4);
    QThread::msleep(20);
    try {
        lib.Cronometro(4, action);
        QFAIL("the action was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Accion inválida para la función Cronometro"));
    }
    // The stopwatch kept running from its start.
    QVERIFY(Ms(lib.GetTiempoCronometro(4)) >= Ms(before) + 19);
}

// The values just outside 1 to 5, and the largest that the 8-bit parameter can hold.
void TstStopwatches::badNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QChar>("action");
    QTest::newRow("0 start") << 0 << QChar('I');
    QTest::newRow("0 read") << 0 << QChar('R');
    QTest::newRow("6 start") << 6 << QChar('I');
    QTest::newRow("255 read") << 255 << QChar('R');
}

void TstStopwatches::badNumber()
{
    QFETCH(int, number);
    QFETCH(QChar, action);
    try {
        lib.Cronometro(uint8_t(number), action);
        QFAIL("the stopwatch number was accepted");
    } catch (const Exception &e) {
        // The message has to name both the number passed and the valid range.
        QVERIFY2(e.Message().contains(QString::number(number)), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("entre 1 y 5")), qPrintable(e.Message()));
    }
    // The two direct calls must refuse the same numbers as Cronometro does.
    QVERIFY_THROWS_EXCEPTION(Exception, lib.IniciarCronometro(uint8_t(number)));
    QVERIFY_THROWS_EXCEPTION(Exception, lib.GetTiempoCronometro(uint8_t(number)));
}

void TstStopwatches::timeEllapsed_data()
{
    // TDateTime is a double, so the moments travel in plain double columns.
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("expected");

    const TDateTime base = DT({2024, 3, 5}, {8, 0});
    QTest::newRow("equal") << base << base << QStringLiteral("0D:0H:0M:0S.");
    QTest::newRow("days to seconds") << base << DT({2024, 3, 7}, {11, 4, 5}) << QStringLiteral("2D:3H:4M:5S.");
    QTest::newRow("half second dropped") << base << DT({2024, 3, 5}, {9, 5, 30, 500}) << QStringLiteral("0D:1H:5M:30S.");
    // The sign goes on each part that is not zero: -5400 s divided toward zero gives -1 hour, and
    // the remaining -1800 s give -30 minutes.
    QTest::newRow("end 90 minutes before") << base << DT({2024, 3, 5}, {6, 30}) << QStringLiteral("0D:-1H:-30M:0S.");
    QTest::newRow("over midnight") << DT({2024, 3, 5}, {23, 59, 59}) << DT({2024, 3, 6}, {0, 0, 1})
                                   << QStringLiteral("0D:0H:0M:2S.");
    QTest::newRow("under a second") << base << DT({2024, 3, 5}, {8, 0, 0, 999}) << QStringLiteral("0D:0H:0M:0S.");
    // Days do not roll over into months or years: 365 to the next 5 March and 35 more to 9 April.
    QTest::newRow("over a year") << base << DT({2025, 4, 9}, {8, 0, 1}) << QStringLiteral("400D:0H:0M:1S.");
    QTest::newRow("end 2 days and a second before") << base << DT({2024, 3, 3}, {7, 59, 59})
                                                    << QStringLiteral("-2D:0H:0M:-1S.");
    // The raw values are -1.25 and about 0.2917. Subtracting them directly would give 1.5417 days,
    // or 1D:13H, while the true span is 25 hours.
    QTest::newRow("before 1899") << DT({1899, 12, 29}, {6, 0}) << DT({1899, 12, 30}, {7, 0})
                                 << QStringLiteral("1D:1H:0M:0S.");
}

void TstStopwatches::timeEllapsed()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, expected);
    QCOMPARE(lib.TimeEllapsed(start, end), expected);
}

void TstStopwatches::timeEllapsedWholeSecondsReadWhole()
{
    // Five seconds after many different moments: the day fractions carry
    // representation noise either way, the text must not.
    const TDateTime base = DT({2024, 3, 5}, {0, 0});
    for (int i = 0; i < 2000; ++i) {
        // The step is about 10.67 seconds, so the 2000 starts spread over nearly six hours.
        const TDateTime start = base + i * 0.000123457;
        // Five seconds have no exact value as a fraction of a day. The difference can come out
        // slightly short, and cutting it off without rounding first would print 4S.
        const TDateTime end = start + 5.0 / 86400.0;
        QCOMPARE(lib.TimeEllapsed(start, end), QStringLiteral("0D:0H:0M:5S."));
    }
}

void TstStopwatches::fechaServidor_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("expected");

    const TDateTime march5 = EncodeDate(2024, 3, 5);
    QTest::newRow("iso picture") << QByteArray("[FormatoFechaServidor]\r\nFormato=yyyy-mm-dd\r\n") << march5
                                 << QStringLiteral("2024-03-05");
    // Also covers blanks around the equals sign and lines that end without CR.
    QTest::newRow("section and key in any case") << QByteArray("[formatofechaservidor]\nFORMATO = dd.mm.yy\n")
                                                 << march5 << QStringLiteral("05.03.24");
    QTest::newRow("upper-case letters read as picture letters")
        << QByteArray("[FormatoFechaServidor]\nFormato=YYYYMMDD\n") << march5 << QStringLiteral("20240305");
    // The picture is used as read: the marker keeps its case, and so does
    // quoted text.
    QTest::newRow("am/pm marker as written") << QByteArray("[FormatoFechaServidor]\nFormato=yyyy-mm-dd hh AM/PM\n")
                                             << DT({2024, 3, 5}, {15, 30}) << QStringLiteral("2024-03-05 03 PM");
    QTest::newRow("quoted text as written") << QByteArray("[FormatoFechaServidor]\nFormato=yyyy 'DIA' dd\n")
                                            << march5 << QStringLiteral("2024 DIA 05");
    // The '/' and ':' stand for the separators set in initTestCase, and nn writes the minutes.
    QTest::newRow("separators of the settings") << QByteArray("[FormatoFechaServidor]\nFormato=dd/mm/yyyy hh:nn\n")
                                                << DT({2024, 3, 5}, {9, 7}) << QStringLiteral("05/03/2024 09:07");
}

void TstStopwatches::fechaServidor()
{
    QFETCH(QByteArray, ini);
    QFETCH(double, date);
    QFETCH(QString, expected);
    // Each row changes the file under the same instance, so the picture has to be read at each
    // call and not kept from an earlier one.
    WriteTextosIni(ini);
    QCOMPARE(lib.FechaServidor(date), expected);
}

// A missing file, section or key and an empty or blank value all count as no picture and end in
// the same message.
void TstStopwatches::fechaServidorWithoutPicture_data()
{
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("no section") << true << QByteArray("[VERSION]\nMSSQL=2019\n");
    QTest::newRow("no key") << true << QByteArray("[FormatoFechaServidor]\nOtro=yyyy\n");
    QTest::newRow("empty value") << true << QByteArray("[FormatoFechaServidor]\nFormato=\n");
    QTest::newRow("blank value") << true << QByteArray("[FormatoFechaServidor]\nFormato=   \n");
}

void TstStopwatches::fechaServidorWithoutPicture()
{
    QFETCH(bool, writeFile);
    QFETCH(QByteArray, ini);
    // Clears what an earlier row or test left behind, or the row without a file would find a
    // picture. That there may be nothing to remove does not matter.
    QFile::remove(root.path() + QStringLiteral("/Version/Textos.ini"));
    if (writeFile)
        WriteTextosIni(ini);
    try {
        lib.FechaServidor(EncodeDate(2024, 3, 5));
        QFAIL("a date was written without a picture");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    }
}

QTEST_GUILESS_MAIN(TstStopwatches)
#include "tst_stopwatches.moc"
