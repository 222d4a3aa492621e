// The flat file's line as a record: its table of fields against the layout
// the accounting system imports, and the formatter that writes a record to
// that layout, refusing what a field cannot hold.

#include "export/FixedWidthFormatter.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "support/RegionalSettings.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

Q_DECLARE_METATYPE(FlatFileRecord)

namespace {

// The example of the layout: a debit of 1234567.5 on an account that
// carries a third party of type N.
FlatFileRecord Example()
{
    FlatFileRecord r;
    r.date = QStringLiteral("31 ene 2023");
    r.account = QStringLiteral("51050601");
    r.debit = 1234567.5;
    r.thirdPartyType = QStringLiteral("NIT");
    r.thirdParty = 900123456;
    r.separator = QStringLiteral("-");
    r.checkDigit = 7;
    r.costCentre = QStringLiteral("101");
    r.relatedName = QStringLiteral("ADMINISTRACION");
    return r;
}

const QString kExample =
    QStringLiteral("31 ene 202351050601    001234567.50000000000.00NIT000900123456-7101      ADMINISTRACION      000");

QString FieldName(const FlatFileField &f) { return QString::fromUtf16(f.name); }

} // namespace

class TstFlatFileLine : public QObject
{
    Q_OBJECT

private slots:
    void fieldsOfTheLayout();
    void lineOfARecord_data();
    void lineOfARecord();
    void refusedValues_data();
    void refusedValues();
    void writtenTextOfTheAmounts();
    void numbersAsTheGeneralFormatsWriteThem();
    void encodedLinesFollowTheirRecords();
};

void TstFlatFileLine::fieldsOfTheLayout()
{
    struct Expected
    {
        const char *name;
        int start, width;
        FieldFit fit;
        char16_t fill;
    };
    using F = FieldFit;
    const Expected layout[] = {
        {"Fecha", 1, 11, F::None, u' '},
        {"Cuenta", 12, 12, F::LeftKeepEnd, u' '},
        {"Débito", 24, 12, F::RightOrRefuse, u'0'},
        {"Crédito", 36, 12, F::RightOrRefuse, u'0'},
        {"Tipo de Tercero", 48, 3, F::None, u' '},
        {"Tercero", 51, 12, F::RightOrRefuse, u'0'},
        {"Separador", 63, 1, F::None, u' '},
        {"Dígito de Verificación", 64, 1, F::None, u' '},
        {"Centro de Costo", 65, 9, F::LeftKeepEnd, u' '},
        {"Nombre Relacionado", 74, 20, F::LeftKeepEnd, u' '},
        {"Constante", 94, 3, F::None, u' '},
    };
    QCOMPARE(kFlatFileFields.size(), std::size(layout));
    for (size_t i = 0; i < kFlatFileFields.size(); ++i) {
        const FlatFileField &f = kFlatFileFields[i];
        QCOMPARE(FieldName(f), QString::fromUtf8(layout[i].name));
        QCOMPARE(f.start, layout[i].start);
        QCOMPARE(f.width, layout[i].width);
        QCOMPARE(f.fit, layout[i].fit);
        if (f.fit != FieldFit::None)
            QCOMPARE(f.fill, layout[i].fill);
    }
    QCOMPARE(kFlatFileFields.back().start + kFlatFileFields.back().width - 1, kFlatFileLineWidth);
    // The example line holds every field at its place.
    FixedWidthFormatter formatter(RegionalSettings::Point());
    const QString line = formatter.Line(Example());
    QCOMPARE(line, kExample);
    for (const FlatFileField &f : kFlatFileFields)
        QVERIFY2(f.start >= 1 && f.start + f.width - 1 <= line.size(), qPrintable(FieldName(f)));
}

