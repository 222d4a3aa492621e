// The demo's echo of a flat file: the lines come out in UTF-8 whatever code
// page of the suite root the file is written in.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each data row puts a Textos.ini and a flat file into a temporary root, has bash source
// suite-root.sh and call print_flat_file_lines on them, and compares the standard output, read as
// UTF-8, with the text expected. The settings file decides how the bytes are decoded, so a row
// carries both files' contents.
class TstDemoEcho : public QObject
{
    Q_OBJECT

private slots:
    void linesAreDecoded_data();
    void linesAreDecoded();
};

void TstDemoEcho::linesAreDecoded_data()
{
    QTest::addColumn<QByteArray>("textos");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // In code page 1252 the byte D3 is Ó and 80 is €. The last argument of the call is 2, so the
    // third line, TRES, is not expected; each line shown gets two leading spaces and ends in a
    // bare line feed.
    QTest::newRow("code page 1252") << QByteArray("[Plataforma]\r\nCodigoPaginaAnsi=1252\r\n")
                                    << QByteArray("N\xD3MINA \x80\r\nDOS\r\nTRES\r\n")
                                    << QStringLiteral("  NÓMINA €\n  DOS\n");
    QTest::newRow("no code page named: 1252") << QByteArray("[ConfiguracionRegional]\nDateSeparator=/\n")
                                              << QByteArray("CAMI\xD1O\r\n") << QStringLiteral("  CAMIÑO\n");
    QTest::newRow("code page 1251") << QByteArray("[Plataforma]\nCodigoPaginaAnsi=1251\n") << QByteArray("\xC4\xC0\r\n")
                                    << QStringLiteral("  ДА\n");
}

void TstDemoEcho::linesAreDecoded()
{
    QFETCH(QByteArray, textos);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Version")));
    QFile t(root.filePath(QStringLiteral("Version/Textos.ini")));
    QVERIFY(t.open(QIODevice::WriteOnly) && t.write(textos) == textos.size());
    t.close();
    QFile f(root.filePath(QStringLiteral("ValtiqENE312023")));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();

    const QString script = QDir(qEnvironmentVariable("VALTIQ_TEST_DATA")).filePath(QStringLiteral("../../scripts/suite-root.sh"));
    QProcess p;
    // The word after the command text becomes $0, so the script, the root and the file arrive as
    // $1, $2 and $3.
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"$1\" && print_flat_file_lines \"$2\" \"$3\" 2"),
                                     QStringLiteral("bash"), script, root.path(), f.fileName()});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), shown);
}

QTEST_GUILESS_MAIN(TstDemoEcho)
#include "tst_demoecho.moc"
