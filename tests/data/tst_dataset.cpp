#include "data/ClientDataSet.h"
#include "data/DataPacket.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/TestSuite.h"

#include <QElapsedTimer>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(Variant)

// In-memory client datasets: navigation, editing, Locate, the client-side
// filter and XML data packets.
class TstDataSet : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSuite::Root> m_root; // pinned regional settings

    // COD_PAIS, NOM_PAIS, FEC_CREA, VAL_TASA; three countries.
    static std::unique_ptr<TClientDataSet> Countries();
    static void AddCountry(TClientDataSet &ds, const Variant &code, const QString &name, TDateTime created, double rate);
    static QStringList Names(TClientDataSet &ds);
    static QString Describe(const Variant &v)
    {
        return v.kind() == Variant::Kind::Bytes ? QString::fromLatin1(v.AsBytes().toHex()) : v.ToString();
    }

private slots:
    void initTestCase();

    void emptyDataSetIsAtEofAndBof();
    void navigation();
    void moveByStopsAtTheEnds();
    void wholeNumberOfItsDeclaredType_data();
    void wholeNumberOfItsDeclaredType();

    void appendPostAddsAtTheEnd();
    void cancelDropsTheNewRow();
    void editPostChangesTheRow();
    void deleteRemovesTheRow();
    void setValueOutsideEditFails();
    void requiredFieldMustHaveAValue_data();
    void requiredFieldMustHaveAValue();
    void valuesTakeTheFieldType();

    void fieldByNameIgnoresCase();
    void fieldsAndKeysFollowANewPacket();
    void fieldByNameMissingNamesFieldAndDataSet();
    void closedDataSetOperationsFail();
    void createDataSetWithoutFieldsFails();

    void locateOneField_data();
    void locateOneField();
    void locateNotFoundDoesNotMove_data();
    void locateNotFoundDoesNotMove();
    void locateTwoFields();
    void locateFindsTheFirstMatch();
    void locateSeesRowsPostedAfterAnEarlierLocate();
    void locateUnknownFieldNamesIt();
    void locateTwoFieldsOverManyRowsIsFast();
    void lookupDoesNotMove();

    void filter_data();
    void filter();
    void filterChangedWhileFilteredStartsOnTheFirstRow();
    void filterOffShowsEveryRow();
    void filteredLocateSeesVisibleRowsOnly();
    void unsupportedFilterFails();

    void trailingBlanksTrimmed_data();
    void trailingBlanksTrimmed();

    void xmlRoundTripEveryFieldKind();
    void xmlRoundTripLongText();
    void xmlDeclaredTextFieldLosesTrailingBlanks();
    void xmlUnreadablePacketFails_data();
    void xmlUnreadablePacketFails();
};

std::unique_ptr<TClientDataSet> TstDataSet::Countries()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setObjectName(QStringLiteral("CdsPaises"));
    ds->AddFieldDef(TFieldDef(QStringLiteral("COD_PAIS"), TFieldType::Integer));
    ds->AddFieldDef(TFieldDef(QStringLiteral("NOM_PAIS"), TFieldType::String, 40));
    ds->AddFieldDef(TFieldDef(QStringLiteral("FEC_CREA"), TFieldType::Date));
    ds->AddFieldDef(TFieldDef(QStringLiteral("VAL_TASA"), TFieldType::Float));
    ds->CreateDataSet();
    AddCountry(*ds, 57, QStringLiteral("Colombia"), EncodeDate(2024, 1, 15), 1.5);
    AddCountry(*ds, 58, QStringLiteral("Venezuela"), EncodeDate(2023, 6, 30), 2.25);
    AddCountry(*ds, 0, QStringLiteral("Sin país"), EncodeDate(2020, 2, 29), 0);
    ds->First();
    return ds;
}

void TstDataSet::AddCountry(TClientDataSet &ds, const Variant &code, const QString &name, TDateTime created, double rate)
{
    ds.Append();
    ds.FieldByName(QStringLiteral("COD_PAIS")).SetValue(code);
    ds.FieldByName(QStringLiteral("NOM_PAIS")).SetAsString(name);
    ds.FieldByName(QStringLiteral("FEC_CREA")).SetAsDateTime(created);
    ds.FieldByName(QStringLiteral("VAL_TASA")).SetAsFloat(rate);
    ds.Post();
}

QStringList TstDataSet::Names(TClientDataSet &ds)
{
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds.FieldByName(QStringLiteral("NOM_PAIS")).AsString();
    return names;
}

void TstDataSet::initTestCase()
{
    m_root = std::make_unique<TestSuite::Root>();
}

