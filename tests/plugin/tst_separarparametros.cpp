/*
 * Checks how a parameter string is split: SplitParameterString takes the text by reference,
 * returns the entries and leaves in the text the first entry that begins with AND, or nothing. A
 * table gives hand-written results, a simple second splitter supplies them for up to 2000 random
 * strings, and strings of about 32,767 characters test the length. The random strings keep to the
 * input on which the two splitters must agree; quotes inside an entry appear in the table alone.
 * SepararParametros is checked for handing over its list through gSlParams.
 */
#include "framework/Ugnproce.h"
#include "platform/Trim.h"
#include "plugin/SepararParametros.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The split written step by step as the routine is described for the input
// it defines (quotes only where an entry starts): one character at a time,
// removing what was taken from the front of the text. The parser must give
// the same on every such input.
QStringList StepwiseSplit(QString &s)
{
    QStringList list;
    // Each round takes one entry off the front. For a "AND b" c the rounds take a, then AND b,
    // then c; the loop at the end moves AND b into s and leaves a and c.
    while (!Trim(s).isEmpty()) {
        QString t;
        for (qsizetype i = 0;; ++i) {
            const QChar c = s.at(i);
            if (c != u' ' && c != u'"')
                t += c;
            // An entry ends at a blank or when it equals all that is left, as the last word may
            // have no blank behind it; this second test also keeps i inside the text. Both sides
            // are trimmed, so a word followed by a blank and a tab already ends at its last
            // letter.
            if (c == u' ' || Trim(t) == Trim(s)) {
                list << Trim(t);
                if (!t.isEmpty())
                    s.remove(s.indexOf(t), t.size());
                s = Trim(s);
                break;
            }
            if (c == u'"') {
                s.remove(0, 1);
                const qsizetype q = s.indexOf(u'"');
                // Without a closing quote the entry is empty and only the quote is lost: "abc def
                // gives an empty entry, abc and def.
                t = q >= 0 ? s.left(q) : QString();
                list << Trim(t);
                if (q >= 0)
                    s = s.mid(q + 1);
                s = Trim(s);
                break;
            }
        }
    }
    // Backwards, so a removal does not shift the entries still to be looked at, and the last one
    // written to s is the first AND entry of the text. Later ones leave the list and are lost.
    for (qsizetype k = list.size() - 1; k >= 0; --k) {
        if (list.at(k).toUpper().startsWith(QLatin1String("AND"))) {
            s = list.at(k);
            list.removeAt(k);
        }
    }
    return list;
}

// Blank-separated words and quoted phrases, quotes only where an entry
// starts and a blank after every closing quote.
QString RandomParameterString(QRandomGenerator &rng)
{
    static const QString letters = QStringLiteral("abAN=1/\t");
    auto word = [&] {
        QString w;
        const int n = 1 + int(rng.bounded(5));
        for (int i = 0; i < n; ++i)
            w += letters.at(int(rng.bounded(letters.size())));
        // The letters hold no D, so this prefix is what gives entries that count as a filter.
        if (rng.bounded(4) == 0)
            w.prepend(QStringLiteral("and"));
        return w;
    };
    QString s;
    if (rng.bounded(4) == 0)
        s += u' ';
    const int items = int(rng.bounded(6));
    for (int i = 0; i < items; ++i) {
        if (i > 0)
            s += QString(1 + int(rng.bounded(3)), u' ');
        if (rng.bounded(3) == 0) {
            s += u'"';
            const int words = int(rng.bounded(3));
            for (int k = 0; k < words; ++k)
                s += (k ? QStringLiteral(" ") : QString()) + word();
            // Only the last item may lack its closing quote. Earlier, the next item's opening
            // quote would close it and leave quotes inside later entries, where the two splitters
            // need not agree.
            if (i + 1 < items || rng.bounded(3) != 0)
                s += u'"';
        } else {
            s += word();
        }
    }
    if (rng.bounded(3) == 0)
        s += QStringLiteral(" \t");
    return s;
}

} // namespace

