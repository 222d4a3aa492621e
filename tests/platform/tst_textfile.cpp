/*
 * Checks the text file class and the platform pieces around it: code pages, length-prefixed wide
 * strings, and the dialog service with the application's exception guard. The file tests go
 * through Assign, an opening call, writes and Close, then read the raw bytes back from disk, so
 * that encoding and line ends are compared exactly. Each test gets a fresh folder, and an
 * environment variable points the settings lookup into it, so the default code page can be changed
 * by writing a settings file there. The dialog tests swap a scripted service into a process-wide
 * slot and must put the former one back.
 */
#include "platform/Application.h"
#include "platform/Bstr.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// An unreadable file gives a marker instead of empty bytes, so a file that was not created cannot
// pass for an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return f.readAll();
}

// Creates the missing folders first, which the settings file needs: its Version folder does not
// exist in a fresh root.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

} // namespace

// The slots run in the order they are declared, with init and cleanup around each one and around
// each data row.
class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linesEndInCrLf();
    void writePiecesOfALine();
    void rewriteOverwritesAndAppendAdds();
    void largeFileIsWhole();
    void encoding_data();
    void encoding();
    void decodeReadsBack_data();
    void decodeReadsBack();
    void codePageFromTheSettingsFile_data();
    void codePageFromTheSettingsFile();
    void unknownCodePages_data();
    void unknownCodePages();
    void failedCreateRaises_data();
    void failedCreateRaises();
    void misuseRaises();

    void bstrAllocLenFree_data();
    void bstrAllocLenFree();
    void bstrNullAndEdgeCases();
    void wideTexts();

    void scriptedDialogs();
    void dialogsServiceAndApplication();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString FilePath(const QString &name) const { return m_dir->filePath(name); }
};

void TestTextFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A suite root of its own, without a settings file: code page 1252.
    qputenv("VALTIQ_ROOT", m_dir->filePath(QStringLiteral("root")).toUtf8());
}

void TestTextFile::cleanup()
{
    // The variable belongs to the whole process and would otherwise keep pointing at a folder that
    // the next line deletes.
    qunsetenv("VALTIQ_ROOT");
    m_dir.reset();
}

void TestTextFile::linesEndInCrLf()
{
    TTextFile f;
    f.Assign(FilePath(QStringLiteral("plano")));
    // Assign just binds the name: the file is not open, and nothing can be written, until Rewrite
    // or Append.
    QCOMPARE(f.FileName(), FilePath(QStringLiteral("plano")));
    QVERIFY(!f.IsOpen());
    f.Rewrite();
    QVERIFY(f.IsOpen());
    f.WriteLn(QStringLiteral("uno"));
    f.WriteLn(QStringLiteral("dos"));
    f.WriteLn();
    f.WriteLn(QStringLiteral("tres"));
    // A line already in the page's bytes goes as it is, between the others.
    f.WriteEncodedLn(f.CodePage().Encode(QStringLiteral("cuatro ñ")));
    f.WriteLn(QStringLiteral("cinco"));
    f.Close();
    QVERIFY(!f.IsOpen());
    QCOMPARE(ReadAll(FilePath(QStringLiteral("plano"))),
             QByteArray("uno\r\ndos\r\n\r\ntres\r\ncuatro \xF1\r\ncinco\r\n"));
}

// Write adds no line end and an empty piece adds nothing, so "a", "b" and "c" join into one line.
// The last piece shows that Close does not complete an unfinished line.
void TestTextFile::writePiecesOfALine()
{
    TTextFile f;
    f.Assign(FilePath(QStringLiteral("piezas")));
    f.Rewrite();
    f.Write(QStringLiteral("a"));
    f.Write(QString());
    f.Write(QStringLiteral("b"));
    f.WriteLn(QStringLiteral("c"));
    f.Write(QStringLiteral("sin fin"));
    f.Close();
    QCOMPARE(ReadAll(FilePath(QStringLiteral("piezas"))), QByteArray("abc\r\nsin fin"));
}

