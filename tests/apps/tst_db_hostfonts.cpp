// valtiq-host --batch on a machine without Liberation Sans: every font
// folder the runtime searches is hidden behind an empty tmpfs in a mount
// namespace of the host's own. The export, which draws nothing, runs; the
// error report, which is drawn, is refused with the missing file's name.

#include "export/support/ExportFixture.h"
#include "platform/SystemFiles.h"

#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace ExportFixture;

namespace {

// Mounts an empty tmpfs on each folder named before "--" that exists, then
// runs the rest.
const char kHideFolders[] = "while [ \"$1\" != -- ]; do\n"
                            "  if [ -d \"$1\" ]; then mount -t tmpfs none \"$1\" || exit 125; fi\n"
                            "  shift\n"
                            "done\n"
                            "shift\n"
                            "exec \"$@\"\n";

} // namespace

class TstHostFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batchRunsWithoutFonts_data();
    void batchRunsWithoutFonts();

private:
    // valtiq-host with `args`, in a user and mount namespace where the font
    // folders are empty.
    Outcome HostWithoutFonts(const QStringList &args) const
    {
        QStringList command{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                            QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(kHideFolders),
                            QStringLiteral("sh")};
        command << SystemFiles::FontFolders() << QStringLiteral("--")
                << QDir(BinDir()).filePath(QStringLiteral("valtiq-host")) << args;
        return RunProgram(*m_root, m_unshare, command);
    }

    QString m_unshare;
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
};

void TstHostFonts::initTestCase()
{
    QVERIFY2(!BinDir().isEmpty(), "VALTIQ_BIN_DIR is not set");
    m_unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (m_unshare.isEmpty())
        QSKIP("unshare (util-linux) is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess probe;
    probe.start(m_unshare, {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                            QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("none"),
                            folder.path()});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("this machine gives no user and mount namespace to hide the fonts in");
}

void TstHostFonts::init()
{
    VALTIQ_REQUIRE_DATABASE();
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    const QString problem = Build(*m_root, *m_db);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    for (const Movement &m : FailingMovements())
        Insert(*m_db, m);
}

void TstHostFonts::cleanup()
{
    m_db.reset();
    m_root.reset();
}

void TstHostFonts::batchRunsWithoutFonts_data()
{
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("the export alone: written, with its inconsistencies") << false << 1;
    QTest::newRow("with the error report: refused, naming the font") << true << 2;
}

void TstHostFonts::batchRunsWithoutFonts()
{
    QFETCH(bool, report);
    QFETCH(int, exitCode);
    QStringList args{QStringLiteral("--batch"),   QStringLiteral("--alias"), m_root->Alias(),
                     QStringLiteral("--user"),    m_root->User(),           QStringLiteral("--company"),
                     QStringLiteral("1"),         QStringLiteral("--from"), QStringLiteral("01/01/2023"),
                     QStringLiteral("--to"),      QStringLiteral("31/01/2023")};
    const QString pdf = m_root->Path(QStringLiteral("errores.pdf"));
    if (report)
        args << QStringLiteral("--report") << pdf;
    const Outcome o = HostWithoutFonts(args);
    QVERIFY2(o.exitCode == exitCode, qPrintable(QStringLiteral("status %1\n").arg(o.exitCode) + o.out + o.err));

    // The run itself wrote its file either way: only the report draws.
    const QByteArray file = ReadBytes(FlatFile(*m_root, QStringLiteral("ValtiqENE312023")));
    QVERIFY(!file.isEmpty());
    QVERIFY2(o.out.contains(QLatin1String("Proceso Terminado con Errores. Por Favor Verifique")), qPrintable(o.out));
    if (report) {
        QVERIFY2(o.out.contains(QLatin1String("LiberationSans-Regular.ttf")), qPrintable(o.out));
        QVERIFY2(o.out.contains(QLatin1String("fonts-liberation2")), qPrintable(o.out));
        QVERIFY(!QFileInfo::exists(pdf));
    } else {
        QVERIFY2(!o.out.contains(QLatin1String("fuente")), qPrintable(o.out));
    }
}

QTEST_GUILESS_MAIN(TstHostFonts)
#include "tst_db_hostfonts.moc"