class TestSepararParametros : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void replacesTheSessionList();
    void agreesWithTheStepwiseSplit();
    void longString_data();
    void longString();
};

void TestSepararParametros::split_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("rest");

    const QString q = QStringLiteral("\"");
    QTest::newRow("filter set apart")
        << QStringLiteral("FEC=01/01/2023 ") + q + QStringLiteral("AND cod_empr = 1") + q + QStringLiteral(" NIV=2")
        << QStringList{QStringLiteral("FEC=01/01/2023"), QStringLiteral("NIV=2")} << QStringLiteral("AND cod_empr = 1");
    QTest::newRow("one word") << QStringLiteral("abc") << QStringList{QStringLiteral("abc")} << QString();
    QTest::newRow("several blanks give no empty entries")
        << QStringLiteral("a    b  c") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
        << QString();
    QTest::newRow("blank at the start gives one empty entry")
        << QStringLiteral("  a b") << QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")} << QString();
    QTest::newRow("trailing blanks and control characters")
        << QStringLiteral("a b \t\r\n") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QString();
    QTest::newRow("control character inside an entry is kept")
        << QStringLiteral("a\tb c") << QStringList{QStringLiteral("a\tb"), QStringLiteral("c")} << QString();
    QTest::newRow("two quotes alone") << q + q << QStringList{QString()} << QString();
    QTest::newRow("quoted entry keeps its inner blanks, trimmed")
        << q + QStringLiteral("  x  y ") + q + QStringLiteral(" z")
        << QStringList{QStringLiteral("x  y"), QStringLiteral("z")} << QString();
    QTest::newRow("unclosed quote at the start")
        << q + QStringLiteral("abc def") << QStringList{QString(), QStringLiteral("abc"), QStringLiteral("def")}
        << QString();
    QTest::newRow("closing quote ends the entry")
        << q + QStringLiteral("a b") + q + QStringLiteral("c")
        << QStringList{QStringLiteral("a b"), QStringLiteral("c")} << QString();
    QTest::newRow("Andes also leaves the list")
        << QStringLiteral("x Andes y") << QStringList{QStringLiteral("x"), QStringLiteral("y")} << QStringLiteral("Andes");
    QTest::newRow("two AND entries: the first stays")
        << q + QStringLiteral("AND a=1") + q + QStringLiteral(" x ") + q + QStringLiteral("and b=2") + q
        << QStringList{QStringLiteral("x")} << QStringLiteral("AND a=1");
    QTest::newRow("letter case of the filter kept")
        << q + QStringLiteral("aNd Cod = 1") + q << QStringList{} << QStringLiteral("aNd Cod = 1");
    QTest::newRow("duplicates kept, in order")
        << QStringLiteral("b a b") << QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}
        << QString();
    // The rows from here on hold quotes inside an entry, which StepwiseSplit is not written for,
    // so the table is what fixes their results.
    QTest::newRow("quoted part inside an entry belongs to it")
        << QStringLiteral("name=") + q + QStringLiteral("a b") + q + QStringLiteral(" c")
        << QStringList{QStringLiteral("name=a b"), QStringLiteral("c")} << QString();
    // Blanks inside the quoted part do not end the entry, and neither does its closing quote; the
    // entry runs on to the blank after x.
    QTest::newRow("entry goes on after the quoted part")
        << QStringLiteral("name=") + q + QStringLiteral("a b") + q + QStringLiteral("x y")
        << QStringList{QStringLiteral("name=a bx"), QStringLiteral("y")} << QString();
    QTest::newRow("two quoted parts inside an entry")
        << QStringLiteral("k=") + q + QStringLiteral("a b") + q + QStringLiteral(",") + q + QStringLiteral("c d") + q
        << QStringList{QStringLiteral("k=a b,c d")} << QString();
    QTest::newRow("unclosed quote inside an entry is dropped")
        << QStringLiteral("name=") + q + QStringLiteral("a b")
        << QStringList{QStringLiteral("name=a"), QStringLiteral("b")} << QString();
    QTest::newRow("quote ending the text inside an entry")
        << QStringLiteral("abc") + q << QStringList{QStringLiteral("abc")} << QString();
    // The unquoted blank after AND cuts the filter there: the entries are x, AND and nom=a b, and
    // AND alone goes to the rest.
    QTest::newRow("a filter is one entry: unquoted, it is cut at its blanks")
        << QStringLiteral("x AND nom=") + q + QStringLiteral("a b") + q
        << QStringList{QStringLiteral("x"), QStringLiteral("nom=a b")} << QStringLiteral("AND");
}

