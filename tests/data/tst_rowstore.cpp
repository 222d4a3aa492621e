// Rows held by column: every kind of value reads back as it went in, a
// column that mixes kinds keeps each value's kind, and a column of one kind
// costs a few bytes a cell.

#include "data/RowStore.h"
#include "platform/DateTime.h"

#include <QtTest>

Q_DECLARE_METATYPE(Variant)

class TstRowStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesReadBackWithTheirKind_data();
    void valuesReadBackWithTheirKind();
    void mixedKindsKeepEachValue();
    void rowsAreReplacedAndRemoved();
    void oneKindColumnsAreCompact();
    void textsOfEveryLengthReadBack();
    void convertedColumnsStayCompact();
    void textColumnConvertedOnlyWhereItChanges_data();
    void textColumnConvertedOnlyWhereItChanges();
};

void TstRowStore::valuesReadBackWithTheirKind_data()
{
    QTest::addColumn<Variant>("value");
    QTest::newRow("null") << Variant::Null();
    QTest::newRow("empty") << Variant();
    QTest::newRow("int8") << Variant(int8_t(-5));
    QTest::newRow("int16") << Variant(int16_t(-32768));
    QTest::newRow("int32") << Variant(int32_t(2147483647));
    QTest::newRow("int32 smallest") << Variant(int32_t(-2147483647 - 1));
    QTest::newRow("int64") << Variant(int64_t(-9007199254740993LL));
    QTest::newRow("uint32") << Variant(uint32_t(4294967295u));
    QTest::newRow("uint64 beyond int64") << Variant(uint64_t(18446744073709551615ull));
    QTest::newRow("single") << Variant(1.5f);
    QTest::newRow("double") << Variant(-0.1);
    QTest::newRow("currency") << Variant::FromCurrencyUnits(123456789);
    QTest::newRow("date") << Variant::FromDate(EncodeDate(2023, 1, 31) + 0.5);
    QTest::newRow("boolean") << Variant(true);
    QTest::newRow("text") << Variant(QStringLiteral("ADMINISTRACIÓN  "));
    QTest::newRow("empty text") << Variant(QString());
    QTest::newRow("bytes") << Variant::FromBytes(QByteArray("\x00\x01\xff", 3));
}

void TstRowStore::valuesReadBackWithTheirKind()
{
    QFETCH(Variant, value);
    TRowStore store(2);
    store.AppendRow(TRow{value, Variant(QStringLiteral("otra"))});
    store.AppendRow(TRow{value, Variant::Null()});
    for (int r = 0; r < 2; ++r) {
        const Variant back = store.Value(r, 0);
        QCOMPARE(int(back.kind()), int(value.kind()));
        QCOMPARE(store.IsNull(r, 0), value.IsEmptyOrNull());
        if (value.kind() == Variant::Kind::Bytes)
            QCOMPARE(back.AsBytes(), value.AsBytes());
        else if (!value.IsEmptyOrNull())
            QCOMPARE(back.ToString(), value.ToString());
    }
    QCOMPARE(store.Value(0, 1).ToString(), QStringLiteral("otra"));
    QVERIFY(store.Value(1, 1).IsNull());
}

void TstRowStore::mixedKindsKeepEachValue()
{
    TRowStore store(1);
    const TRow values{Variant(int64_t(7)), Variant(QStringLiteral("siete")), Variant::Null(), Variant(7.25), Variant()};
    for (const Variant &v : values)
        store.AppendRow(TRow{v});
    QCOMPARE(store.RowCount(), int(values.size()));
    for (int r = 0; r < store.RowCount(); ++r) {
        QCOMPARE(int(store.Value(r, 0).kind()), int(values[size_t(r)].kind()));
        QCOMPARE(store.Value(r, 0).ToString(), values[size_t(r)].IsEmptyOrNull() ? QString() : values[size_t(r)].ToString());
    }
}

void TstRowStore::rowsAreReplacedAndRemoved()
{
    TRowStore store(2);
    for (int i = 0; i < 4; ++i)
        store.AppendRow(TRow{Variant(int32_t(i)), Variant(QStringLiteral("fila %1").arg(i))});
    store.SetRow(1, TRow{Variant(int32_t(10)), Variant(QStringLiteral("cambiada"))});
    store.RemoveRow(2);
    QCOMPARE(store.RowCount(), 3);
    QCOMPARE(store.Row(1), (TRow{Variant(int32_t(10)), Variant(QStringLiteral("cambiada"))}));
    QCOMPARE(store.Value(2, 1).ToString(), QStringLiteral("fila 3"));
    QCOMPARE(store.Value(0, 0).AsInteger(), 0);
}

