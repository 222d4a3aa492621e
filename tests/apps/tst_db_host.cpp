// valtiq-host as a user meets it: the built program on a database made by
// valtiq-db, with the wrong company, a missing database file, a report folder
// that cannot take the PDF, and the summary of a batch run.

#include "export/support/ExportFixture.h"
#include "support/ServerSessions.h"
#include "platform/FormatSettings.h"

#include "platform/FileNameLock.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace ExportFixture;

namespace {

const QString kJanuaryFile = QStringLiteral("ValtiqENE312023");

QStringList BatchArgs(const TestSuite::Root &root, const QString &company, const QString &alias = QString())
{
    return {QStringLiteral("--batch"),   QStringLiteral("--alias"),
            alias.isEmpty() ? root.Alias() : alias,
            QStringLiteral("--user"),    root.User(),
            QStringLiteral("--company"), company,
            QStringLiteral("--from"),    QStringLiteral("01/01/2023"),
            QStringLiteral("--to"),      QStringLiteral("31/01/2023")};
}

// The value of "name: value" on a line of its own in `text`.
QString SummaryValue(const QString &text, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    const auto m = line.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The environment of a host started by a test: the suite root, no display,
// no desktop session, the session's password and a name of its own on the
// database server.
QProcessEnvironment HostEnvironment(const TestSuite::Root &root, const QString &appName = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VALTIQ_ROOT"), root.Path(QString()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("VALTIQ_PASSWORD"));
    if (!root.Password().isEmpty())
        env.insert(QStringLiteral("VALTIQ_PASSWORD"), root.Password());
    if (!appName.isEmpty())
        env.insert(QStringLiteral("PGAPPNAME"), appName);
    return env;
}

void StartHost(QProcess &p, const TestSuite::Root &root, const QString &appName = QString(),
               const QStringList &extra = QStringList())
{
    p.setProcessEnvironment(HostEnvironment(root, appName));
    p.start(QDir(BinDir()).filePath(QStringLiteral("valtiq-host")), BatchArgs(root, QStringLiteral("1")) + extra);
}

// What a host started by StartHost did, once it has ended.
Outcome Finished(QProcess &p)
{
    Outcome o;
    if (!p.waitForFinished(120000))
        return o;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

// Waits, polling the server, until the run of `appName` (PostgreSQL) or of
// process `pid` (SQL Server) is held at a lock the test holds; false after
// a minute. SQL Server's view of a session waiting for a lock is not on
// Babelfish: there the run's session is waited for, which cannot get past
// the locked table either, but may still be logging in.
bool HeldAtTheLock(TConnection &db, const QString &appName, qint64 pid)
{
    TParams byName;
    byName.Add(TParam(QStringLiteral("A"))).SetAsString(appName);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        if (TestSuite::IsMsSql()) {
            if (!ServerSessions::OfClient(db, appName, pid).isEmpty())
                return true;
        } else {
            db.OpenSQL(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
            if (db.OpenSQL(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = :A "
                                          "AND wait_event_type = 'Lock'"),
                           byName)
                    .rows.at(0).at(0).AsInt64() > 0)
                return true;
        }
        QTest::qWait(20);
    }
    return false;
}

} // namespace

class TstHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void companyThatIsNoNumberIsAUsageError_data();
    void companyThatIsNoNumberIsAUsageError();
    void companyNotInTheMasterTouchesNothing_data();
    void companyNotInTheMasterTouchesNothing();
    void missingSqliteFileIsNotCreated();
    void batchPrintsWhatItWrote();
    void missingTextosIsAWarning();
    void reportFolderRefusedBeforeTheRun_data();
    void reportFolderRefusedBeforeTheRun();
    void passwordLeavesTheProcessEnvironment();
    void usageErrorIsOneLineAndTheHint_data();
    void usageErrorIsOneLineAndTheHint();
    void versionOfBothPrograms();
    void goodRunPrintsItsSummaryAlone();
    void signalCancelsTheRun_data();
    void signalCancelsTheRun();
    void lostServerIsOneLine_data();
    void lostServerIsOneLine();
    void passwordFromATerminalIsNotEchoed();

private:
    Outcome Host(const QStringList &args) const
    {
        return RunProgram(*m_root, QStringLiteral("valtiq-host"), args);
    }
    QStringList FilesWritten() const
    {
        return QDir(m_root->Path(QStringLiteral("Zazi/nm/wrk"))).entryList(QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
};

void TstHost::init()
{
    VALTIQ_REQUIRE_DATABASE();
    QVERIFY2(!BinDir().isEmpty(), "VALTIQ_BIN_DIR is not set");
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    const QString problem = Build(*m_root, *m_db);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TstHost::cleanup()
{
    m_db.reset();
    m_root.reset();
}

void TstHost::companyThatIsNoNumberIsAUsageError_data()
{
    QTest::addColumn<QString>("company");
    QTest::newRow("letters") << "abc";
    QTest::newRow("a fraction") << "1.5";
    QTest::newRow("above 16 bits") << "70000";
    QTest::newRow("below 16 bits") << "-32769";
    QTest::newRow("digits and blanks") << "1 2";
    QTest::newRow("empty") << "";
}

void TstHost::companyThatIsNoNumberIsAUsageError()
{
    QFETCH(QString, company);
    const Outcome o = Host(BatchArgs(*m_root, company));
    QCOMPARE(o.exitCode, 2);
    QVERIFY2(o.err.contains(QLatin1String("--company")), qPrintable(o.err));
    if (!company.isEmpty())
        QVERIFY2(o.err.contains(QStringLiteral("'%1'").arg(company)), qPrintable(o.err));
    QVERIFY(o.out.isEmpty());
    QCOMPARE(FilesWritten(), QStringList());
}

void TstHost::companyNotInTheMasterTouchesNothing_data()
{
    QTest::addColumn<QString>("company");
    QTest::newRow("a company of no master row") << "99";
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-1";
    QTest::newRow("the 16-bit limit") << "32767";
}

void TstHost::companyNotInTheMasterTouchesNothing()
{
    QFETCH(QString, company);
    // The good file of an earlier run of the month.
    const QByteArray previous("31 ene 2023 a good line of before\r\n");
    TestSuite::WriteFile(FlatFile(*m_root, kJanuaryFile), QString::fromLatin1(previous));
    const int64_t logRows = m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")).rows.at(0).at(0).AsInt64();

    const Outcome o = Host(BatchArgs(*m_root, company));
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QCOMPARE(o.Lines(), QStringList{QStringLiteral("La Empresa %1 no Existe en Maestro de Empresas").arg(company)});
    QCOMPARE(FilesWritten(), QStringList{kJanuaryFile});
    QCOMPARE(ReadBytes(FlatFile(*m_root, kJanuaryFile)), previous);
    QCOMPARE(m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")).rows.at(0).at(0).AsInt64(), logRows);
    QVERIFY2(!o.err.contains(QLatin1String("archivo plano")), qPrintable(o.err));
}

void TstHost::missingSqliteFileIsNotCreated()
{
    if (TestSuite::IsServer())
        QSKIP("a server database has no file");
    const QString missing = m_root->Path(QStringLiteral("Datos/falta.db"));
    TestSuite::WriteFile(m_root->Path(QStringLiteral("Version/Conexiones.ini")),
                         QStringLiteral("[FALTA]\nDriver=SQLITE\nDatabase=Datos/falta.db\n"));
    const Outcome o = Host(BatchArgs(*m_root, QStringLiteral("1"), QStringLiteral("FALTA")));
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QCOMPARE(o.Lines(),
             QStringList{QStringLiteral("El archivo de base de datos %1 no existe; créelo con valtiq-db init").arg(missing)});
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(FilesWritten(), QStringList());

    // valtiq-db init makes it; the same run then works.
    const Outcome init = RunProgram(*m_root, QStringLiteral("valtiq-db"),
                                    {QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("FALTA")});
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    QVERIFY(QFileInfo::exists(missing));
    const Outcome again = Host(BatchArgs(*m_root, QStringLiteral("1"), QStringLiteral("FALTA")));
    QVERIFY2(again.exitCode == 2, qPrintable(again.out + again.err)); // an empty database has no company 1
    QCOMPARE(again.Lines(), QStringList{QStringLiteral("La Empresa 1 no Existe en Maestro de Empresas")});
}

void TstHost::missingTextosIsAWarning()
{
    const QString textos = m_root->Path(QStringLiteral("Version/Textos.ini"));
    QVERIFY(QFile::remove(textos));
    const Outcome o = Host(BatchArgs(*m_root, QStringLiteral("1")));
    // The host runs with this process's locale: the same values as here.
    const QString warning = TFormatSettings::FromLocale(QLocale::system()).MissingFileWarning(textos);
    QVERIFY2(o.err.split(QLatin1Char('\n')).contains(warning), qPrintable(o.err));
    QVERIFY2(!o.out.contains(warning), qPrintable(o.out));
}

void TstHost::batchPrintsWhatItWrote()
{
    for (const Movement &m : FailingMovements())
        Insert(*m_db, m);
    const Outcome o = Host(BatchArgs(*m_root, QStringLiteral("1")));
    QVERIFY2(o.exitCode == 1, qPrintable(o.out + o.err));
    // Standard output keeps the message boxes alone.
    QCOMPARE(o.Lines(), QStringList{QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique")});

    const QString path = FlatFile(*m_root, kJanuaryFile);
    QCOMPARE(SummaryValue(o.err, QStringLiteral("archivo plano")), QDir::cleanPath(path));
    const QList<QByteArray> lines = SortedLines(ReadBytes(path));
    QCOMPARE(SummaryValue(o.err, QStringLiteral("líneas escritas")), QString::number(lines.size()));

    // Every group the grouped query gives is either a line or refused.
    TParams range;
    range.Add(TParam(QStringLiteral("A"))).SetAsDateTime(Jan(1));
    range.Add(TParam(QStringLiteral("B"))).SetAsDateTime(Jan(31));
    const int64_t groups =
        m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM (SELECT cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, "
                                     "cam_rela FROM nm_ncmov WHERE FEC_PROC >= :A AND FEC_PROC <= :B GROUP BY cod_cont, "
                                     "nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela) g"),
                      range)
            .rows.at(0).at(0).AsInt64();
    QCOMPARE(SummaryValue(o.err, QStringLiteral("grupos rechazados")), QString::number(groups - lines.size()));
    QVERIFY(groups > lines.size());

    // The totals are those of the file's debit and credit columns.
    const auto [debit, credit] = ColumnTotals(lines);
    QVERIFY(debit != 0 && credit != 0);
    auto text = [](int64_t cents) {
        return QStringLiteral("%1%2.%3")
            .arg(cents < 0 ? QStringLiteral("-") : QString())
            .arg(std::abs(cents) / 100)
            .arg(std::abs(cents) % 100, 2, 10, QLatin1Char('0'));
    };
    QCOMPARE(SummaryValue(o.err, QStringLiteral("total débitos")), text(debit));
    QCOMPARE(SummaryValue(o.err, QStringLiteral("total créditos")), text(credit));
    QVERIFY(debit != credit);
    QCOMPARE(SummaryValue(o.err, QStringLiteral("débitos y créditos difieren en")), text(debit - credit));
}

void TstHost::reportFolderRefusedBeforeTheRun_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("named");
    QTest::newRow("folder that does not exist") << QStringLiteral("no/hay/tal/errores.pdf") << QStringLiteral("no/hay/tal");
    // No file can be created there, whoever runs the test.
    QTest::newRow("folder that cannot be written") << QStringLiteral("/proc/errores.pdf") << QStringLiteral("/proc");
    QTest::newRow("a folder instead of a file") << QStringLiteral("Zazi") << QStringLiteral("Zazi");
    // The folder takes files, but not one of that name.
    QTest::newRow("a name longer than the file system takes")
        << QStringLiteral("Zazi/") + QString(10000, QLatin1Char('x')) + QStringLiteral(".pdf") << QStringLiteral("Zazi");
}

void TstHost::reportFolderRefusedBeforeTheRun()
{
    QFETCH(QString, report);
    QFETCH(QString, named);
    QDir().mkpath(m_root->Path(QStringLiteral("Zazi")));
    const QString path = QFileInfo(report).isAbsolute() ? report : m_root->Path(report);
    const Outcome o = Host(BatchArgs(*m_root, QStringLiteral("1")) + QStringList{QStringLiteral("--report"), path});
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QVERIFY2(o.err.contains(QLatin1String("--report")), qPrintable(o.err));
    QVERIFY2(o.err.contains(QFileInfo(named).isAbsolute() ? named : m_root->Path(named)), qPrintable(o.err));
    // The export never started: no message box, no flat file.
    QVERIFY(o.out.isEmpty());
    QCOMPARE(FilesWritten(), QStringList());
}

void TstHost::passwordLeavesTheProcessEnvironment()
{
    // The variable carries a password, and the real one comes on standard
    // input, which the host reads only after it has wiped the variable.
    const QByteArray secret("Env-S3cret-8812");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VALTIQ_ROOT"), m_root->Path(QString()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VALTIQ_PASSWORD"), QString::fromLatin1(secret));
    p.setProcessEnvironment(env);
    p.start(QDir(BinDir()).filePath(QStringLiteral("valtiq-host")),
            BatchArgs(*m_root, QStringLiteral("1")) + QStringList{QStringLiteral("--password-stdin")});
    QVERIFY(p.waitForStarted(30000));
    const QString environPath = QStringLiteral("/proc/%1/environ").arg(p.processId());
    auto block = [&] {
        QFile f(environPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The name stays in the block; its text goes before stdin is read.
    QTRY_VERIFY_WITH_TIMEOUT(block().contains("VALTIQ_PASSWORD=") && !block().contains(secret), 60000);
    p.write((m_root->Password() + QStringLiteral("\n")).toUtf8());
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(out + err));
    QVERIFY(!out.contains(QLatin1String(secret)) && !err.contains(QLatin1String(secret)));
}

void TstHost::usageErrorIsOneLineAndTheHint_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("hidden");
    const QString secret = QStringLiteral("Wr0ng-Pl4ce-9931");
    QTest::newRow("host: a password under a wrong name")
        << "valtiq-host" << QStringList{"--alias", "TEST", "--passwd=" + secret} << "--passwd" << secret;
    QTest::newRow("host: --password= is refused unread")
        << "valtiq-host" << QStringList{"--alias", "TEST", "--password=" + secret} << "--password" << secret;
    QTest::newRow("host: a missing option") << "valtiq-host" << QStringList{"--alias", "TEST"} << "--user" << QString();
    QTest::newRow("db: a password under a wrong name")
        << "valtiq-db" << QStringList{"init", "--alias", "TEST", "--passwd=" + secret} << "--passwd" << secret;
    QTest::newRow("db: --password= is refused unread")
        << "valtiq-db" << QStringList{"init", "--alias", "TEST", "--password=" + secret} << "VALTIQ_PASSWORD" << secret;
    QTest::newRow("db: an unknown command") << "valtiq-db" << QStringList{"borrar"} << "borrar" << QString();
}

void TstHost::usageErrorIsOneLineAndTheHint()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    QFETCH(QString, hidden);
    const Outcome o = RunProgram(*m_root, program, args);
    QCOMPARE(o.exitCode, 2);
    const QStringList lines = o.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(program + QStringLiteral(": ")) && lines[0].contains(named), qPrintable(o.err));
    QCOMPARE(lines[1], QStringLiteral("Try '%1 --help' for more information.").arg(program));
    if (!hidden.isEmpty())
        QVERIFY2(!o.err.contains(hidden), qPrintable(o.err));
    QVERIFY(o.out.isEmpty());
}