void TstDataSet::emptyDataSetIsAtEofAndBof()
{
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("A"), TFieldType::Integer));
    ds.CreateDataSet();
    QVERIFY(ds.Active());
    QVERIFY(ds.IsEmpty());
    QCOMPARE(ds.RecordCount(), 0);
    QVERIFY(ds.Eof());
    QVERIFY(ds.Bof());
    ds.Next();
    QVERIFY(ds.Eof());
    QVERIFY(ds.FieldByName(QStringLiteral("A")).IsNull());
}

void TstDataSet::navigation()
{
    auto ds = Countries();
    QCOMPARE(ds->RecordCount(), 3);
    QVERIFY(!ds->IsEmpty());
    QCOMPARE(ds->RecNo(), 1);
    QVERIFY(ds->Bof());
    QVERIFY(!ds->Eof());
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 57);
    ds->Next();
    QCOMPARE(ds->RecNo(), 2);
    QVERIFY(!ds->Bof());
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 58);
    ds->Next();
    ds->Next(); // past the last row
    QVERIFY(ds->Eof());
    QCOMPARE(ds->RecNo(), 3);
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 0);
    ds->Prior();
    QCOMPARE(ds->RecNo(), 2);
    QVERIFY(!ds->Eof());
    ds->Last();
    QCOMPARE(ds->RecNo(), 3);
    QVERIFY(ds->Eof());
    ds->First();
    QCOMPARE(ds->RecNo(), 1);
    QCOMPARE(Names(*ds), (QStringList{"Colombia", "Venezuela", "Sin país"}));
}

void TstDataSet::moveByStopsAtTheEnds()
{
    auto ds = Countries();
    ds->MoveBy(10);
    QCOMPARE(ds->RecNo(), 3);
    QVERIFY(ds->Eof());
    ds->MoveBy(-1);
    QCOMPARE(ds->RecNo(), 2);
    ds->MoveBy(-10);
    QCOMPARE(ds->RecNo(), 1);
    QVERIFY(ds->Bof());
}

void TstDataSet::appendPostAddsAtTheEnd()
{
    auto ds = Countries();
    ds->Append();
    QCOMPARE(ds->GetState(), TDataSet::State::Insert);
    QVERIFY(ds->FieldByName(QStringLiteral("COD_PAIS")).IsNull());
    ds->FieldByName(QStringLiteral("COD_PAIS")).SetAsInteger(593);
    ds->FieldByName(QStringLiteral("NOM_PAIS")).SetAsString(QStringLiteral("Ecuador"));
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 593); // read from the row being written
    ds->Post();
    QCOMPARE(ds->GetState(), TDataSet::State::Browse);
    QCOMPARE(ds->RecordCount(), 4);
    QCOMPARE(ds->RecNo(), 4);
    QCOMPARE(ds->FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("Ecuador"));
    QVERIFY(ds->FieldByName(QStringLiteral("FEC_CREA")).IsNull());
}

void TstDataSet::cancelDropsTheNewRow()
{
    auto ds = Countries();
    ds->Next();
    ds->Append();
    ds->FieldByName(QStringLiteral("COD_PAIS")).SetAsInteger(1);
    ds->Cancel();
    QCOMPARE(ds->RecordCount(), 3);
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 58);
}

void TstDataSet::editPostChangesTheRow()
{
    auto ds = Countries();
    ds->Next();
    ds->Edit();
    QCOMPARE(ds->GetState(), TDataSet::State::Edit);
    ds->FieldByName(QStringLiteral("NOM_PAIS")).SetAsString(QStringLiteral("Venezuela RB"));
    ds->Post();
    QCOMPARE(ds->RecordCount(), 3);
    QCOMPARE(ds->RecNo(), 2);
    QCOMPARE(Names(*ds), (QStringList{"Colombia", "Venezuela RB", "Sin país"}));

    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOM_PAIS")).SetAsString(QStringLiteral("changed"));
    ds->Cancel();
    QCOMPARE(ds->FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("Colombia"));
}

void TstDataSet::deleteRemovesTheRow()
{
    auto ds = Countries();
    ds->Next();
    ds->Delete();
    QCOMPARE(ds->RecordCount(), 2);
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 0); // the row after it
    ds->Delete();
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 57); // the last went, back to the new last
    ds->Delete();
    QVERIFY(ds->IsEmpty());
    QVERIFY(ds->Eof());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Delete());
}

void TstDataSet::setValueOutsideEditFails()
{
    auto ds = Countries();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName(QStringLiteral("COD_PAIS")).SetAsInteger(1));
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).AsInteger(), 57);
}

void TstDataSet::requiredFieldMustHaveAValue_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("append") << false;
    QTest::newRow("edit") << true;
}

