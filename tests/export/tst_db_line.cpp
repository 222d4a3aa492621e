// The export data module in process, on a database whose schema is made in
// the test: the declarations of its datasets, the condition taken over from
// the movement grid's statement, the fixed-width line of each kind of group,
// the related items' names and the company in use changing during a run.
// No program is started, so a rule of the line is checked in milliseconds.

#include "support/ExportFixture.h"

#include "appserver/Schema.h"
#include "export/DtmNmPlSol.h"
#include "export/FixedWidthFormatter.h"
#include "framework/SDCOMConnection.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace ExportFixture;

// QtTest keeps the values of a data column in a QVariant, so addColumn and QFETCH need these list
// types to be metatypes. The macro specialises a Qt template, which is why it stands at global
// scope, outside the unnamed namespace, and ahead of lineOfAGroup_data.
Q_DECLARE_METATYPE(QList<ExportFixture::Movement>)
Q_DECLARE_METATYPE(QList<FlatFileRecord>)

namespace {

// Gives one text per declared field, in order of declaration: name, type, size and label. The
// two-argument arg() fills %1 and %2 in one pass, and the next two calls fill %3 and %4. A field
// without a label would end in a blank, which trimmed() takes off, so the expected texts read
// "COD_EMPR SmallInt 0".
QStringList FieldsOf(const SClientDataSet &ds)
{
    QStringList out;
    for (const TFieldDef &f : ds.FieldDefs())
        out << QStringLiteral("%1 %2 %3 %4").arg(f.name, FieldTypeName(f.type)).arg(f.size).arg(f.displayLabel).trimmed();
    return out;
}

// Parameters are listed by position, so a change of their order fails the comparison as much as a
// change of name or type does.
QStringList ParamsOf(const SClientDataSet &ds)
{
    QStringList out;
    const TParams &params = ds.Params();
    for (int i = 0; i < params.Count(); ++i)
        out << params[i].Name() + QLatin1Char(' ') + FieldTypeName(params[i].DataType());
    return out;
}

// The expected texts of QryNmNcmov, in the form FieldsOf gives. These fields carry labels, unlike
// those of SetUpFields, so a changed caption fails the test as well.
QStringList MovementFields()
{
    QStringList f{QStringLiteral("COD_CONT SmallInt 0 Código Contabilización"),
                  QStringLiteral("FEC_PROC DateTime 0 Fecha Proceso"),
                  QStringLiteral("COD_IPRO SmallInt 0 Identificación Proceso"),
                  QStringLiteral("CAM_RELA String 20 Campo Relación"),
                  QStringLiteral("COD_CONC SmallInt 0 Concepto"),
                  QStringLiteral("COD_CUEN String 30 Cuenta Contable")};
    for (int i = 1; i <= 5; ++i)
        f << QStringLiteral("SUB_CUE%1 String 20 SubCuenta %1").arg(i);
    f << QStringLiteral("TIP_CONT String 1 Tipo Contabilización") << QStringLiteral("TIP_REGI String 2 Tipo Registro")
      << QStringLiteral("VAL_TRAN Float 0 Valor Transacción") << QStringLiteral("NAT_TRAN String 1 Naturaleza Transacción")
      << QStringLiteral("COD_CCOS SmallInt 0 Centro Costo") << QStringLiteral("COD_TERC Float 0 Tercero")
      << QStringLiteral("OBS_ERVA String 250 Observaciones") << QStringLiteral("COD_CLAV String 15 Clave Contable")
      << QStringLiteral("MAN_SCME String 1 Maneja SMCE") << QStringLiteral("NRO_DOCU String 20 Nro. Documento")
      << QStringLiteral("FEC_DOCU DateTime 0 Fecha Documento") << QStringLiteral("EST_MOVI String 1 Estado Movimiento")
      << QStringLiteral("CCO_RELA String 30 Centro Costo Relacionado")
      << QStringLiteral("COD_TREL String 30 Tercero Relacionado");
    for (int i = 1; i <= 9; ++i)
        f << QStringLiteral("CAM_ADI%1 String 20 Campo Adicional %1").arg(i);
    // The tenth additional field stands apart from the loop because its name drops the I: the
    // pattern would give CAM_ADI10 where the column is CAM_AD10.
    f << QStringLiteral("CAM_AD10 String 20 Campo Adicional 10") << QStringLiteral("COD_TCXP String 2 Código Cuenta por Pagar");
    return f;
}

// No label follows the size here: the set-up's fields are declared without one, and FieldsOf trims
// the blank that would remain.
QStringList SetUpFields()
{
    QStringList f{QStringLiteral("ACT_USUA String 8"), QStringLiteral("ACT_HORA DateTime 0"),
                  QStringLiteral("ACT_ESTA String 1"), QStringLiteral("COD_EMPR SmallInt 0"),
                  QStringLiteral("COD_CONT SmallInt 0"), QStringLiteral("COD_CUEN String 30")};
    for (int i = 1; i <= 5; ++i)
        f << QStringLiteral("SUB_CUE%1 String 20").arg(i);
    f << QStringLiteral("NOM_CUEN String 60");
    for (const char *flag : {"NAT_CUEN", "MAN_CCOS", "MAN_TERC", "TIP_TERC"})
        f << QLatin1String(flag) + QStringLiteral(" String 1");
    f << QStringLiteral("NIT_TERC Float 0") << QStringLiteral("COD_CLAV String 15");
    for (const char *flag : {"MAN_BASE", "TIP_EMBA", "OBS_ACUM"})
        f << QLatin1String(flag) + QStringLiteral(" String 1");
    return f;
}

// The first 11 characters of an expected line. It is not the movement's own date: the two
// movements of 5 and 6 January in lineOfAGroup_data still give a line that starts with the 31st,
// the end of the period set in init().
const QString kDate = QStringLiteral("31 ene 2023");

// A movement's texts are C texts: a '~' in a movement's account stands for
// a NUL, put in by a bound update after the insert.
void InsertMovement(TConnection &db, const Movement &m)
{
    Insert(db, m);
    const QString account = QString::fromUtf8(m.cuen);
    if (!account.contains(QLatin1Char('~')))
        return;
    // The WHERE clause finds the row by the account as it was inserted, with its '~', so both
    // texts have to be bound. "5105~02" keeps its seven characters, the fifth of them now a NUL.
    TParams p;
    p.Add(TParam(QStringLiteral("N"))).SetAsString(QString(account).replace(QLatin1Char('~'), QChar(0)));
    p.Add(TParam(QStringLiteral("O"))).SetAsString(account);
    db.ExecSQL(QStringLiteral("UPDATE nm_ncmov SET COD_CUEN = :N WHERE COD_CUEN = :O"), p);
}

// Masters of this test besides those of the end-to-end tests: company 2
// carries third parties on account 51050601 and relates code 10 to payroll
// types; texts with control characters; a cost centre without a name.
void InsertOwnMasters(TConnection &db)
{
    // Company 2's rows differ from company 1's under the same keys, so a line shows which company
    // was read. Related code 101 is the payroll type MENSUAL here and the cost centre
    // ADMINISTRACION there, and third party 79555111 is of type E here and of type C there. The
    // last two rows serve the code 65537: cut to 16 bits it is 65537 - 65536 = 1, so a cut code
    // would find its account and write a line instead of being refused.
    const char *const statements[] = {
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (2, 10, '51050601', 'SUELDOS', 'S')",
        "INSERT INTO nm_nccon (COD_EMPR, COD_CONT, NOM_CONT, CAM_RELA) VALUES (2, 10, 'NOMINA', 'COD_TNOM')",
        "INSERT INTO nm_tnomi (cod_empr, cod_tnom, nom_tnom) VALUES (2, 101, 'MENSUAL')",
        "INSERT INTO gn_terce (cod_empr, cod_terc, dig_veri, tip_terc, nom_terc) VALUES (2, 79555111, 4, 'E', 'EMPLEADO')",
        "INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (1, 106, NULL)",
        // What a code of 65537 would pass for, were it cut to 16 bits.
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 1, '23650501', 'UNO', 'N')",
        "INSERT INTO nm_nccon (COD_EMPR, COD_CONT, NOM_CONT, CAM_RELA) VALUES (1, 1, 'UNO', 'COD_CCOS')",
    };
    for (const char *sql : statements)
        db.ExecSQL(QString::fromUtf8(sql));
    // The literal for 107 is in pieces because a hex escape takes in as many hex digits as follow:
    // "\x1BB" would be one escape. The name for 108 has 19 characters but 20 UTF-16 units. The
    // name field is 20 wide, so code that counted units would add no blank and leave the line one
    // character short once the pair had become a single '?'.
    const QList<std::pair<int, QString>> names{{105, QStringLiteral("LINEA\r\nDOS\tTRES")},
                                               {107, QStringLiteral("A\x1B" "B\x7F" "C") + QChar(0x85) + QStringLiteral("D")},
                                               {108, QStringLiteral("\U0001F600ABCDEFGHIJKLMNOPQR")}};
    for (const auto &[code, name] : names) {
        TParams p;
        p.Add(TParam(QStringLiteral("C"))).SetAsInteger(code);
        // A bound text reaches SQL Server through FreeTDS in the server's
        // code page, which lacks U+0085: there the name is a Unicode literal.
        if (TestSuite::IsMsSql()) {
            // Only the code is bound here. The name is spliced into the statement, so a name added
            // to this list must not contain an apostrophe, which would end the literal.
            db.ExecSQL(QStringLiteral("INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (1, :C, N'%1')").arg(name), p);
            continue;
        }
        p.Add(TParam(QStringLiteral("N"))).SetAsString(name);
        db.ExecSQL(QStringLiteral("INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (1, :C, :N)"), p);
    }
    // These accounts must exist in the set-up under code 10, or the movements of lineOfAGroup_data
    // that use them would be refused before a line is made. The NUL is joined on as a QChar
    // because "\0" followed by 02 in a literal would be read as the one octal escape \002.
    for (const QString &account : {QStringLiteral("5105\r\n01"), QStringLiteral("5105") + QChar(0) + QStringLiteral("02")}) {
        // A PostgreSQL text cannot hold a NUL, nor can one of Babelfish,
        // which keeps its texts in PostgreSQL (SQL Server's can).
        if ((TestSuite::OnPgEngine() || TestSuite::IsMsSql()) && account.contains(QChar(0)))
            continue;
        TParams p;
        p.Add(TParam(QStringLiteral("A"))).SetAsString(account);
        db.ExecSQL(QStringLiteral("INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) "
                                  "VALUES (1, 10, :A, 'CONTROL', 'N')"),
                   p);
    }
}

} // namespace