void TstHost::versionOfBothPrograms()
{
    QString version;
    for (const QString &program : {QStringLiteral("valtiq-host"), QStringLiteral("valtiq-db")}) {
        const Outcome o = RunProgram(*m_root, program, {QStringLiteral("--version")});
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        const QRegularExpression line(QStringLiteral("^%1 (\\d+\\.\\d+(\\.\\d+)*)\n$").arg(program));
        const auto m = line.match(o.out);
        QVERIFY2(m.hasMatch(), qPrintable(o.out));
        QVERIFY(version.isEmpty() || version == m.captured(1));
        version = m.captured(1);
        QVERIFY(o.err.isEmpty());
    }
}

void TstHost::goodRunPrintsItsSummaryAlone()
{
    // Without a desktop session, as under cron or over ssh.
    QProcess p;
    StartHost(p, *m_root);
    const Outcome o = Finished(p);
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    QCOMPARE(o.out, QStringLiteral("Proceso Terminado Exitosamente\n"));
    const QStringList lines = o.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList names;
    for (const QString &l : lines)
        names << l.section(QLatin1Char(':'), 0, 0);
    // The month's movements do not balance, and the summary says so.
    QCOMPARE(names, (QStringList{QStringLiteral("archivo plano"), QStringLiteral("líneas escritas"),
                                 QStringLiteral("grupos rechazados"), QStringLiteral("total débitos"),
                                 QStringLiteral("total créditos"), QStringLiteral("débitos y créditos difieren en")}));
}

