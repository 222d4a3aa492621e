// A file written beside its final name and put in place at the end, on a
// real folder and on a real small filesystem that fills up; and the lock on
// a file's name that keeps two writers apart.

#include "platform/Exception.h"
#include "platform/FileNameLock.h"
#include "platform/TextFile.h"
#include "support/SmallFilesystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Differs from what the tests write afterwards, so a file that was truncated, overwritten or half
// replaced cannot compare equal to it.
const QByteArray kPrevious = "LINEA ANTERIOR 1\r\nLINEA ANTERIOR 2\r\n";

// Returns a marker text when the file cannot be opened, so a missing file is told apart from an
// empty one. The tests compare with that marker to check that a name does not exist yet.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return f.readAll();
}

// The flush is part of the result: QFile buffers small writes, so a device error might otherwise
// appear after the function had already reported success.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Hidden and system entries are listed too, so a side file or lock file left behind shows up even
// if its name starts with a dot.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TstReplacingFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void closeReplacesTheOldFile_data();
    void closeReplacesTheOldFile();
    void discardedRunKeepsTheOldFile_data();
    void discardedRunKeepsTheOldFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();

    void secondHolderOfANameIsRefused();
    void lockInAFolderThatCannotTakeItSaysWhere();
    void lockOfAnotherProcess_data();
    void lockOfAnotherProcess();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function and each data row. Assigning the new folder destroys the previous
// QTemporaryDir, which removes its folder, so no row sees the files of another.
void TstReplacingFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstReplacingFile::closeReplacesTheOldFile_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("an old file") << true;
    QTest::newRow("no old file") << false;
}

void TstReplacingFile::closeReplacesTheOldFile()
{
    QFETCH(bool, oldFile);
    const QString path = m_dir->filePath(QStringLiteral("ValtiqENE312023"));
    if (oldFile)
        QVERIFY(WriteBytes(path, kPrevious));
    TTextFile f;
    f.Assign(path, 1252);
    f.RewriteReplacing();
    f.WriteLn(QStringLiteral("NÓMINA 1"));
    // The flush sends the first line out of the object, so the comparison that follows proves that
    // even text already written stays away from the final name. Without an old file the name must
    // still be missing.
    f.Flush();
    // Until the end, the old file is whole under its name.
    QCOMPARE(ReadAll(path), oldFile ? kPrevious : QByteArray("<cannot read>"));
    f.WriteLn(QStringLiteral("NÓMINA 2"));
    f.Close();
    QVERIFY(!f.IsOpen());
    QCOMPARE(ReadAll(path), QByteArray("N\xD3MINA 1\r\nN\xD3MINA 2\r\n"));
    // The whole folder is compared, not just the file, so a side file that survives the
    // replacement fails the test.
    QCOMPARE(Entries(m_dir->path()), QStringList{QStringLiteral("ValtiqENE312023")});
}

void TstReplacingFile::discardedRunKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<bool>("byDestructor");
    QTest::newRow("old file, closed quietly") << true << false;
    QTest::newRow("old file, left open") << true << true;
    QTest::newRow("no old file, closed quietly") << false << false;
    QTest::newRow("no old file, left open") << false << true;
}

void TstReplacingFile::discardedRunKeepsTheOldFile()
{
    QFETCH(bool, oldFile);
    QFETCH(bool, byDestructor);
    const QString path = m_dir->filePath(QStringLiteral("plano"));
    if (oldFile)
        QVERIFY(WriteBytes(path, kPrevious));
    {
        // The block ends before the checks so that the destructor has run by then. In the "left
        // open" rows that destructor is what must drop the new text; in the others it meets a file
        // that is already closed.
        TTextFile f;
        f.Assign(path);
        f.RewriteReplacing();
        // The lines come to 88,890 bytes: 5000 times 14 for the text and CR LF, plus 18,890
        // digits.
        for (int i = 0; i < 5000; ++i) // more than one buffer: some of it reached the disk
            f.WriteLn(QStringLiteral("LINEA NUEVA %1").arg(i));
        if (!byDestructor) {
            f.CloseQuietly();
            QVERIFY(!f.IsOpen());
        }
    }
    // Without an old file the list stays empty: a discarded run must create neither the final name
    // nor a side file.
    QStringList expected;
    if (oldFile) {
        QCOMPARE(ReadAll(path), kPrevious);
        expected << QStringLiteral("plano");
    }
    QCOMPARE(Entries(m_dir->path()), expected);
}

void TstReplacingFile::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("lines");
    // Fails while the lines are written, or at the end when the last of
    // them go out.
    QTest::newRow("fills up half-way") << 20000;
    QTest::newRow("fills up at the close") << 3;
}