// QtTest runs init() and cleanup() around each data row, but initTestCase() and cleanupTestCase()
// once. The database with its masters, the server connection and the statement dataset are
// therefore shared by the rows, while the movements and the data module are new for each. A test
// that alters shared state has to leave it where init() can put it right.
class TstLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // QtTest pairs the slots by name: declarations_data() fills a table and declarations() runs
    // once per row of it. Renaming one of a pair without the other leaves the test without its
    // data.
    void declarations_data();
    void declarations();
    void conditionOfTheGridStatement_data();
    void conditionOfTheGridStatement();
    void lineOfAGroup_data();
    void lineOfAGroup();
    void valueBeyondItsField_data();
    void valueBeyondItsField();
    void relatedName_data();
    void relatedName();
    void companyChangesDuringARun_data();
    void companyChangesDuringARun();

private:
    // The lines the groups of `movements` give, and the log entries.
    QStringList Export(const QList<Movement> &movements, QStringList *entries = nullptr);

    // The members are declared in the order in which they are made, so that their destruction,
    // which goes in reverse, agrees with the order cleanupTestCase() uses.
    std::unique_ptr<TestSuite::Root> m_root;
    // The test's own way into the database, for the schema, the masters and the movements. The
    // module reads through m_server instead.
    std::unique_ptr<TConnection> m_db;
    std::unique_ptr<SDCOMConnection> m_server;
    std::unique_ptr<SClientDataSet> m_consulta;
    std::unique_ptr<TDtmGnLibre> m_lib;
    std::unique_ptr<TDtmNmPlSol> m_dtm;
};

