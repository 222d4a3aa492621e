/*
 * Checks how number and date settings are built from a locale, overridden by an ini file and used
 * by the conversions, along with the ini reader and path mapping beneath them. Around each test a
 * fresh temporary folder becomes the suite root through VALTIQ_ROOT. Tests write
 * Version/Textos.ini there, then either apply it to a settings object of their own or call
 * ReloadFormatSettings and look at the shared settings. Those shared settings are not reset
 * between tests, so a test that reads them has to reload or set them first. The program also
 * starts itself as a child process that prints a few conversions, which lets a test vary the
 * locale of a whole process.
 */
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/SuitePaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// Only its presence counts: main checks that it is set and does not read the value.
const char *const ProbeVariable = "VALTIQ_TST_FORMAT_PROBE";

// The settings a suite installation pins so that its files and messages do
// not depend on the machine's locale.
const char *const PinnedIni = "[ConfiguracionRegional]\r\n"
                              "ShortMonthNames=ene,feb,mar,abr,may,jun,jul,ago,sep,oct,nov,dic\r\n"
                              "DecimalSeparator=.\r\n"
                              "ShortDateFormat=dd/mm/yyyy\r\n"
                              "DateSeparator=/\r\n";

// Writes the bytes exactly as given, so line ends and encodings reach the reader unchanged. A
// failed QVERIFY2 returns from this helper only; the failure is recorded, but the calling test
// goes on. The file is closed when f goes out of scope, so a caller can read it straight away.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    // A fresh root has no Version folder and opening a file does not create one. For a folder that
    // is already there mkpath simply succeeds.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

// A conversion's text, or "error" when it fails.
template <typename F>
QString Text(F conversion)
{
    // A throw becomes one differing entry in the list, so the other conversions are still compared
    // and the child process still prints its lines.
    try {
        return conversion();
    } catch (const std::exception &) {
        return QStringLiteral("error");
    }
}

// What the pinned settings decide, one line each.
QStringList PinnedOutput(const TFormatSettings &fs)
{
    // Day and month differ and are both below 13, so a swapped order would still be a valid date
    // and show up as 03/05/2024 instead of passing unnoticed.
    const double day = EncodeDate(2024, 3, 5);
    // The order must match ExpectedPinnedOutput, and the process locale test picks the FormatFloat
    // entry by its index, 4. QString::number ignores the locale, so the two entries that use it
    // depend only on how the text was parsed.
    return {Text([&] { return FormatDateTime(QStringLiteral("dd mmm yyyy"), day, fs); }),
            Text([&] { return FormatDateTime(QStringLiteral("dd/mm/yyyy"), day, fs); }),
            Text([&] { return DateToStr(day, fs); }),
            Text([&] { return QString::number(StrToDate(QStringLiteral("05/03/2024"), fs)); }),
            Text([&] { return FormatFloat(QStringLiteral("0.00"), 1234.5, fs); }),
            Text([&] { return FloatToStr(-0.25, fs); }),
            Text([&] { return QString::number(StrToFloat(QStringLiteral("1234.5"), fs)); })};
}

// The date entry goes through the same QString::number call as the one it is compared with, so its
// rounding to six significant digits affects both sides alike.
QStringList ExpectedPinnedOutput()
{
    // EncodeDate takes no settings, which makes it a fixed reference for what StrToDate must read
    // from 05/03/2024.
    return {QStringLiteral("05 mar 2024"), QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024"),
            QString::number(EncodeDate(2024, 3, 5)), QStringLiteral("1234.50"), QStringLiteral("-0.25"),
            QStringLiteral("1234.5")};
}

// Run as a child process: the settings in force under the process's locale
// and the suite root of its environment.
int Probe()
{
    // Nothing has called ReloadFormatSettings in this process, so this also relies on the first
    // use of FormatSettings loading the file by itself. Each conversion takes one line, and the
    // parent splits the output on the line ends.
    const QByteArray out = PinnedOutput(FormatSettings()).join(QLatin1Char('\n')).toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// A field of the settings as text, named as in the settings file.
QString Field(const TFormatSettings &s, const QString &name)
{
    // The separators are single characters that turn into one-character strings here, so that
    // every field can be compared as text.
    if (name == QLatin1String("DecimalSeparator")) return s.DecimalSeparator;
    if (name == QLatin1String("ThousandSeparator")) return s.ThousandSeparator;
    if (name == QLatin1String("DateSeparator")) return s.DateSeparator;
    if (name == QLatin1String("TimeSeparator")) return s.TimeSeparator;
    if (name == QLatin1String("ShortDateFormat")) return s.ShortDateFormat;
    if (name == QLatin1String("LongDateFormat")) return s.LongDateFormat;
    if (name == QLatin1String("ShortTimeFormat")) return s.ShortTimeFormat;
    if (name == QLatin1String("LongTimeFormat")) return s.LongTimeFormat;
    // Joined with a bar rather than the comma of the file, so an expected value shows where the
    // list was split and not just the original line again.
    if (name == QLatin1String("ShortMonthNames")) return s.ShortMonthNames.join(QLatin1Char('|'));
    if (name == QLatin1String("LongMonthNames")) return s.LongMonthNames.join(QLatin1Char('|'));
    if (name == QLatin1String("TimeAMString")) return s.TimeAMString;
    if (name == QLatin1String("TimePMString")) return s.TimePMString;
    if (name == QLatin1String("TwoDigitYearCenturyWindow")) return QString::number(s.TwoDigitYearCenturyWindow);
    // A misspelt field name in a data row gives a text that matches no expected value, so the row
    // fails instead of passing by accident.
    return QStringLiteral("<unknown field %1>").arg(name);
}

} // namespace

// Qt Test calls the private slots by itself. A slot ending in _data supplies the rows for the slot
// of the same name, and init and cleanup run around each row, so no row sees the files of another.
class TestFormatSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void overrides_data();
    void overrides();
    void malformedValuesAreRefused_data();
    void malformedValuesAreRefused();
    void codePageOfTheFileDecidesTheNames();
    void textEncodings_data();
    void textEncodings();
    void utf16WithoutMarkIsRefused();
    void badFileFailsEveryUse();
    void everyKeyThroughTheSuiteRoot();
    void noSettingsFileKeepsTheLocale();
    void pinnedSetIgnoresTheLocale_data();
    void pinnedSetIgnoresTheLocale();
    void pinnedSetIgnoresTheDefaultLocale();
    void pinnedSetIgnoresTheProcessLocale_data();
    void pinnedSetIgnoresTheProcessLocale();
    void fromLocale_data();
    void fromLocale();
    void qtFormatToPicture_data();
    void qtFormatToPicture();

    void iniFile_data();
    void iniFile();
    void iniFileIntegers_data();
    void iniFileIntegers();
    void iniFileSectionsAndMissingFile();

    void rootFromTheEnvironment();
    void mapWindowsPath_data();
    void mapWindowsPath();