void TstDataSet::requiredFieldMustHaveAValue()
{
    QFETCH(bool, editing);
    TClientDataSet ds;
    ds.setObjectName(QStringLiteral("CdsReq"));
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_EMPR"), TFieldType::SmallInt, 0, QString(), true));
    ds.AddFieldDef(TFieldDef(QStringLiteral("NOM_EMPR"), TFieldType::String, 20));
    ds.CreateDataSet();
    if (editing) {
        ds.Append();
        ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(1);
        ds.Post();
        ds.Edit();
        ds.FieldByName(QStringLiteral("COD_EMPR")).Clear();
    } else {
        ds.Append();
        ds.FieldByName(QStringLiteral("NOM_EMPR")).SetAsString(QStringLiteral("x"));
    }
    try {
        ds.Post();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("COD_EMPR")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("CdsReq")), qPrintable(e.Message()));
    }
    QVERIFY(ds.GetState() != TDataSet::State::Browse); // still being written
    ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(2);
    ds.Post();
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 2);
}

void TstDataSet::valuesTakeTheFieldType()
{
    auto ds = Countries();
    ds->Append();
    ds->FieldByName(QStringLiteral("COD_PAIS")).SetAsString(QStringLiteral("42"));
    ds->FieldByName(QStringLiteral("FEC_CREA")).SetAsString(QStringLiteral("2024-03-01"));
    ds->FieldByName(QStringLiteral("VAL_TASA")).SetAsInteger(3);
    ds->Post();
    QCOMPARE(ds->FieldByName(QStringLiteral("COD_PAIS")).Value().kind(), Variant::Kind::Int32);
    QCOMPARE(ds->FieldByName(QStringLiteral("FEC_CREA")).AsDateTime(), EncodeDate(2024, 3, 1));
    QCOMPARE(ds->FieldByName(QStringLiteral("VAL_TASA")).Value().kind(), Variant::Kind::Double);

    ds->Append();
    QVERIFY_THROWS_EXCEPTION(EVariantError, ds->FieldByName(QStringLiteral("COD_PAIS")).SetAsString(QStringLiteral("abc")));
    ds->Cancel();
}

void TstDataSet::fieldByNameIgnoresCase()
{
    auto ds = Countries();
    QCOMPARE(ds->FieldByName(QStringLiteral("nom_pais")).AsString(), QStringLiteral("Colombia"));
    QVERIFY(ds->FindField(QStringLiteral("NOPE")) == nullptr);
}

void TstDataSet::fieldsAndKeysFollowANewPacket()
{
    // Names and key lists found once are found again after the dataset
    // takes rows with its columns in another order.
    TClientDataSet ds;
    TDataPacket first;
    first.fields << TFieldDef(QStringLiteral("A"), TFieldType::Integer) << TFieldDef(QStringLiteral("B"), TFieldType::String, 5);
    first.rows.push_back(TRow{Variant(int32_t(1)), Variant(QStringLiteral("uno"))});
    ds.LoadPacket(first);
    QCOMPARE(ds.FieldByName(QStringLiteral("b")).Index(), 1);
    QVERIFY(ds.Locate(QStringLiteral("a;b"), Variant(std::vector<Variant>{Variant(int32_t(1)), Variant(QStringLiteral("uno"))})));

    TDataPacket second;
    second.fields << TFieldDef(QStringLiteral("B"), TFieldType::String, 5) << TFieldDef(QStringLiteral("A"), TFieldType::Integer);
    second.rows.push_back(TRow{Variant(QStringLiteral("dos")), Variant(int32_t(2))});
    second.rows.push_back(TRow{Variant(QStringLiteral("uno")), Variant(int32_t(1))});
    ds.LoadPacket(second);
    QCOMPARE(ds.FieldByName(QStringLiteral("b")).Index(), 0);
    QCOMPARE(ds.FieldByName(QStringLiteral("b")).AsString(), QStringLiteral("dos"));
    QVERIFY(ds.Locate(QStringLiteral("a;b"), Variant(std::vector<Variant>{Variant(int32_t(1)), Variant(QStringLiteral("uno"))})));
    QCOMPARE(ds.RecNo(), 2);
    QVERIFY(ds.FindField(QStringLiteral("C")) == nullptr);
}

void TstDataSet::fieldByNameMissingNamesFieldAndDataSet()
{
    auto ds = Countries();
    try {
        ds->FieldByName(QStringLiteral("COD_DPTO"));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("COD_DPTO")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("CdsPaises")), qPrintable(e.Message()));
    }
}

void TstDataSet::closedDataSetOperationsFail()
{
    auto ds = Countries();
    ds->Close();
    QVERIFY(!ds->Active());
    QCOMPARE(ds->RecordCount(), 0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Append());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Next());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Locate(QStringLiteral("COD_PAIS"), Variant(57)));
}

void TstDataSet::createDataSetWithoutFieldsFails()
{
    TClientDataSet ds;
    ds.setObjectName(QStringLiteral("CdsVacio"));
    try {
        ds.CreateDataSet();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("CdsVacio")), qPrintable(e.Message()));
    }
    QVERIFY(!ds.Active());
}