// The schema comes before the masters, which fill its tables. An exception is turned into a QFAIL,
// which carries the database's message into the report and leaves the function, so that nothing
// further is built on half a database.
void TstLine::initTestCase()
{
    VALTIQ_REQUIRE_DATABASE();
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    try {
        m_root->Configure(*m_db);
        TSchema::Create(*m_db);
        InsertMasters(*m_db);
        InsertOwnMasters(*m_db);
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
    m_server = std::make_unique<SDCOMConnection>();
    m_server->ServerName = QStringLiteral("VNmPlSol.VNmPlSolDmr");
    // The login takes its values from the same root that configured m_db, so the module reads the
    // database this test fills.
    m_server->SetLogin(TServerLogin{m_root->Alias(), m_root->User(), m_root->Password(), QString()});
    // The statement dataset of the process form.
    m_consulta = std::make_unique<SClientDataSet>();
    m_consulta->setObjectName(QStringLiteral("QryConsulta"));
    m_consulta->SetProviderName(QStringLiteral("DtsPConsulta"));
    m_consulta->SetRemoteServer(m_server.get());
    m_lib = std::make_unique<TDtmGnLibre>();
    // The global pointer does not own the module, m_lib does. It has to be set before the first
    // init(), which calls through it.
    DtmGnLibre = m_lib.get();
}

// Brings a row to a known start: no movements, company 1 in use, a new data module over the shared
// connection, and a period of 1 to 31 January.
void TstLine::init()
{
    // The run groups whatever movements it finds in the period, so rows left from an earlier test
    // would add lines or change sums. The masters stay.
    m_db->ExecSQL(QStringLiteral("DELETE FROM nm_ncmov"));
    // The tag is the company in use. relatedName() and companyChangesDuringARun() change it, and
    // this puts it back to 1 for the next row.
    Application()->SetTag(1);
    m_dtm = std::make_unique<TDtmNmPlSol>();
    DtmNmPlSol = m_dtm.get();
    m_dtm->SetRemoteServer(m_server.get());
    // The module does not own this dataset. CampoRelacionado() writes its statement into it, and
    // relatedName() reads that statement back from here.
    m_dtm->QryConsulta = m_consulta.get();
    // Both ends of the period belong to it, since the condition uses >= and <=. Most of the test's
    // movements are dated on the last day, so an upper end that was left out would show at once.
    m_dtm->gDtFecInic = Jan(1);
    m_dtm->gDtFecFina = Jan(31);
    m_dtm->QryNmNcmco->Close();
    // The list holds the value for CODEMPR, the one parameter of the set-up's statement. Without
    // the set-up of company 1 the accounts of the tests would not be found.
    DtmGnLibre->ReConsultar(*m_dtm->QryNmNcmco, {Variant(int32_t(1))});
    // DtmGnLibre lives through all the rows and holds the log, and the tests compare the entries
    // exactly, so the log has to start anew for each row.
    DtmGnLibre->InicLog();
}

// The module goes ahead of the server connection and the statement dataset it points to, which
// stay for the next row.
void TstLine::cleanup()
{
    m_dtm.reset();
}

// What uses something goes before the thing it uses: the statement dataset before the server
// connection, and both connections before the root their settings came from. The global pointer is
// cleared first, so that it never points to a deleted module.
void TstLine::cleanupTestCase()
{
    DtmGnLibre = nullptr;
    m_lib.reset();
    m_consulta.reset();
    m_server.reset();
    m_db.reset();
    m_root.reset();
}

// A whole run, with steps whose order matters. The movements go in first, because
// GenerarQueryDatos() opens the grouped query. Procesar() needs that query and an open file, and
// the file is read only after Close(). An empty list is allowed, for a test that has put in its
// movements itself. The lines come back sorted, since the grouped query has no ordering, so a
// caller that expects several has to sort its own.
QStringList TstLine::Export(const QList<Movement> &movements, QStringList *entries)
{
    for (const Movement &m : movements)
        InsertMovement(*m_db, m);
    const QString path = m_root->Path(QStringLiteral("line.txt"));
    m_dtm->GenerarQueryDatos();
    m_dtm->gTxArcData.Assign(path);
    m_dtm->gTxArcData.Rewrite();
    m_dtm->Procesar();
    m_dtm->gTxArcData.Close();

    // The refusals of a run end up as rows of this list, whose TXT_ERRO is the message the tests
    // compare. Clearing first keeps a caller's earlier entries out of the result.
    if (entries) {
        entries->clear();
        TClientDataSet &list = *DtmGnLibre->CdsRptErrores;
        for (list.First(); !list.Eof(); list.Next())
            *entries << list.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
    }
    const QByteArray bytes = ReadBytes(path);
    const QString ends = LineEndProblem(bytes);
    if (!ends.isEmpty())
        qWarning("%s", qPrintable(ends));
    QStringList lines;
    // Latin-1 maps each byte to one character, so the size of a returned text is the width of the
    // line in bytes, and no byte is lost whatever code page the file is in.
    for (const QByteArray &l : SortedLines(bytes))
        lines << QString::fromLatin1(l);
    return lines;
}

// The statements are compared character for character, so the trailing blank after :FECFINA and
// the lines holding one blank are part of what is expected. A blank tidied away in the module
// makes a row fail.
void TstLine::declarations_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("fields");
    using L = QStringList;
    QTest::newRow("movements of the grid")
        << "QryNmNcmov" << "DtsPNmNcmov"
        << L{"SELECT *", "  FROM NM_NCMOV", "WHERE FEC_PROC >= :FECINIC", "  AND FEC_PROC <= :FECFINA "}
        << L{"FECINIC DateTime", "FECFINA DateTime"} << MovementFields();
    // No statement or parameter is declared for this dataset, only its fields: GenerarQueryDatos()
    // writes the statement at run time, as conditionOfTheGridStatement() checks.
    QTest::newRow("grouped movements")
        << "QryData" << "DtsPData" << L{} << L{}
        << L{"cod_cont SmallInt 0", "nat_tran String 1", "cod_cuen String 30", "cod_terc Float 0", "val_tran Float 0",
             "cco_rela String 30", "cam_rela String 20"};
    QTest::newRow("accounting set-up")
        << "QryNmNcmco" << "DtsPNmNcmco" << L{"SELECT * FROM NM_NCMCO", "WHERE COD_EMPR = :CODEMPR"}
        << L{"CODEMPR SmallInt"} << SetUpFields();
    QTest::newRow("accounting code")
        << "QryNmNccon" << "DtsPNmNccon"
        << L{"SELECT NOM_CONT, CAM_RELA, COD_EMPR, COD_CONT", "FROM NM_NCCON",
             "WHERE COD_EMPR = :CODEMPR AND COD_CONT = :CODCONT"}
        << L{"CODEMPR SmallInt", "CODCONT SmallInt"}
        << L{"NOM_CONT String 40", "CAM_RELA String 8", "COD_EMPR SmallInt 0", "COD_CONT SmallInt 0"};
    QTest::newRow("third party")
        << "QryGnTerce" << "DtsPGnTerce"
        << L{"select cod_terc, dig_veri, tip_terc", "from gn_terce", "where cod_empr = :CODEMPR", "  and cod_terc = :CODTERC"}
        << L{"CODEMPR SmallInt", "CODTERC Float"} << L{"cod_terc Float 0", "dig_veri SmallInt 0", "tip_terc String 1"};
    // The declared fields can be fewer than the selected columns: nine are selected here and five
    // declared.
    QTest::newRow("movements, not used by the run")
        << "QryNmMovto" << "DtsPNmMovto"
        << L{"select cod_conc, cod_cuen, cod_ccos, cod_cont, tip_cont, cod_terc,", "val_tran, nat_tran, obs_erva",
             "from nm_ncmov", "where fec_proc >= :FECINIC", "  and fec_proc <= :FECFINA", " ", " "}
        << L{"FECINIC DateTime", "FECFINA DateTime"}
        << L{"cod_conc SmallInt 0 Concepto", "cod_cuen String 16 Cuenta", "cod_ccos SmallInt 0 Centro de Costo",
             "val_tran Float 0 Valor", "nat_tran String 1 Naturaleza"};
    QTest::newRow("accounts, not used by the run")
        << "QryNmCtaco" << "DtsPNmCtaco" << L{"select cod_cuen, man_terc", "from nm_ctaco", "where cod_empr = :CODEMPR"}
        << L{"CODEMPR SmallInt"} << L{"cod_cuen String 16", "man_terc String 1"};
    QTest::newRow("accounting codes, not used by the run")
        << "QryNmNcconC" << "DtsPNmNcconC"
        << L{"SELECT COD_CONT, NOM_CONT", "  FROM NM_NCCON", " WHERE COD_EMPR = :PSMCOD_EMPR"}
        << L{"PSMCOD_EMPR SmallInt"} << L{"COD_CONT SmallInt 0", "NOM_CONT String 40"};
}

