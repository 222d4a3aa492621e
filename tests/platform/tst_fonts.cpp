// The fonts of the measured texts: Arial is drawn as the Liberation Sans the
// application registers from its own files, whatever fontconfig offers, and
// a missing font file is a clear error.

#include "platform/Exception.h"
#include "platform/Fonts.h"
#include "platform/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

// The slots cover the mapping of names, the font Qt really picks, the search for font files, and
// the errors raised when registration cannot succeed.
class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void familyOfTheSuitesNames_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("Arial") << "Arial" << "Liberation Sans";
        // Letter case is ignored, but the whole name has to match: Arial Black is a different
        // family and keeps its name.
        QTest::newRow("any letter case") << "aRIAL" << "Liberation Sans";
        QTest::newRow("another family stays") << "Courier New" << "Courier New";
        QTest::newRow("a longer name stays") << "Arial Black" << "Arial Black";
    }
    void familyOfTheSuitesNames()
    {
        QFETCH(QString, asked);
        QFETCH(QString, drawn);
        QCOMPARE(Fonts::Family(asked), drawn);
    }

    void theRegisteredFontIsTheOneDrawn_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("regular") << false << false;
        QTest::newRow("bold") << true << false;
        QTest::newRow("italic") << false << true;
        QTest::newRow("bold italic") << true << true;
    }
    void theRegisteredFontIsTheOneDrawn()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFont font = Fonts::Arial(13);
        font.setBold(bold);
        font.setItalic(italic);
        // QFontInfo reports the font that was actually matched, while QFont would only repeat what
        // was asked for, so a silent substitute shows up here.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
        // These two also catch a style whose own file was not picked up and that fell back to
        // another one.
        QCOMPARE(info.bold(), bold);
        QCOMPARE(info.italic(), italic);
        QCOMPARE(info.pixelSize(), 13);
        // Arial's metrics: ascent and descent of 13-pixel text make 14.52 pixels.
        QVERIFY2(std::abs(QFontMetricsF(font).height() - 14.52) < 0.05,
                 qPrintable(QString::number(QFontMetricsF(font).height())));
    }

    void theFontsFilesAreFoundInTheirPackagesFolder()
    {
        // Searches the real font folders, so the Liberation files have to be installed where the
        // tests run.
        const QString path = SystemFiles::FindFile(QStringLiteral("LiberationSans-Bold.ttf"), SystemFiles::FontFolders());
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("LiberationSans-Bold.ttf"));
    }

    void aFileInASubfolderIsFound()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
        QFile f(dir.filePath(QStringLiteral("a/b/Some.ttf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file stays empty: the search goes by name and does not look at the content.
        f.close();
        // The first folder does not exist and must be passed over without ending the search. The
        // second holds the file two levels down.
        QCOMPARE(SystemFiles::FindFile(QStringLiteral("Some.ttf"), {dir.filePath(QStringLiteral("none")), dir.path()}),
                 dir.filePath(QStringLiteral("a/b/Some.ttf")));
        // A file that is not found gives an empty string and no exception; the caller has to
        // decide whether that is an error.
        QCOMPARE(SystemFiles::FindFile(QStringLiteral("Other.ttf"), {dir.path()}), QString());
    }

    void aMissingFontFileIsAClearError()
    {
        QTemporaryDir dir;
        try {
            Fonts::RegisterArialMetricFont({dir.path()});
            QFAIL("registered a font from an empty folder");
        } catch (const EInOutError &e) {
            // The message has to let the user put things right: it names the missing file, the
            // folder that was searched and the package that provides the fonts.
            QVERIFY2(e.Message().contains(QLatin1String("'LiberationSans-Regular.ttf'")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(dir.path()), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QLatin1String("fonts-liberation2")), qPrintable(e.Message()));
        }
    }

    void aFileThatIsNoFontIsAClearError()
    {
        QTemporaryDir dir;
        // All four styles are present by name, so the search succeeds and the error has to come
        // from loading the content.
        for (const char *name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                                 "LiberationSans-BoldItalic.ttf"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a font");
        }
        try {
            Fonts::RegisterArialMetricFont({dir.path()});
            QFAIL("registered a file that is no font");
        } catch (const EInOutError &e) {
            // The full path is expected here, since a file was found and the user needs to know
            // which copy is unusable.
            QVERIFY2(e.Message().contains(dir.filePath(QStringLiteral("LiberationSans-Regular.ttf"))),
                     qPrintable(e.Message()));
        }
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