void TstDataSet::locateOneField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Variant>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << "COD_PAIS" << Variant(58) << "Venezuela";
    QTest::newRow("zero") << "COD_PAIS" << Variant(0) << "Sin país";
    QTest::newRow("integer as double") << "COD_PAIS" << Variant(58.0) << "Venezuela";
    QTest::newRow("integer as text") << "COD_PAIS" << Variant("58") << "Venezuela";
    QTest::newRow("16-bit key") << "COD_PAIS" << Variant(int16_t(57)) << "Colombia";
    QTest::newRow("float") << "VAL_TASA" << Variant(2.25) << "Venezuela";
    QTest::newRow("text") << "NOM_PAIS" << Variant("Sin país") << "Sin país";
    QTest::newRow("field name in lower case") << "nom_pais" << Variant("Venezuela") << "Venezuela";
    QTest::newRow("date") << "FEC_CREA" << Variant::FromDate(EncodeDate(2023, 6, 30)) << "Venezuela";
    QTest::newRow("date as number") << "FEC_CREA" << Variant(EncodeDate(2020, 2, 29)) << "Sin país";
    QTest::newRow("date as text") << "FEC_CREA" << Variant("15/01/2024") << "Colombia";
}

void TstDataSet::locateOneField()
{
    QFETCH(QString, field);
    QFETCH(Variant, key);
    QFETCH(QString, expected);
    auto ds = Countries();
    ds->Last();
    QVERIFY(ds->Locate(field, key));
    QCOMPARE(ds->FieldByName(QStringLiteral("NOM_PAIS")).AsString(), expected);
    QVERIFY(!ds->Eof());
}

void TstDataSet::locateNotFoundDoesNotMove_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Variant>("key");

    QTest::newRow("integer") << "COD_PAIS" << Variant(59);
    QTest::newRow("text not a number") << "COD_PAIS" << Variant("abc");
    QTest::newRow("text differs in case") << "NOM_PAIS" << Variant("colombia");
    QTest::newRow("text prefix") << "NOM_PAIS" << Variant("Col");
    QTest::newRow("date") << "FEC_CREA" << Variant::FromDate(EncodeDate(2024, 1, 16));
    QTest::newRow("null") << "NOM_PAIS" << Variant::Null();
}

void TstDataSet::locateNotFoundDoesNotMove()
{
    QFETCH(QString, field);
    QFETCH(Variant, key);
    auto ds = Countries();
    ds->Next();
    QVERIFY(!ds->Locate(field, key));
    QCOMPARE(ds->RecNo(), 2);
    QCOMPARE(ds->FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("Venezuela"));
}

void TstDataSet::locateTwoFields()
{
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_EMPR"), TFieldType::SmallInt));
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_CONT"), TFieldType::String, 10));
    ds.AddFieldDef(TFieldDef(QStringLiteral("NOM_CONT"), TFieldType::String, 20));
    ds.CreateDataSet();
    const QList<std::tuple<int, QString, QString>> rows = {
        {1, "A", "uno A"}, {1, "B", "uno B"}, {2, "A", "dos A"}, {2, "B", "dos B"}};
    for (const auto &[empr, cont, nom] : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(empr);
        ds.FieldByName(QStringLiteral("COD_CONT")).SetAsString(cont);
        ds.FieldByName(QStringLiteral("NOM_CONT")).SetAsString(nom);
        ds.Post();
    }
    ds.First();
    QVERIFY(ds.Locate(QStringLiteral("COD_EMPR;COD_CONT"), Variant(std::vector<Variant>{Variant(2), Variant("A")})));
    QCOMPARE(ds.FieldByName(QStringLiteral("NOM_CONT")).AsString(), QStringLiteral("dos A"));
    QVERIFY(ds.Locate(QStringLiteral("COD_CONT; COD_EMPR"), Variant(std::vector<Variant>{Variant("B"), Variant(1)})));
    QCOMPARE(ds.FieldByName(QStringLiteral("NOM_CONT")).AsString(), QStringLiteral("uno B"));
    // One field matching is not enough.
    QVERIFY(!ds.Locate(QStringLiteral("COD_EMPR;COD_CONT"), Variant(std::vector<Variant>{Variant(3), Variant("A")})));
    QCOMPARE(ds.FieldByName(QStringLiteral("NOM_CONT")).AsString(), QStringLiteral("uno B"));
}

void TstDataSet::locateFindsTheFirstMatch()
{
    auto ds = Countries();
    AddCountry(*ds, 57, QStringLiteral("Colombia bis"), EncodeDate(2024, 1, 15), 9);
    ds->Last();
    QVERIFY(ds->Locate(QStringLiteral("COD_PAIS"), Variant(57)));
    QCOMPARE(ds->RecNo(), 1);
}