void TstFlatFileLine::lineOfARecord_data()
{
    QTest::addColumn<FlatFileRecord>("record");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("decimalComma");
    FlatFileRecord r = Example();
    QTest::newRow("the example") << r << kExample << false;
    r.debit.reset();
    r.credit = 1234567.5;
    QTest::newRow("a credit") << r << QString(kExample).replace(23, 24, QStringLiteral("000000000.00001234567.50")) << false;
    r = Example();
    // The side without an amount is the text "0.00" whatever the settings.
    QTest::newRow("decimal comma") << r << QString(kExample).replace(23, 24, QStringLiteral("001234567,50000000000.00"))
                                   << true;
    r.debit = 0.0;
    QTest::newRow("an amount of zero under a decimal comma")
        << r << QString(kExample).replace(23, 24, QStringLiteral("000000000,00000000000.00")) << true;
    r = Example();
    r.debit = -1234.5;
    QTest::newRow("negative") << r << QString(kExample).replace(23, 12, QStringLiteral("0000-1234.50")) << false;
    r.debit = -12345678.5;
    QTest::newRow("the longest negative") << r << QString(kExample).replace(23, 12, QStringLiteral("-12345678.50")) << false;
    r = Example();
    r.thirdParty.reset();
    QTest::newRow("no third party") << r << QString(kExample).replace(50, 12, QStringLiteral("000000000000")) << false;
    r = Example();
    r.thirdPartyType.clear();
    QTest::newRow("no type: three characters fewer") << r << QString(kExample).remove(47, 3) << false;
    r = Example();
    r.account = QStringLiteral("510506010203040");
    QTest::newRow("a long account keeps its end") << r << QString(kExample).replace(11, 12, QStringLiteral("506010203040"))
                                                  << false;
    r = Example();
    r.relatedName = QStringLiteral("NOMBRE\r\nCON\tCONTROL");
    QTest::newRow("control characters are blanks")
        << r << QString(kExample).replace(73, 20, QStringLiteral("NOMBRE  CON CONTROL ")) << false;
    r = Example();
    r.relatedName = QStringLiteral("\U0001D11E\U0001D11EABCDEFGHIJKLMNOPQRS");
    // 21 characters written: the first pair goes whole, the second stays.
    QTest::newRow("a cut between two pairs")
        << r << QString(kExample).replace(73, 20, QStringLiteral("\U0001D11EABCDEFGHIJKLMNOPQRS")) << false;
    r = Example();
    r.account = QStringLiteral("CAÑA€ÁRBOL");
    QTest::newRow("letters some pages lack") << r << QString(kExample).replace(11, 12, QStringLiteral("CAÑA€ÁRBOL  "))
                                             << false;
    // The halves of one character in two fields: the line is written as
    // that one character, as its text has it.
    r = Example();
    const QString pair = QStringLiteral("\U0001D11E");
    r.date = QStringLiteral("31 ene 2023") + pair.front();
    r.account = pair.back() + QStringLiteral("1050601");
    QTest::newRow("a pair across two fields")
        << r << QString(kExample).replace(0, 23, r.date + r.account + QStringLiteral("    ")) << false;
}

void TstFlatFileLine::lineOfARecord()
{
    QFETCH(FlatFileRecord, record);
    QFETCH(QString, line);
    QFETCH(bool, decimalComma);
    FixedWidthFormatter formatter(decimalComma ? RegionalSettings::Comma() : RegionalSettings::Point());
    const QString written = formatter.Line(record);
    QCOMPARE(written, line);
    const int width = record.thirdPartyType.isEmpty() ? kFlatFileLineWidth - 3 : kFlatFileLineWidth;
    QCOMPARE(TCodePage::Get(1252)->Encode(written).size(), width);
    // The encoded line is the line in the page's bytes, in a page that has
    // the record's characters and in one that has not.
    for (const int number : {1252, 1251}) {
        const std::shared_ptr<const TCodePage> page = TCodePage::Get(number);
        QCOMPARE(formatter.EncodedLine(record, *page).toByteArray(), page->Encode(line));
    }
}