void TestTextFile::rewriteOverwritesAndAppendAdds()
{
    const QString path = FilePath(QStringLiteral("existente"));
    // Longer than the new text on purpose: if Rewrite did not truncate, the tail of the old line
    // would remain after "nuevo".
    WriteBytes(path, "contenido anterior mucho mas largo\r\n");
    TTextFile f;
    f.Assign(path);
    f.Rewrite();
    f.WriteLn(QStringLiteral("nuevo"));
    f.Close();
    QCOMPARE(ReadAll(path), QByteArray("nuevo\r\n"));

    // The name assigned at the start outlives Close, so the same object can be opened again
    // without another Assign.
    f.Append();
    f.WriteLn(QStringLiteral("otra"));
    f.Close();
    QCOMPARE(ReadAll(path), QByteArray("nuevo\r\notra\r\n"));

    const QString fresh = FilePath(QStringLiteral("nuevo-por-append"));
    TTextFile g;
    g.Assign(fresh);
    // Append on a missing file creates it instead of raising.
    g.Append();
    g.WriteLn(QStringLiteral("x"));
    g.Close();
    QCOMPARE(ReadAll(fresh), QByteArray("x\r\n"));
}

// Writes 20000 lines of 24 bytes, 480,000 bytes in all: six digits, sixteen further characters of
// one byte each, and CR LF. The padded number makes the lines distinct, so a lost, repeated or
// swapped block shows in the comparison.
void TestTextFile::largeFileIsWhole()
{
    const QString path = FilePath(QStringLiteral("grande"));
    QByteArray expected;
    {
        TTextFile f;
        f.Assign(path);
        f.Rewrite();
        for (int i = 0; i < 20000; ++i) {
            const QString line = QStringLiteral("%1 línea con eñe €").arg(i, 6, 10, QLatin1Char('0'));
            f.WriteLn(line);
            // Latin-1 has no euro sign, so toLatin1 puts '?' there and the replacement turns it
            // into the 1252 byte. This works because the line holds no other '?'; í and ñ have the
            // same byte in both encodings.
            expected += line.toLatin1().replace('\x3F', '\x80') + "\r\n"; // '€' is not Latin-1; 0x80 in 1252
        }
        f.Close();
    }
    // The size goes first so that a short or long file is reported as two numbers instead of two
    // huge byte arrays.
    QCOMPARE(ReadAll(path).size(), expected.size());
    QCOMPARE(ReadAll(path), expected);
}

// Each row: the code page, the text and the bytes it is written as.
void TestTextFile::encoding_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("1252 ASCII") << 1252 << "ABC 123" << QByteArray("ABC 123");
    QTest::newRow("1252 é") << 1252 << "é" << QByteArray("\xE9");
    QTest::newRow("1252 €") << 1252 << "€" << QByteArray("\x80");
    QTest::newRow("1252 ñ Ñ") << 1252 << "ñÑ" << QByteArray("\xF1\xD1");
    QTest::newRow("1252 quotes and dash") << 1252 << QString::fromUtf16(u"\u201Cx\u201D\u2013") << QByteArray("\x93x\x94\x96");
    // A character the page lacks becomes '?' and raises nothing, so the rest of the line keeps its
    // place.
    QTest::newRow("1252 Ł is not in the page") << 1252 << "Ł" << QByteArray("?");
    QTest::newRow("1252 a CJK character") << 1252 << "a中b" << QByteArray("a?b");
    // An emoji takes two UTF-16 units but must give one '?': the pair counts as one character. In
    // the rows further down, half a pair standing alone also gives one '?', and the character
    // after it is kept.
    QTest::newRow("1252 an emoji is one '?'") << 1252 << QString::fromUtf16(u"a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("1252 two emoji") << 1252 << QString::fromUtf16(u"\U0001F600\U0001F601") << QByteArray("??");
    QTest::newRow("1252 a lone high surrogate") << 1252 << QString(QChar(0xD83D)) + QStringLiteral("b") << QByteArray("?b");
    QTest::newRow("1252 a lone low surrogate") << 1252 << QString(QChar(0xDE00)) << QByteArray("?");
    QTest::newRow("1252 a '?' stays") << 1252 << "¿?" << QByteArray("\xBF?");
    // The length is passed because the constructor would otherwise stop at the zero byte and
    // expect nothing.
    QTest::newRow("1252 NUL") << 1252 << QString(QChar(0)) << QByteArray("\x00", 1);
    // Runs of ASCII longer than the eight units encoded at a time, with
    // other characters and pairs before, inside and after them.
    QTest::newRow("1252 a long line of ASCII") << 1252 << "0123456789ABCDEFGHIJKLMNOPQ"
                                               << QByteArray("0123456789ABCDEFGHIJKLMNOPQ");
    // é is the eighth unit, the digits fill units nine to sixteen and the pair starts at
    // seventeen. The byte literal is split after \xE9 because a hexadecimal escape would swallow
    // the digits that follow.
    QTest::newRow("1252 ASCII around é and an emoji")
        << 1252 << QString::fromUtf16(u"ABCDEFG\u00E9" u"12345678\U0001F600" u"abcdefghij\u00F1")
        << QByteArray("ABCDEFG\xE9" "12345678?abcdefghij\xF1");
    // Five units before the split and eight after make 13. The literals are split after \x7F
    // because C, D, E and F are hexadecimal digits and would join the escape.
    QTest::newRow("1252 NUL and control characters in a run")
        << 1252 << QString::fromUtf16(u"AB\0\x01\x7F" u"CDEFGHIJ", 13) << QByteArray("AB\0\x01\x7F" "CDEFGHIJ", 13);
    QTest::newRow("1250 Ł") << 1250 << "Ł" << QByteArray("\xA3");
    QTest::newRow("1250 ő") << 1250 << "ő" << QByteArray("\xF5");
    // é has the same byte in both pages, while ñ exists in 1252 but not in 1250, so the rows
    // around this one are what tell the two pages apart.
    QTest::newRow("1250 é") << 1250 << "é" << QByteArray("\xE9");
    QTest::newRow("1250 €") << 1250 << "€" << QByteArray("\x80");
    QTest::newRow("1250 ñ is not in the page") << 1250 << "ñ" << QByteArray("?");
    QTest::newRow("1250 an emoji") << 1250 << QString::fromUtf16(u"\U0001F600") << QByteArray("?");
}