void TstDataSet::locateSeesRowsPostedAfterAnEarlierLocate()
{
    auto ds = Countries();
    QVERIFY(!ds->Locate(QStringLiteral("COD_PAIS"), Variant(51)));
    AddCountry(*ds, 51, QStringLiteral("Perú"), EncodeDate(2024, 5, 1), 1);
    ds->First();
    QVERIFY(ds->Locate(QStringLiteral("COD_PAIS"), Variant(51)));
    QCOMPARE(ds->FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("Perú"));
    ds->Edit();
    ds->FieldByName(QStringLiteral("COD_PAIS")).SetAsInteger(52);
    ds->Post();
    ds->First();
    QVERIFY(!ds->Locate(QStringLiteral("COD_PAIS"), Variant(51)));
    QVERIFY(ds->Locate(QStringLiteral("COD_PAIS"), Variant(52)));
}

void TstDataSet::locateUnknownFieldNamesIt()
{
    auto ds = Countries();
    try {
        ds->Locate(QStringLiteral("COD_PAIS;COD_DPTO"), Variant(std::vector<Variant>{Variant(57), Variant(1)}));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("COD_DPTO")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("CdsPaises")), qPrintable(e.Message()));
    }
}

void TstDataSet::locateTwoFieldsOverManyRowsIsFast()
{
    constexpr int Rows = 100000;
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_EMPR"), TFieldType::SmallInt));
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_TERC"), TFieldType::Float));
    ds.AddFieldDef(TFieldDef(QStringLiteral("NOM_TERC"), TFieldType::String, 40));
    TDataPacket packet;
    packet.fields = ds.FieldDefs();
    packet.rows.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        packet.rows.push_back(TRow{Variant(int16_t(1 + i % 2)), Variant(double(800000000 + i)),
                                   Variant(QStringLiteral("Tercero %1").arg(i))});
    ds.LoadPacket(std::move(packet));
    QCOMPARE(ds.RecordCount(), Rows);

    // Lookups spread over the rows, the last one included; the first builds
    // the index.
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int k = 0; k < 1000; ++k) {
        const int i = (k * 7919) % Rows;
        if (ds.Locate(QStringLiteral("COD_EMPR;COD_TERC"),
                      Variant(std::vector<Variant>{Variant(1 + i % 2), Variant(double(800000000 + i))}))
            && ds.FieldByName(QStringLiteral("NOM_TERC")).AsString() == QStringLiteral("Tercero %1").arg(i))
            ++found;
    }
    QVERIFY(ds.Locate(QStringLiteral("COD_EMPR;COD_TERC"),
                      Variant(std::vector<Variant>{Variant(2), Variant(double(800000000 + Rows - 1))})));
    QCOMPARE(ds.RecNo(), Rows);
    const qint64 locateNs = timer.nsecsElapsed();
    QCOMPARE(found, 1000);

    // Measured against passes over every row on the same machine at the same
    // moment, so load slows both: a search row by row needs about 500 of
    // them for these lookups, and the lookups must cost less than 50.
    timer.restart();
    int64_t sum = 0;
    for (int pass = 0; pass < 50; ++pass)
        for (ds.First(); !ds.Eof(); ds.Next())
            sum += ds.FieldByName(QStringLiteral("COD_EMPR")).AsInteger();
    const qint64 passesNs = timer.nsecsElapsed();
    QCOMPARE(sum, int64_t(50) * (Rows / 2 * 1 + Rows / 2 * 2));
    qInfo("1001 Locate calls on two fields over %d rows: %lld us; 50 passes over the rows: %lld us", Rows,
          locateNs / 1000, passesNs / 1000);
    QVERIFY2(locateNs < passesNs, qPrintable(QStringLiteral("%1 us against %2 us").arg(locateNs / 1000).arg(passesNs / 1000)));
}

void TstDataSet::lookupDoesNotMove()
{
    auto ds = Countries();
    QCOMPARE(ds->Lookup(QStringLiteral("COD_PAIS"), Variant(58), QStringLiteral("NOM_PAIS")).ToString(),
             QStringLiteral("Venezuela"));
    QVERIFY(ds->Lookup(QStringLiteral("COD_PAIS"), Variant(99), QStringLiteral("NOM_PAIS")).IsNull());
    QCOMPARE(ds->RecNo(), 1);
}

