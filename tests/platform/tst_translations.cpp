// The texts Qt draws itself speak the suite's language: Spanish unless
// [Plataforma] Idioma of Textos.ini names another.

#include "platform/Application.h"
#include "platform/Translations.h"

#include "support/TestSuite.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

// The slots share one application object, so an installed language stays in force until another
// replaces it. Order matters: initTestCase creates the application, and the startup test must come
// before cleanup has installed Spanish explicitly.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // The application object installs the language of the settings when it
    // is created; these settings have no key.
    void initTestCase()
    {
        // The root has to exist before Application() is first called, because the language is read
        // at that moment.
        TestSuite::Root root;
        QVERIFY(Application());
    }

    void theApplicationStartsInSpanish()
    {
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Save);
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Sí"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Guardar"));
        // Day 1 is Monday in Qt. The calendar takes its names from the locale, not from translated
        // texts, so the language must set both.
        QCOMPARE(QCalendarWidget().locale().dayName(1), QStringLiteral("lunes"));
    }

    // Restores Spanish after each test and each data row, whatever language the row installed.
    void cleanup() { Translations::InstallQtTranslations(QStringLiteral("es")); }

    void languageOfTheSettings_data()
    {
        QTest::addColumn<QString>("textos"); // the [Plataforma] section, or none
        QTest::addColumn<QString>("language");
        QTest::newRow("no key: Spanish") << "" << "es";
        QTest::newRow("an empty key: Spanish") << "[Plataforma]\nIdioma=\n" << "es";
        QTest::newRow("English") << "[Plataforma]\nIdioma=en\n" << "en";
        QTest::newRow("with a country") << "[Plataforma]\nIdioma=pt_BR\n" << "pt_BR";
        // A value that does not look like a language code is refused, so the setting cannot steer
        // a file name outside the translations folder.
        QTest::newRow("a path is no language") << "[Plataforma]\nIdioma=../../tmp/x\n" << "es";
        QTest::newRow("a country in lower case is none") << "[Plataforma]\nIdioma=pt_br\n" << "es";
    }
    void languageOfTheSettings()
    {
        QFETCH(QString, textos);
        QFETCH(QString, language);
        // The object must stay in scope while the setting is read.
        TestSuite::Root root(textos);
        QCOMPARE(Translations::LanguageSetting(), language);
    }

    void qtsTextsInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("yes");     // the Yes button of a message box
        QTest::addColumn<QString>("january"); // the calendar's first month
        QTest::newRow("Spanish") << "es" << true << "&Sí" << "enero";
        QTest::newRow("English") << "en" << true << "&Yes" << "January";
        QTest::newRow("Brazilian Portuguese") << "pt_BR" << true << "&Sim" << "janeiro";
        // Spanish is in force when this row starts, so English texts here show that a failed
        // installation does not leave the former language active.
        QTest::newRow("a language Qt has no texts for") << "xx" << false << "&Yes" << "January";
    }
    void qtsTextsInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, installed);
        QFETCH(QString, yes);
        QFETCH(QString, january);
        QCOMPARE(Translations::InstallQtTranslations(language), installed);
        // The widgets are built after the installation so that they pick up the new texts and
        // locale.
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No);
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), yes);
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().monthName(1), january);
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