private:
    // Owns the suite root of the current row; resetting it deletes the folder and its contents. It
    // is null outside init and cleanup.
    std::unique_ptr<QTemporaryDir> m_root;
    // Gives the path only and does not create the file. It must stay the path that
    // SuitePaths::TextosIni builds from VALTIQ_ROOT, or the tests that go through
    // ReloadFormatSettings would write one file and load another.
    QString Textos() const { return m_root->filePath(QStringLiteral("Version/Textos.ini")); }
};

void TestFormatSettings::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    // A failed check in init makes Qt Test skip the test function, so no test runs against a
    // folder that could not be made.
    QVERIFY(m_root->isValid());
    qputenv("VALTIQ_ROOT", m_root->path().toUtf8());
}

// Runs after a failed test too, which is why the restoring is done here: a failed QCOMPARE returns
// from the test at once and would skip code at its end.
void TestFormatSettings::cleanup()
{
    qunsetenv("VALTIQ_ROOT");
    // One test changes the default locale. From the first cleanup on the default is C and no
    // longer the system locale, so a test that means the system locale has to name it.
    QLocale::setDefault(QLocale::c());
    m_root.reset();
}

// Each row: the lines of the section, the field checked and its value after
// the overrides are applied to the settings of the C locale.
void TestFormatSettings::overrides_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Rows in which the override must have no effect take their expected value from here rather
    // than from a literal.
    const TFormatSettings base = TFormatSettings::FromLocale(QLocale::c());
    QTest::newRow("DecimalSeparator") << "DecimalSeparator=," << "DecimalSeparator" << ",";
    QTest::newRow("ThousandSeparator") << "ThousandSeparator=." << "ThousandSeparator" << ".";
    // Blanks around a value are trimmed, so a separator that is itself a blank can only be given
    // in quotes; one pair of quotes is then removed.
    QTest::newRow("ThousandSeparator, a quoted blank") << "ThousandSeparator=\" \"" << "ThousandSeparator" << " ";
    QTest::newRow("DateSeparator") << "DateSeparator=-" << "DateSeparator" << "-";
    QTest::newRow("TimeSeparator") << "TimeSeparator=." << "TimeSeparator" << ".";
    QTest::newRow("ShortDateFormat") << "ShortDateFormat=yyyy/mm/dd" << "ShortDateFormat" << "yyyy/mm/dd";
    // The inner quotes belong to the picture and stay, because the value as a whole does not begin
    // and end with a quote.
    QTest::newRow("LongDateFormat") << "LongDateFormat=d \"de\" mmmm \"de\" yyyy" << "LongDateFormat" << "d \"de\" mmmm \"de\" yyyy";
    QTest::newRow("ShortTimeFormat") << "ShortTimeFormat=h:nn" << "ShortTimeFormat" << "h:nn";
    QTest::newRow("LongTimeFormat") << "LongTimeFormat=h:nn:ss am/pm" << "LongTimeFormat" << "h:nn:ss am/pm";
    QTest::newRow("ShortMonthNames") << "ShortMonthNames=ene,feb,mar,abr,may,jun,jul,ago,sep,oct,nov,dic" << "ShortMonthNames"
                                     << "ene|feb|mar|abr|may|jun|jul|ago|sep|oct|nov|dic";
    // Each name is trimmed after the split, and its case is kept.
    QTest::newRow("ShortMonthNames with blanks") << "ShortMonthNames= ENE , FEB,MAR,ABR,MAY,JUN,JUL,AGO,SEP,OCT,NOV, DIC"
                                                 << "ShortMonthNames" << "ENE|FEB|MAR|ABR|MAY|JUN|JUL|AGO|SEP|OCT|NOV|DIC";
    QTest::newRow("LongMonthNames")
        << "LongMonthNames=enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre"
        << "LongMonthNames" << "enero|febrero|marzo|abril|mayo|junio|julio|agosto|septiembre|octubre|noviembre|diciembre";
    QTest::newRow("TimeAMString") << "TimeAMString=a. m." << "TimeAMString" << "a. m.";
    QTest::newRow("TimePMString") << "TimePMString=p. m." << "TimePMString" << "p. m.";
    QTest::newRow("TwoDigitYearCenturyWindow") << "TwoDigitYearCenturyWindow=30" << "TwoDigitYearCenturyWindow" << "30";
    // Twenty characters is the longest name accepted; the row with 21 among the refused values is
    // the other side of this limit.
    QTest::newRow("month names of twenty characters")
        << "ShortMonthNames=Abcdefghijklmnopqrst,b,c,d,e,f,g,h,i,j,k,l" << "ShortMonthNames"
        << "Abcdefghijklmnopqrst|b|c|d|e|f|g|h|i|j|k|l";
    // The euro sign is in Windows-1252 but not in Latin-1, so a check against Latin-1 would
    // wrongly refuse this name.
    QTest::newRow("month names the code page holds")
        << "LongMonthNames=enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre€"
        << "LongMonthNames" << "enero|febrero|marzo|abril|mayo|junio|julio|agosto|septiembre|octubre|noviembre|diciembre€";
    QTest::newRow("a separator that is a symbol") << "DateSeparator=·" << "DateSeparator" << "·";
    QTest::newRow("a short date format with literal text") << "ShortDateFormat=dd\"/\"mm\"/\"yyyy" << "ShortDateFormat"
                                                           << "dd\"/\"mm\"/\"yyyy";
    // For a separator an empty value means that nothing is set. An empty picture or an empty list
    // of months is refused instead.
    QTest::newRow("an empty separator keeps the locale's") << "DecimalSeparator=" << "DecimalSeparator" << QString(base.DecimalSeparator);
    QTest::newRow("keys in any case") << "decimalSEPARATOR=," << "DecimalSeparator" << ",";
    QTest::newRow("blanks around key and value") << "  DateSeparator  =  -  " << "DateSeparator" << "-";
    QTest::newRow("the first of two lines wins") << "DateSeparator=-\nDateSeparator=." << "DateSeparator" << "-";
    QTest::newRow("a comment line is not a key") << ";DateSeparator=-" << "DateSeparator" << QString(base.DateSeparator);
    QTest::newRow("an unknown key changes nothing") << "Separador=-" << "DateSeparator" << QString(base.DateSeparator);
}