void TstDataSet::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("greater than zero") << "cod_pais > 0" << QStringList{"Colombia", "Venezuela"};
    QTest::newRow("equal") << "COD_PAIS = 58" << QStringList{"Venezuela"};
    QTest::newRow("not equal") << "COD_PAIS <> 58" << QStringList{"Colombia", "Sin país"};
    QTest::newRow("at most") << "COD_PAIS <= 57" << QStringList{"Colombia", "Sin país"};
    QTest::newRow("at least") << "COD_PAIS >= 58" << QStringList{"Venezuela"};
    QTest::newRow("less than") << "COD_PAIS < 57" << QStringList{"Sin país"};
    QTest::newRow("float") << "VAL_TASA > 1.5" << QStringList{"Venezuela"};
    QTest::newRow("negative literal") << "COD_PAIS > -1" << QStringList{"Colombia", "Venezuela", "Sin país"};
    QTest::newRow("text") << "NOM_PAIS = 'Colombia'" << QStringList{"Colombia"};
    QTest::newRow("AND") << "COD_PAIS > 0 AND VAL_TASA < 2" << QStringList{"Colombia"};
    QTest::newRow("and in lower case, three terms")
        << "COD_PAIS >= 0 and VAL_TASA >= 0 and NOM_PAIS <> 'Sin país'" << QStringList{"Colombia", "Venezuela"};
    QTest::newRow("and inside a quoted text") << "NOM_PAIS <> 'Trinidad and Tobago' AND COD_PAIS > 0"
                                              << QStringList{"Colombia", "Venezuela"};
    QTest::newRow("quoted text with a doubled quote") << "NOM_PAIS <> 'O''Higgins'"
                                                      << QStringList{"Colombia", "Venezuela", "Sin país"};
    QTest::newRow("no row passes") << "COD_PAIS > 100" << QStringList();
}

void TstDataSet::filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    auto ds = Countries();
    ds->SetFilter(filter);
    ds->SetFiltered(true);
    QCOMPARE(ds->RecordCount(), expected.size());
    QCOMPARE(Names(*ds), expected);
}

void TstDataSet::filterChangedWhileFilteredStartsOnTheFirstRow()
{
    auto ds = Countries();
    ds->SetFilter(QStringLiteral("COD_PAIS >= 0"));
    ds->SetFiltered(true);
    ds->Last();
    QCOMPARE(ds->RecNo(), 3);
    ds->SetFilter(QStringLiteral("COD_PAIS = 57"));
    QCOMPARE(ds->RecordCount(), 1);
    QCOMPARE(ds->RecNo(), 1);
    QCOMPARE(ds->FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("Colombia"));
}

void TstDataSet::filterOffShowsEveryRow()
{
    auto ds = Countries();
    ds->SetFilter(QStringLiteral("COD_PAIS = 58"));
    QCOMPARE(ds->RecordCount(), 3); // set but not on
    ds->SetFiltered(true);
    QCOMPARE(ds->RecordCount(), 1);
    ds->SetFiltered(false);
    QCOMPARE(ds->RecordCount(), 3);
}

void TstDataSet::filteredLocateSeesVisibleRowsOnly()
{
    auto ds = Countries();
    ds->SetFilter(QStringLiteral("COD_PAIS > 0"));
    ds->SetFiltered(true);
    QVERIFY(!ds->Locate(QStringLiteral("COD_PAIS"), Variant(0)));
    QVERIFY(ds->Locate(QStringLiteral("COD_PAIS"), Variant(58)));
    QCOMPARE(ds->RecNo(), 2);
}

void TstDataSet::unsupportedFilterFails()
{
    auto ds = Countries();
    ds->SetFilter(QStringLiteral("COD_PAIS IN (1, 2)"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->SetFiltered(true));
    ds->SetFiltered(false);
    ds->SetFilter(QStringLiteral("COD_DPTO > 0"));
    try {
        ds->SetFiltered(true);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("COD_DPTO")), qPrintable(e.Message()));
    }
}

void TstDataSet::trailingBlanksTrimmed_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << int(TFieldType::String) << "ADMIN   " << "ADMIN";
    QTest::newRow("fixed text") << int(TFieldType::FixedChar) << "VNMPLSOL  " << "VNMPLSOL";
    QTest::newRow("wide text") << int(TFieldType::WideString) << "año  " << "año";
    QTest::newRow("leading blanks stay") << int(TFieldType::String) << "  A  " << "  A";
    QTest::newRow("only blanks") << int(TFieldType::FixedChar) << "    " << "";
    QTest::newRow("tab stays") << int(TFieldType::String) << "A\t" << "A\t";
}

void TstDataSet::trailingBlanksTrimmed()
{
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_USUA"), TFieldType(type), 10));
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("COD_USUA")).SetAsString(value);
    ds.Post();
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_USUA")).AsString(), expected);
    QVERIFY(ds.Locate(QStringLiteral("COD_USUA"), Variant(expected)));

    // A packet from a provider: undeclared text columns lose them too.
    TClientDataSet fromPacket;
    TDataPacket packet;
    packet.fields << TFieldDef(QStringLiteral("COD_USUA"), TFieldType(type), 10);
    packet.rows.push_back(TRow{Variant(value)});
    fromPacket.LoadPacket(packet);
    QCOMPARE(fromPacket.FieldByName(QStringLiteral("COD_USUA")).AsString(), expected);
}