void TestSepararParametros::split()
{
    QFETCH(QString, input);
    QFETCH(QStringList, entries);
    QFETCH(QString, rest);

    // A copy, because the call overwrites its argument with the rest.
    QString s = input;
    const QStringList got = SplitParameterString(s);
    QCOMPARE(got, entries);
    QCOMPARE(s, rest);
}

void TestSepararParametros::replacesTheSessionList()
{
    QString first = QStringLiteral("a b");
    QStringList *list = SepararParametros(first);
    QCOMPARE(gSlParams, list);
    QCOMPARE(*gSlParams, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    QString second = QStringLiteral("c \"AND d\"");
    QStringList *next = SepararParametros(second);
    QCOMPARE(gSlParams, next);
    // The second list takes the place of a and b and is not added to them.
    QCOMPARE(*gSlParams, QStringList{QStringLiteral("c")});
    QCOMPARE(second, QStringLiteral("AND d"));
}

void TestSepararParametros::agreesWithTheStepwiseSplit()
{
    // The fixed seed gives the same inputs on every run, so a reported failure can be repeated.
    QRandomGenerator rng(20230130);
    for (int n = 0; n < 2000; ++n) {
        const QString input = RandomParameterString(rng);
        if (Trim(input).isEmpty())
            continue;
        QString expectedRest = input;
        const QStringList expected = StepwiseSplit(expectedRest);
        QString rest = input;
        const QStringList got = SplitParameterString(rest);
        QVERIFY2(got == expected && rest == expectedRest,
                 qPrintable(QStringLiteral("input [%1]: got %2 / [%3], expected %4 / [%5]")
                                .arg(input, got.join(u'|'), rest, expected.join(u'|'), expectedRest)));
    }
}

void TestSepararParametros::longString_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("restLength");

    const int n = 32767;
    QString words;
    // 10922 groups of three fill 32766 characters and one x the last, so 10922 blanks give 10923
    // entries.
    while (words.size() + 3 <= n)
        words += QStringLiteral("ab ");
    words += QString(n - words.size(), u'x');
    QTest::newRow("32,767 characters of short words") << words << int(words.count(u' ')) + 1 << 0;
    QTest::newRow("one entry of 32,767 characters") << QString(n, u'z') << 1 << 0;
    // Four characters, 32761 q, the closing quote and a blank add up to 32767. The rest is AND and
    // the q, 32764 characters, which is n - 3.
    QTest::newRow("a filter of 32,765 characters")
        << QStringLiteral("\"AND") + QString(n - 6, u'q') + QStringLiteral("\"") + u' ' << 0 << n - 3;
    QString quotes;
    // 10922 groups of three make 32766 characters, as one more would pass the limit, and each
    // group is one empty entry. Hence the lower bound in longString.
    while (quotes.size() + 3 <= n)
        quotes += QStringLiteral("\"\" ");
    QTest::newRow("32,766 characters of empty quoted entries") << quotes << int(quotes.size() / 3) << 0;
}

void TestSepararParametros::longString()
{
    QFETCH(QString, input);
    QFETCH(int, entries);
    QFETCH(int, restLength);

    QVERIFY(input.size() >= 32766 && input.size() <= 32767);
    QString s = input;
    const QStringList got = SplitParameterString(s);
    QCOMPARE(got.size(), entries);
    QCOMPARE(s.size(), restLength);
}

QTEST_GUILESS_MAIN(TestSepararParametros)
#include "tst_separarparametros.moc"