// The dataset is looked up by object name among the module's direct children, so renaming it or
// giving it another owner fails here. QVERIFY2 leaves the function before a null pointer could be
// used.
void TstLine::declarations()
{
    QFETCH(QString, dataset);
    QFETCH(QString, provider);
    QFETCH(QStringList, sql);
    QFETCH(QStringList, params);
    QFETCH(QStringList, fields);
    auto *ds = m_dtm->findChild<SClientDataSet *>(dataset, Qt::FindDirectChildrenOnly);
    QVERIFY2(ds, qPrintable(dataset));
    QCOMPARE(ds->ProviderName(), provider);
    QCOMPARE(ds->SQL(), sql);
    QCOMPARE(ParamsOf(*ds), params);
    QCOMPARE(FieldsOf(*ds), fields);
    // init() hands the server over once, to the module. This checks that it reached the dataset of
    // the row.
    QCOMPARE(ds->RemoteServer(), m_server.get());
}

// The condition runs from WHERE up to ORDER BY, in the letters of the statement, with CR LF after
// each line it takes in full. An ordering on a line of its own leaves the CR LF before it. One
// that follows on the same line is cut where it starts, so "GROUP BY COD_CONT ORDER BY COD_CONT"
// leaves "GROUP BY COD_CONT " with its blank and no line end.
void TstLine::conditionOfTheGridStatement_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("condition");
    using L = QStringList;
    QTest::newRow("as declared") << L{"SELECT *", "  FROM NM_NCMOV", "WHERE FEC_PROC >= :FECINIC", "  AND FEC_PROC <= :FECFINA "}
                                 << "WHERE FEC_PROC >= :FECINIC\r\n  AND FEC_PROC <= :FECFINA \r\n";
    QTest::newRow("followed by an ordering")
        << L{"SELECT *", "  FROM NM_NCMOV", "where fec_proc >= :FECINIC", "  and fec_proc <= :FECFINA ", "order by fec_proc"}
        << "where fec_proc >= :FECINIC\r\n  and fec_proc <= :FECFINA \r\n";
    // In upper case "straße" becomes "STRASSE", one character longer. A position found in an
    // upper-case copy and used on the original would be one too far, and the condition would begin
    // with "here" instead of "Where".
    QTest::newRow("a letter that grows in upper case before the condition")
        << L{"SELECT 'straße' AS s, NM_NCMOV.* FROM NM_NCMOV", "Where FEC_PROC >= :FECINIC AND FEC_PROC <= :FECFINA",
             "ORDER BY COD_CONT"}
        << "Where FEC_PROC >= :FECINIC AND FEC_PROC <= :FECFINA\r\n";
    QTest::newRow("a grouping stays in the condition")
        << L{"SELECT COD_CONT FROM NM_NCMOV WHERE FEC_PROC >= :FECINIC AND FEC_PROC <= :FECFINA",
             "GROUP BY COD_CONT ORDER BY COD_CONT"}
        << "WHERE FEC_PROC >= :FECINIC AND FEC_PROC <= :FECFINA\r\nGROUP BY COD_CONT ";
    QTest::newRow("no condition") << L{"SELECT * FROM NM_NCMOV ORDER BY FEC_PROC"} << "";
}

void TstLine::conditionOfTheGridStatement()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, condition);
    m_dtm->QryNmNcmov->SetSQL(sql);
    QCOMPARE(m_dtm->SentenciaWhere(), condition);
    // These rows check SentenciaWhere() alone. A condition with a GROUP BY of its own cannot stand
    // before the run's, because a SELECT takes only one.
    if (condition.isEmpty() || condition.contains(QLatin1String("GROUP BY")))
        return;
    // The run's grouped query takes the condition, without the ordering.
    m_dtm->GenerarQueryDatos();
    // The condition is a single entry of the list, with its line breaks inside it. The six columns
    // selected beside the sum are the six grouped by, as SQL demands. The outer parentheses keep
    // the commas of the braces from being read as further arguments of the macro.
    QCOMPARE(m_dtm->QryData->SQL(),
             (QStringList{QStringLiteral("select cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela, sum(val_tran) as val_tran"),
                          QStringLiteral("from nm_ncmov"), condition,
                          QStringLiteral("group by cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela")}));
    // GenerarQueryDatos() also opens the query, so this proves that the engine accepted the
    // composed statement and its parameters.
    QVERIFY(m_dtm->QryData->Active());
}