void TstFlatFileLine::refusedValues_data()
{
    QTest::addColumn<FlatFileRecord>("record");
    QTest::addColumn<QString>("message");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString tooLong = QStringLiteral("Valor de %1 no Cabe en los 12 Caracteres del Campo. [%2] Cuenta [51050601]");
    const QString notANumber = QStringLiteral("Valor de %1 no es un Número. [%2] Cuenta [51050601]");
    FlatFileRecord r = Example();
    r.debit = 1234567890.12;
    QTest::newRow("13 characters") << r << tooLong.arg(QStringLiteral("Débito"), QStringLiteral("1234567890.12"));
    r.debit = 999999999.995;
    QTest::newRow("rounds up to 13") << r << tooLong.arg(QStringLiteral("Débito"), QStringLiteral("1000000000.00"));
    r.debit = 1e300;
    QTest::newRow("1e300") << r << tooLong.arg(QStringLiteral("Débito"), QStringLiteral("1") + QString(300, u'0') + ".00");
    r.debit = nan;
    QTest::newRow("NaN") << r << notANumber.arg(QStringLiteral("Débito"), QStringLiteral("NAN"));
    r = Example();
    r.debit.reset();
    r.credit = -inf;
    QTest::newRow("minus infinity") << r << notANumber.arg(QStringLiteral("Crédito"), QStringLiteral("-INF"));
    r = Example();
    r.thirdParty = 1234567890123.0;
    QTest::newRow("third party of 13 digits") << r << tooLong.arg(QStringLiteral("Tercero"), QStringLiteral("1234567890123"));
    r.thirdParty = inf;
    QTest::newRow("infinite third party") << r << notANumber.arg(QStringLiteral("Tercero"), QStringLiteral("INF"));
}

void TstFlatFileLine::refusedValues()
{
    QFETCH(FlatFileRecord, record);
    QFETCH(QString, message);
    FixedWidthFormatter formatter(RegionalSettings::Point());
    QString failure;
    try {
        formatter.Line(record);
    } catch (const Exception &e) {
        failure = e.Message();
    }
    QCOMPARE(failure, message);
}

void TstFlatFileLine::writtenTextOfTheAmounts()
{
    FixedWidthFormatter formatter(RegionalSettings::Point());
    FlatFileRecord r = Example();
    r.debit.reset();
    r.credit = -5.25;
    formatter.Line(r);
    QCOMPARE(formatter.FieldText(&FlatFileRecord::debit), u"000000000.00");
    QCOMPARE(formatter.FieldText(&FlatFileRecord::credit), u"0000000-5.25");
}

