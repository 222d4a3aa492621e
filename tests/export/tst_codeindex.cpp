// The run's index of third parties by company and code: what it finds, what
// it never finds, and that growing keeps what it holds.

#include "export/CodeIndex.h"

#include <QtTest>

#include <limits>

// Fills an index with company and code pairs, then looks them up and compares the value found, or
// its absence, with what is expected. Each test builds its own index, so no row depends on entries
// left by another.
class TstCodeIndex : public QObject
{
    Q_OBJECT

private slots:
    void findsByCompanyAndCode_data();
    void findsByCompanyAndCode();
    void notANumberIsNeverFound();
    void growingKeepsEveryCode();
};

void TstCodeIndex::findsByCompanyAndCode_data()
{
    QTest::addColumn<int>("company");
    QTest::addColumn<double>("code");
    QTest::addColumn<int>("expected"); // -1: not found

    QTest::newRow("the code as stored") << 1 << 900123456.0 << 7;
    QTest::newRow("another company's code") << 2 << 900123456.0 << -1;
    QTest::newRow("a code next to it") << 1 << 900123457.0 << -1;
    // Stored as 0.0 and sought as -0.0: the two compare equal but differ in the sign bit, so a
    // lookup by raw bits would miss it.
    QTest::newRow("minus zero is zero") << 1 << -0.0 << 3;
    QTest::newRow("a fraction") << 1 << 12.5 << 5;
    QTest::newRow("the same fraction for another company") << 3 << 12.5 << -1;
}

void TstCodeIndex::findsByCompanyAndCode()
{
    QFETCH(int, company);
    QFETCH(double, code);
    QFETCH(int, expected);
    TCodeIndex<int> index;
    index.Insert(1, 900123456.0, 7);
    index.Insert(1, 0.0, 3);
    index.Insert(1, 12.5, 5);
    // Find returns a pointer, null when nothing matches; -1 stands for null below, so no stored
    // value may be -1.
    const int *found = index.Find(static_cast<int16_t>(company), code);
    QCOMPARE(found ? *found : -1, expected);
}

void TstCodeIndex::notANumberIsNeverFound()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TCodeIndex<int> index;
    index.Insert(1, nan, 1);
    index.Insert(1, nan, 2);
    QVERIFY(!index.Find(1, nan));
    // Both inserts count although neither can be found: NaN is unequal even to itself.
    QCOMPARE(index.Size(), 2);
}

void TstCodeIndex::growingKeepsEveryCode()
{
    // Whole codes a million apart: their low bits are all zero.
    TCodeIndex<int> index;
    // Room for 10 only, so the 50000 inserts go far past it.
    index.Reserve(10);
    for (int i = 0; i < 50000; ++i)
        index.Insert(static_cast<int16_t>(i % 3), i * 1e6, i);
    QCOMPARE(index.Size(), 50000);
    for (int i = 0; i < 50000; ++i) {
        const int *found = index.Find(static_cast<int16_t>(i % 3), i * 1e6);
        QVERIFY2(found && *found == i, qPrintable(QString::number(i)));
        // For i = 4 the entry belongs to company 1, and company 2 must not find 4000000.
        QVERIFY(!index.Find(static_cast<int16_t>((i + 1) % 3), i * 1e6));
    }
    index.Clear();
    QCOMPARE(index.Size(), 0);
    QVERIFY(!index.Find(0, 0));
}

QTEST_APPLESS_MAIN(TstCodeIndex)
#include "tst_codeindex.moc"
