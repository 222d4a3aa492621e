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
    void typedValuesReadAsTheirVariants_data();
    void typedValuesReadAsTheirVariants();
    void cellsNeverWrittenAreNull_data();
    void cellsNeverWrittenAreNull();
    void columnOfNullsHoldsNothing();
    void textsFoundByTheirBytes();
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
        // Binary data has no text.
        if (value.kind() != Variant::Kind::Bytes)
            QCOMPARE(store.TextOf(r, 0), back.ToString());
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
        // The text read without a variant is the variant's.
        QCOMPARE(store.TextOf(r, 0), store.Value(r, 0).ToString());
        QCOMPARE(store.TextOf(r, 1), QStringLiteral("cuenta %1").arg(r % 9000));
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

namespace {

// The store's setters of one kind of value.
enum class Setter { Int32, Int64, Double, Date, Boolean };

void SetTyped(TRowStore &store, int row, int column, Setter setter, const Variant &v)
{
    switch (setter) {
    case Setter::Int32: store.SetInt32(row, column, v.AsInteger()); break;
    case Setter::Int64: store.SetInt64(row, column, v.AsInt64()); break;
    case Setter::Double: store.SetDouble(row, column, v.AsDouble()); break;
    case Setter::Date: store.SetDate(row, column, v.AsDate()); break;
    case Setter::Boolean: store.SetBoolean(row, column, v.AsBoolean()); break;
    }
}

} // namespace

void TstRowStore::typedValuesReadAsTheirVariants_data()
{
    // What the column held before: nothing, the same kind, or another kind
    // (the column then keeps variants).
    QTest::addColumn<Variant>("before");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<int>("setter");
    const Variant text(QStringLiteral("texto"));
    const Variant moment = Variant::FromDate(EncodeDate(2023, 1, 31) + 0.25);
    const auto row = [](const char *name, const Variant &before, const Variant &value, Setter setter) {
        QTest::newRow(name) << before << value << int(setter);
    };
    row("int32 first", Variant::Null(), Variant(int32_t(-2147483647 - 1)), Setter::Int32);
    row("int32 after int32", Variant(int32_t(7)), Variant(int32_t(2147483647)), Setter::Int32);
    row("int32 after text", text, Variant(int32_t(-3)), Setter::Int32);
    row("int64 first", Variant::Null(), Variant(int64_t(-9007199254740993LL)), Setter::Int64);
    row("int64 after int32", Variant(int32_t(1)), Variant(int64_t(5)), Setter::Int64);
    row("double first", Variant::Null(), Variant(-0.1), Setter::Double);
    row("double after text", text, Variant(1e300), Setter::Double);
    row("date first", Variant::Null(), moment, Setter::Date);
    row("date after double", Variant(2.5), moment, Setter::Date);
    row("boolean first", Variant::Null(), Variant(true), Setter::Boolean);
    row("boolean after boolean", Variant(true), Variant(false), Setter::Boolean);
}

void TstRowStore::typedValuesReadAsTheirVariants()
{
    QFETCH(Variant, before);
    QFETCH(Variant, value);
    QFETCH(int, setter);
    TRowStore typed(1), byVariant(1);
    for (TRowStore *store : {&typed, &byVariant}) {
        store->AppendRow(TRow{before});
        store->AppendRow();
        store->AppendRow();
    }
    SetTyped(typed, 1, 0, Setter(setter), value);
    byVariant.SetValue(1, 0, value);
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(int(typed.Value(r, 0).kind()), int(byVariant.Value(r, 0).kind()));
        QCOMPARE(typed.Value(r, 0).ToString(), byVariant.Value(r, 0).ToString());
        QCOMPARE(typed.IsNull(r, 0), byVariant.IsNull(r, 0));
    }
    QCOMPARE(int(typed.Value(1, 0).kind()), int(value.kind()));
    QCOMPARE(typed.Value(0, 0).ToString(), before.ToString());
}

void TstRowStore::cellsNeverWrittenAreNull_data()
{
    // A column written in a few rows only, far apart, as a reader leaves
    // the null cells of a row alone; then turned into variants or removed
    // from, and converted.
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<bool>("remove");
    QTest::newRow("one kind") << false << false;
    QTest::newRow("one kind, a row removed") << false << true;
    QTest::newRow("mixed kinds") << true << false;
    QTest::newRow("mixed kinds, a row removed") << true << true;
}