void TestFormatSettings::overrides()
{
    QFETCH(QString, lines);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // The section name is written in another case than elsewhere, so each row also checks that
    // sections are found whatever their case.
    WriteBytes(Textos(), "[configuracionREGIONAL]\n" + lines.toUtf8() + "\n");
    TFormatSettings s = TFormatSettings::FromLocale(QLocale::c());
    s.ApplyOverrides(Textos());
    QCOMPARE(Field(s, field), expected);

    // A section of another name is not read.
    WriteBytes(Textos(), "[Otra]\n" + lines.toUtf8() + "\n");
    // Starts from new settings, since s already carries the override and would hide whether the
    // second file was ignored.
    TFormatSettings other = TFormatSettings::FromLocale(QLocale::c());
    other.ApplyOverrides(Textos());
    QCOMPARE(Field(other, field), Field(TFormatSettings::FromLocale(QLocale::c()), field));
}

// Each row: one line of the section and what the message must show besides
// the key and the value.
void TestFormatSettings::malformedValuesAreRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("why");

    QTest::newRow("a digit as decimal separator") << "DecimalSeparator" << "5" << "ni dígito";
    QTest::newRow("a letter as thousands separator") << "ThousandSeparator" << "x" << "ni dígito";
    QTest::newRow("two characters as date separator") << "DateSeparator" << "//" << "un solo carácter";
    QTest::newRow("a digit as time separator") << "TimeSeparator" << "0" << "ni dígito";
    QTest::newRow("eleven month names") << "ShortMonthNames" << "a,b,c,d,e,f,g,h,i,j,k" << "tiene 11";
    QTest::newRow("thirteen month names") << "LongMonthNames" << "a,b,c,d,e,f,g,h,i,j,k,l,m" << "tiene 13";
    // Splitting an empty text still gives one empty part, hence a count of 1 and not 0.
    QTest::newRow("a blank list") << "ShortMonthNames" << "" << "tiene 1";
    // Eleven commas give twelve parts, so the count is right and the check for empty names is
    // reached. The message counts the months from 1.
    QTest::newRow("twelve empty names") << "ShortMonthNames" << ",,,,,,,,,,," << "mes 1 está vacío";
    // The sixth name is a single blank, which is empty once trimmed.
    QTest::newRow("one empty name") << "LongMonthNames" << "a,b,c,d,e, ,g,h,i,j,k,l" << "mes 6 está vacío";
    QTest::newRow("a name of 21 characters") << "LongMonthNames" << "a,b,c,d,e,f,g,h,i,j,k,abcdefghijklmnopqrstu"
                                             << "mes 12 (\"abcdefghijklmnopqrstu\") tiene más de 20";
    // A long value, for which the message is only required to show the beginning.
    QTest::newRow("a name of 500 characters") << "ShortMonthNames" << QString(500, QLatin1Char('x')) + ",b,c,d,e,f,g,h,i,j,k,l"
                                              << "tiene más de 20";
    // With no code page named in the file the names are checked against 1252, which has no
    // Cyrillic letters.
    QTest::newRow("a name outside the code page") << "ShortMonthNames" << "янв,b,c,d,e,f,g,h,i,j,k,l"
                                                  << "página de códigos 1252";
    QTest::newRow("a short date format without year") << "ShortDateFormat" << "dd/mm" << "día (d), mes (m) y año (y)";
    QTest::newRow("a short date format of letters c") << "ShortDateFormat" << "cccc" << "día (d), mes (m) y año (y)";
    // Letters inside quotes are literal text, so this picture has a day and a month but no year.
    QTest::newRow("a year only in quotes") << "ShortDateFormat" << "dd/mm/\"yyyy\"" << "año (y)";
    // Positions count from 1: the open quote is the third character, after the d and a blank.
    QTest::newRow("an open quote") << "LongDateFormat" << "d \"de mmmm" << "comilla \" de la posición 3";
    QTest::newRow("an empty picture") << "ShortTimeFormat" << "" << "vacío";
    // A single quote opens literal text as a double one does. It follows the six characters of
    // "hh:nn " and is therefore at position 7.
    QTest::newRow("an open single quote") << "LongTimeFormat" << "hh:nn 'h" << "posición 7";
    QTest::newRow("a century window that is no number") << "TwoDigitYearCenturyWindow" << "abc" << "de 0 a 99";
    // The first value above the range; 0, the lowest, is accepted in everyKeyThroughTheSuiteRoot.
    QTest::newRow("a century window too large") << "TwoDigitYearCenturyWindow" << "100" << "de 0 a 99";
}

void TestFormatSettings::malformedValuesAreRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, why);
    WriteBytes(Textos(), "[ConfiguracionRegional]\r\n" + (key + QLatin1Char('=') + value).toUtf8() + "\r\n");
    TFormatSettings s = TFormatSettings::FromLocale(QLocale::c());
    try {
        s.ApplyOverrides(Textos());
        // Reached only when nothing was thrown. An exception of another type is not caught below,
        // so the row cannot pass with the wrong kind of error.
        QFAIL("the value was taken");
    } catch (const EConvertError &e) {
        // The message has to show at least the first 60 characters. The closing quote is left out
        // of the comparison, so it holds whether the message prints the whole value or cuts it:
        // for the 500-character name only 60 are looked for.
        const QString shown = value.size() > 60 ? value.left(60) : value;
        QVERIFY2(e.Message().contains(key + QStringLiteral("=\"") + shown), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(Textos()), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(why), qPrintable(e.Message()));
    }
}

