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
};

void TstRowStore::valuesReadBackWithTheirKind_data()
{
    QTest::addColumn<Variant>("value");
    QTest::newRow("null") << Variant::Null();
    QTest::newRow("empty") << Variant();
    QTest::newRow("int8") << Variant(int8_t(-5));
    QTest::newRow("int16") << Variant(int16_t(-32768));
    QTest::newRow("int32") << Variant(int32_t(2147483647));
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
    // Seven cells of nine bytes and 14 UTF-16 units of text a row; the
    // vectors may hold up to twice what they use.
    const double perRow = double(store.MemoryUsed()) / Rows;
    QVERIFY2(perRow < 2 * (7 * 9 + 14 * 2), qPrintable(QString::number(perRow)));
    QCOMPARE(store.Value(Rows - 1, 2).ToString(), QStringLiteral("51050601"));
    QCOMPARE(store.Value(Rows - 1, 3).AsDouble(), double(800000000 + Rows - 1));
}

QTEST_GUILESS_MAIN(TstRowStore)
#include "tst_rowstore.moc"
