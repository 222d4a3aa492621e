/*
 * Checks how the utility module tells that a file is in use, and how it picks numbered or random
 * names around such files. The executable plays two parts: normally it runs the tests, while a
 * copy started by LockHolder takes a lock, reports it on standard output and waits for its
 * standard input to close. Fcntl record locks do not conflict within the process that owns them,
 * so the lock has to come from a second one. Before a test function or data row runs, init() moves
 * dir to a new folder, and the paths made by P() follow it.
 */
#include "gnlibre/DtmGnLibre.h"
#include "platform/Exception.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Sequenced and random file names on real files, some held by a second
// process: the test executable itself, started with --hold-lock.
namespace {

// The second process: takes a lock of the given kind on the file, says
// "held" and keeps it until its standard input closes.
int HoldLock(const char *kind, const char *path)
{
    // A QByteArray makes the == tests below compare text; on the bare pointer they would compare
    // addresses.
    const QByteArray k(kind);
    // A read lock needs a descriptor open for reading, a write lock one open for writing. The exit
    // codes tell the failures apart: 2 for the open, 3 for the lock, 4 for the report.
    const int fd = ::open(path, (k == "fcntl-read" ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return 2;
    int rc = -1;
    if (k == "flock" || k == "flock-shared") {
        rc = ::flock(fd, k == "flock" ? LOCK_EX : LOCK_SH);
    } else {
        // The braces zero the whole struct, l_pid included, which F_OFD_SETLK requires to be 0.
        struct flock lock {};
        lock.l_type = k == "fcntl-read" ? F_RDLCK : F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        // A length of 0 reaches to the end of the file however far it grows. The range case covers
        // bytes 0 to 9, which is allowed although the test files hold a single byte.
        lock.l_len = k == "fcntl-range" ? 10 : 0;
        // Both commands return at once with an error if the lock is taken, instead of waiting. An
        // OFD lock belongs to the open file description, a plain one to the process.
        rc = ::fcntl(fd, k == "ofd" ? F_OFD_SETLK : F_SETLK, &lock);
    }
    if (rc != 0)
        return 3;
    ::alarm(60); // never outlive a test that forgot us
    const char held[] = "held\n";
    // Written after the lock is in place, so a parent that has read this line can rely on the
    // lock. The - 1 leaves out the terminating zero.
    if (::write(STDOUT_FILENO, held, sizeof held - 1) < 0)
        return 4;
    char c;
    // Blocks until the parent closes its end of the pipe (read gives 0) or reading fails (-1);
    // bytes that do arrive are dropped.
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    ::close(fd);
    return 0;
}

// Holds a lock on a file from a second process for the life of the object.
class LockHolder
{
public:
    // Returns true once the second process has confirmed its lock. If that process exits early or
    // stays silent for 5 seconds, the output lacks "held" and the result is false.
    bool Start(const QString &kind, const QString &path)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), kind, path});
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray out;
        // The pipe may deliver the word in pieces, so output is gathered until the line break.
        while (!out.contains('\n') && m_process.waitForReadyRead(5000))
            out += m_process.readAllStandardOutput();
        return out.startsWith("held");
    }
    // Returns after the process has ended, or after the last wait runs out, so in the normal case
    // the lock is gone when the caller goes on. A second call finds nothing running and does
    // nothing, which lets the destructor follow an explicit Stop().
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Closing the pipe ends the read loop in HoldLock(); kill() is the fallback, and the
        // kernel drops the locks of a killed process as well.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ~LockHolder() { Stop(); }

private:
    QProcess m_process;
};

bool RunningAsRoot()
{
    // The effective user, not the real one, decides what the process may open.
    return ::geteuid() == 0;
}

} // namespace

class TstFileNames : public QObject
{
    Q_OBJECT

private:
    TDtmGnLibre lib;
    // Removed with all its contents when the test object is destroyed.
    QTemporaryDir tmp;
    QString dir; // a fresh folder for each test function, with its final '/'