// The names must fit the code page the flat file is written in, which the
// same file names.
void TestFormatSettings::codePageOfTheFileDecidesTheNames()
{
    // These bytes are UTF-8 in both files below. The code page named in the file does not change
    // how the file is read, only which names are accepted.
    const QByteArray names = "ShortMonthNames=янв,фев,мар,апр,май,июн,июл,авг,сен,окт,ноя,дек\r\n";
    WriteBytes(Textos(), "[Plataforma]\r\nCodigoPaginaAnsi=1251\r\n[ConfiguracionRegional]\r\n" + names);
    TFormatSettings s = TFormatSettings::FromLocale(QLocale::c());
    s.ApplyOverrides(Textos());
    // Index 11 is December. value() gives an empty text when the list is too short, so a wrong
    // list fails the comparison instead of stopping the program.
    QCOMPARE(s.ShortMonthNames.value(11), QStringLiteral("дек"));

    // Code page 1250 covers Central European Latin letters and has no Cyrillic, so the names
    // accepted a moment ago must now be refused.
    WriteBytes(Textos(), "[Plataforma]\r\nCodigoPaginaAnsi=1250\r\n[ConfiguracionRegional]\r\n" + names);
    TFormatSettings latin = TFormatSettings::FromLocale(QLocale::c());
    QVERIFY_THROWS_EXCEPTION(EConvertError, latin.ApplyOverrides(Textos()));
}

// The same settings in each encoding a settings file comes in.
void TestFormatSettings::textEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The ñ of mañana is what tells the encodings apart: it is C3 B1 in UTF-8 and the single byte
    // F1 in ANSI. The rest is ASCII.
    const QString text = QStringLiteral("[ConfiguracionRegional]\r\nDecimalSeparator=,\r\n"
                                        "ShortMonthNames=ENE,FEB,MAR,ABR,MAY,JUN,JUL,AGO,SEP,OCT,NOV,DIC\r\n"
                                        "LongMonthNames=enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre\r\n"
                                        "TimeAMString=mañana\r\n");
    // The byte order marks, each in the byte order of the text that follows it.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Splits each UTF-16 unit into two bytes. ñ, U+00F1, becomes F1 00 in little-endian order and
    // 00 F1 in big-endian order.
    for (QChar c : text) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + text.toUtf8();
    QTest::newRow("UTF-16 little-endian with a mark") << le;
    QTest::newRow("UTF-16 big-endian with a mark") << be;
    // Latin-1 and Windows-1252 agree on these characters. F1 followed by a plain letter is not
    // valid UTF-8, which is how such a file can be told from a UTF-8 one.
    QTest::newRow("ANSI") << text.toLatin1();
}

void TestFormatSettings::textEncodings()
{
    QFETCH(QByteArray, bytes);
    WriteBytes(Textos(), bytes);
    TFormatSettings s = TFormatSettings::FromLocale(QLocale::c());
    s.ApplyOverrides(Textos());
    QCOMPARE(s.DecimalSeparator, QLatin1Char(','));
    QCOMPARE(s.ShortMonthNames.value(0), QStringLiteral("ENE"));
    QCOMPARE(s.LongMonthNames.value(11), QStringLiteral("diciembre"));
    // The one comparison with a character outside ASCII, so a file read in the wrong 8-bit
    // encoding would fail here even when the others pass.
    QCOMPARE(s.TimeAMString, QStringLiteral("mañana"));
}

void TestFormatSettings::utf16WithoutMarkIsRefused()
{
    QByteArray bytes;
    // A zero after each ASCII byte gives UTF-16 little-endian text, here without the mark that
    // would announce it.
    for (char c : QByteArray("[ConfiguracionRegional]\r\nDecimalSeparator=,\r\n")) {
        bytes += c;
        bytes += '\0';
    }
    WriteBytes(Textos(), bytes);
    TFormatSettings s = TFormatSettings::FromLocale(QLocale::c());
    try {
        s.ApplyOverrides(Textos());
        QFAIL("the file was read");
    } catch (const EInOutError &e) {
        // The file as a whole is refused, hence EInOutError rather than the EConvertError of a bad
        // value. The message must name the file and the encoding.
        QVERIFY2(e.Message().contains(Textos()), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("UTF-16")), qPrintable(e.Message()));
    }
}

// A bad file is no reason to fall back to the locale on a later use.
void TestFormatSettings::badFileFailsEveryUse()
{
    WriteBytes(Textos(), "[ConfiguracionRegional]\r\nDecimalSeparator=5\r\n");
    // Puts good settings in force first. If the failed reload left them there, the uses below
    // would return them without an error and the test would fail.
    SetFormatSettings(TFormatSettings::FromLocale(QLocale::c()));
    QVERIFY_THROWS_EXCEPTION(EConvertError, ReloadFormatSettings());
    // Two uses, because the first failure could leave the settings marked as loaded and let the
    // second one through.
    for (int use = 0; use < 2; ++use)
        QVERIFY_THROWS_EXCEPTION(EConvertError, FormatSettings());
    WriteBytes(Textos(), "[ConfiguracionRegional]\r\nDecimalSeparator=,\r\n");
    // An explicit reload after the file is corrected ends the failing state.
    ReloadFormatSettings();
    QCOMPARE(FormatSettings().DecimalSeparator, QLatin1Char(','));
}

