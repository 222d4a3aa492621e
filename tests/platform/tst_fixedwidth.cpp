// Fixed-width fields counted in the characters a single-byte code page
// writes: a character outside the Basic Multilingual Plane is one.

#include "platform/CodePage.h"
#include "platform/FixedWidth.h"

#include <QtTest>

using FixedWidth::Align;
using FixedWidth::Keep;

// Lets QVariant hold the enumerations, which the typed test columns and QFETCH rely on.
Q_DECLARE_METATYPE(FixedWidth::Align)
Q_DECLARE_METATYPE(FixedWidth::Keep)

class TstFixedWidth : public QObject
{
    Q_OBJECT

private slots:
    void fitted_data();
    void fitted();
};

void TstFixedWidth::fitted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<Align>("align");
    QTest::addColumn<Keep>("keep");
    QTest::addColumn<QString>("fitted");
    // One character, but two UTF-16 units, so counting QChars and counting characters give
    // different results.
    const QString clef = QStringLiteral("\U0001D11E");
    QTest::newRow("left, filled after") << "ABC" << 5 << Align::Left << Keep::End << "ABC  ";
    QTest::newRow("right, filled before") << "ABC" << 5 << Align::Right << Keep::Start << "  ABC";
    // When the text is too long, keep decides which end survives; there is nothing left to fill.
    QTest::newRow("keeps the start") << "ABCD" << 2 << Align::Right << Keep::Start << "AB";
    QTest::newRow("keeps the end") << "ABCD" << 2 << Align::Left << Keep::End << "CD";
    QTest::newRow("exact") << "ABCD" << 4 << Align::Left << Keep::End << "ABCD";
    QTest::newRow("width zero") << "ABCD" << 0 << Align::Left << Keep::End << "";
    QTest::newRow("negative width") << "AB" << -1 << Align::Right << Keep::Start << "";
    // Four units but three characters, so one space is still due at width 4. Counting units would
    // add none.
    QTest::newRow("a pair counts one") << clef + "AB" << 4 << Align::Left << Keep::End << clef + "AB ";
    QTest::newRow("a pair at the width") << "AB" + clef << 3 << Align::Right << Keep::Start << "AB" + clef;
    // Four characters cut to three lose only the X, and the result holds four units. Keeping the
    // last three units would split the pair.
    QTest::newRow("a cut keeps a pair whole at the end") << "X" + clef + "AB" << 3 << Align::Left << Keep::End << clef + "AB";
    QTest::newRow("a cut keeps a pair whole at the start")
        << "AB" + clef + "X" << 3 << Align::Right << Keep::Start << "AB" + clef;
    // Half a pair without its partner still takes one place: with the A that makes two, and one
    // space fills the width of three.
    QTest::newRow("a lone surrogate counts one") << QString(QChar(0xD800)) + "A" << 3 << Align::Left << Keep::End
                                                 << QString(QChar(0xD800)) + "A ";
}

void TstFixedWidth::fitted()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(Align, align);
    QFETCH(Keep, keep);
    QFETCH(QString, fitted);
    const FixedWidth::Piece piece = FixedWidth::Fitted(text, width, align, keep);
    // Size counts UTF-16 units and can exceed the width: the clef, AB and one space take 5 units
    // at width 4. The # marks show up in the comparison wherever the piece leaves a unit
    // unwritten.
    QString out(piece.Size(), QLatin1Char('#'));
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    // The piece writes exactly its size.
    QCOMPARE(piece.WriteTo(begin, u' ') - begin, piece.Size());
    QCOMPARE(out, fitted);
    // What the code page writes is the width, one byte a character.
    QCOMPARE(FixedWidth::WrittenLength(fitted), qsizetype(std::max(width, 0)));
    // The clef and the lone surrogate have no place in code page 1252, yet each must still come
    // out as one byte, or the columns after it would shift.
    QCOMPARE(TCodePage::Get(1252)->Encode(fitted).size(), qsizetype(std::max(width, 0)));
}

QTEST_GUILESS_MAIN(TstFixedWidth)
#include "tst_fixedwidth.moc"