    QString P(const QString &name) const { return dir + name; }
    // Creates the file with the single byte "x", or cuts an existing one down to it. The QFile
    // closes on return, so this process keeps no descriptor on the file.
    static bool Touch(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }

private slots:
    void initTestCase();
    void init();

    void archivoEnUso_data();
    void archivoEnUso();
    void archivoEnUsoFreeAgainWhenReleased();
    void archivoEnUsoReadOnly();

    void sequence_data();
    void sequence();
    void sequenceAfter999();
    void sequenceSkipsHeldFile_data();
    void sequenceSkipsHeldFile();
    void sequenceRunsOut();

    void random_data();
    void random();
    void randomSkipsHeldFile();
    void randomGivesUp();
    void randomSeededFromTheClock();
    void randomReadOnly();
};

void TstFileNames::initTestCase()
{
    // A failure here makes QtTest skip the test functions, which would have nowhere to write.
    QVERIFY(tmp.isValid());
}

void TstFileNames::init()
{
    // Static, so the number keeps rising across calls: t1, t2, t3. Data rows count too, and files
    // left by one row cannot disturb the next.
    static int n = 0;
    dir = tmp.path() + QStringLiteral("/t%1/").arg(++n);
    QVERIFY(QDir().mkpath(dir));
}

void TstFileNames::archivoEnUso_data()
{
    QTest::addColumn<QString>("setup"); // what lies at the name
    QTest::addColumn<QString>("lock");  // the kind of lock another process holds, or empty
    QTest::addColumn<bool>("expected");

    // Names with no regular file behind them count as not in use.
    QTest::newRow("missing file") << "missing" << "" << false;
    QTest::newRow("free file") << "file" << "" << false;
    QTest::newRow("folder") << "folder" << "" << false;
    QTest::newRow("dangling link") << "dangling" << "" << false;
    QTest::newRow("fcntl write lock") << "file" << "fcntl" << true;
    QTest::newRow("fcntl read lock") << "file" << "fcntl-read" << true;
    QTest::newRow("fcntl lock on a range") << "file" << "fcntl-range" << true;
    QTest::newRow("open file description lock") << "file" << "ofd" << true;
    QTest::newRow("flock exclusive") << "file" << "flock" << true;
    // Even a shared lock, which would let other readers in, makes the file count as in use.
    QTest::newRow("flock shared") << "file" << "flock-shared" << true;
    QTest::newRow("link to a held file") << "link" << "flock" << true;
    QTest::newRow("link to a free file") << "link" << "" << false;
}

void TstFileNames::archivoEnUso()
{
    QFETCH(QString, setup);
    QFETCH(QString, lock);
    QFETCH(bool, expected);

    const QString name = P(QStringLiteral("data.txt"));
    const QString target = P(QStringLiteral("target.txt"));
    // "missing" matches no branch, so nothing is created at the name.
    if (setup == QLatin1String("file")) {
        QVERIFY(Touch(name));
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(name));
    } else if (setup == QLatin1String("dangling")) {
        QVERIFY(QFile::link(P(QStringLiteral("nowhere.txt")), name));
    } else if (setup == QLatin1String("link")) {
        QVERIFY(Touch(target));
        QVERIFY(QFile::link(target, name));
    }
    // Lives to the end of the function, so the lock still stands during the comparison. A failed
    // QVERIFY or QCOMPARE returns early and the destructor still ends the second process.
    LockHolder holder;
    // For a link the lock goes on the target while the question is asked about the link, so the
    // row passes only if the link is followed.
    if (!lock.isEmpty())
        QVERIFY2(holder.Start(lock, setup == QLatin1String("link") ? target : name), "the second process holds no lock");
    QCOMPARE(lib.ArchivoenUso(name), expected);
}