void TestTextFile::encoding()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const auto page = TCodePage::Get(codePage);
    QCOMPARE(page->Number(), codePage);
    QCOMPARE(page->Encode(text), bytes);

    // Encoding appends.
    QByteArray out("pre");
    // The overload with an output argument must keep what is already there, so one buffer can
    // collect many texts.
    page->Encode(text, out);
    QCOMPARE(out, QByteArray("pre") + bytes);

    // Through a file.
    const QString path = FilePath(QStringLiteral("cp"));
    TTextFile f;
    // A page given to Assign takes the place of the one from the settings.
    f.Assign(path, codePage);
    f.Rewrite();
    f.WriteLn(text);
    f.Close();
    QCOMPARE(ReadAll(path), bytes + "\r\n");
}

void TestTextFile::decodeReadsBack_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");

    // Both texts hold just characters of their page. One outside it would come back as '?' and
    // could not match.
    QTest::newRow("1252") << 1252 << "Nómina año 2024: 1.234,50 € ¿Sí?";
    QTest::newRow("1250") << 1250 << "Łódź, Győr, Čeština";
}

void TestTextFile::decodeReadsBack()
{
    QFETCH(int, codePage);
    QFETCH(QString, text);
    const auto page = TCodePage::Get(codePage);
    QCOMPARE(page->Decode(page->Encode(text)), text);
    // Comparing the pointers shows that a second Get returns the same shared page.
    QCOMPARE(TCodePage::Get(codePage).get(), page.get()); // built once
}

void TestTextFile::codePageFromTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("textos");
    QTest::addColumn<int>("codePage");
    // Ł separates the two pages: 1252 writes it as '?', 1250 as 0xA3. With é alone, both would
    // give 0xE9 and a wrong page would go unnoticed.
    QTest::addColumn<QByteArray>("bytes"); // "Łé" written with it

    QTest::newRow("no settings file") << QByteArray() << 1252 << QByteArray("?\xE9");
    QTest::newRow("no such section") << QByteArray("[VERSION]\nMSSQL=2019\n") << 1252 << QByteArray("?\xE9");
    QTest::newRow("1250") << QByteArray("[Plataforma]\nCodigoPaginaAnsi=1250\n") << 1250 << QByteArray("\xA3\xE9");
    QTest::newRow("any case") << QByteArray("[plataforma]\ncodigopaginaansi = 1250\n") << 1250 << QByteArray("\xA3\xE9");
    QTest::newRow("1252 written out") << QByteArray("[Plataforma]\nCodigoPaginaAnsi=1252\n") << 1252 << QByteArray("?\xE9");
    // Text that is no number falls back to 1252. A number that names no usable page is another
    // case and raises when a file is opened.
    QTest::newRow("not a number") << QByteArray("[Plataforma]\nCodigoPaginaAnsi=latin\n") << 1252 << QByteArray("?\xE9");
}

