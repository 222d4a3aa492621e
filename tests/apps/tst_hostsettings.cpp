// valtiq-host reads the suite's regional settings before it loads a module:
// a malformed Textos.ini ends a batch run with exit 2 and a message naming
// the key and the value (or why the file cannot be read), before any file
// is written.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real valtiq-host in batch mode against a temporary root whose Textos.ini holds one bad
// line per data row. The settings line goes under [ConfiguracionRegional], the child finds the
// root through its environment, and its output and exit code are then checked. Both output streams
// are joined, so the message may come on either.
class TestHostSettings : public QObject
{
    Q_OBJECT

private slots:
    // The NUL row gives its length, 19, because a plain C string would end at the NUL: 16 letters
    // of the key, the equals sign, the point and the NUL itself.
    void badSettingsEndTheBatchRun_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a digit as decimal separator") << QByteArray("DecimalSeparator=5") << "DecimalSeparator=\"5\"";
        QTest::newRow("eleven month names") << QByteArray("ShortMonthNames=a,b,c,d,e,f,g,h,i,j,k")
                                            << "ShortMonthNames=\"a,b,c,d,e,f,g,h,i,j,k\"";
        QTest::newRow("a short date of letters c") << QByteArray("ShortDateFormat=cccccccc") << "ShortDateFormat=\"cccccccc\"";
        // Read while the application object is built, before any guard.
        QTest::newRow("a NUL byte") << QByteArray("DecimalSeparator=.\0", 19) << "bytes nulos";
    }

    void badSettingsEndTheBatchRun()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Version")));
        // The work directory is made before the start, so finding it empty at the end says the run
        // left no file there.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Zazi/nm/wrk")));
        QFile textos(root.filePath(QStringLiteral("Version/Textos.ini")));
        QVERIFY(textos.open(QIODevice::WriteOnly));
        textos.write("[ConfiguracionRegional]\r\n" + line + "\r\n");
        textos.close();

        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VALTIQ_ROOT"), root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A password inherited from the tester's environment would otherwise reach the child.
        env.remove(QStringLiteral("VALTIQ_PASSWORD"));
        host.setProcessEnvironment(env);
        host.start(QDir(qEnvironmentVariable("VALTIQ_BIN_DIR")).filePath(QStringLiteral("valtiq-host")),
                   {QStringLiteral("--batch"), QStringLiteral("--alias"), QStringLiteral("TEST"), QStringLiteral("--user"),
                    QStringLiteral("u"), QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"),
                    QStringLiteral("01/01/2023"), QStringLiteral("--to"), QStringLiteral("31/01/2023")});
        // With its input closed, the program meets end of file if it reads from there, instead of
        // waiting for an answer until the timeout.
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(120000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput() + host.readAllStandardError());
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.exitCode() == 2, qPrintable(out));
        QVERIFY2(out.contains(shown), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Textos.ini")), qPrintable(out));
        QVERIFY(QDir(root.filePath(QStringLiteral("Zazi/nm/wrk"))).isEmpty());
    }
};

QTEST_MAIN(TestHostSettings)
#include "tst_hostsettings.moc"