// The line a group must give, as the record of its fields.
static FlatFileRecord Line(const char *account, std::optional<double> debit, std::optional<double> credit, const char *type,
                    std::optional<double> thirdParty, const char *separator, int16_t checkDigit, const char *costCentre,
                    const char *name)
{
    FlatFileRecord r;
    r.date = kDate;
    r.account = QString::fromUtf8(account);
    r.debit = debit;
    r.credit = credit;
    r.thirdPartyType = QString::fromUtf8(type);
    r.thirdParty = thirdParty;
    r.separator = QString::fromUtf8(separator);
    r.checkDigit = checkDigit;
    r.costCentre = QString::fromUtf8(costCentre);
    r.relatedName = QString::fromUtf8(name);
    return r;
}

// A movement reads: accounting code, date, nature, account, third party, amount, cost centre,
// related code. The cost centre is printed as it stands. The related code is looked up in the
// table that belongs to the accounting code, and the name found goes near the end of the line. So
// {20, ..., "102", "1"} prints 102 and the name of payroll type 1, QUINCENAL.
void TstLine::lineOfAGroup_data()
{
    QTest::addColumn<QList<Movement>>("movements");
    QTest::addColumn<QList<FlatFileRecord>>("lines");
    QTest::addColumn<QString>("entry");
    using M = QList<Movement>;
    using L = QList<FlatFileRecord>;
    const std::optional<double> none;
    const char *const admin = "ADMINISTRACION";
    // Company 1: account 51050601 carries a third party (code 10, cost
    // centres), 23650501 does not; 900123456 is of type N with check digit 7.
    QTest::newRow("debit") << M{{10, Jan(31), "D", "51050601", 900123456, 1234567.5, "101", "101"}}
                           << L{Line("51050601", 1234567.5, none, "NIT", 900123456, "-", 7, "101", admin)} << "";
    // The date is not among the columns grouped by, so the movements of two days fall into one
    // group: 1000000 + 234567.5 = 1234567.5.
    QTest::newRow("two movements of one group add up")
        << M{{10, Jan(5), "D", "51050601", 900123456, 1000000, "101", "101"},
             {10, Jan(6), "D", "51050601", 900123456, 234567.5, "101", "101"}}
        << L{Line("51050601", 1234567.5, none, "NIT", 900123456, "-", 7, "101", admin)} << "";
    QTest::newRow("credit") << M{{10, Jan(31), "C", "51050601", 900123456, 1234567.5, "101", "101"}}
                            << L{Line("51050601", none, 1234567.5, "NIT", 900123456, "-", 7, "101", admin)} << "";
    // Only a capital D makes a debit. Another letter puts the amount in the credit field.
    QTest::newRow("lower-case d is a credit") << M{{10, Jan(31), "d", "23650501", none, 3, "101", "101"}}
                                              << L{Line("23650501", none, 3, "NIT", none, "-", 0, "101", admin)} << "";
    // Type C has no check digit in the line: a separator '0' and a digit 0 fill the two places
    // where "-7" stands for type N.
    QTest::newRow("type C") << M{{10, Jan(31), "D", "51050601", 79555111, 100, "101", "101"}}
                            << L{Line("51050601", 100, none, "CC ", 79555111, "0", 0, "101", admin)} << "";
    QTest::newRow("type E, payroll type") << M{{20, Jan(31), "C", "51050602", 800111222, 250.75, "102", "1"}}
                                          << L{Line("51050602", none, 250.75, "EXT", 800111222, "-", 3, "102", "QUINCENAL")}
                                          << "";
    QTest::newRow("type T, expense group")
        << M{{30, Jan(31), "D", "51050603", 4111222333.0, 0.5, "", "5"}}
        << L{Line("51050603", 0.5, none, "TAR", 4111222333.0, "-", 5, "", "GASTOS GENERALES")} << "";
    // The type is an empty text and not three blanks, so what follows moves to the left and the
    // line is three characters shorter, which lineOfAGroup() allows for.
    QTest::newRow("another type: no field 5") << M{{10, Jan(31), "D", "51050601", 123456, 10, "101", "101"}}
                                              << L{Line("51050601", 10, none, "", 123456, "-", 9, "101", admin)} << "";
    // The account carries no third party, so the number is not looked for in the master. It is
    // printed as it came, with the fixed type NIT and a check digit of 0.
    QTest::newRow("account without third party") << M{{10, Jan(31), "C", "23650501", 555, 75, "101", "101"}}
                                                 << L{Line("23650501", none, 75, "NIT", 555, "-", 0, "101", admin)} << "";
    QTest::newRow("null third party") << M{{10, Jan(31), "D", "23650501", none, 80, "101", "101"}}
                                      << L{Line("23650501", 80, none, "NIT", none, "-", 0, "101", admin)} << "";
    QTest::newRow("negative amount") << M{{10, Jan(31), "D", "23650501", 555, -1234.5, "101", "101"}}
                                     << L{Line("23650501", -1234.5, none, "NIT", 555, "-", 0, "101", admin)} << "";
    // Nine digits, the point and two decimals make 12 characters, exactly the field. The refused
    // amounts further down have one character more.
    QTest::newRow("the largest amount the field holds")
        << M{{10, Jan(31), "C", "23650501", none, 999999999.99, "101", "101"}}
        << L{Line("23650501", none, 999999999.99, "NIT", none, "-", 0, "101", admin)} << "";
    // Texts longer than their fields do not widen the line: the account has 12 places and the cost
    // centre 9, and lineOfAGroup() still expects the usual width. Amounts are treated otherwise,
    // since a shortened number would be a different one.
    QTest::newRow("account of 15 characters, cost centre of 12")
        << M{{10, Jan(31), "D", "510506010203040", none, 1, "CENTRO-00101", "101"}}
        << L{Line("510506010203040", 1, none, "NIT", none, "-", 0, "CENTRO-00101", admin)} << "";
    QTest::newRow("name of 26 characters")
        << M{{10, Jan(31), "D", "23650501", none, 2, "101", "102"}}
        << L{Line("23650501", 2, none, "NIT", none, "-", 0, "101", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")} << "";
    // A related name that is not found is no error: the line is written with blanks in its place
    // and the log stays empty.
    QTest::newRow("cost centre without a row") << M{{10, Jan(31), "D", "23650501", none, 2, "101", "999"}}
                                               << L{Line("23650501", 2, none, "NIT", none, "-", 0, "101", "")} << "";
    QTest::newRow("cost centre whose name is null") << M{{10, Jan(31), "D", "23650501", none, 2, "101", "106"}}
                                                    << L{Line("23650501", 2, none, "NIT", none, "-", 0, "101", "")} << "";
    QTest::newRow("kind without names") << M{{40, Jan(31), "D", "23650502", none, 5, "101", "7"}}
                                        << L{Line("23650502", 5, none, "NIT", none, "-", 0, "101", "")} << "";
    // Control characters of the database's texts are blanks in the line.
    QTest::newRow("line ends in the related name") << M{{10, Jan(31), "D", "23650501", none, 4, "101", "105"}}
                                                   << L{Line("23650501", 4, none, "NIT", none, "-", 0, "101", "LINEA  DOS TRES")}
                                                   << "";
    // Each control character gives one blank, so the name keeps its length: A, escape, B, delete,
    // C, U+0085, D becomes "A B C D".
    QTest::newRow("escape, delete and a C1 control in the related name")
        << M{{10, Jan(31), "D", "23650501", none, 4, "101", "107"}}
        << L{Line("23650501", 4, none, "NIT", none, "-", 0, "101", "A B C D")} << "";
    QTest::newRow("line end in the account and a tab in the cost centre")
        << M{{10, Jan(31), "D", "5105\r\n01", none, 4, "1\t1", "101"}}
        << L{Line("5105  01", 4, none, "NIT", none, "-", 0, "1 1", admin)} << "";
    if (!TestSuite::OnPgEngine() && !TestSuite::IsMsSql())
        QTest::newRow("NUL in the account") << M{{10, Jan(31), "D", "5105~02", none, 4, "101", "101"}}
                                            << L{Line("5105 02", 4, none, "NIT", none, "-", 0, "101", admin)} << "";
    // Characters outside the Basic Multilingual Plane are one '?' each, and
    // count one in their field's width.
    // Through FreeTDS a bound text goes in the server's code page, which has
    // no character outside the plane.
    if (!TestSuite::IsMsSql())
        QTest::newRow("outside the plane: a cost centre of 8, a name of 19")
        << M{{10, Jan(31), "D", "23650501", none, 2, "\xF0\x9D\x84\x9E" "CENTRO1", "108"}}
        << L{Line("23650501", 2, none, "NIT", none, "-", 0, "?CENTRO1", "?ABCDEFGHIJKLMNOPQR")} << "";
    // Groups that fail write no line and one entry.
    QTest::newRow("account missing from the set-up") << M{{10, Jan(31), "D", "99999999", none, 7, "101", "101"}} << L{}
                                                     << "Cuenta Contable no Existe en Maestro de Cuentas. [99999999]";
    // Account 51050601 carries a third party, so the master is asked, and a number without a row
    // there refuses the group.
    QTest::newRow("third party missing from the master") << M{{10, Jan(31), "D", "51050601", 111, 8, "101", "101"}} << L{}
                                                         << "Tercero no Existe en Maestro de Tercero. [111]";
    QTest::newRow("null third party on an account that carries one")
        << M{{10, Jan(31), "D", "51050601", none, 8, "101", "101"}} << L{} << "Tercero no Existe en Maestro de Tercero. []";
    // An account is set up per accounting code. 23650501 exists under code 10 but not under 40, so
    // one group gives a line and the other an entry, and the refusal does not stop the run.
    QTest::newRow("one account under two codes, one of them not set up")
        << M{{10, Jan(31), "D", "23650501", none, 2, "101", "101"}, {40, Jan(31), "D", "23650501", none, 3, "101", "101"}}
        << L{Line("23650501", 2, none, "NIT", none, "-", 0, "101", admin)}
        << "Cuenta Contable no Existe en Maestro de Cuentas. [23650501]";
    QTest::newRow("account and third party missing: the account's message")
        << M{{10, Jan(31), "C", "99999998", 111, 10, "101", "101"}} << L{}
        << "Cuenta Contable no Existe en Maestro de Cuentas. [99999998]";
    // An amount or a third party its field cannot hold is refused, not cut.
    QTest::newRow("amount of 13 characters")
        << M{{10, Jan(31), "C", "23650501", none, 1234567890.12, "101", "101"}} << L{}
        << "Valor de Crédito no Cabe en los 12 Caracteres del Campo. [1234567890.12] Cuenta [23650501]";
    QTest::newRow("billions")
        << M{{10, Jan(31), "D", "23650501", none, 2953642396.84, "101", "101"}} << L{}
        << "Valor de Débito no Cabe en los 12 Caracteres del Campo. [2953642396.84] Cuenta [23650501]";
    // The number itself is below a billion and has nine digits before the point. It is the rounded
    // text, 1000000000.00, that has 13 characters, so the width has to be checked after rounding.
    QTest::newRow("rounds up to 13 characters")
        << M{{10, Jan(31), "D", "23650501", none, 999999999.995, "101", "101"}} << L{}
        << "Valor de Débito no Cabe en los 12 Caracteres del Campo. [1000000000.00] Cuenta [23650501]";
    // The sign takes a place too: "-123456789.50" is one sign, nine digits, the point and two
    // decimals, 13 in all.
    QTest::newRow("a negative amount of 13 characters")
        << M{{10, Jan(31), "D", "23650501", none, -123456789.5, "101", "101"}} << L{}
        << "Valor de Débito no Cabe en los 12 Caracteres del Campo. [-123456789.50] Cuenta [23650501]";
    QTest::newRow("third party of 13 digits")
        << M{{10, Jan(31), "D", "23650501", 1234567890123.0, 1, "101", "101"}} << L{}
        << "Valor de Tercero no Cabe en los 12 Caracteres del Campo. [1234567890123] Cuenta [23650501]";
}

// The expected lines are made with the formatter, so this test checks which values reach each
// field. They are not sorted, which holds only while no row expects more than one line.
void TstLine::lineOfAGroup()
{
    QFETCH(QList<Movement>, movements);
    QFETCH(QList<FlatFileRecord>, lines);
    QFETCH(QString, entry);
    QStringList entries;
    const QStringList written = Export(movements, &entries);
    QStringList wanted;
    FixedWidthFormatter formatter;
    for (const FlatFileRecord &r : lines)
        wanted << formatter.Line(r);
    // The expected text takes the way of the file: encoded in code page 1252, then read with one
    // character per byte, as Export() reads the file. Without this a character whose 1252 byte
    // differs from its Latin-1 code would not compare equal.
    for (QString &l : wanted)
        l = QString::fromLatin1(TCodePage::Get(1252)->Encode(l));
    QCOMPARE(written, wanted);
    QCOMPARE(entries, entry.isEmpty() ? QStringList() : QStringList{entry});
    // "-9101" is the separator, the check digit 9 and the start of the cost centre, and it occurs
    // only in the row of the type without a text. That line lacks the three characters of the
    // type: 96 - 3 = 93.
    for (const QString &l : written)
        QCOMPARE(l.size(), l.contains(QLatin1String("-9101")) ? 93 : kFlatFileLineWidth);
}

// The assignment is SQL text that the test puts into an UPDATE, so it must be valid for the engine
// of its branch. Rows are added only where the engine can store such a value.
void TstLine::valueBeyondItsField_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("entry");
    // What each engine can hold: SQLite has no NaN and no type on a column,
    // PostgreSQL's double precision has NaN and the infinities.
    const bool sqlite = TestSuite::Driver() == QLatin1String("SQLITE");
    const bool pg = TestSuite::IsPg();
    const QString debit = QStringLiteral("Valor de Débito no es un Número. [%1] Cuenta [23650501]");
    if (sqlite) {
        // 65537 and -32769 lie outside the 16-bit range of -32768 to 32767. The message has to
        // show the code as stored, not what would remain of it in 16 bits.
        QTest::newRow("code beyond 16 bits") << "COD_CONT = 65537" << "23650501"
                                             << "Código de Contabilización Fuera de Rango. [65537] Cuenta [23650501]";
        QTest::newRow("code below 16 bits") << "COD_CONT = -32769" << "23650501"
                                            << "Código de Contabilización Fuera de Rango. [-32769] Cuenta [23650501]";
        // 9e999 is beyond the largest double, and SQLite reads such a literal as infinity.
        QTest::newRow("infinite amount") << "VAL_TRAN = 9e999" << "23650501" << debit.arg(QStringLiteral("INF"));
        QTest::newRow("minus infinite amount") << "VAL_TRAN = -9e999" << "23650501" << debit.arg(QStringLiteral("-INF"));
    }
    if (pg) {
        QTest::newRow("NaN amount") << "VAL_TRAN = 'NaN'" << "23650501" << debit.arg(QStringLiteral("NAN"));
        QTest::newRow("infinite amount") << "VAL_TRAN = 'Infinity'" << "23650501" << debit.arg(QStringLiteral("INF"));
        QTest::newRow("minus infinite amount") << "VAL_TRAN = '-Infinity'" << "23650501" << debit.arg(QStringLiteral("-INF"));
        QTest::newRow("NaN third party") << "COD_TERC = 'NaN'" << "23650501"
                                         << "Valor de Tercero no es un Número. [NAN] Cuenta [23650501]";
        // On an account that carries a third party the master is asked first, so a NaN is reported
        // as a third party that is missing and not as a value that is no number.
        QTest::newRow("NaN third party on an account that carries one")
            << "COD_TERC = 'NaN'" << "51050601" << "Tercero no Existe en Maestro de Tercero. [NAN]";
    }
    if (!sqlite && !pg)
        QTest::newRow("an amount of a billion") << "VAL_TRAN = 2953642396.84" << "23650501"
                                                << "Valor de Débito no Cabe en los 12 Caracteres del Campo. [2953642396.84] Cuenta [23650501]";
}

// Checks that one bad value costs only its own group. The amounts 1, 2 and 3 also serve as keys:
// the UPDATE finds the middle movement by its 2.
void TstLine::valueBeyondItsField()
{
    QFETCH(QString, assignment);
    QFETCH(QString, account);
    QFETCH(QString, entry);
    // One group the engine holds beyond what its field can take, between
    // two good ones.
    Insert(*m_db, Movement{10, Jan(30), "D", "23650501", std::nullopt, 1, "101", "101"});
    // The third party keeps this movement in a group of its own. With none, as in the first one,
    // both would be summed and an infinite amount would spoil the good debit as well. The bytes of
    // toUtf8() last until the end of this statement, so the movement is built and inserted in one.
    Insert(*m_db, Movement{10, Jan(31), "D", account.toUtf8().constData(), 900123456, 2, "101", "101"});
    Insert(*m_db, Movement{10, Jan(31), "C", "23650501", std::nullopt, 3, "101", "101"});
    m_db->ExecSQL(QStringLiteral("UPDATE nm_ncmov SET %1 WHERE VAL_TRAN = 2").arg(assignment));

    QStringList entries;
    const QStringList lines = Export({}, &entries);
    QCOMPARE(entries, QStringList{entry});
    FixedWidthFormatter formatter;
    QStringList wanted{formatter.Line(Line("23650501", 1, std::nullopt, "NIT", std::nullopt, "-", 0, "101", "ADMINISTRACION")),
                       formatter.Line(Line("23650501", std::nullopt, 3, "NIT", std::nullopt, "-", 0, "101", "ADMINISTRACION"))};
    // Export() returns its lines sorted, so the two expected ones have to be brought into the same
    // order.
    wanted.sort();
    QCOMPARE(lines, wanted);
    // The totals hold only what was written, in cents: 1.00 gives 100 and 3.00 gives 300, while
    // the refused group is counted but adds to neither sum.
    QCOMPARE(m_dtm->Written().lines, 2);
    QCOMPARE(m_dtm->Written().refused, 1);
    QCOMPARE(m_dtm->Written().debitCents, 100);
    QCOMPARE(m_dtm->Written().creditCents, 300);
}

// The company and the code stand in the statement as digits, not as parameters, and the blanks at
// the line ends belong to the expected text. The kind is compared exactly: lower case or a
// trailing blank makes it unknown, which gives an empty name and an empty statement.
void TstLine::relatedName_data()
{
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("statement");
    QTest::addColumn<QString>("name");
    using L = QStringList;
    QTest::newRow("payroll type") << 1 << "COD_TNOM" << 1
                                  << L{"select nom_tnom ", "from nm_tnomi   ", "where cod_empr = 1", "  and COD_TNOM = 1"}
                                  << "QUINCENAL";
    QTest::newRow("cost centre") << 1 << "COD_CCOS" << 101
                                 << L{"select nom_ccos ", "from gn_ccost   ", "where cod_empr = 1", "  and COD_CCOS = 101"}
                                 << "ADMINISTRACION";
    QTest::newRow("cost centre of another company")
        << 2 << "COD_CCOS" << 101 << L{"select nom_ccos ", "from gn_ccost   ", "where cod_empr = 2", "  and COD_CCOS = 101"}
        << "DE OTRA EMPRESA";
    QTest::newRow("expense group") << 1 << "COD_GAST" << 5
                                   << L{"select nom_gast ", "from nm_gacon   ", "where cod_empr = 1", "  and COD_GAST = 5"}
                                   << "GASTOS GENERALES";
    QTest::newRow("negative code") << 1 << "COD_GAST" << -3
                                   << L{"select nom_gast ", "from nm_gacon   ", "where cod_empr = 1", "  and COD_GAST = -3"}
                                   << "";
    QTest::newRow("code without a row") << 1 << "COD_CCOS" << 25
                                        << L{"select nom_ccos ", "from gn_ccost   ", "where cod_empr = 1", "  and COD_CCOS = 25"}
                                        << "";
    QTest::newRow("name null") << 1 << "COD_CCOS" << 106
                               << L{"select nom_ccos ", "from gn_ccost   ", "where cod_empr = 1", "  and COD_CCOS = 106"}
                               << "";
    QTest::newRow("unknown kind") << 1 << "OTRO" << 1 << L{} << "";
    QTest::newRow("kind in lower case") << 1 << "cod_tnom" << 1 << L{} << "";
    QTest::newRow("kind with a trailing blank") << 1 << "COD_TNOM " << 1 << L{} << "";
    QTest::newRow("empty kind") << 1 << "" << 1 << L{} << "";
}

// A known kind costs one round trip even when no row is found, and an unknown one costs none. The
// dataset is left closed in both cases. The difference of two counts is taken because the
// connection is shared with the earlier rows.
void TstLine::relatedName()
{
    QFETCH(int, company);
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QStringList, statement);
    QFETCH(QString, name);
    Application()->SetTag(company);
    // What an earlier call left is replaced.
    m_consulta->SetSQL({QStringLiteral("select 1")});
    const qint64 before = m_server->RoundTrips();

    QCOMPARE(m_dtm->CampoRelacionado(kind, code), name);
    QCOMPARE(m_consulta->SQL(), statement);
    QVERIFY(!m_consulta->Active());
    QCOMPARE(m_server->RoundTrips() - before, statement.isEmpty() ? 0 : 1);
}