void TestFormatSettings::everyKeyThroughTheSuiteRoot()
{
    // Each value differs from what the other keys would suggest, and another section comes first,
    // so a key that is skipped or mixed up with its neighbour shows below.
    WriteBytes(Textos(), QByteArrayLiteral("[VERSION]\r\nMSSQL=2019\r\n\r\n"
                                           "[ConfiguracionRegional]\r\n"
                                           "DecimalSeparator=,\r\n"
                                           "ThousandSeparator=.\r\n"
                                           "DateSeparator=-\r\n"
                                           "TimeSeparator=.\r\n"
                                           "ShortDateFormat=yyyy/mm/dd\r\n"
                                           "LongDateFormat=d mmmm yyyy\r\n"
                                           "ShortTimeFormat=h:nn\r\n"
                                           "LongTimeFormat=h:nn:ss am/pm\r\n"
                                           "ShortMonthNames=ENE,FEB,MAR,ABR,MAY,JUN,JUL,AGO,SEP,OCT,NOV,DIC\r\n"
                                           "LongMonthNames=Enero,Febrero,Marzo,Abril,Mayo,Junio,Julio,Agosto,Septiembre,Octubre,Noviembre,Diciembre\r\n"
                                           "TimeAMString=a. m.\r\n"
                                           "TimePMString=p. m.\r\n"
                                           "TwoDigitYearCenturyWindow=0\r\n"));
    ReloadFormatSettings();
    const TFormatSettings &s = FormatSettings();
    QCOMPARE(s.DecimalSeparator, QLatin1Char(','));
    QCOMPARE(s.ThousandSeparator, QLatin1Char('.'));
    QCOMPARE(s.DateSeparator, QLatin1Char('-'));
    QCOMPARE(s.TimeSeparator, QLatin1Char('.'));
    QCOMPARE(s.ShortDateFormat, QStringLiteral("yyyy/mm/dd"));
    QCOMPARE(s.LongDateFormat, QStringLiteral("d mmmm yyyy"));
    QCOMPARE(s.ShortTimeFormat, QStringLiteral("h:nn"));
    QCOMPARE(s.LongTimeFormat, QStringLiteral("h:nn:ss am/pm"));
    QCOMPARE(s.ShortMonthNames.value(2), QStringLiteral("MAR"));
    QCOMPARE(s.LongMonthNames.value(11), QStringLiteral("Diciembre"));
    QCOMPARE(s.TimeAMString, QStringLiteral("a. m."));
    QCOMPARE(s.TimePMString, QStringLiteral("p. m."));
    QCOMPARE(s.TwoDigitYearCenturyWindow, 0);

    // The conversions take them when no settings are passed.
    const double moment = ComposeDateTime(EncodeDate(2024, 3, 5), EncodeTime(14, 7, 9, 0));
    // In the picture the comma and the point only mark places; the output takes the configured
    // separators, so 1234.5 becomes 1.234,50.
    QCOMPARE(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1.234,50"));
    QCOMPARE(FloatToStr(0.5), QStringLiteral("0,5"));
    // The slashes of yyyy/mm/dd stand for the date separator, here a hyphen, and the time part of
    // the moment is left out.
    QCOMPARE(DateToStr(moment), QStringLiteral("2024-03-05"));
    QCOMPARE(FormatDateTime(QStringLiteral("dd mmm, mmmm"), moment), QStringLiteral("05 MAR, Marzo"));
    // The long time format h:nn:ss am/pm turns hour 14 into 2 and its colons into points. The
    // marker am/pm writes a plain "pm" and not the configured "p. m.".
    QCOMPARE(TimeToStr(moment), QStringLiteral("2.07.09 pm"));
    QCOMPARE(StrToDate(QStringLiteral("2024-03-05")), EncodeDate(2024, 3, 5));
    QCOMPARE(StrToFloat(QStringLiteral("2,5")), 2.5);
    // With a century window of 0 a two-digit year falls in the current century. The integer
    // division drops the last two digits, so for 2024 this gives 2000 and the year 99 is read as
    // 2099. Computing it keeps the test valid in a later century.
    const int century = QDate::currentDate().year() / 100 * 100;
    QCOMPARE(StrToDate(QStringLiteral("99-03-05")), EncodeDate(century + 99, 3, 5));

    // Settings set by hand replace them until the next reload.
    TFormatSettings point = s;
    point.DecimalSeparator = QLatin1Char('.');
    SetFormatSettings(point);
    QCOMPARE(FloatToStr(0.5), QStringLiteral("0.5"));
    ReloadFormatSettings();
    // The file was not changed, so the comma coming back shows that the reload replaced the
    // settings set by hand.
    QCOMPARE(FloatToStr(0.5), QStringLiteral("0,5"));
}

void TestFormatSettings::noSettingsFileKeepsTheLocale()
{
    QVERIFY(!QFile::exists(Textos()));
    ReloadFormatSettings();
    // Names the system locale explicitly, since the default locale is C once a cleanup has run.
    const TFormatSettings system = TFormatSettings::FromLocale(QLocale::system());
    QCOMPARE(FormatSettings().DecimalSeparator, system.DecimalSeparator);
    QCOMPARE(FormatSettings().ShortDateFormat, system.ShortDateFormat);
    QCOMPARE(FormatSettings().ShortMonthNames, system.ShortMonthNames);

    // And says so: the file it looked for and what it takes instead.
    const QString warning = FormatSettingsWarning();
    QCOMPARE(warning, system.MissingFileWarning(Textos()));
    // The comparison above uses the same function that may have built the warning, so the parts a
    // reader needs are also looked for one by one.
    for (const QString &part : {Textos(), system.ShortDateFormat, QStringLiteral("'%1'").arg(system.DecimalSeparator),
                                system.ShortMonthNames.first(), QLocale::system().name()})
        QVERIFY2(warning.contains(part), qPrintable(part + QStringLiteral(" not in: ") + warning));

    // Once the file is there the warning goes; settings set by hand carry none.
    WriteBytes(Textos(), "[ConfiguracionRegional]\r\nDecimalSeparator=,\r\n");
    ReloadFormatSettings();
    QVERIFY(FormatSettingsWarning().isEmpty());
    QFile::remove(Textos());
    // The removal takes effect only with this reload, which brings the warning back. That gives
    // the last check a warning to clear.
    ReloadFormatSettings();
    QVERIFY(!FormatSettingsWarning().isEmpty());
    SetFormatSettings(system);
    QVERIFY(FormatSettingsWarning().isEmpty());
}

void TestFormatSettings::pinnedSetIgnoresTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    // Includes locales with other separators, other date orders and digits of their own, while the
    // expected output has ASCII digits throughout.
    for (const char *name : {"C", "en_US", "es_CO", "de_DE", "fr_FR", "pt_BR", "ja_JP", "ar_EG", "fa_IR", "hi_IN"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestFormatSettings::pinnedSetIgnoresTheLocale()
{
    QFETCH(QString, locale);
    WriteBytes(Textos(), PinnedIni);
    TFormatSettings s = TFormatSettings::FromLocale(QLocale(locale));
    s.ApplyOverrides(Textos());
    // The pinned file leaves the thousands separator to the locale. For de_DE that is a point, the
    // same as the pinned decimal separator, and 1234.5 must still be read with a decimal point.
    QCOMPARE(PinnedOutput(s), ExpectedPinnedOutput());
}

void TestFormatSettings::pinnedSetIgnoresTheDefaultLocale()
{
    WriteBytes(Textos(), PinnedIni);
    for (const char *name : {"de_DE", "ar_EG", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Reloading inside the loop builds the settings anew under each default locale; otherwise
        // the later rounds would only check those of the first.
        ReloadFormatSettings();
        QCOMPARE(PinnedOutput(FormatSettings()), ExpectedPinnedOutput());
    }
}

void TestFormatSettings::pinnedSetIgnoresTheProcessLocale_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : {"C", "C.UTF-8", "en_US.UTF-8", "es_CO.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ar_EG.UTF-8", "ja_JP.UTF-8"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The same program under several LANG and LC_ALL values, with and without the
// pinned settings file.
void TestFormatSettings::pinnedSetIgnoresTheProcessLocale()
{
    QFETCH(QString, locale);
    // Starts this program again with the given locale and returns the lines it prints, or a single
    // line with the reason when it fails.
    auto run = [&](bool pinned) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removes the locale variables of whoever runs the tests, so that only the two set below
        // count. keys() returns a list of its own, which makes removing entries during the loop
        // harmless.
        for (const QString &key : env.keys())
            if (key == QLatin1String("LANG") || key == QLatin1String("LANGUAGE") || key.startsWith(QLatin1String("LC_")))
                env.remove(key);
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LC_ALL"), locale);
        // Without this the child would run the tests and start children in turn.
        env.insert(QString::fromLatin1(ProbeVariable), QStringLiteral("1"));
        // A root of its own for each run: left empty when nothing is pinned, so that the child
        // finds no settings file. It is declared before the process and so outlives it.
        QTemporaryDir root;
        if (pinned)
            WriteBytes(root.filePath(QStringLiteral("Version/Textos.ini")), PinnedIni);
        // Replaces the value that init put in the environment and that env was copied from.
        env.insert(QStringLiteral("VALTIQ_ROOT"), root.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        // A child that could not be started or takes longer than 30 seconds ends up here too. The
        // text goes back as a list so that the comparison prints the reason.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QStringList{QStringLiteral("probe failed: ") + QString::fromUtf8(p.readAllStandardError())};
        // Skipping empty parts drops the piece after the last line end, which would otherwise
        // count as an eighth line.
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    QCOMPARE(run(true), ExpectedPinnedOutput());

    // Without the file the locale shows through, which is what makes the
    // check above mean something.
    if (locale.startsWith(QLatin1String("de_DE")))
        QCOMPARE(run(false).value(4), QStringLiteral("1234,50"));
}

void TestFormatSettings::fromLocale_data()
{
    QTest::addColumn<QString>("locale");
    // The values of a row must have exactly the types of the columns, which is why each separator
    // is wrapped in QChar below.
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QChar>("thousands");
    QTest::addColumn<QChar>("dateSeparator");
    QTest::addColumn<QString>("order");

    QTest::newRow("en_US") << "en_US" << QChar(u'.') << QChar(u',') << QChar(u'/') << "MDY";
    QTest::newRow("es_CO") << "es_CO" << QChar(u',') << QChar(u'.') << QChar(u'/') << "DMY";
    QTest::newRow("de_DE") << "de_DE" << QChar(u',') << QChar(u'.') << QChar(u'.') << "DMY";
    QTest::newRow("ja_JP") << "ja_JP" << QChar(u'.') << QChar(u',') << QChar(u'/') << "YMD";
}

void TestFormatSettings::fromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QChar, decimal);
    QFETCH(QChar, thousands);
    QFETCH(QChar, dateSeparator);
    QFETCH(QString, order);
    const QLocale q(locale);
    const TFormatSettings s = TFormatSettings::FromLocale(q);
    QCOMPARE(s.DecimalSeparator, decimal);
    QCOMPARE(s.ThousandSeparator, thousands);
    QCOMPARE(s.DateSeparator, dateSeparator);
    // The year must have four digits even where the locale's own short format uses two; the search
    // for 2024 further down depends on it.
    QVERIFY2(s.ShortDateFormat.contains(QLatin1String("yyyy")), qPrintable(s.ShortDateFormat));
    QCOMPARE(s.ShortMonthNames.size(), 12);
    QCOMPARE(s.LongMonthNames.size(), 12);
    // Qt numbers months from 1 and the list starts at 0, so index 2 is month 3.
    QCOMPARE(s.LongMonthNames.value(2), q.monthName(3, QLocale::LongFormat));
    QCOMPARE(s.ShortDayNames.size(), 7);
    // Qt numbers the days from Monday as 1 to Sunday as 7.
    QCOMPARE(s.LongDayNames.value(0), q.dayName(7, QLocale::LongFormat)); // Sunday first
    // The short date format reads back what it writes, in the locale's order.
    const double day = EncodeDate(2024, 3, 5);
    const QString text = DateToStr(day, s);
    QCOMPARE(StrToDate(text, s), day);
    // The digits 3 and 5 do not occur in 2024, so each part is found by its first position, with
    // or without a leading zero. For 05.03.2024 the day is at 1, the month at 4 and the year at 6.
    const qsizetype y = text.indexOf(QLatin1String("2024")), m = text.indexOf(QLatin1String("3")), d = text.indexOf(QLatin1String("5"));
    QString found;
    for (qsizetype pos : {y, m, d})
        QVERIFY(pos >= 0);
    // QMap iterates in the order of its keys, so the letters come out by position: 1, 4 and 6
    // above give DMY. The check before it matters, since a part that was not found would be sorted
    // first with -1.
    QMap<qsizetype, QChar> byPosition{{y, u'Y'}, {m, u'M'}, {d, u'D'}};
    for (QChar c : byPosition)
        found += c;
    QCOMPARE(found, order);
}

void TestFormatSettings::qtFormatToPicture_data()
{
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("picture");

    // Qt writes months as M and minutes as m. A picture uses m for months and n for minutes, so
    // both letters have to change together.
    QTest::newRow("day month year") << "dd/MM/yyyy" << "dd/mm/yyyy";
    QTest::newRow("short forms") << "d/M/yy" << "d/m/yy";
    QTest::newRow("month names") << "d MMM yyyy, MMMM" << "d mmm yyyy, mmmm";
    QTest::newRow("24-hour time") << "HH:mm:ss" << "hh:nn:ss";
    QTest::newRow("12-hour time") << "h:mm AP" << "h:nn ampm";
    // The case of Qt's marker is lost: AP and ap give the same ampm.
    QTest::newRow("12-hour time, lower-case marker") << "h:mm ap" << "h:nn ampm";
    // Qt quotes literal text with single quotes and the picture gets double ones. The letters
    // inside must pass unchanged, although d is also a day letter.
    QTest::newRow("quoted text") << "d 'de' MMMM 'de' yyyy" << "d \"de\" mmmm \"de\" yyyy";
    // The blank before the time zone letter goes with it.
    QTest::newRow("time zone dropped") << "HH:mm:ss t" << "hh:nn:ss";
}

void TestFormatSettings::qtFormatToPicture()
{
    QFETCH(QString, qt);
    QFETCH(QString, picture);
    QCOMPARE(QtFormatToPicture(qt), picture);
}

// Each row: the file's bytes, the section and key asked for, and the answer
// with the default "<default>".
void TestFormatSettings::iniFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray basic = "[Seccion]\nClave=valor\n";
    QTest::newRow("plain") << basic << "Seccion" << "Clave" << "valor";
    QTest::newRow("section in another case") << basic << "SECCION" << "Clave" << "valor";
    QTest::newRow("key in another case") << basic << "Seccion" << "clave" << "valor";
    QTest::newRow("missing key") << basic << "Seccion" << "Otra" << "<default>";
    QTest::newRow("missing section") << basic << "Otra" << "Clave" << "<default>";
    QTest::newRow("value trimmed") << QByteArray("[S]\nK =   con blancos   \n") << "S" << "K" << "con blancos";
    QTest::newRow("blanks and tabs around the section") << QByteArray("  [ S ]  \n\tK=v\n") << "S" << "K" << "v";
    // Trimming stops at the quotes, so the blanks inside them are kept.
    QTest::newRow("double quotes removed") << QByteArray("[S]\nK=\"  entre comillas  \"\n") << "S" << "K" << "  entre comillas  ";
    QTest::newRow("single quotes removed") << QByteArray("[S]\nK='x'\n") << "S" << "K" << "x";
    // Only the outer pair goes; the inner quotes are part of the value.
    QTest::newRow("only one pair of quotes") << QByteArray("[S]\nK=\"\"x\"\"\n") << "S" << "K" << "\"x\"";
    QTest::newRow("unmatched quote kept") << QByteArray("[S]\nK=\"x\n") << "S" << "K" << "\"x";
    QTest::newRow("mixed quotes kept") << QByteArray("[S]\nK=\"x'\n") << "S" << "K" << "\"x'";
    // A key with nothing after the equals sign is present, so its empty value is returned and not
    // the default.
    QTest::newRow("empty value is not the default") << QByteArray("[S]\nK=\n") << "S" << "K" << "";
    // The line is split at its first equals sign.
    QTest::newRow("'=' inside the value") << QByteArray("[S]\nK=a=b\n") << "S" << "K" << "a=b";
    QTest::newRow("comment line") << QByteArray("[S]\n;K=comentado\n") << "S" << "K" << "<default>";
    QTest::newRow("line without '='") << QByteArray("[S]\nK\n") << "S" << "K" << "<default>";
    QTest::newRow("key before any section") << QByteArray("K=v\n[S]\n") << "S" << "K" << "<default>";
    QTest::newRow("first of two keys wins") << QByteArray("[S]\nK=1\nk=2\n") << "S" << "K" << "1";
    // The names S and s are one section, so a key in the later part is found through either.
    QTest::newRow("section met twice") << QByteArray("[S]\nA=1\n[T]\nB=2\n[s]\nC=3\n") << "S" << "C" << "3";
    QTest::newRow("keys do not leak across sections") << QByteArray("[S]\nA=1\n[T]\nB=2\n") << "T" << "A" << "<default>";
    QTest::newRow("CR LF line ends") << QByteArray("[S]\r\nK=v\r\nL=w\r\n") << "S" << "K" << "v";
    QTest::newRow("no line end at the end") << QByteArray("[S]\nK=v") << "S" << "K" << "v";
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nK=v\n") << "S" << "K" << "v";
    QTest::newRow("UTF-8 text") << QByteArray("[S]\nK=Nómina\n") << "S" << "K" << "Nómina";
    // F3 and 80 are ó and € in Windows-1252. In Latin-1 80 would be a control character, so this
    // row tells the two apart. The hexadecimal escape ends before the m because that is not a
    // hexadecimal digit.
    QTest::newRow("ANSI text") << QByteArray("[S]\nK=N\xF3mina \x80\n") << "S" << "K" << "Nómina €";
    QTest::newRow("empty file") << QByteArray() << "S" << "K" << "<default>";
}

void TestFormatSettings::iniFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString path = m_root->filePath(QStringLiteral("prueba.ini"));
    WriteBytes(path, content);
    const TIniFile ini(path);
    QVERIFY(ini.Exists());
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
    // No row has "<default>" as its real value, so getting it back means that the key is absent,
    // and ValueExists must agree.
    QCOMPARE(ini.ValueExists(section, key), expected != QLatin1String("<default>"));
}

void TestFormatSettings::iniFileIntegers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("number") << "65" << 65;
    QTest::newRow("with blanks") << "  2019  " << 2019;
    // Differs from the default -1, so a negative number that was read cannot be confused with one
    // that was refused.
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("quoted") << "\"12\"" << 12;
    QTest::newRow("not a number") << "abc" << -1;
    QTest::newRow("decimal") << "6.5" << -1;
    QTest::newRow("empty") << "" << -1;
    // Beyond 2147483647, the largest 32-bit integer: the default is returned and not a truncated
    // number.
    QTest::newRow("too large") << "99999999999" << -1;
}

void TestFormatSettings::iniFileIntegers()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    const QString path = m_root->filePath(QStringLiteral("prueba.ini"));
    WriteBytes(path, "[VERSION]\nMSSQL=" + value.toUtf8() + "\n");
    const TIniFile ini(path);
    QCOMPARE(ini.ReadInteger(QStringLiteral("version"), QStringLiteral("mssql"), -1), expected);
    // Another default than above, to show that the one passed in comes back for a missing key.
    QCOMPARE(ini.ReadInteger(QStringLiteral("version"), QStringLiteral("otra"), -2), -2);
}