// The same process goes through several roots, so the setting must be looked up again for a new
// root; a value kept from the first row would fail the 1250 rows.
void TestTextFile::codePageFromTheSettingsFile()
{
    QFETCH(QByteArray, textos);
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    if (!textos.isEmpty())
        WriteBytes(m_dir->filePath(QStringLiteral("root/Version/Textos.ini")), textos);
    QCOMPARE(TCodePage::AnsiCodePage(), codePage);
    const QString path = FilePath(QStringLiteral("ansi"));
    TTextFile f;
    f.Assign(path); // the suite's page
    f.Rewrite();
    f.Write(QStringLiteral("Łé"));
    f.Close();
    QCOMPARE(ReadAll(path), bytes);
    // A page given with the file wins over the setting.
    f.Assign(path, 1250);
    f.Rewrite();
    f.Write(QStringLiteral("Łé"));
    f.Close();
    QCOMPARE(ReadAll(path), QByteArray("\xA3\xE9"));
}

void TestTextFile::unknownCodePages_data()
{
    QTest::addColumn<int>("codePage");
    QTest::newRow("no such page") << 99999;
    QTest::newRow("a double-byte page") << 932;
}

void TestTextFile::unknownCodePages()
{
    QFETCH(int, codePage);
    QVERIFY_THROWS_EXCEPTION(EInOutError, TCodePage::Get(codePage));
    // A file bound to it fails on opening and creates nothing.
    const QString path = FilePath(QStringLiteral("nunca"));
    TTextFile f;
    // Assign accepts the bad number without complaint. The page is resolved on opening, and that
    // must fail before the file is created, as the check for a missing file shows.
    f.Assign(path, codePage);
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.Rewrite());
    QVERIFY(!f.IsOpen());
    QVERIFY(!QFile::exists(path));
    // The settings file may name it too.
    WriteBytes(m_dir->filePath(QStringLiteral("root/Version/Textos.ini")),
               "[Plataforma]\nCodigoPaginaAnsi=" + QByteArray::number(codePage) + "\n");
    TTextFile g;
    g.Assign(path);
    QVERIFY_THROWS_EXCEPTION(EInOutError, g.Rewrite());
}

void TestTextFile::failedCreateRaises_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("a missing folder") << "no-existe/archivo";
    // With ".", the path is the test's own folder, which exists but cannot be opened for writing
    // as a file.
    QTest::newRow("a folder") << ".";
}

void TestTextFile::failedCreateRaises()
{
    QFETCH(QString, relative);
    const QString path = FilePath(relative);
    TTextFile f;
    f.Assign(path);
    try {
        f.Rewrite();
        QFAIL("no exception");
    } catch (const EInOutError &e) {
        // The message must hold the path exactly as it was assigned, including the "/." of the
        // folder row.
        QVERIFY2(e.Message().contains(path), qPrintable(e.Message()));
    }
    QVERIFY(!f.IsOpen());
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.Append());
    // After a failed opening the object behaves like a closed file: writing raises instead of
    // dropping the text.
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.WriteLn(QStringLiteral("x")));
}

void TestTextFile::misuseRaises()
{
    TTextFile unassigned;
    QVERIFY_THROWS_EXCEPTION(EInOutError, unassigned.Rewrite());

    TTextFile f;
    f.Assign(FilePath(QStringLiteral("uso")));
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.Write(QStringLiteral("sin abrir")));
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.WriteEncodedLn("sin abrir"));
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.CodePage());
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.Close());
    f.Rewrite();
    f.WriteLn(QStringLiteral("x"));
    f.Close();
    // Close raises on a closed file, while CloseQuietly may be called in that state, which makes
    // it fit for error paths.
    QVERIFY_THROWS_EXCEPTION(EInOutError, f.Close()); // closing a closed file
    f.CloseQuietly();                                 // never raises
    QCOMPARE(ReadAll(FilePath(QStringLiteral("uso"))), QByteArray("x\r\n"));

    // A file left open is written out when it goes.
    {
        TTextFile g;
        g.Assign(FilePath(QStringLiteral("abierto")));
        g.Rewrite();
        g.WriteLn(QStringLiteral("pendiente"));
    }
    QCOMPARE(ReadAll(FilePath(QStringLiteral("abierto"))), QByteArray("pendiente\r\n"));

    // Binding another path closes the file first.
    TTextFile h;
    h.Assign(FilePath(QStringLiteral("primero")));
    h.Rewrite();
    h.Write(QStringLiteral("1"));
    h.Assign(FilePath(QStringLiteral("segundo")));
    QVERIFY(!h.IsOpen());
    QCOMPARE(ReadAll(FilePath(QStringLiteral("primero"))), QByteArray("1"));
}