void TstReplacingFile::fullDiskKeepsTheOldFile()
{
    QFETCH(int, lines);
    VALTIQ_REQUIRE_ROOT_FOR_MOUNT();
    TestSuite::SmallFilesystem fs(64 * 1024);
    QVERIFY2(fs.Mounted(), qPrintable(QStringLiteral("mount tmpfs: ") + fs.Error()));
    const QString path = fs.Path(QStringLiteral("ValtiqENE312023"));
    QVERIFY(WriteBytes(path, kPrevious));
    // Three lines would fit in 64 KiB, so the space is used up beforehand. The 20000-line row
    // needs no help: at more than 60 bytes a line it wants over 1.2 million bytes.
    if (lines < 100)
        fs.Fill();
    // Taken after the filling, so whatever that left on the filesystem counts in both lists and a
    // difference can come just from the text file.
    const QStringList before = fs.Entries();

    TTextFile f;
    f.Assign(path);
    bool failed = false;
    // Opening, writing and closing share one try block because buffering decides which of them
    // meets the full disk. The test asks that one of them raises, not which.
    try {
        f.RewriteReplacing();
        for (int i = 0; i < lines; ++i)
            f.WriteLn(QStringLiteral("51050601    001234567.50000000000.00NIT000900123456-7101      %1").arg(i));
        f.Close();
    } catch (const EInOutError &e) {
        failed = true;
        // The message must name the path the caller assigned, since that is the name a user knows.
        QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
        f.CloseQuietly();
    }
    QVERIFY2(failed, "the filesystem did not fill up");
    QVERIFY(!f.IsOpen());
    QCOMPARE(ReadAll(path), kPrevious);
    QCOMPARE(fs.Entries(), before);
}

void TstReplacingFile::secondHolderOfANameIsRefused()
{
    const QString path = m_dir->filePath(QStringLiteral("plano"));
    // Both locks live in one process, so the refusal must work between two objects and not just
    // between two processes.
    TFileNameLock first, second;
    QVERIFY(first.TryLock(path));
    QVERIFY(first.Locked());
    QVERIFY(!second.TryLock(path));
    QVERIFY(!second.Locked());
    // Another name is free.
    TFileNameLock other;
    QVERIFY(other.TryLock(m_dir->filePath(QStringLiteral("otro"))));
    first.Unlock();
    QVERIFY(!first.Locked());
    QVERIFY(second.TryLock(path));
    second.Unlock();
    other.Unlock();
    // Nothing is left beside the file once nobody holds its name.
    QCOMPARE(Entries(m_dir->path()), QStringList());
}

void TstReplacingFile::lockInAFolderThatCannotTakeItSaysWhere()
{
    // The folder of the name is a file: no lock file can go there.
    QFile file(m_dir->filePath(QStringLiteral("wrk")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TFileNameLock lock;
    try {
        // The name's parent is a regular file, so creating the lock file must raise. That differs
        // from a name held by someone else, where TryLock returns false.
        lock.TryLock(m_dir->filePath(QStringLiteral("wrk/plano")));
        QFAIL("locked in a file");
    } catch (const EInOutError &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("No se pudo crear el archivo de bloqueo %1")
                                            .arg(m_dir->filePath(QStringLiteral("wrk/plano.lock")))),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("Verifique que la carpeta %1 exista").arg(file.fileName())),
                 qPrintable(e.Message()));
    }
    QVERIFY(!lock.Locked());
}

void TstReplacingFile::lockOfAnotherProcess_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("the holder lets go") << false;
    // A holder killed while it holds the name leaves its lock file behind,
    // and no lock on it.
    QTest::newRow("the holder is killed") << true;
}

void TstReplacingFile::lockOfAnotherProcess()
{
    QFETCH(bool, killed);
    const QString path = m_dir->filePath(QStringLiteral("plano"));
    // A shell holds the lock file until told to stop.
    QProcess holder;
    // With "sh -c", the argument after the script becomes $0, so the path needs no quoting inside
    // the script. The shell opens the file on descriptor 9, locks it, prints "held" and then
    // blocks in read.
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\"; flock 9; echo held; read line"),
                                        TFileNameLock::LockFileOf(path)});
    QVERIFY(holder.waitForStarted());
    // Waiting for "held" fixes the order: trying the name earlier could win the race against the
    // shell.
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    TFileNameLock lock;
    QVERIFY(!lock.TryLock(path));
    if (killed) {
        // The kernel drops a flock lock when the last descriptor on the file closes, and that
        // happens for a killed process too.
        holder.kill();
    } else {
        holder.write("\n");
        holder.closeWriteChannel();
    }
    // The holder must be gone before the next attempt, as its descriptor may stay open until it
    // exits.
    QVERIFY(holder.waitForFinished(30000));
    // The shell does not delete the file in either row. The attempt that follows must therefore go
    // by the lock on the file, not by whether the file exists.
    QCOMPARE(QFile::exists(TFileNameLock::LockFileOf(path)), true);
    QVERIFY(lock.TryLock(path));
}

QTEST_GUILESS_MAIN(TstReplacingFile)
#include "tst_replacingfile.moc"