void TestFormatSettings::iniFileSectionsAndMissingFile()
{
    const QString path = m_root->filePath(QStringLiteral("prueba.ini"));
    // The first section returns in lower case and two sections are empty. The list below must show
    // each name once, in the order first met and with its first spelling, and keep the empty ones.
    WriteBytes(path, "[Primera]\nA=1\n[Segunda]\n[primera]\nB=2\n[Tercera]\n");
    const TIniFile ini(path);
    QCOMPARE(ini.FileName(), path);
    QCOMPARE(ini.Sections(), (QStringList{QStringLiteral("Primera"), QStringLiteral("Segunda"), QStringLiteral("Tercera")}));
    QVERIFY(ini.SectionExists(QStringLiteral("SEGUNDA")));
    QVERIFY(!ini.SectionExists(QStringLiteral("Cuarta")));
    // B is in the second part, under [primera], and is asked for in another case.
    QVERIFY(ini.ValueExists(QStringLiteral("Primera"), QStringLiteral("b")));

    const TIniFile missing(m_root->filePath(QStringLiteral("no-existe.ini")));
    QVERIFY(!missing.Exists());
    QVERIFY(missing.Sections().isEmpty());
    QVERIFY(!missing.SectionExists(QStringLiteral("Primera")));
    QCOMPARE(missing.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")), QStringLiteral("def"));
    // A missing file gives the caller's default without an error, which the callers with optional
    // files can build on.
    QCOMPARE(missing.ReadInteger(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), 65), 65);

    // A folder where the file should be reads as a missing file.
    const TIniFile folder(m_root->path());
    QCOMPARE(folder.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")), QStringLiteral("def"));
}

void TestFormatSettings::rootFromTheEnvironment()
{
    // The extra "/./" must be cleaned away, or the joined paths below would not match as text.
    qputenv("VALTIQ_ROOT", (m_root->path() + QStringLiteral("/./")).toUtf8());
    QCOMPARE(SuitePaths::Root(), m_root->path());
    QCOMPARE(SuitePaths::TextosIni(), m_root->path() + QStringLiteral("/Version/Textos.ini"));
    QCOMPARE(SuitePaths::ConexionesIni(), m_root->path() + QStringLiteral("/Version/Conexiones.ini"));
    // Backslashes become slashes and the separator at the end stays.
    QCOMPARE(SuitePaths::Path(QStringLiteral("Zazi\\nm\\wrk\\")), m_root->path() + QStringLiteral("/Zazi/nm/wrk/"));
    // A leading slash is taken as relative to the root and is not doubled.
    QCOMPARE(SuitePaths::Path(QStringLiteral("/Version/Textos.ini")), m_root->path() + QStringLiteral("/Version/Textos.ini"));

    qunsetenv("VALTIQ_ROOT");
    QCOMPARE(SuitePaths::Root(), QDir::homePath() + QStringLiteral("/Valtiq"));
    // A variable that is set but empty counts as not set; otherwise the root would be an empty
    // path.
    qputenv("VALTIQ_ROOT", QByteArray());
    QCOMPARE(SuitePaths::Root(), QDir::homePath() + QStringLiteral("/Valtiq"));
}

// Each row: a path as the module writes it and the path it maps to, relative
// to the suite root when it starts with '~'. The root holds the folders
// Version and Zazi/nm/wrk and the files Version/Textos.ini and
// Zazi/nm/wrk/ValtiqENE312023.
void TestFormatSettings::mapWindowsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("as the suite names it") << "C:\\Valtiq\\Zazi\\nm\\wrk\\Valtiq" << "~/Zazi/nm/wrk/Valtiq";
    QTest::newRow("lower case") << "c:\\valtiq\\zazi\\nm\\wrk\\Valtiq" << "~/Zazi/nm/wrk/Valtiq";
    // This file does not exist, so its name keeps the case given while the folders take the case
    // found on disk.
    QTest::newRow("upper case") << "C:\\VALTIQ\\ZAZI\\NM\\WRK\\ValtiqMAR052023" << "~/Zazi/nm/wrk/ValtiqMAR052023";
    QTest::newRow("mixed case") << "c:\\ValTiq\\zAzI\\Nm\\wRk\\ValtiqMAR052023" << "~/Zazi/nm/wrk/ValtiqMAR052023";
    QTest::newRow("forward slashes") << "C:/Valtiq/Zazi/nm/wrk/Valtiq" << "~/Zazi/nm/wrk/Valtiq";
    QTest::newRow("an existing file in another case") << "C:\\Valtiq\\Zazi\\nm\\wrk\\VALTIQENE312023" << "~/Zazi/nm/wrk/ValtiqENE312023";
    QTest::newRow("the settings file in lower case") << "c:\\valtiq\\version\\textos.ini" << "~/Version/Textos.ini";
    QTest::newRow("a trailing separator stays") << "C:\\Valtiq\\zazi\\nm\\wrk\\" << "~/Zazi/nm/wrk/";
    // Matching stops mattering at the first name that is not on disk: Nuevo and the file below it
    // stay as written.
    QTest::newRow("a new folder keeps its case") << "C:\\Valtiq\\Zazi\\Nuevo\\Archivo.TXT" << "~/Zazi/Nuevo/Archivo.TXT";
    QTest::newRow("the root alone") << "C:\\Valtiq" << "~";
    // At the root the final separator is dropped, unlike the one after a folder inside it.
    QTest::newRow("the root with a separator") << "c:\\VALTIQ\\" << "~";
    // The root must end at a separator or at the end of the path; comparing only the beginning
    // would match Valtiqx as well.
    QTest::newRow("a longer folder name is not the root") << "C:\\Valtiqx\\a" << "C:/Valtiqx/a";
    QTest::newRow("another drive") << "D:\\Valtiq\\a" << "D:/Valtiq/a";
    QTest::newRow("a folder of that name elsewhere") << "C:\\Otro\\Valtiq\\a" << "C:/Otro/Valtiq/a";
    QTest::newRow("a Linux path") << "/tmp/x/y" << "/tmp/x/y";
    QTest::newRow("a relative path") << "carpeta\\archivo.txt" << "carpeta/archivo.txt";
}

void TestFormatSettings::mapWindowsPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The folders and files must exist before the mapping, since the case of the result comes from
    // the names found on disk.
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("Zazi/nm/wrk")));
    WriteBytes(Textos(), "[VERSION]\n");
    WriteBytes(m_root->filePath(QStringLiteral("Zazi/nm/wrk/ValtiqENE312023")), "x");
    // Only the '~' is removed, so "~" alone gives the root and "~/Version" keeps its slash. The
    // root is not known when the rows are built, which is why they cannot hold the full path.
    if (expected.startsWith(QLatin1Char('~')))
        expected = m_root->path() + expected.mid(1);
    QCOMPARE(SuitePaths::MapWindowsPath(path), expected);
}

int main(int argc, char **argv)
{
    // Decided before the test object exists, so a child prints its lines and ends without running
    // a test.
    if (qEnvironmentVariableIsSet(ProbeVariable))
        return Probe();
    // Needed before the tests start: the child process is started from applicationFilePath, which
    // requires an application object.
    QCoreApplication app(argc, argv);
    TestFormatSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formatsettings.moc"