void TestTextFile::bstrAllocLenFree_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("ASCII") << "hola";
    QTest::newRow("accents") << "Nómina año";
    QTest::newRow("surrogate pair") << QString::fromUtf16(u"a\U0001F600b");
    QTest::newRow("embedded NUL") << QString::fromUtf16(u"a\0b", 3);
}

// Lengths count UTF-16 units, not characters: "a", an emoji and "b" make 4 units, so the string
// length is 4 and the byte length 8.
void TestTextFile::bstrAllocLenFree()
{
    QFETCH(QString, text);
    const uint32_t n = uint32_t(text.size());
    BSTR b = QStringToBstr(text);
    QVERIFY(b != nullptr);
    QCOMPARE(SysStringLen(b), n);
    QCOMPARE(SysStringByteLen(b), n * 2);
    // The terminating zero lies after the counted units and is not part of the length.
    QVERIFY(b[n] == 0);
    uint32_t prefix = 0;
    // The four bytes in front of the pointer hold the byte count. memcpy reads them without
    // treating the character storage as an integer object.
    std::memcpy(&prefix, reinterpret_cast<const char *>(b) - 4, 4);
    QCOMPARE(prefix, n * 2); // the byte count just before the text
    QCOMPARE(BstrToQString(b), text);
    SysFreeString(b);

    BSTR c = SysAllocStringLen(reinterpret_cast<const char16_t *>(text.utf16()), n);
    QCOMPARE(BstrToQString(c), text);
    SysFreeString(c);

    // SysAllocString finds the length by looking for the first zero, so it would cut "a\0b" to one
    // unit. The calls that take a length keep all three.
    if (!text.contains(QChar(0))) {
        BSTR d = SysAllocString(reinterpret_cast<const char16_t *>(text.utf16()));
        QCOMPARE(SysStringLen(d), n);
        QCOMPARE(BstrToQString(d), text);
        SysFreeString(d);
    }
}

// Null counts as an empty string when measured, converted or freed, so callers need no check of
// their own. Allocating from a null text gives null, unlike allocating from an empty one.
void TestTextFile::bstrNullAndEdgeCases()
{
    QVERIFY(SysAllocString(nullptr) == nullptr);
    QCOMPARE(SysStringLen(nullptr), 0u);
    QCOMPARE(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr); // no effect
    QCOMPARE(BstrToQString(nullptr), QString());
    QVERIFY(BstrToQString(nullptr).isEmpty());

    // A length with no text gives that many zero code units.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    QVERIFY(zeros != nullptr);
    QCOMPARE(SysStringLen(zeros), 3u);
    // The loop runs to 3 inclusive: three requested units and the terminator after them.
    for (int i = 0; i <= 3; ++i)
        QVERIFY(zeros[i] == 0);
    SysFreeString(zeros);

    // A prefix of a longer text.
    BSTR part = SysAllocStringLen(u"hola", 2);
    QCOMPARE(BstrToQString(part), QStringLiteral("ho"));
    QVERIFY(part[2] == 0);
    SysFreeString(part);

    // The empty text is a real string, not null.
    BSTR empty = SysAllocString(u"");
    QVERIFY(empty != nullptr);
    QCOMPARE(SysStringLen(empty), 0u);
    SysFreeString(empty);

    // A length whose byte count cannot be held.
    QVERIFY(SysAllocStringLen(nullptr, 0x80000000u) == nullptr);
    QVERIFY(SysAllocStringLen(nullptr, 0xFFFFFFFFu) == nullptr);
}

void TestTextFile::wideTexts()
{
    QCOMPARE(WideToQString(u"Año €"), QStringLiteral("Año €"));
    QCOMPARE(WideToQString(u""), QString());
    QCOMPARE(WideToQString(nullptr), QString());
}