void TstHost::signalCancelsTheRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void TstHost::signalCancelsTheRun()
{
    QFETCH(int, signal);
    if (!TestSuite::IsServer())
        QSKIP("needs a database server, whose locks hold the run at a known point");
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray previous("31 ene 2023 a good line of before\r\n");
    QVERIFY(WriteBytes(path, previous));
    const QString appName = QStringLiteral("valtiq-signal-%1-%2").arg(QCoreApplication::applicationPid()).arg(signal);

    // The run is held while it clears the stored log, with the flat file
    // locked by then; the signal comes there, and the first line's step lets
    // the run see it.
    ServerSessions::TableLock lock(*m_db, QStringLiteral("GN_LOGPR"));
    QProcess p;
    StartHost(p, *m_root, appName);
    QVERIFY(p.waitForStarted(30000));

    TConnection watcher;
    m_root->Configure(watcher, false);
    QVERIFY(HeldAtTheLock(watcher, appName, p.processId()));
    // On SQL Server the session shows before the run has come to the lock,
    // so the flat file's lock is waited for; the run then waits at the table.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(TFileNameLock::LockFileOf(path)), 60000);
    QCOMPARE(::kill(static_cast<pid_t>(p.processId()), signal), 0);
    lock.Release();

    const Outcome o = Finished(p);
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QCOMPARE(o.out, QStringLiteral("Proceso cancelado por el usuario: no se generó el archivo plano; se conserva el "
                                 "anterior.\n"));
    QCOMPARE(ReadBytes(path), previous);
    QCOMPARE(FilesWritten(), QStringList{kJanuaryFile});
}