void TstDataSet::xmlRoundTripEveryFieldKind()
{
    struct Column
    {
        TFieldType type;
        Variant value;
    };
    const QList<Column> columns = {
        {TFieldType::String, Variant("texto <&> \"comillas\" 'y' ñ")},
        {TFieldType::FixedChar, Variant("FIJO")},
        {TFieldType::WideString, Variant(u"ancho €")},
        {TFieldType::ShortInt, Variant(int8_t(-100))},
        {TFieldType::Byte, Variant(uint8_t(250))},
        {TFieldType::SmallInt, Variant(int16_t(-32000))},
        {TFieldType::Word, Variant(uint16_t(65000))},
        {TFieldType::Integer, Variant(int32_t(-2000000000))},
        {TFieldType::LongWord, Variant(uint32_t(4000000000u))},
        {TFieldType::LargeInt, Variant(int64_t(9007199254740993LL))}, // 2^53 + 1
        {TFieldType::UInt64, Variant(uint64_t(18446744073709551615ULL))},
        {TFieldType::Single, Variant(1.25f)},
        {TFieldType::Float, Variant(0.1)},
        {TFieldType::Currency, Variant::FromCurrencyUnits(-12345678901234LL)},
        {TFieldType::BCD, Variant(1234.5)},
        {TFieldType::Date, Variant::FromDate(EncodeDate(2024, 2, 29))},
        {TFieldType::Time, Variant::FromDate(EncodeTime(13, 45, 30, 250))},
        {TFieldType::DateTime, Variant::FromDate(ComposeDateTime(EncodeDate(1999, 12, 31), EncodeTime(23, 59, 59, 0)))},
        {TFieldType::TimeStamp, Variant::FromDate(ComposeDateTime(EncodeDate(2024, 7, 1), EncodeTime(8, 0, 0, 123)))},
        {TFieldType::Boolean, Variant(true)},
        {TFieldType::Memo, Variant("línea 1\r\nlínea 2\tfin")},
        {TFieldType::WideMemo, Variant(u"memo ancho ✓")},
        {TFieldType::AutoInc, Variant(int32_t(77))},
        {TFieldType::Blob, Variant::FromBytes(QByteArray("\x00\x01\xff png", 8))},
    };
    TClientDataSet ds;
    for (int i = 0; i < columns.size(); ++i)
        ds.AddFieldDef(TFieldDef(QStringLiteral("F%1").arg(i), columns[i].type, IsTextType(columns[i].type) ? 60 : 0));
    ds.CreateDataSet();
    ds.Append();
    for (int i = 0; i < columns.size(); ++i)
        ds.Fields(i).SetValue(columns[i].value);
    ds.Post();
    ds.Append(); // a row of nulls
    ds.Post();

    TClientDataSet copy;
    copy.SetXMLData(ds.XMLData());
    QVERIFY(copy.Active());
    QCOMPARE(copy.RecordCount(), 2);
    QCOMPARE(copy.FieldCount(), columns.size());
    copy.First();
    for (int i = 0; i < columns.size(); ++i) {
        const QString what = QStringLiteral("%1 (%2)").arg(copy.Fields(i).FieldName(), FieldTypeName(columns[i].type));
        QVERIFY2(copy.Fields(i).DataType() == columns[i].type, qPrintable(what));
        QVERIFY2(copy.Fields(i).Value() == columns[i].value,
                 qPrintable(what + QStringLiteral(": ") + Describe(copy.Fields(i).Value())));
        QCOMPARE(copy.Fields(i).Value().kind(), columns[i].value.kind());
    }
    QCOMPARE(copy.Fields(13).Value().AsCurrencyUnits(), -12345678901234LL);
    QCOMPARE(copy.Fields(16).Value().AsDate(), EncodeTime(13, 45, 30, 250));
    copy.Next();
    for (int i = 0; i < columns.size(); ++i)
        QVERIFY2(copy.Fields(i).IsNull(), qPrintable(copy.Fields(i).FieldName()));
}