void TstRowStore::oneKindColumnsAreCompact()
{
    // A grouped movement: a code, a nature, an account, a third party, an
    // amount, a cost centre and an item.
    constexpr int Rows = 100000;
    TRowStore store(7);
    for (int i = 0; i < Rows; ++i)
        store.AppendRow(TRow{Variant(int16_t(i % 6)), Variant(QStringLiteral("D")), Variant(QStringLiteral("51050601")),
                             Variant(double(800000000 + i)), Variant(1234.5 + i), Variant(QStringLiteral("101")),
                             Variant(QStringLiteral("3"))});
    // Two cells of nine bytes a row for the amounts and five of five for
    // the code and the texts, which are kept once; the blocks the columns
    // grow by add little.
    const double perRow = double(store.MemoryUsed()) / Rows;
    QVERIFY2(perRow < 1.1 * (2 * 9 + 5 * 5), qPrintable(QString::number(perRow)));
    QCOMPARE(store.Value(Rows - 1, 2).ToString(), QStringLiteral("51050601"));
    QCOMPARE(store.Value(Rows - 1, 3).AsDouble(), double(800000000 + Rows - 1));
}

void TstRowStore::textsOfEveryLengthReadBack()
{
    // Texts that never repeat, empty ones, one longer than a text block and
    // a column that repeats only after many distinct values.
    TRowStore store(2);
    std::vector<QString> texts;
    for (int i = 0; i < 20000; ++i)
        texts.push_back(i % 97 == 0 ? QString() : QStringLiteral("observación %1 ").arg(i).repeated(1 + i % 7));
    texts[5000] = QString(40000, QLatin1Char('x')) + QStringLiteral("fin");
    for (size_t i = 0; i < texts.size(); ++i)
        store.AppendRow(TRow{Variant(texts[i]), Variant(QStringLiteral("cuenta %1").arg(i % 9000))});
    for (int r = 0; r < store.RowCount(); ++r) {
        QCOMPARE(store.Value(r, 0).AsString(), texts[size_t(r)]);
        QCOMPARE(store.Value(r, 1).AsString(), QStringLiteral("cuenta %1").arg(r % 9000));
    }
}

void TstRowStore::convertedColumnsStayCompact()
{
    // As a dataset converts what the database gave to its declared fields:
    // integers to a narrower kind, texts without their trailing blanks.
    constexpr int Rows = 50000;
    TRowStore store(2);
    for (int i = 0; i < Rows; ++i)
        store.AppendRow(TRow{Variant(int64_t(i % 300)), Variant(QStringLiteral("texto único %1   ").arg(i))});
    const size_t before = store.MemoryUsed();
    store.ConvertColumn(0, [](const Variant &v) { return Variant(v.AsSmallInt()); });
    store.ConvertColumn(1, [](const Variant &v) {
        QString text = v.AsString();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return Variant(text);
    });
    // Only the texts kept once before the column showed that they do not
    // repeat are written again.
    QVERIFY2(store.MemoryUsed() < before * 11 / 10, qPrintable(QStringLiteral("%1 > %2").arg(store.MemoryUsed()).arg(before)));
    for (int r = 0; r < Rows; ++r) {
        QCOMPARE(int(store.Value(r, 0).kind()), int(Variant::Kind::Int16));
        QCOMPARE(store.Value(r, 0).AsInteger(), r % 300);
        QCOMPARE(store.Value(r, 1).AsString(), QStringLiteral("texto único %1").arg(r));
    }
    // A cell set after the conversion keeps the converted kind.
    store.SetValue(1, 0, Variant(int16_t(-4)));
    QCOMPARE(store.Value(1, 0).AsInteger(), -4);
}

void TstRowStore::textColumnConvertedOnlyWhereItChanges_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("unique");

    const QStringList clean{"a", "b", "a", QString(), "c"};
    QTest::newRow("repeated, nothing to trim") << clean << clean << false;
    QTest::newRow("unique, nothing to trim") << clean << clean << true;
    QTest::newRow("repeated, one to trim") << QStringList{"a", "b ", "a"} << QStringList{"a", "b", "a"} << false;
    QTest::newRow("unique, the last to trim") << QStringList{"a", "b", "c", "d "} << QStringList{"a", "b", "c", "d"} << true;
}

void TstRowStore::textColumnConvertedOnlyWhereItChanges()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    QFETCH(bool, unique);
    // Texts kept once, or (past the trial after which a column stops
    // keeping them once) texts that never repeat; nulls after them.
    constexpr int Rows = 10000;
    const auto text = [unique](const QStringList &of, int i) {
        return (unique ? QString::number(i) : QString()) + of.at(i % of.size());
    };
    TRowStore store(1);
    for (int i = 0; i < Rows; ++i)
        store.AppendRow(TRow{Variant(text(texts, i))});
    store.AppendRow(TRow{Variant::Null()});
    store.ConvertColumn(0, [](const Variant &v) {
        if (!v.IsString())
            return v;
        QString t = v.AsString();
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return Variant(t);
    });
    for (int i = 0; i < Rows; ++i)
        QCOMPARE(store.Value(i, 0).AsString(), text(expected, i));
    QVERIFY(store.Value(Rows, 0).IsNull());
}

QTEST_GUILESS_MAIN(TstRowStore)
#include "tst_rowstore.moc"
