// Names of countries and political divisions: the four lists loaded once
// through the application server (LocalQuerys), and the server's own
// lookup (DiviPol).

#include "appserver/Schema.h"
#include "framework/SDCOMConnection.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Exception.h"
#include "support/Database.h"

#include <QtTest>

namespace {

// Marks a code that was looked up without success. It differs from an empty name, which
// LocalQuerys gives for a locality that is null or 0.
const QString NotFound = QStringLiteral("NO EXISTE");

// Adds a country with fixed values in the other columns. The date of act_hora, 4 May 2020, is read
// back in listsAreTheModulesOwn, so the two must change together. The code is narrowed to 16 bits
// to suit the SmallInt parameter.
void InsertCountry(TConnection &db, int code, const QString &name)
{
    TParams p;
    p.Add(TParam(QStringLiteral("C"), TFieldType::SmallInt)).SetAsSmallInt(static_cast<int16_t>(code));
    p.Add(TParam(QStringLiteral("N"), TFieldType::String)).SetAsString(name);
    p.Add(TParam(QStringLiteral("H"), TFieldType::DateTime)).SetAsDateTime(EncodeDate(2020, 5, 4));
    db.ExecSQL(QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais, abr_pais, ind_pais, cod_mone, act_usua, act_hora, act_esta) "
                              "VALUES (:C, :N, 'AB', 57, 1, 'ADMIN', :H, 'A')"),
               p);
}

// One table holds three levels, told apart by which codes are 0: a department has municipality and
// locality 0, a municipality has locality 0, and a locality has all codes set. The name goes into
// nom_mpio at every level.
void InsertDivision(TConnection &db, int pais, int dpto, int mpio, int loca, const QString &name)
{
    TParams p;
    // The two arrays run in parallel, and their order gives each code its parameter: for 169, 5,
    // 1, 2, P is 169 and L is 2.
    const char *names[] = {"P", "D", "M", "L"};
    const int codes[] = {pais, dpto, mpio, loca};
    for (int i = 0; i < 4; ++i)
        p.Add(TParam(QLatin1String(names[i]), TFieldType::SmallInt)).SetAsSmallInt(static_cast<int16_t>(codes[i]));
    p.Add(TParam(QStringLiteral("N"), TFieldType::String)).SetAsString(name);
    db.ExecSQL(QStringLiteral("INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio) VALUES (:P, :D, :M, :L, :N)"), p);
}

// Gathers the four output strings of LocalQuerys, so that a lookup can be used as an expression.
struct Names
{
    QString pais, dpto, mpio, loca;
};

} // namespace

// Runs two ways to turn codes into names against a real database. LocalQuerys searches lists kept
// in the module after the first call, while DiviPol asks the server on each call and writes the
// answers into a dataset. Every test function and data row gets its own database, connection and
// module, so lists loaded by one never serve another.
class TestDiviPol : public QObject
{
    Q_OBJECT

private:
    TestSuite::Database m_data;
    std::unique_ptr<SDCOMConnection> m_server;
    std::unique_ptr<TDtmGnLibre> m_lib;

    // Builds a connection with the login of the test database but does not open it; the first
    // request does that. listsAreLoadedOnce relies on this to show that a second connection stays
    // unused.
    std::unique_ptr<SDCOMConnection> NewServerConnection() const
    {
        auto c = std::make_unique<SDCOMConnection>();
        c->ServerName = QStringLiteral("VNmPlSol.VNmPlSolDmr");
        c->SetLogin(TServerLogin{m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password(), QString()});
        return c;
    }

    // Starts from four empty strings each time, so a name left over from an earlier lookup cannot
    // pass as an answer. A failure leaves as an exception and returns no names.
    Names Lookup(TCustomRemoteServer *server, const Variant &pais, const Variant &dpto, const Variant &mpio, const Variant &loca)
    {
        Names n;
        m_lib->LocalQuerys(server, pais, dpto, mpio, loca, n.pais, n.dpto, n.mpio, n.loca);
        return n;
    }