void TstRowStore::cellsNeverWrittenAreNull()
{
    QFETCH(bool, mixed);
    QFETCH(bool, remove);
    constexpr int Rows = 10000;
    TRowStore store(2);
    std::vector<Variant> expected(Rows, Variant::Null());
    for (int r = 0; r < Rows; ++r)
        QCOMPARE(store.AppendRow(), r);
    for (int r : {3, 4096, 5000}) {
        store.SetInt32(r, 0, r);
        expected[size_t(r)] = Variant(int32_t(r));
    }
    if (mixed) {
        store.SetValue(7000, 0, Variant(QStringLiteral("siete mil")));
        expected[7000] = Variant(QStringLiteral("siete mil"));
    }
    if (remove) {
        store.RemoveRow(4);
        expected.erase(expected.begin() + 4);
    }
    // A row written after the others, past the end of every column.
    const int last = store.AppendRow();
    store.SetInt32(last, 0, -1);
    expected.push_back(Variant(int32_t(-1)));
    QCOMPARE(store.RowCount(), int(expected.size()));
    // The first row that differs from what was written, or nothing.
    const auto mismatch = [&]() -> QString {
        for (int r = 0; r < store.RowCount(); ++r) {
            const Variant &e = expected[size_t(r)];
            if (store.IsNull(r, 0) != e.IsNull() || store.Value(r, 0).ToString() != e.ToString() ||
                store.TextOf(r, 0) != e.ToString() || !store.Value(r, 1).IsNull() || !store.TextOf(r, 1).isNull())
                return QStringLiteral("row %1").arg(r);
        }
        return QString();
    };
    QCOMPARE(mismatch(), QString());
    store.ConvertColumn(0, [](const Variant &v) { return v; });
    store.ConvertColumn(1, [](const Variant &v) { return v; });
    QCOMPARE(mismatch(), QString());
    // A null that converts to a value converts so in every row.
    store.ConvertColumn(1, [](const Variant &v) { return v.IsNull() ? Variant(int16_t(0)) : v; });
    for (int r = 0; r < store.RowCount(); ++r)
        QCOMPARE(store.Value(r, 1).AsInteger(), 0);
}

void TstRowStore::columnOfNullsHoldsNothing()
{
    // A movement's optional columns are null in most rows: a row costs what
    // its values cost, not its width.
    constexpr int Rows = 100000;
    TRowStore store(20);
    for (int i = 0; i < Rows; ++i)
        store.SetDouble(store.AppendRow(), 0, 1234.5 + i);
    const double perRow = double(store.MemoryUsed()) / Rows;
    QVERIFY2(perRow < 1.1 * 9, qPrintable(QString::number(perRow)));
    // Converted, a column of nulls stays so.
    for (int c = 1; c < 20; ++c)
        store.ConvertColumn(c, [](const Variant &v) { return v.IsEmpty() ? Variant::Null() : v; });
    QVERIFY2(double(store.MemoryUsed()) / Rows < 1.1 * 9, qPrintable(QString::number(store.MemoryUsed())));
    QVERIFY(store.Value(Rows - 1, 19).IsNull());
}

void TstRowStore::textsFoundByTheirBytes()
{
    // Texts handed over once and found by their bytes after that: many
    // distinct ones (the index grows), two that take turns and differ only
    // inside (same length, first and last bytes), the same text in two
    // columns, and long ones.
    constexpr int Distinct = 3000;
    TRowStore store(3);
    const auto text = [](int i) { return QStringLiteral("cuenta %1 ñ").arg(i); };
    const auto longText = [](int i) { return QStringLiteral("una observación larga, de más de treinta bytes: %1").arg(i); };
    const auto expected = [&](int column, int i) {
        return column == 0 ? text(i) : column == 1 ? text(i % 2) : longText(i % 3);
    };
    int found = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < Distinct; ++i) {
            const int row = store.AppendRow();
            for (int c = 0; c < 3; ++c) {
                const QString t = expected(c, i);
                const QByteArray utf8 = t.toUtf8();
                if (store.SetKnownText(row, c, std::string_view(utf8.constData(), size_t(utf8.size()))))
                    ++found;
                else
                    store.SetText(row, c, t, std::string_view(utf8.constData(), size_t(utf8.size())));
            }
        }
    for (int r = 0; r < store.RowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(store.Value(r, c).AsString(), expected(c, r % Distinct));
    // Column 0's texts are found from the second pass on; column 1's
    // always, column 0 having handed each over first; column 2's after the
    // first three.
    QCOMPARE(found, Distinct + 2 * 2 * Distinct + 3 * Distinct - 3);
}

QTEST_GUILESS_MAIN(TstRowStore)
#include "tst_rowstore.moc"