// With nothing queued, the scripted service gives the agreeing answer: Ok where there is an Ok
// button, Yes for the yes-or-no sets. Queued answers are used in the order they were added, No and
// then Cancel, after which the default returns for "siete".
void TestTextFile::scriptedDialogs()
{
    TScriptedDialogs d;
    QCOMPARE(d.Message(QStringLiteral("uno"), QStringLiteral("T"), TMsgDlgType::Information, TMsgDlgButtons::Ok), TModalResult::Ok);
    QCOMPARE(d.Message(QStringLiteral("dos"), QStringLiteral("T"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo), TModalResult::Yes);
    QCOMPARE(d.Message(QStringLiteral("tres"), QStringLiteral("T"), TMsgDlgType::Warning, TMsgDlgButtons::OkCancel), TModalResult::Ok);
    QCOMPARE(d.Message(QStringLiteral("cuatro"), QStringLiteral("T"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNoCancel), TModalResult::Yes);
    d.QueueAnswer(TModalResult::No);
    d.QueueAnswer(TModalResult::Cancel);
    QCOMPARE(d.Message(QStringLiteral("cinco"), QStringLiteral("X"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo), TModalResult::No);
    QCOMPARE(d.Message(QStringLiteral("seis"), QStringLiteral("X"), TMsgDlgType::Error, TMsgDlgButtons::OkCancel), TModalResult::Cancel);
    QCOMPARE(d.Message(QStringLiteral("siete"), QStringLiteral("X"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo), TModalResult::Yes);
    QCOMPARE(d.Texts(), (QStringList{"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete"}));
    QCOMPARE(d.ShownMessages().size(), 7);
    // Index 5 is the sixth message, "seis". The record keeps caption, type and buttons as well as
    // the text.
    QCOMPARE(d.ShownMessages()[5].caption, QStringLiteral("X"));
    QCOMPARE(d.ShownMessages()[5].type, TMsgDlgType::Error);
    QCOMPARE(d.ShownMessages()[5].buttons, TMsgDlgButtons::OkCancel);
    d.QueueAnswer(TModalResult::No);
    d.Clear();
    QVERIFY(d.Texts().isEmpty());
    // Clearing also dropped the queued answer.
    QCOMPARE(d.Message(QStringLiteral("ocho"), QString(), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo), TModalResult::Yes);
}

void TestTextFile::dialogsServiceAndApplication()
{
    auto scripted = std::make_shared<TScriptedDialogs>();
    // SetDialogs hands back the service it replaces. It is kept so that the end of the test can
    // restore it, since the slot is shared by the whole process.
    const auto previous = SetDialogs(scripted);
    QVERIFY(previous != nullptr);
    Application()->SetTitle(QStringLiteral("Valtiq Nómina"));

    ShowMessage(QStringLiteral("Proceso Terminado Exitosamente"));
    scripted->QueueAnswer(TModalResult::No);
    QCOMPARE(MessageDlg(QStringLiteral("¿Seguro?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo), TModalResult::No);
    // Guard turns an exception into an error dialog and returns false. The call that throws
    // nothing returns true and shows nothing, and an int, which carries no message, is shown as
    // "Unknown error".
    QVERIFY(!Application()->Guard([] { throw EConvertError(QStringLiteral("'x' no es una fecha válida")); }));
    QVERIFY(Application()->Guard([] {}));
    QVERIFY(!Application()->Guard([] { throw 42; }));

    // Four messages from five calls: the Guard call that succeeded leaves no entry.
    QCOMPARE(scripted->Texts(), (QStringList{QStringLiteral("Proceso Terminado Exitosamente"), QStringLiteral("¿Seguro?"),
                                             QStringLiteral("'x' no es una fecha válida"), QStringLiteral("Unknown error")}));
    QCOMPARE(scripted->ShownMessages()[0].caption, QStringLiteral("Valtiq Nómina"));
    QCOMPARE(scripted->ShownMessages()[0].type, TMsgDlgType::Information);
    QCOMPARE(scripted->ShownMessages()[2].type, TMsgDlgType::Error);

    // An exception prefixed on its way up shows the whole message.
    QVERIFY(!Application()->Guard([] {
        try {
            throw EDatabaseError(QStringLiteral("tabla bloqueada"));
        } catch (Exception &e) {
            e.Prefix(QStringLiteral("Error GrabarLog: "));
            throw;
        }
    }));
    QCOMPARE(scripted->Texts().last(), QStringLiteral("Error GrabarLog: tabla bloqueada"));

    // Putting back nothing restores a working service.
    QCOMPARE(SetDialogs(previous).get(), scripted.get());
    // The application object outlives the test, so the title is cleared for whoever uses it next.
    Application()->SetTitle(QString());
}

// This main creates an application object before the tests run, and the tests then reach it
// through Application().
QTEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