// These lines are written out by hand and not made with the formatter, so they fix the layout
// itself. The widths are 11 for the date, 12 for the account, 12 each for debit and credit, 3 for
// the type, 12 for the third party, 1 and 1 for separator and check digit, 9 for the cost centre,
// 20 for the name and 3 closing zeros: 96 in all.
void TstLine::companyChangesDuringARun_data()
{
    QTest::addColumn<double>("thirdParty");
    QTest::addColumn<QString>("firstCompany");
    QTest::addColumn<QString>("secondCompany");
    // The first line reads company 1's masters; the company in use then
    // changes to 2, and the same group reads company 2's.
    QTest::newRow("a third party of the first company only")
        << 900123456.0 << kDate + "51050601    000000001.00000000000.00NIT000900123456-7101      ADMINISTRACION      000"
        << "Tercero no Existe en Maestro de Tercero. [900123456]";
    QTest::newRow("a third party of both, of other type and name")
        << 79555111.0 << kDate + "51050601    000000001.00000000000.00CC 00007955511100101      ADMINISTRACION      000"
        << kDate + "51050601    000000001.00000000000.00EXT000079555111-4101      MENSUAL             000";
}

// ProcesarLinea() works on the current record of QryData. Nothing moves the cursor between the two
// calls, so both handle the same group and only the company differs.
void TstLine::companyChangesDuringARun()
{
    QFETCH(double, thirdParty);
    QFETCH(QString, firstCompany);
    QFETCH(QString, secondCompany);
    Insert(*m_db, Movement{10, Jan(31), "D", "51050601", thirdParty, 1, "101", "101"});
    const QString path = m_root->Path(QStringLiteral("switch.txt"));
    m_dtm->GenerarQueryDatos();
    QCOMPARE(m_dtm->QryData->RecordCount(), 1);
    m_dtm->gTxArcData.Assign(path);
    m_dtm->gTxArcData.Rewrite();

    m_dtm->QryData->First();
    m_dtm->ProcesarLinea();
    // What the form does when the user picks another company.
    Application()->SetTag(2);
    DtmGnLibre->ReConsultar(*m_dtm->QryNmNcmco, {Variant(int32_t(2))});
    QString failure;
    // Called directly, ProcesarLinea() throws for a group it refuses, where a run through
    // Procesar() leaves an entry in the log.
    try {
        m_dtm->ProcesarLinea();
    } catch (const Exception &e) {
        failure = e.Message();
    }
    m_dtm->gTxArcData.Close();

    QStringList lines;
    // Lines end in CR LF: the split takes the LF and chopped(1) the CR. The piece after the last
    // LF is empty and is skipped.
    for (const QByteArray &l : ReadBytes(path).split('\n'))
        if (!l.isEmpty())
            lines << QString::fromLatin1(l).chopped(1);
    // The column holds either a line or a message, and only a line starts with the date.
    const bool secondFails = !secondCompany.startsWith(kDate);
    QCOMPARE(failure, secondFails ? secondCompany : QString());
    QCOMPARE(lines, (secondFails ? QStringList{firstCompany} : QStringList{firstCompany, secondCompany}));
    // Both companies' accounting codes came in one read each.
    QVERIFY(!m_dtm->QryNmNccon->Active());
}

// The test needs an event loop but no window, so it runs on a QCoreApplication and needs no
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_GUILESS_MAIN(TstLine)
#include "tst_db_line.moc"