void TstHost::lostServerIsOneLine_data()
{
    QTest::addColumn<bool>("frozen");
    // The run's session is ended on the server, as an administrator does.
    QTest::newRow("session ended") << false;
    // The run's server process stops answering (SIGSTOP): the alias's
    // statement limit ends the wait.
    QTest::newRow("server process frozen") << true;
}

void TstHost::lostServerIsOneLine()
{
    QFETCH(bool, frozen);
    if (!TestSuite::IsServer())
        QSKIP("needs a database server");
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray previous("31 ene 2023 a good line of before\r\n");
    QVERIFY(WriteBytes(path, previous));
    const int limit = 5;
    {
        QFile ini(m_root->Path(QStringLiteral("Version/Conexiones.ini")));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("StatementTimeout=%1\nConnectTimeout=%1\n").arg(limit).toUtf8());
    }
    TConnection watcher;
    m_root->Configure(watcher, false);
    if (frozen && ServerSessions::ProcessOf(ServerSessions::Own(watcher)) == 0)
        QSKIP("the SQL Server of this run serves its sessions from no process of this machine");
    const QString appName = QStringLiteral("valtiq-lost-%1").arg(QCoreApplication::applicationPid());
    // Held at the first line, whose server session is then struck.
    ServerSessions::TableLock lock(*m_db, QStringLiteral("nm_nccon"));
    QProcess p;
    StartHost(p, *m_root, appName);
    QVERIFY(p.waitForStarted(30000));
    const bool held = HeldAtTheLock(watcher, appName, p.processId());
    const QList<qint64> sessions = ServerSessions::OfClient(watcher, appName, p.processId());
    ServerSessions::Freezer freezer(watcher);
    QString strikeProblem;
    for (qint64 session : sessions) {
        if (frozen)
            strikeProblem += freezer.Stop(session);
        else
            ServerSessions::End(watcher, session);
    }
    QElapsedTimer sinceStrike;
    sinceStrike.start();
    lock.Release();
    QVERIFY(held);
    QVERIFY(!sessions.isEmpty());
    QVERIFY2(strikeProblem.isEmpty(), qPrintable(strikeProblem));

    // One line on the terminal, a failure, and the earlier file kept.
    const Outcome o = Finished(p);
    const qint64 ended = sinceStrike.elapsed();
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QCOMPARE(o.out.count(QLatin1Char('\n')), 1);
    QVERIFY2(o.err.isEmpty(), qPrintable(o.err));
    QCOMPARE(ReadBytes(path), previous);
    QCOMPARE(FilesWritten(), QStringList{kJanuaryFile});
    // On SQL Server the run may be struck while it logs in (see
    // HeldAtTheLock), and the message is then the login's.
    if (frozen && !TestSuite::IsMsSql())
        QVERIFY2(o.out.contains(QStringLiteral("StatementTimeout=%1").arg(limit)), qPrintable(o.out));
    // Bounded by the watchdog's limit; the margin is for a loaded machine.
    QVERIFY2(ended < 60000, qPrintable(QString::number(ended)));
    qInfo("the run ended %lld ms after its session was %s", ended, frozen ? "frozen" : "ended");
}