void TstFileNames::archivoEnUsoFreeAgainWhenReleased()
{
    const QString name = P(QStringLiteral("data.txt"));
    QVERIFY(Touch(name));
    LockHolder holder;
    QVERIFY(holder.Start(QStringLiteral("fcntl"), name));
    QVERIFY(lib.ArchivoenUso(name));
    // Waits for the second process to end; asking before that could still find the lock.
    holder.Stop();
    QVERIFY(!lib.ArchivoenUso(name));
    // The probe took no lock of its own and left the file as it was.
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("x"));
}

// A file that may not be written counts as in use even though no process holds a lock on it.
void TstFileNames::archivoEnUsoReadOnly()
{
    const QString name = P(QStringLiteral("readonly.txt"));
    QVERIFY(Touch(name));
    QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (RunningAsRoot())
        QSKIP("Running as root: permissions do not stop root from opening a read-only file for writing.");
    QVERIFY(lib.ArchivoenUso(name));
}

void TstFileNames::sequence_data()
{
    // Names in this table are relative; sequence() puts the test folder before both the wanted and
    // the expected one.
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QStringList>("files");   // existing files
    QTest::addColumn<QStringList>("folders"); // existing folders
    QTest::addColumn<bool>("useExisting");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    QTest::newRow("first number") << "report.txt" << none << none << false << "report_001.txt";
    QTest::newRow("first number, existing allowed") << "report.txt" << none << none << true << "report_001.txt";
    QTest::newRow("the wanted name is never the result")
        << "report.txt" << QStringList{"report.txt"} << none << true << "report_001.txt";
    QTest::newRow("free existing file taken") << "report.txt" << QStringList{"report_001.txt"} << none << true
                                              << "report_001.txt";
    QTest::newRow("existing file skipped") << "report.txt" << QStringList{"report_001.txt"} << none << false
                                           << "report_002.txt";
    QTest::newRow("two existing skipped")
        << "report.txt" << QStringList{"report_001.txt", "report_002.txt"} << none << false << "report_003.txt";
    QTest::newRow("no extension") << "report" << none << none << false << "report_001";
    // Only the last ".txt" is the extension: "a.txt" + "_001" + ".txt". Replacing the first match
    // would give another name.
    QTest::newRow("extension text earlier in the name") << "a.txt.txt" << none << none << false << "a.txt_001.txt";
    // The dot belongs to the folder, so the number goes at the end and not after "out".
    QTest::newRow("dot in the folder only") << "out.d/report" << none << QStringList{"out.d"} << false
                                            << "out.d/report_001";
    QTest::newRow("backslash as delimiter") << "x.y\\report" << none << none << false << "x.y\\report_001";
    // useExisting lets a file be reused, not a folder, so 001 is passed over even with the flag
    // on.
    QTest::newRow("folder by that name skipped") << "report.txt" << none << QStringList{"report_001.txt"} << true
                                                 << "report_002.txt";
    // The lowest free number wins, not the one after the highest: with 001 and 003 present the
    // result is 002.
    QTest::newRow("gap taken") << "report.txt" << QStringList{"report_001.txt", "report_003.txt"} << none << false
                               << "report_002.txt";
}

void TstFileNames::sequence()
{
    QFETCH(QString, wanted);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(bool, useExisting);
    QFETCH(QString, expected);
    for (const QString &f : folders)
        QVERIFY(QDir().mkpath(P(f)));
    for (const QString &f : files)
        QVERIFY(Touch(P(f)));
    QCOMPARE(lib.GenerarSecuenciaArchivo(P(wanted), useExisting), P(expected));
}

void TstFileNames::sequenceAfter999()
{
    // The padding is a minimum width: 7 becomes "007", 999 fits exactly and 1000 simply takes a
    // fourth digit.
    for (int i = 1; i <= 999; ++i)
        QVERIFY(Touch(P(QStringLiteral("report_%1.txt").arg(i, 3, 10, QLatin1Char('0')))));
    QCOMPARE(lib.GenerarSecuenciaArchivo(P(QStringLiteral("report.txt")), false), P(QStringLiteral("report_1000.txt")));
    QVERIFY(Touch(P(QStringLiteral("report_1000.txt"))));
    QCOMPARE(lib.GenerarSecuenciaArchivo(P(QStringLiteral("report.txt")), false), P(QStringLiteral("report_1001.txt")));
}