    // A dataset in insert state with text fields to receive answers.
    static void PrepareTarget(TClientDataSet &target)
    {
        for (const char *name : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"})
            target.AddFieldDef(TFieldDef(QLatin1String(name), TFieldType::String, 40));
        target.CreateDataSet();
        // DiviPol writes into the current record, so the dataset must already be in insert state
        // when it is called.
        target.Append();
    }

private slots:
    // The rows are chosen for their gaps: country 862 has one department and no municipalities,
    // and municipality 2 of department 5 has no localities.
    void init()
    {
        VALTIQ_START_DATABASE(m_data, [](SDatabase &db) {
            InsertCountry(db, 169, QStringLiteral("COLOMBIA"));
            InsertCountry(db, 862, QStringLiteral("VENEZUELA"));
            // This row and the department of code 0 below exist so that the lists have something
            // to hide: a search for code 0 must fail although the table holds it.
            InsertCountry(db, 0, QStringLiteral("PAIS CERO"));
            InsertDivision(db, 169, 5, 0, 0, QStringLiteral("ANTIOQUIA"));
            InsertDivision(db, 169, 0, 0, 0, QStringLiteral("DEPARTAMENTO CERO"));
            InsertDivision(db, 169, 11, 0, 0, QStringLiteral("BOGOTA D.C."));
            InsertDivision(db, 169, 5, 1, 0, QStringLiteral("MEDELLIN"));
            InsertDivision(db, 169, 5, 2, 0, QStringLiteral("ABEJORRAL"));
            InsertDivision(db, 169, 11, 1, 0, QStringLiteral("BOGOTA"));
            InsertDivision(db, 169, 5, 1, 1, QStringLiteral("EL POBLADO"));
            InsertDivision(db, 169, 5, 1, 2, QStringLiteral("LAURELES"));
            InsertDivision(db, 862, 1, 0, 0, QStringLiteral("DISTRITO CAPITAL"));
        });
        m_server = NewServerConnection();
        m_lib = std::make_unique<TDtmGnLibre>();
    }

    // Released in reverse order of use: the module's lists refer to the connection, and the
    // connection works on the database, which therefore stops last.
    void cleanup()
    {
        m_lib.reset();
        m_server.reset();
        m_data.Stop();
    }

    // --- LocalQuerys.
    void localQuerys_data()
    {
        QTest::addColumn<Variant>("pais");
        QTest::addColumn<Variant>("dpto");
        QTest::addColumn<Variant>("mpio");
        QTest::addColumn<Variant>("loca");
        QTest::addColumn<QStringList>("expected"); // country, department, municipality, locality
        const auto i = [](int v) { return Variant(int32_t(v)); };
        QTest::newRow("every level found") << i(169) << i(5) << i(1) << i(2)
                                           << QStringList{"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "LAURELES"};
        QTest::newRow("locality null: empty") << i(169) << i(11) << i(1) << Variant::Null()
                                              << QStringList{"COLOMBIA", "BOGOTA D.C.", "BOGOTA", ""};
        // Locality 0 means that none was given, so the name is empty. A non-zero code without a
        // match, as in the next row, gives the not-found text.
        QTest::newRow("locality 0 without a match: empty") << i(169) << i(5) << i(1) << i(0)
                                                           << QStringList{"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""};
        QTest::newRow("locality not found") << i(169) << i(5) << i(2) << i(1)
                                            << QStringList{"COLOMBIA", "ANTIOQUIA", "ABEJORRAL", NotFound};
        QTest::newRow("municipality not found") << i(169) << i(5) << i(99) << Variant::Null()
                                                << QStringList{"COLOMBIA", "ANTIOQUIA", NotFound, ""};
        // Unlike locality 0, a municipality code of 0 counts as a failed search and gives the
        // not-found text.
        QTest::newRow("department code 0 is never found") << i(169) << i(0) << i(0) << Variant::Null()
                                                          << QStringList{"COLOMBIA", NotFound, NotFound, ""};
        QTest::newRow("country code 0 is never found") << i(0) << i(5) << i(1) << Variant::Null()
                                                       << QStringList{NotFound, NotFound, NotFound, ""};
        QTest::newRow("missing country: every level looked up") << i(170) << i(5) << i(1) << i(1)
                                                                << QStringList{NotFound, NotFound, NotFound, NotFound};
        // Department 5 exists only in country 169. The search must match the country as well, or
        // this row would find ANTIOQUIA.
        QTest::newRow("department of another country") << i(862) << i(5) << i(1) << Variant::Null()
                                                       << QStringList{"VENEZUELA", NotFound, NotFound, ""};
        // Codes match by value and not by the kind of the Variant: a 16-bit, an unsigned 8-bit, a
        // floating-point and a 64-bit number all find the rows that 32-bit codes find.
        QTest::newRow("codes of other kinds")
            << Variant(int16_t(169)) << Variant(uint8_t(5)) << Variant(1.0) << Variant(int64_t(1))
            << QStringList{"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "EL POBLADO"};
    }

    void localQuerys()
    {
        QFETCH(Variant, pais);
        QFETCH(Variant, dpto);
        QFETCH(Variant, mpio);
        QFETCH(Variant, loca);
        QFETCH(QStringList, expected);
        const Names n = Lookup(m_server.get(), pais, dpto, mpio, loca);
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        QCOMPARE((QStringList{n.pais, n.dpto, n.mpio, n.loca}), expected);
    }

    // Pins down the set-up of the four lists before and after loading. The statements are compared
    // character by character, so the repeated spaces in them count.
    void listsAreTheModulesOwn()
    {
        // Closed until the first lookup, with their statements and filters.
        const struct
        {
            SClientDataSet *list;
            const char *command;
            const char *filter;
        } lists[] = {
            {m_lib->QryPais, "select * from gn_paise", "cod_pais > 0"},
            {m_lib->QryDpto, "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0", "cod_dpto > 0"},
            {m_lib->QryMpio, "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0",
             "cod_mpio > 0"},
            {m_lib->QryLoca, "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0", "cod_loca > 0"},
        };
        for (const auto &l : lists) {
            QVERIFY(!l.list->Active());
            QCOMPARE(l.list->SQL(), QStringList{QString::fromUtf8(l.command)});
            QCOMPARE(l.list->Filter(), QString::fromUtf8(l.filter));
            QVERIFY(l.list->Filtered());
        }
        // One lookup opens all four lists, and from then on each of them holds the connection it
        // was loaded through.
        Lookup(m_server.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)), Variant(int32_t(1)));
        for (const auto &l : lists) {
            QVERIFY(l.list->Active());
            QCOMPARE(l.list->ProviderName(), QStringLiteral("DtsPTemporal"));
            QCOMPARE(l.list->RemoteServer(), m_server.get());
        }
        // The filters hide the rows of code 0.
        QCOMPARE(m_lib->QryPais->RecordCount(), 2);
        // The statement selects four departments, 5, 0 and 11 of country 169 and 1 of country 862.
        // The filter removes code 0 and leaves 3.
        QCOMPARE(m_lib->QryDpto->RecordCount(), 3);
        QCOMPARE(m_lib->QryMpio->RecordCount(), 3);
        QCOMPARE(m_lib->QryLoca->RecordCount(), 2);
        // Declared fields, and the localities' columns as the server gives them.
        QCOMPARE(m_lib->QryPais->FieldCount(), 8);
        QCOMPARE(m_lib->QryPais->FieldByName(QStringLiteral("cod_pais")).DataType(), TFieldType::SmallInt);
        QCOMPARE(m_lib->QryPais->FieldByName(QStringLiteral("nom_pais")).Size(), 40);
        QCOMPARE(m_lib->QryPais->FieldByName(QStringLiteral("act_hora")).AsDateTime(), EncodeDate(2020, 5, 4));
        QCOMPARE(m_lib->QryDpto->FieldByName(QStringLiteral("nom_mpio")).Size(), 30);
        QCOMPARE(m_lib->QryMpio->FieldByName(QStringLiteral("cod_mpio")).DataType(), TFieldType::SmallInt);
        QCOMPARE(m_lib->QryLoca->FieldCount(), 5);
    }

    // The lists act as a cache with no refresh: once they are open, neither the table nor the
    // connection passed in is looked at again.
    void listsAreLoadedOnce()
    {
        const Names first = Lookup(m_server.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)), Variant(int32_t(1)));
        QCOMPARE(first.loca, QStringLiteral("EL POBLADO"));
        // One round trip for each of the four lists. The count must still be 4 after the second
        // lookup.
        QCOMPARE(m_server->RoundTrips(), 4);

        // Rows added later are not seen, and another connection is not used.
        InsertDivision(m_data.Db(), 169, 5, 1, 3, QStringLiteral("BELEN"));
        auto other = NewServerConnection();
        const Names second = Lookup(other.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)), Variant(int32_t(3)));
        QCOMPARE(second.loca, NotFound);
        QCOMPARE(second.mpio, QStringLiteral("MEDELLIN"));
        // Both checks are needed: no request was sent, and the connection was not even opened.
        QCOMPARE(other->RoundTrips(), 0);
        QVERIFY(!other->Connected());
        QCOMPARE(m_server->RoundTrips(), 4);
        QCOMPARE(m_lib->QryLoca->RemoteServer(), m_server.get());
        // Even no connection at all.
        QCOMPARE(Lookup(nullptr, Variant(int32_t(862)), Variant(int32_t(1)), Variant(int32_t(0)), Variant::Null()).dpto,
                 QStringLiteral("DISTRITO CAPITAL"));
    }

    // The lists are public and their cursors move with each lookup, so code that reads them
    // directly depends on where the last search stopped.
    void nullLocalityLeavesTheLocalityCursor()
    {
        Lookup(m_server.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)), Variant(int32_t(2)));
        // The position is noted while the cursor is on locality 2, and a lookup with a null
        // locality must not search this list at all.
        const int recNo = m_lib->QryLoca->RecNo();
        QCOMPARE(m_lib->QryLoca->FieldByName(QStringLiteral("nom_mpio")).AsString(), QStringLiteral("LAURELES"));
        const Names n = Lookup(m_server.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)), Variant::Null());
        QCOMPARE(n.loca, QString());
        QCOMPARE(m_lib->QryLoca->RecNo(), recNo);
        // A locate moves the cursor to what it finds; a failed one leaves it.
        Lookup(m_server.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)), Variant(int32_t(9)));
        QCOMPARE(m_lib->QryLoca->FieldByName(QStringLiteral("nom_mpio")).AsString(), QStringLiteral("LAURELES"));
        QCOMPARE(m_lib->QryMpio->FieldByName(QStringLiteral("nom_mpio")).AsString(), QStringLiteral("MEDELLIN"));
    }

    // All four lists are opened before the first name is written, so a failure leaves the caller's
    // strings as they were. The letters a to d make any write visible.
    void listThatCannotOpenFailsBeforeAnyName()
    {
        Names n{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_lib->LocalQuerys(nullptr, Variant(int32_t(169)), Variant(int32_t(5)),
                                                                    Variant(int32_t(1)), Variant(int32_t(1)), n.pais, n.dpto,
                                                                    n.mpio, n.loca));
        QVERIFY(!m_lib->QryPais->Active());

        // A server error on the second list: the first stays open.
        m_data.Db().ExecSQL(QStringLiteral("DROP TABLE gn_divip"));
        // Caught by hand and not with the exception macro, because the message must also name the
        // table that failed.
        try {
            m_lib->LocalQuerys(m_server.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)),
                               Variant(int32_t(1)), n.pais, n.dpto, n.mpio, n.loca);
            QFAIL("a list that could not be loaded was not reported");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("gn_divip"), Qt::CaseInsensitive), qPrintable(e.Message()));
        }
        // The strings have been through two failed calls by now, one without a connection and one
        // with a missing table, and must still hold their letters.
        QCOMPARE((QStringList{n.pais, n.dpto, n.mpio, n.loca}), (QStringList{"a", "b", "c", "d"}));
        QVERIFY(m_lib->QryPais->Active());
        QVERIFY(!m_lib->QryDpto->Active());

        // Once the table is back, the lists still closed are loaded.
        TSchema::Create(m_data.Db());
        InsertDivision(m_data.Db(), 169, 5, 0, 0, QStringLiteral("ANTIOQUIA"));
        const Names again = Lookup(m_server.get(), Variant(int32_t(169)), Variant(int32_t(5)), Variant(int32_t(1)), Variant::Null());
        QCOMPARE((QStringList{again.pais, again.dpto, again.mpio}), (QStringList{"COLOMBIA", "ANTIOQUIA", NotFound}));
    }

    // --- DiviPol.
    void diviPolWritesTheAnswers_data()
    {
        QTest::addColumn<QList<Variant>>("values");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected"); // the four fields after the call
        const auto i = [](int v) { return Variant(int32_t(v)); };
        QTest::newRow("every level") << QList<Variant>{i(169), i(5), i(1), i(2)}
                                     << QStringList{"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"}
                                     << QStringList{"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "LAURELES"};
        QTest::newRow("country only") << QList<Variant>{i(862)} << QStringList{"NOM_PAIS"} << QStringList{"VENEZUELA", "", "", ""};
        // Answers go to fields by position and not by meaning: the first field named, nom_loca,
        // receives the first answer, the country. Field names match whatever their case.
        QTest::newRow("fields in another order, names in any case")
            << QList<Variant>{i(169), i(11)} << QStringList{"nom_loca", "Nom_Mpio"} << QStringList{"", "", "BOGOTA D.C.", "COLOMBIA"};
        // Answers beyond the last field are dropped without an error.
        QTest::newRow("fewer fields than answers") << QList<Variant>{i(169), i(5), i(1)} << QStringList{"NOM_PAIS"}
                                                   << QStringList{"COLOMBIA", "", "", ""};
        QTest::newRow("empty field list writes nothing") << QList<Variant>{i(169)} << QStringList{} << QStringList{"", "", "", ""};
    }

    // Checks all four fields, including those not asked for, which must stay empty.
    void diviPolWritesTheAnswers()
    {
        QFETCH(QList<Variant>, values);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        TClientDataSet target;
        PrepareTarget(target);
        m_lib->DiviPol(m_server.get(), target, std::vector<Variant>(values.begin(), values.end()), fields);
        // All levels travel in a single request, and it is sent even when the field list is empty.
        QCOMPARE(m_server->RoundTrips(), 1);
        // The record is filled but not posted; that is left to the caller.
        QCOMPARE(target.GetState(), TDataSet::State::Insert);
        QStringList got;
        for (const char *name : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"})
            got << target.FieldByName(QLatin1String(name)).AsString();
        QCOMPARE(got, expected);
    }

    void diviPolFailuresRaiseTheServersMessage_data()
    {
        QTest::addColumn<QList<Variant>>("values");
        QTest::addColumn<QString>("message");
        const auto i = [](int v) { return Variant(int32_t(v)); };
        // The null reaches the server as department 0, and the lookup fails although the table
        // holds a row with that code. LocalQuerys treats a null locality differently and gives an
        // empty name.
        QTest::newRow("a null travels as 0") << QList<Variant>{i(169), Variant::Null()}
                                             << QStringLiteral("No existe el departamento 0 del país 169");
        QTest::newRow("municipality not found") << QList<Variant>{i(169), i(5), i(99)}
                                                << QStringLiteral("No existe el municipio 99 del departamento 5 del país 169");
        QTest::newRow("too many values") << QList<Variant>{i(169), i(5), i(1), i(1), i(1)}
                                         << QStringLiteral("DiviPol: se esperan de 1 a 4 códigos (país, departamento, municipio, localidad)");
    }

    // The server's text must arrive unchanged, with nothing added in front or behind, so the whole
    // message is compared.
    void diviPolFailuresRaiseTheServersMessage()
    {
        QFETCH(QList<Variant>, values);
        QFETCH(QString, message);
        TClientDataSet target;
        PrepareTarget(target);
        try {
            m_lib->DiviPol(m_server.get(), target, std::vector<Variant>(values.begin(), values.end()),
                           QStringList{"NOM_PAIS", "NOM_DPTO"});
            QFAIL("a failed lookup was not reported");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
        // The error comes before any write, so even the country, which does exist for these codes,
        // is not filled in.
        QCOMPARE(target.FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QString());
    }

    // Fields are written one by one, so the second field fails only after the first has received
    // COLOMBIA. A caller that catches this error is left with a partly filled record.
    void diviPolWithMoreFieldsThanAnswers()
    {
        TClientDataSet target;
        PrepareTarget(target);
        QVERIFY_THROWS_EXCEPTION(EVariantError, m_lib->DiviPol(m_server.get(), target, {Variant(int32_t(169))},
                                                               QStringList{"NOM_PAIS", "NOM_DPTO"}));
        QCOMPARE(target.FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("COLOMBIA"));
    }

    // An unknown field name is reported by the dataset, and the message must contain that name so
    // that the caller's list can be corrected.
    void diviPolWithAFieldTheDatasetLacks()
    {
        TClientDataSet target;
        PrepareTarget(target);
        try {
            m_lib->DiviPol(m_server.get(), target, {Variant(int32_t(169))}, QStringList{"NOM_CIUDAD"});
            QFAIL("an unknown field was not reported");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("NOM_CIUDAD")), qPrintable(e.Message()));
        }
    }

    // DiviPol keeps no lists, so a null connection must raise an exception, whereas LocalQuerys
    // works without one once its lists are loaded.
    void diviPolNeedsAConnection()
    {
        TClientDataSet target;
        PrepareTarget(target);
        QVERIFY_THROWS_EXCEPTION(Exception, m_lib->DiviPol(nullptr, target, {Variant(int32_t(169))}, QStringList{"NOM_PAIS"}));
    }
};

QTEST_MAIN(TestDiviPol)
#include "tst_db_divipol.moc"