void TstDataSet::xmlRoundTripLongText()
{
    QString text;
    for (int i = 0; text.size() < 5000; ++i)
        text += QStringLiteral("<b>Error %1:</b>  cuenta \"5105\" & tercero 'N' sin configurar\r\n").arg(i);
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("TEX_EROR"), TFieldType::Memo));
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("TEX_EROR")).SetAsString(text);
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("TEX_EROR")).SetAsString(QString());
    ds.Post();

    TClientDataSet copy;
    copy.SetXMLData(ds.XMLData());
    QCOMPARE(copy.RecordCount(), 2);
    QCOMPARE(copy.FieldByName(QStringLiteral("TEX_EROR")).AsString(), text);
    copy.Next();
    QVERIFY(!copy.FieldByName(QStringLiteral("TEX_EROR")).IsNull()); // empty, not null
    QCOMPARE(copy.FieldByName(QStringLiteral("TEX_EROR")).AsString(), QString());
}

void TstDataSet::xmlDeclaredTextFieldLosesTrailingBlanks()
{
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"COD_USUA\" fieldtype=\"string\" WIDTH=\"8\"/>"
        "<FIELD attrname=\"COD_EMPR\" fieldtype=\"i2\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW COD_USUA=\"ADMIN   \" COD_EMPR=\"3\"/><ROW COD_EMPR=\"4\"/>"
        "</ROWDATA></DATAPACKET>");
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_USUA"), TFieldType::String, 8, QStringLiteral("Usuario")));
    ds.SetXMLData(xml);
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_USUA")).AsString(), QStringLiteral("ADMIN"));
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_USUA")).DisplayLabel(), QStringLiteral("Usuario"));
    QCOMPARE(ds.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 3);
    ds.Next();
    QVERIFY(ds.FieldByName(QStringLiteral("COD_USUA")).IsNull()); // attribute missing: null
}

void TstDataSet::xmlUnreadablePacketFails_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("not XML") << "this is not a packet";
    QTest::newRow("empty") << "";
    QTest::newRow("other root") << "<?xml version=\"1.0\"?><ROOT/>";
    QTest::newRow("cut short") << "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>";
    QTest::newRow("unknown field type")
        << "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"weird\"/></FIELDS>"
           "</METADATA><ROWDATA/></DATAPACKET>";
    QTest::newRow("number that is not one")
        << "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS>"
           "</METADATA><ROWDATA><ROW A=\"x1\"/></ROWDATA></DATAPACKET>";
    QTest::newRow("bad date")
        << "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"date\"/></FIELDS>"
           "</METADATA><ROWDATA><ROW A=\"2024-99-99\"/></ROWDATA></DATAPACKET>";
    // A row holds one attribute per name, so such a packet could not be
    // written back.
    QTest::newRow("two fields of one name")
        << "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
           "<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS>"
           "</METADATA><ROWDATA><ROW A=\"1\"/></ROWDATA></DATAPACKET>";
    QTest::newRow("two fields of one name in other letter case")
        << "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Cod\" fieldtype=\"i4\"/>"
           "<FIELD attrname=\"COD\" fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>";
}

void TstDataSet::xmlUnreadablePacketFails()
{
    QFETCH(QString, xml);
    auto ds = Countries();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->SetXMLData(xml));
    // The dataset keeps what it had.
    QVERIFY(ds->Active());
    QCOMPARE(ds->RecordCount(), 3);
}

void TstDataSet::wholeNumberOfItsDeclaredType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("kind");
    using T = TFieldType;
    using K = Variant::Kind;
    QTest::newRow("16 bits, in range") << int(T::SmallInt) << qlonglong(-32768) << int(K::Int16);
    // Wrapped, 65537 would read as 1: it keeps its width instead.
    QTest::newRow("16 bits, beyond") << int(T::SmallInt) << qlonglong(65537) << int(K::Int64);
    QTest::newRow("16 bits, below") << int(T::SmallInt) << qlonglong(-32769) << int(K::Int64);
    QTest::newRow("unsigned 16 bits, negative") << int(T::Word) << qlonglong(-1) << int(K::Int64);
    QTest::newRow("8 bits, beyond") << int(T::ShortInt) << qlonglong(128) << int(K::Int64);
    QTest::newRow("byte, in range") << int(T::Byte) << qlonglong(255) << int(K::UInt8);
    QTest::newRow("32 bits, in range") << int(T::Integer) << qlonglong(2147483647) << int(K::Int32);
    QTest::newRow("32 bits, beyond") << int(T::Integer) << qlonglong(2147483648LL) << int(K::Int64);
    QTest::newRow("unsigned 32 bits, in range") << int(T::LongWord) << qlonglong(4294967295LL) << int(K::UInt32);
}

void TstDataSet::wholeNumberOfItsDeclaredType()
{
    QFETCH(int, type);
    QFETCH(qlonglong, value);
    QFETCH(int, kind);
    const Variant v = CoerceToFieldType(Variant(int64_t(value)), TFieldType(type));
    QCOMPARE(int(v.kind()), kind);
    QCOMPARE(qlonglong(v.AsInt64()), value);
}

QTEST_MAIN(TstDataSet)
#include "tst_dataset.moc"