void TstFileNames::sequenceSkipsHeldFile_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("useExisting");
    QTest::addColumn<QString>("expected");
    // The expected name is the same in all four rows: a held 001 is passed over whatever the flag
    // says. Linux keeps fcntl and flock locks apart, so both kinds are tried.
    QTest::newRow("fcntl, existing allowed") << "fcntl" << true << "report_002.txt";
    QTest::newRow("fcntl, existing not allowed") << "fcntl" << false << "report_002.txt";
    QTest::newRow("flock, existing allowed") << "flock" << true << "report_002.txt";
    QTest::newRow("flock, existing not allowed") << "flock" << false << "report_002.txt";
}

void TstFileNames::sequenceSkipsHeldFile()
{
    QFETCH(QString, lock);
    QFETCH(bool, useExisting);
    QFETCH(QString, expected);
    QVERIFY(Touch(P(QStringLiteral("report_001.txt"))));
    LockHolder holder;
    QVERIFY(holder.Start(lock, P(QStringLiteral("report_001.txt"))));
    QCOMPARE(lib.GenerarSecuenciaArchivo(P(QStringLiteral("report.txt")), useExisting), P(expected));

    // With the second one present and free, only the flag tells them apart.
    QVERIFY(Touch(P(QStringLiteral("report_002.txt"))));
    // 001 is still held here. With the flag on, the free 002 is reused; with it off, 002 is
    // skipped for existing and 003 is the answer.
    QCOMPARE(lib.GenerarSecuenciaArchivo(P(QStringLiteral("report.txt")), useExisting),
             P(useExisting ? QStringLiteral("report_002.txt") : QStringLiteral("report_003.txt")));
}

void TstFileNames::sequenceRunsOut()
{
    // Every number the 16-bit count can reach is taken.
    for (int i = 1; i <= 32767; ++i) {
        // Closed at the end of each pass, or the loop would run out of file descriptors. An empty
        // file is enough to take a number.
        QFile f(P(QStringLiteral("r_%1").arg(i, 3, 10, QLatin1Char('0'))));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    try {
        lib.GenerarSecuenciaArchivo(P(QStringLiteral("r")), false);
        QFAIL("a name was returned");
    } catch (const Exception &e) {
        // The message has to name the path asked for and the last number tried.
        QVERIFY2(e.Message().contains(P(QStringLiteral("r"))), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("32767")), qPrintable(e.Message()));
    }
}

void TstFileNames::random_data()
{
    // The numbers a scripted generator hands out in turn; drawsUsed is how many of them the call
    // should consume.
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("drawsUsed");

    const QStringList none;
    QTest::newRow("drawing 7") << QList<int>{7} << none << none << "err007.txt" << 1;
    QTest::newRow("drawing 0") << QList<int>{0} << none << none << "err000.txt" << 1;
    QTest::newRow("drawing 99") << QList<int>{99} << none << none << "err099.txt" << 1;
    // Unlike the sequence with its flag off, a random name may be an existing free file. The spare
    // 8 would show up in the name and the count if 7 were refused.
    QTest::newRow("existing free file accepted") << QList<int>{7, 8} << QStringList{"err007.txt"} << none
                                                 << "err007.txt" << 1;
    QTest::newRow("folder by that name skipped") << QList<int>{7, 8} << none << QStringList{"err007.txt"}
                                                 << "err008.txt" << 2;
}

void TstFileNames::random()
{
    QFETCH(QList<int>, draws);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QFETCH(int, drawsUsed);
    for (const QString &f : folders)
        QVERIFY(QDir().mkpath(P(f)));
    for (const QString &f : files)
        QVERIFY(Touch(P(f)));
    int used = 0;
    QString chosen;
    // The extension is passed without its dot, and the name comes back through the third argument.
    // In debug builds at() asserts if more numbers are drawn than the row supplies.
    lib.GenerarSecuenciaArchivo(P(QStringLiteral("err")), QStringLiteral("txt"), chosen,
                                [&] { return draws.at(used++); });
    QCOMPARE(chosen, P(expected));
    QCOMPARE(used, drawsUsed);
}