// The encoded line writes whole numbers and amounts of cents its own way:
// each amount's field text must be what FormatFloat's "0.00" writes, and
// the third party's what FloatToStr writes, wherever that way stops.
void TstFlatFileLine::numbersAsTheGeneralFormatsWriteThem()
{
    const double values[] = {0.0, -0.0, 1.0, -1.0, 7.0, 100.0, -250000.0, 1486895.0, 12345678.0, -1234567.0,
                             999999999999.0, 99999999999999.0, 999999999999999.0, 1e15, -1e15, 1e16, 0.5, -0.5,
                             0.004, 0.005, -0.005, 1.005, 2.675, 1486895.25, 999999999.995, 1234567.4999999999,
                             std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), std::nextafter(1e15, 0.0),
                             4503599627370495.5, std::ldexp(1.0, -1074), 0.01, -0.01, 0.1, -0.07, 12.3, 0.3,
                             0.1 + 0.2, 1234567.89, -1234567.89, 999999999.99, -99999999.99, 123.456, 1e-5,
                             99999999999.99, 0.125};
    // And cents in turn, where the shortest form of most has two decimals.
    std::vector<double> amounts(std::begin(values), std::end(values));
    for (int64_t cents = -3000; cents <= 3000; ++cents)
        amounts.push_back(static_cast<double>(cents * 7919) / 100.0);
    const std::shared_ptr<const TCodePage> page = TCodePage::Get(1252);
    // A point, a comma, and a separator outside ASCII, which the encoded
    // line does not write on its own.
    for (const QChar separator : {u'.', u',', u'\u00B7'}) {
        TFormatSettings settings = RegionalSettings::Point();
        settings.DecimalSeparator = separator;
        FixedWidthFormatter formatter(settings);
        for (const double value : amounts) {
            const QString context = QStringLiteral("%1 %2").arg(value, 0, 'g', 17).arg(separator);
            // The amount, then the third party, each in a line of its own, so
            // that one too long for its field does not hide the other.
            FlatFileRecord amount = Example();
            amount.debit.reset();
            amount.credit = value;
            FlatFileRecord number = Example();
            number.thirdParty = value;
            for (const bool isAmount : {true, false}) {
                const QString general = isAmount ? FormatFloat(QStringLiteral("0.00"), value, settings)
                                                 : FloatToStr(value, settings);
                try {
                    formatter.Line(isAmount ? amount : number);
                } catch (const Exception &) {
                    QVERIFY2(general.size() > 12, qPrintable(context + QStringLiteral(" refused: ") + general));
                    continue;
                }
                const QStringView written = isAmount ? formatter.FieldText(&FlatFileRecord::credit)
                                                     : formatter.FieldText(&FlatFileRecord::thirdParty);
                QCOMPARE(written.toString(), general.rightJustified(12, u'0'));
                // The encoded line takes its own way for whole numbers.
                const FlatFileRecord &record = isAmount ? amount : number;
                const QByteArray line = page->Encode(formatter.Line(record));
                QCOMPARE(formatter.EncodedLine(record, *page).toByteArray(), line);
                const QStringView encodedWritten = isAmount ? formatter.FieldText(&FlatFileRecord::credit)
                                                            : formatter.FieldText(&FlatFileRecord::thirdParty);
                QCOMPARE(encodedWritten.toString(), general.rightJustified(12, u'0'));
            }
        }
    }
}

// The encoded line keeps each text field's bytes for the texts it has seen:
// a record's text changed in any way must give its new bytes.
void TstFlatFileLine::encodedLinesFollowTheirRecords()
{
    const std::shared_ptr<const TCodePage> page = TCodePage::Get(1252);
    FixedWidthFormatter formatter(RegionalSettings::Point());
    FlatFileRecord r = Example();
    QChar raw[] = {u'1', u'0', u'1'};
    // Against a formatter that has seen no text before.
    const auto same = [&] {
        FixedWidthFormatter fresh(RegionalSettings::Point());
        return formatter.EncodedLine(r, *page).toByteArray() == page->Encode(fresh.Line(r));
    };
    QVERIFY2(same(), "first line");
    QVERIFY2(same(), "the same record again");
    r.account[0] = u'9';
    QVERIFY2(same(), "a text changed where it is");
    const QString other = QStringLiteral("51050601");
    r.account = other;
    QVERIFY2(same(), "the same text in another string");
    r.account = QStringLiteral("2370");
    QVERIFY2(same(), "a literal");
    r.costCentre = QString::fromRawData(raw, 3);
    QVERIFY2(same(), "text of a buffer not its own");
    raw[2] = u'9';
    QVERIFY2(same(), "that buffer changed");
    r.relatedName.clear();
    QVERIFY2(same(), "no name");
    r.relatedName = QStringLiteral("VENTAS");
    r.thirdPartyType = QStringLiteral("CC ");
    r.separator = QStringLiteral("0");
    QVERIFY2(same(), "other type and separator");
    // Many accounts in turn: texts that share a slot of the formatter.
    QStringList accounts;
    for (int i = 0; i < 300; ++i)
        accounts << QString::number(51050600 + i);
    for (int round = 0; round < 2; ++round) {
        for (const QString &account : std::as_const(accounts)) {
            r.account = account;
            QVERIFY2(same(), "an account of many");
        }
    }
}

QTEST_GUILESS_MAIN(TstFlatFileLine)
#include "tst_flatfileline.moc"
