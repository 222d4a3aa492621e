// The demo's bulk insert on the engine under test: every row and value it
// is given reads back the same, over more rows than one statement carries,
// and whatever the characters, amounts, NULLs and bytes.
#include "demo/BulkInsert.h"
#include "platform/DateTime.h"
#include "support/Database.h"

#include <QtTest>

namespace {

struct Movement
{
    int number;
    TDateTime date;
    QVariant amount; // double, or a NULL of its type
    QVariant text;   // QString, or a NULL of its type
};
using Movements = QList<Movement>;

const QVariant NoAmount{QMetaType::fromType<double>()};
const QVariant NoText{QMetaType::fromType<QString>()};

// A moment in milliseconds, as the engine keeps it: Oracle's DATE keeps no
// fraction of a second.
qint64 Milliseconds(TDateTime moment)
{
    const qint64 ms = qRound64(moment * DateTimeConstants::MSecsPerDay);
    return TestSuite::IsOra() ? ms - ms % 1000 : ms;
}

// A moment read back, in milliseconds: a SQLite file keeps it as the text
// it was bound as.
qint64 MillisecondsOf(const Variant &v)
{
    if (!v.IsString())
        return Milliseconds(v.AsDate());
    QDateTime text = QDateTime::fromString(v.AsString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!text.isValid())
        text = QDateTime::fromString(v.AsString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return Milliseconds(QDateTimeToDateTime(text));
}

Movements Many(int count)
{
    Movements rows;
    for (int i = 1; i <= count; ++i)
        rows.append({i, EncodeDate(2023, 1, 1 + i % 31) + EncodeTime(0, 0, i % 60, i % 1000), i * 1000.01 + 0.005,
                     QStringLiteral("Movimiento %1").arg(i)});
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Movements)

class TstBulkInsert : public QObject
{
    Q_OBJECT

private slots:
    void init() { VALTIQ_START_DATABASE(m_db); }
    void cleanup() { m_db.Stop(); }

    void rowsReadBackTheSame_data();
    void rowsReadBackTheSame();
    void bytesReadBackTheSame();

private:
    TestSuite::Database m_db;
};

void TstBulkInsert::rowsReadBackTheSame_data()
{
    QTest::addColumn<Movements>("rows");
    const TDateTime day = EncodeDate(2023, 1, 31);
    QTest::newRow("one row") << Movements{{1, day, 1.5, QStringLiteral("uno")}};
    // More than one statement's worth on every engine, the last one partial.
    QTest::newRow("many statements' worth") << Many(5432);
    // Rows that a JSON text carries and rows that go by VALUES lists, in
    // one batch.
    QTest::newRow("texts of every kind") << Movements{
        {1, day, 1.0, QStringLiteral("Compañía Ñandú €")},
        {2, day, 2.0, QStringLiteral("Ω 中文 😀, outside any 8-bit code page")},
        {3, day, 3.0, QStringLiteral("quotes ' \" and \\ backslash")},
        {4, day, 4.0, QStringLiteral("line\nbreak\ttab")},
        {5, day, 5.0, QStringLiteral("")},
        {6, day, 6.0, QStringLiteral("[1, {\"a\": null}]")},
    };
    QTest::newRow("amounts to the last digit") << Movements{
        {1, day, 0.1, QStringLiteral("a")},
        {2, day, 123456789.01, QStringLiteral("b")},
        {3, day, -9007199254740992.0, QStringLiteral("c")},
        {4, day, 1e-7, QStringLiteral("d")},
        {5, day, 437418774470.71, QStringLiteral("e")},
    };
    QTest::newRow("NULLs") << Movements{
        {1, day, NoAmount, QStringLiteral("no amount")},
        {2, day, 2.0, NoText},
        {3, day, NoAmount, NoText},
    };
    QTest::newRow("moments to the millisecond") << Movements{
        {1, EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999), 1.0, QStringLiteral("a")},
        {2, EncodeDate(2024, 2, 29) + EncodeTime(0, 0, 0, 1), 2.0, QStringLiteral("b")},
    };
}

void TstBulkInsert::rowsReadBackTheSame()
{
    QFETCH(Movements, rows);
    SDatabase &db = m_db.Db();
    db.StartTransaction();
    TBulkInsert out(db, QStringLiteral("nm_ncmov"),
                    {QStringLiteral("COD_CONT"), QStringLiteral("FEC_PROC"), QStringLiteral("VAL_TRAN"),
                     QStringLiteral("OBS_ERVA")});
    for (const Movement &m : rows)
        out.Add({m.number, TBulkInsert::Moment(m.date), m.amount, m.text});
    out.Flush();
    db.Commit();
    QCOMPARE(out.Count(), qint64(rows.size()));

    const TDataPacket back =
        db.OpenSQL(QStringLiteral("SELECT COD_CONT, FEC_PROC, VAL_TRAN, OBS_ERVA FROM nm_ncmov ORDER BY COD_CONT"));
    QCOMPARE(back.rows.size(), size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Movement &m = rows[i];
        const TRow &r = back.rows[size_t(i)];
        QCOMPARE(r.at(0).AsInteger(), m.number);
        QCOMPARE(MillisecondsOf(r.at(1)), Milliseconds(m.date));
        QCOMPARE(r.at(2).IsNull(), m.amount.isNull());
        if (!m.amount.isNull())
            QCOMPARE(r.at(2).AsDouble(), m.amount.toDouble());
        // Oracle keeps an empty text as NULL.
        const bool noText = m.text.isNull() || (TestSuite::IsOra() && m.text.toString().isEmpty());
        QCOMPARE(r.at(3).IsNull(), noText);
        if (!noText)
            QCOMPARE(r.at(3).AsString(), m.text.toString());
    }
}

void TstBulkInsert::bytesReadBackTheSame()
{
    SDatabase &db = m_db.Db();
    QByteArray image;
    for (int i = 0; i < 3000; ++i)
        image.append(char(i % 256));
    db.StartTransaction();
    TBulkInsert out(db, QStringLiteral("gn_empre"),
                    {QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("BMP_REPO")});
    out.Add({1, QStringLiteral("Compañía €"), image});
    out.Add({2, QStringLiteral("Sin logo"), QVariant(QMetaType::fromType<QByteArray>())});
    out.Flush();
    db.Commit();

    const TDataPacket back = db.OpenSQL(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, BMP_REPO FROM gn_empre ORDER BY COD_EMPR"));
    QCOMPARE(back.rows.size(), size_t(2));
    QCOMPARE(back.rows[0].at(1).AsString(), QStringLiteral("Compañía €"));
    QCOMPARE(back.rows[0].at(2).AsBytes(), image);
    QVERIFY(back.rows[1].at(2).IsNull());
}

QTEST_GUILESS_MAIN(TstBulkInsert)
#include "tst_db_bulkinsert.moc"