void TstHost::passwordFromATerminalIsNotEchoed()
{
    int master = -1, slave = -1;
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const QString password = TestSuite::IsServer() ? m_root->Password() : QStringLiteral("Tty-S3cret-7731");
    QProcess p;
    QProcessEnvironment env = HostEnvironment(*m_root);
    env.remove(QStringLiteral("VALTIQ_PASSWORD"));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([slave] { ::dup2(slave, STDIN_FILENO); });
    p.start(QDir(BinDir()).filePath(QStringLiteral("valtiq-host")),
            BatchArgs(*m_root, QStringLiteral("1")) + QStringList{QStringLiteral("--password-stdin")});
    QVERIFY(p.waitForStarted(30000));
    // The prompt comes once the echo is off; the password is typed then.
    QByteArray err;
    QElapsedTimer waited;
    waited.start();
    while (!err.contains("Contraseña: ") && waited.elapsed() < 60000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    QVERIFY2(err.startsWith("Contraseña: "), err.constData());
    termios during{};
    QCOMPARE(::tcgetattr(slave, &during), 0);
    const QByteArray typed = password.toUtf8() + '\n';
    QCOMPARE(::write(master, typed.constData(), static_cast<size_t>(typed.size())), ssize_t(typed.size()));
    QVERIFY(p.waitForFinished(120000));
    err += p.readAllStandardError();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(out + QString::fromUtf8(err)));

    // What the terminal showed: the new line alone, never the password.
    QByteArray shown;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[256];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    QVERIFY2(!shown.contains(password.toUtf8()), shown.constData());
    QVERIFY(!(during.c_lflag & ECHO));
    // And the terminal echoes again afterwards.
    termios after{};
    QCOMPARE(::tcgetattr(slave, &after), 0);
    QVERIFY(after.c_lflag & ECHO);
    ::close(slave);
    ::close(master);
}

QTEST_GUILESS_MAIN(TstHost)
#include "tst_db_host.moc"