void TstFileNames::randomSkipsHeldFile()
{
    QVERIFY(Touch(P(QStringLiteral("err007.txt"))));
    LockHolder holder;
    QVERIFY(holder.Start(QStringLiteral("fcntl"), P(QStringLiteral("err007.txt"))));
    // The held 7 comes up twice and is refused both times, so the count reaches 3 before 42 gives
    // "err042.txt".
    const QList<int> draws{7, 7, 42};
    int used = 0;
    QString chosen;
    lib.GenerarSecuenciaArchivo(P(QStringLiteral("err")), QStringLiteral("txt"), chosen,
                                [&] { return draws.at(used++); });
    QCOMPARE(chosen, P(QStringLiteral("err042.txt")));
    QCOMPARE(used, 3);
}

void TstFileNames::randomGivesUp()
{
    QVERIFY(Touch(P(QStringLiteral("err007.txt"))));
    LockHolder holder;
    QVERIFY(holder.Start(QStringLiteral("flock"), P(QStringLiteral("err007.txt"))));
    // The generator answers 7 forever, so only the limit on draws can end the call. The output
    // must keep its old text when the call throws.
    int used = 0;
    QString chosen = QStringLiteral("untouched");
    try {
        lib.GenerarSecuenciaArchivo(P(QStringLiteral("err")), QStringLiteral("txt"), chosen, [&] {
            ++used;
            return 7;
        });
        QFAIL("a held name was accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(P(QStringLiteral("err"))), qPrintable(e.Message()));
    }
    QCOMPARE(used, int(GnFileNames::MaxSorteos));
    QCOMPARE(chosen, QStringLiteral("untouched"));
}

void TstFileNames::randomSeededFromTheClock()
{
    // The path is escaped since a temporary folder may contain characters special to a pattern.
    // The leading 0 limits the number to 000 to 099.
    const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(P(QStringLiteral("err"))) + QStringLiteral("0[0-9][0-9]\\.log")));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        QString chosen;
        lib.GenerarSecuenciaArchivo(P(QStringLiteral("err")), QStringLiteral("log"), chosen);
        QVERIFY2(shape.match(chosen).hasMatch(), qPrintable(chosen));
        seen.insert(chosen);
        // Lets the clock move on between calls, so seeds taken from it can differ. Repeats are
        // allowed; just one differing name in twenty is needed.
        QThread::usleep(50);
    }
    QVERIFY2(seen.size() > 1, "twenty calls drew the same number");
}

void TstFileNames::randomReadOnly()
{
    const QString name = P(QStringLiteral("err007.txt"));
    QVERIFY(Touch(name));
    QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (RunningAsRoot())
        QSKIP("Running as root: permissions do not stop root from opening a read-only file for writing.");
    // 7 exists and is free of locks but cannot be written, so it is refused like a held file and 8
    // is used.
    const QList<int> draws{7, 8};
    int used = 0;
    QString chosen;
    lib.GenerarSecuenciaArchivo(P(QStringLiteral("err")), QStringLiteral("txt"), chosen,
                                [&] { return draws.at(used++); });
    QCOMPARE(chosen, P(QStringLiteral("err008.txt")));
}

int main(int argc, char **argv)
{
    // Tested before QtTest sees the arguments, as it would reject the unknown option. The four are
    // the program, the option, the lock kind and the path.
    if (argc == 4 && qstrcmp(argv[1], "--hold-lock") == 0)
        return HoldLock(argv[2], argv[3]);
    // LockHolder asks for applicationFilePath(), which needs this object to exist.
    QCoreApplication app(argc, argv);
    TstFileNames test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filenames.moc"
