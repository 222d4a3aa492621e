// The batch export of the demo month, with the movements the export must
// refuse, writes on the engine under test the lines it writes on SQLite:
// the same statements, binds and conversions give the same file, whatever
// the engine (its lines compared sorted, as the engine orders the groups).

#include "data/Connection.h"
#include "platform/Exception.h"
#include "support/Programs.h"

#include <QDirIterator>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

using TestSuite::Outcome;

// A suite root on a SQLite file, whatever engine this run is on.
std::unique_ptr<TestSuite::Root> SqliteRoot()
{
    const QByteArray driver = qgetenv("VALTIQ_TEST_DRIVER");
    qputenv("VALTIQ_TEST_DRIVER", "SQLITE");
    auto root = std::make_unique<TestSuite::Root>();
    qputenv("VALTIQ_TEST_DRIVER", driver);
    return root;
}

QList<QByteArray> SortedLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

class TstDemoExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void demoExportWritesTheSqliteLines();

private:
    // Makes the demo on `root`'s alias, exports its month, and gives the
    // flat file; `user` and `password` are the session's.
    QByteArray DemoFlatFile(const TestSuite::Root &root, const QString &user);

    std::unique_ptr<TestSuite::Root> m_root;
};

void TstDemoExport::init()
{
    VALTIQ_REQUIRE_DATABASE();
    if (!TestSuite::IsServer())
        QSKIP("SQLite is the reference itself");
    m_root = std::make_unique<TestSuite::Root>();
    TConnection db;
    try {
        m_root->Configure(db, true);
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void TstDemoExport::cleanup()
{
    m_root.reset();
}

QByteArray TstDemoExport::DemoFlatFile(const TestSuite::Root &root, const QString &user)
{
    const QStringList login{QStringLiteral("--user"), user};
    const QStringList steps[] = {
        QStringList{QStringLiteral("init"), QStringLiteral("--alias"), root.Alias()} + login,
        QStringList{QStringLiteral("demo"), QStringLiteral("--alias"), root.Alias(), QStringLiteral("--month"),
                    QStringLiteral("2023-01"), QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--with-errors")} +
            login,
    };
    for (const QStringList &args : steps) {
        const Outcome o = TestSuite::RunProgram(root, QStringLiteral("valtiq-db"), args, 300000);
        if (o.exitCode != 0) {
            qWarning("valtiq-db %s: %s%s", qPrintable(args.first()), qPrintable(o.out), qPrintable(o.err));
            return QByteArray();
        }
    }
    const Outcome run = TestSuite::RunProgram(
        root, QStringLiteral("valtiq-host"),
        QStringList{QStringLiteral("--batch"), QStringLiteral("--alias"), root.Alias(), QStringLiteral("--company"),
                    QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("01/01/2023"), QStringLiteral("--to"),
                    QStringLiteral("31/01/2023")} +
            login,
        300000);
    // The refused movements make it end with inconsistencies.
    if (run.exitCode != 1) {
        qWarning("valtiq-host --batch ended with %d: %s%s", run.exitCode, qPrintable(run.out), qPrintable(run.err));
        return QByteArray();
    }
    QDirIterator files(root.Path(QStringLiteral("Zazi/nm/wrk")), {QStringLiteral("Valtiq*")}, QDir::Files);
    if (!files.hasNext())
        return QByteArray();
    QFile f(files.next());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TstDemoExport::demoExportWritesTheSqliteLines()
{
    const QByteArray here = DemoFlatFile(*m_root, m_root->User());
    QVERIFY2(!here.isEmpty(), "no flat file on the engine under test");
    const std::unique_ptr<TestSuite::Root> sqlite = SqliteRoot();
    const QByteArray reference = DemoFlatFile(*sqlite, QStringLiteral("ADMIN"));
    QVERIFY2(!reference.isEmpty(), "no flat file on SQLite");
    const QList<QByteArray> lines = SortedLines(here), wanted = SortedLines(reference);
    QVERIFY(wanted.size() > 100);
    QCOMPARE(lines.size(), wanted.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], wanted[i]);
    qInfo("%lld lines, the same as on SQLite", static_cast<long long>(lines.size()));
}

QTEST_GUILESS_MAIN(TstDemoExport)
#include "tst_db_demoexport.moc"
