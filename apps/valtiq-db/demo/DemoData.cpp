/*
 * Fills a database with an invented payroll month and tells whether a database holds data that is
 * not the demo's. Fill runs a TFiller, whose Run creates the schema, then empties and refills the
 * tables in one transaction. The fixed tables of concepts, areas and accounting codes drive both
 * the set-up rows and the movements, which is what makes the two agree. Employees and entity tax
 * numbers are drawn first and kept in the filler, since the movements refer to them. One seeded
 * generator serves every step, so a draw added or moved changes what later steps get.
 */
#include "demo/DemoData.h"

#include "appserver/Schema.h"
#include "data/Connection.h"
#include "demo/BulkInsert.h"
#include "demo/DemoRandom.h"
#include "platform/Exception.h"

#include <QDate>
#include <algorithm>
#include <set>
#include <vector>

// The demo company is a payroll of employees in three areas. Each movement
// is one concept of one employee on one processing date of the month; a
// concept names its accounting code, account, nature and who the third party
// is. Most concepts carry the employee as third party, so the movements of a
// month group by employee and concept: with about one employee for every 39
// movements, N movements make about N / 5 groups of (cod_cont, nat_tran,
// cod_cuen, cod_terc, cco_rela, cam_rela).

namespace {

// Whom a concept's movements name as third party: the employee, the employee's entity of one of
// four kinds, or nobody, which is written as NULL. SetUp turns the same value into TIP_TERC: "E",
// "N" or NULL.
enum class Party { Employee, Eps, Afp, Ccf, Arl, None };

// MakeEmployees deals the employees out over exactly three areas, by position; a fourth row in
// Areas would get nobody unless that step changes too.
struct Area
{
    int codCont;        // accounting code of the area's payroll
    const char *prefix; // expense account of the area
    const char *name;
    // Each code needs its row in CostCentres and must stay below 1000, because Movement looks its
    // text up in m_numbers.
    std::vector<int> costCentres;
    // The group an employee of the area gets unless MakeEmployees gives one of the special groups,
    // 4 or 5.
    int expenseGroup;
    int percent; // share of the employees
};

const Area Areas[] = {
    {1, "5105", "ADMINISTRACIÓN", {101, 102, 103}, 1, 30},
    {2, "5205", "VENTAS", {201, 202, 203, 204}, 2, 30},
    {3, "7205", "PRODUCCIÓN", {301, 302, 303, 304, 305}, 3, 40},
};

struct AccountingCode
{
    int code;
    const char *name;
    // Names which code of the employee goes into CAM_RELA under this accounting code: the cost
    // centre, the payroll type or, for COD_GAST, the expense group. Side makes the choice.
    const char *camRela;
};

const AccountingCode AccountingCodes[] = {
    {1, "NÓMINA ADMINISTRACIÓN", "COD_CCOS"}, {2, "NÓMINA VENTAS", "COD_CCOS"},
    {3, "NÓMINA PRODUCCIÓN", "COD_TNOM"},     {4, "PROVISIONES PRESTACIONES SOCIALES", "COD_GAST"},
    {5, "APORTES PARAFISCALES", "COD_GAST"},  {6, "SEGURIDAD SOCIAL EMPRESA", "COD_TNOM"},
};

// One row drives both the chart of accounts and the movements. Side and Movement find a concept's
// prepared texts by its position in Concepts, so they must be handed references to rows of that
// array, not copies.
struct Concept
{
    int codConc;
    const char *name;
    int codCont;         // 0: the accounting code of the employee's area
    const char *account; // a leading '*' stands for the area's expense account
    char nature;
    bool carriesParty; // MAN_TERC of its set-up row
    // Decides COD_TERC in the movements on its own, whatever carriesParty says: SUELDO BÁSICO
    // writes the employee's number although its set-up row has MAN_TERC "N".
    Party party;
    int process; // COD_IPRO
    const char *tipCont;
    // Bounds of the drawn amount, in cents: 80000000 is 800,000.00 pesos.
    int64_t minCents, maxCents;
    bool wholePesos;
    // Relative chance of being drawn as the first side of a posting. The weights add up to 98, so
    // a weight of 10 is drawn about 10 times in 98.
    int weight;
};

// From code 20 on the rows go in pairs: an even code is the expense and the next odd code what is
// owed for it, with the same bounds. CounterpartOf relies on that numbering, and FailingMovements
// on the positions of the first and fourth rows.
const Concept Concepts[] = {
    {1, "SUELDO BÁSICO", 0, "*0601", 'D', false, Party::Employee, 1, "N", 80000000, 600000000, true, 10},
    {2, "AUXILIO DE TRANSPORTE", 0, "*2701", 'D', false, Party::Employee, 1, "N", 8000000, 16200000, true, 10},
    {3, "HORAS EXTRAS", 0, "*1501", 'D', false, Party::Employee, 1, "N", 1500000, 90000000, false, 10},
    {4, "SALARIOS POR PAGAR", 0, "25050501", 'C', true, Party::Employee, 1, "N", 70000000, 550000000, true, 10},
    {5, "APORTE SALUD EMPLEADO", 0, "23700501", 'C', true, Party::Eps, 1, "N", 3200000, 24000000, false, 3},
    {6, "APORTE PENSIÓN EMPLEADO", 0, "23803001", 'C', true, Party::Afp, 1, "N", 3200000, 24000000, false, 3},
    {7, "RETENCIÓN EN LA FUENTE", 0, "23650501", 'C', false, Party::None, 1, "N", 100, 50000000, false, 2},
    {20, "CESANTÍAS", 4, "*3001", 'D', false, Party::Employee, 2, "P", 6600000, 50000000, false, 10},
    {21, "CESANTÍAS POR PAGAR", 4, "26100501", 'C', true, Party::Employee, 2, "P", 6600000, 50000000, false, 10},
    {22, "PRIMA DE SERVICIOS", 4, "*3601", 'D', false, Party::Employee, 2, "P", 6600000, 50000000, false, 10},
    {23, "PRIMA POR PAGAR", 4, "26101001", 'C', true, Party::Employee, 2, "P", 6600000, 50000000, false, 10},
    {30, "CAJA DE COMPENSACIÓN", 5, "*7201", 'D', false, Party::None, 3, "A", 3200000, 24000000, false, 2},
    {31, "CAJA DE COMPENSACIÓN POR PAGAR", 5, "23701001", 'C', true, Party::Ccf, 3, "A", 3200000, 24000000, false, 2},
    {40, "SALUD EMPRESA", 6, "*6901", 'D', false, Party::None, 3, "A", 6800000, 51000000, false, 1},
    {41, "SALUD EMPRESA POR PAGAR", 6, "23700502", 'C', true, Party::Eps, 3, "A", 6800000, 51000000, false, 1},
    {42, "PENSIÓN EMPRESA", 6, "*7001", 'D', false, Party::None, 3, "A", 9600000, 72000000, false, 1},
    {43, "PENSIÓN EMPRESA POR PAGAR", 6, "23803002", 'C', true, Party::Afp, 3, "A", 9600000, 72000000, false, 1},
    {44, "RIESGOS LABORALES", 6, "*6801", 'D', false, Party::None, 3, "A", 420000, 3500000, false, 1},
    {45, "RIESGOS LABORALES POR PAGAR", 6, "23700601", 'C', true, Party::Arl, 3, "A", 420000, 3500000, false, 1},
};

// An entity's position in Entities is also its position in m_entityNits, while an employee holds
// its position among the entities of one kind. EntityNit translates the second into the first.
struct Entity
{
    Party kind;
    const char *name;
};

// Social security entities: third parties of type "N" (fictitious names).
const Entity Entities[] = {
    {Party::Eps, "EPS ANDINA DE SALUD"},
    {Party::Eps, "EPS BIENESTAR INTEGRAL"},
    {Party::Eps, "EPS SALUD DEL CARIBE"},
    {Party::Eps, "EPS VIDA PLENA"},
    {Party::Eps, "EPS COMUNIDAD SANA"},
    {Party::Eps, "EPS ORIENTE SALUDABLE"},
    {Party::Afp, "FONDO DE PENSIONES HORIZONTE"},
    {Party::Afp, "FONDO DE PENSIONES FUTURO"},
    {Party::Afp, "FONDO DE PENSIONES CORDILLERA"},
    {Party::Afp, "COLPENSIONES DEMO"},
    {Party::Ccf, "CAJA DE COMPENSACIÓN DEL CENTRO"},
    {Party::Ccf, "CAJA DE COMPENSACIÓN DEL VALLE"},
    {Party::Ccf, "CAJA DE COMPENSACIÓN ANTIOQUEÑA"},
    {Party::Arl, "ARL PROTECCIÓN LABORAL"},
    {Party::Arl, "ARL TRABAJO SEGURO"},
};

// The code is shared by the companies and only the name differs; RelatedItems picks the name.
struct Named
{
    int code;
    const char *name1; // company 1
    const char *name2; // company 2
};

const Named PayrollTypes[] = {
    {1, "QUINCENAL", "NÓMINA QUINCENAL"},
    {2, "MENSUAL", "NÓMINA MENSUAL"},
    {3, "PRIMA DE SERVICIOS", "PRIMA SEMESTRAL"},
    {4, "VACACIONES", "VACACIONES DISFRUTADAS"},
    {5, "LIQUIDACIÓN DEFINITIVA DE CONTRATO", "LIQUIDACIÓN"},
};

const Named CostCentres[] = {
    {101, "GERENCIA GENERAL", "DIRECCIÓN"},
    {102, "CONTABILIDAD", "CONTABILIDAD Y FINANZAS"},
    {103, "RECURSOS HUMANOS Y NÓMINA", "GESTIÓN HUMANA"},
    {201, "VENTAS BOGOTÁ", "SUCURSAL BOGOTÁ"},
    {202, "VENTAS MEDELLÍN", "SUCURSAL MEDELLÍN"},
    {203, "VENTAS CALI", "SUCURSAL CALI"},
    {204, "MERCADEO", "MERCADEO Y PUBLICIDAD"},
    {301, "PLANTA ENSAMBLE", "PLANTA 1"},
    {302, "PLANTA PINTURA", "PLANTA 2"},
    {303, "BODEGA", "ALMACÉN"},
    {304, "MANTENIMIENTO", "MANTENIMIENTO INDUSTRIAL"},
    {305, "CONTROL DE CALIDAD", "CALIDAD"},
};

const Named ExpenseGroups[] = {
    {1, "GASTOS DE ADMINISTRACIÓN", "ADMINISTRACIÓN"},
    {2, "GASTOS DE VENTAS", "VENTAS"},
    {3, "COSTOS DE PRODUCCIÓN", "PRODUCCIÓN"},
    {4, "PERSONAL TEMPORAL", "TEMPORALES"},
    {5, "APRENDICES", "APRENDICES SENA"},
};

struct Country
{
    int code;
    const char *name, *abbreviation;
    int dialCode, currency;
};

const Country Countries[] = {
    {0, "NO APLICA", "N/A", 0, 0},          {169, "COLOMBIA", "COL", 57, 170}, {239, "ECUADOR", "ECU", 593, 840},
    {249, "ESTADOS UNIDOS", "USA", 1, 840}, {580, "PANAMÁ", "PAN", 507, 590},  {589, "PERÚ", "PER", 51, 604},
    {850, "VENEZUELA", "VEN", 58, 928},
};

// Zeros mark the level of a row: 169, 5, 0, 0 is a department, 169, 5, 1, 0 a municipality in it
// and 169, 5, 1, 1 a locality of that municipality.
struct Division
{
    int country, department, municipality, locality;
    const char *name;
};

const Division Divisions[] = {
    {169, 0, 0, 0, "SIN DEPARTAMENTO"}, {169, 5, 0, 0, "ANTIOQUIA"},      {169, 5, 1, 0, "MEDELLÍN"},
    {169, 5, 1, 1, "POPULAR"},          {169, 5, 1, 10, "LA CANDELARIA"}, {169, 5, 88, 0, "BELLO"},
    {169, 5, 360, 0, "ITAGÜÍ"},         {169, 8, 0, 0, "ATLÁNTICO"},      {169, 8, 1, 0, "BARRANQUILLA"},
    {169, 8, 758, 0, "SOLEDAD"},        {169, 11, 0, 0, "BOGOTÁ D.C."},   {169, 11, 1, 0, "BOGOTÁ"},
    {169, 11, 1, 1, "USAQUÉN"},         {169, 11, 1, 2, "CHAPINERO"},     {169, 11, 1, 3, "SANTA FE"},
    {169, 68, 0, 0, "SANTANDER"},       {169, 68, 1, 0, "BUCARAMANGA"},   {169, 68, 276, 0, "FLORIDABLANCA"},
    {169, 76, 0, 0, "VALLE DEL CAUCA"}, {169, 76, 1, 0, "CALI"},          {169, 76, 109, 0, "BUENAVENTURA"},
    {169, 76, 520, 0, "PALMIRA"},       {239, 17, 0, 0, "PICHINCHA"},     {239, 17, 1, 0, "QUITO"},
};

struct Company
{
    int code;
    const char *name;
    // Without its check digit, which is computed wherever the number is written or compared.
    int64_t nit;
};

// ForeignContents recognises the demo by these codes, names and numbers. Changing one makes a
// database filled before the change look like someone else's.
const Company Companies[] = {
    {1, "VALTIQ DEMOSTRACIÓN S.A.S.", 900123456},
    {2, "COMERCIALIZADORA ANDINA LTDA.", 830045678},
};

const char *const FirstNames[] = {"ANA",   "CARLOS", "DIANA", "JORGE",  "LUISA",  "ANDRÉS", "MARÍA", "JUAN",
                                  "PAULA", "FELIPE", "SOFÍA", "MIGUEL", "CAMILA", "DAVID",  "LAURA", "JOSÉ"};
const char *const LastNames[] = {"GÓMEZ",  "RODRÍGUEZ", "MARTÍNEZ", "LÓPEZ",  "GARCÍA",  "PÉREZ",  "SÁNCHEZ", "RAMÍREZ",
                                 "TORRES", "DÍAZ",      "VARGAS",   "MORENO", "JIMÉNEZ", "CASTRO", "ROJAS",   "MUÑOZ"};

// Takes real arrays only: a pointer does not compile, so a wrong count cannot slip through. It
// returns int to suit the loops and indexes here.
template <typename T, size_t N> constexpr int CountOf(const T (&)[N])
{
    return static_cast<int>(N);
}

// Keeps employee numbers at 500,999,999 or less, clear of the entity numbers that start at
// 800,000,000. With blocks of 1,000 the two ranges would meet at 799,000 employees.
constexpr int64_t MaxEmployees = 500000;
// Third-party number of the failing movement: kept outside every range
// the demo gives to third parties.
constexpr int64_t MissingThirdParty = 999999999;
const QString Program = QStringLiteral("VNMPLSOL");
const QString DemoUser = QStringLiteral("DEMO");

struct Employee
{
    int64_t id;
    const char *type; // "C", "E", "T"
    int area;         // index in Areas
    int costCentre;
    int payrollType;
    int expenseGroup;
    int eps, afp, ccf, arl; // indexes among the entities of each kind
};

// For texts with accents; codes and column names are plain ASCII and go through fromLatin1.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// "*0601" in the area with prefix 5105 gives 51050601; "25050501" has no star and is the same
// account in every area.
QString Account(const char *pattern, const Area &area)
{
    return pattern[0] == '*' ? QString::fromLatin1(area.prefix) + QString::fromLatin1(pattern + 1) : QString::fromLatin1(pattern);
}

// SUELDO BÁSICO has 0 and so takes 2 in VENTAS, while CESANTÍAS takes 4 in every area.
int CodContOf(const Concept &c, const Area &area)
{
    return c.codCont ? c.codCont : area.codCont;
}

// An unknown code gives the empty text, which Side then handles like COD_GAST.
const char *CamRelaOf(int codCont)
{
    for (const auto &a : AccountingCodes)
        if (a.code == codCont)
            return a.camRela;
    return "";
}

// A posting is balanced: the other side of each concept is the concept whose
// account takes the same amount with the opposite nature (an expense and
// what is owed for it; a deduction and the salary it is taken from).
const Concept &CounterpartOf(const Concept &c)
{
    int other = 0;
    switch (c.codConc) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7: other = 4; break;
    case 4: other = 1; break;
    // From 20 on, an even code pairs with the next one and an odd code with the one before: 20
    // with 21, 43 with 42.
    default: other = c.codConc % 2 == 0 ? c.codConc + 1 : c.codConc - 1; break;
    }
    for (const Concept &k : Concepts)
        if (k.codConc == other)
            return k;
    // Reached only when the table lacks the paired code; the posting would then have both sides on
    // one concept.
    return c;
}

// Holds what the steps of one fill share. The employees, entity numbers, prepared texts and
// summary are appended to and not cleared, so an object serves for one Run.
class TFiller
{
public:
    TFiller(TConnection &c, const TDemoOptions &o) : m_c(c), m_o(o), m_random(o.seed) {}

    TDemoSummary Run();

private:
    QVariant Moment(TDateTime t) const { return TBulkInsert::Moment(t); }
    QVariant Day(int day) const { return Moment(EncodeDate(m_o.year, m_o.month, day)); }
    // Besides informing the caller, these entries are the list of tables whose statistics Run
    // refreshes, so a step that fills a table must count it here.
    void Count(const QString &table, int64_t rows) { m_summary.rows.append({table, rows}); }

    void Clear();
    void CompaniesAndPrograms();
    void SetUp();
    void RelatedItems();
    void Places();
    void MakeEmployees();
    void ThirdParties();
    void Movements();
    void FailingMovements(TBulkInsert &out);
    void PrepareMovementTexts();
    // `nature` 0 means the concept's own; Side passes one explicitly because the second side of a
    // posting may go against it.
    QVariantList Movement(const Employee &e, const Concept &c, int day, int64_t cents, const QString &account,
                          const QVariant &thirdParty, const QString &camRela, char nature = 0);
    // One side of a posting: the employee's movement of concept `c`.
    QVariantList Side(const Employee &e, const Concept &c, char nature, int day, int64_t cents);
    int64_t EntityNit(Party kind, int index) const;

    TConnection &m_c;
    // A reference, so the options must outlive the filler; in Fill they do.
    const TDemoOptions &m_o;
    TDemoRandom m_random;
    TDemoSummary m_summary;
    std::vector<Employee> m_employees;
    // Filled by ThirdParties; EntityNit reads it, so no movement may be made before that step.
    std::vector<int64_t> m_entityNits; // by index in Entities
    int m_lastDay = 28;
    // Values repeated over a million rows, made once: per day, the date and
    // the document number; per concept, its name; small numbers as text.
    std::vector<QVariant> m_dates;
    // Indexed by day of the month, like m_dates; place 0 is left empty.
    std::vector<QString> m_documents;
    std::vector<QString> m_conceptNames;
    // Laid out concept by concept, with the areas in order inside each: index = concept position *
    // 3 + area, for three areas.
    std::vector<QString> m_accounts; // per concept and area
    // The texts of 0 to 999, so any code looked up here must be below 1000.
    std::vector<QString> m_numbers;
};

// Empties every table of the schema, also those the demo does not fill, and does not look at what
// they hold. A caller who must not lose data asks ForeignContents first. The dialect supplies the
// statements that do it.
void TFiller::Clear()
{
    for (const QString &statement : m_c.Dialect().EmptyTablesStatements(TSchema::TableNames()))
        m_c.ExecSQL(statement);
}

void TFiller::CompaniesAndPrograms()
{
    TBulkInsert out(m_c, QStringLiteral("gn_empre"),
                    {QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"),
                     QStringLiteral("PAI_EMPR"), QStringLiteral("BMP_REPO")});
    // The tax number is stored with its check digit after a hyphen, as in 900123456-8;
    // ForeignContents compares against the same form. Country 169 is the row of Countries for
    // COLOMBIA.
    for (const Company &c : Companies)
        out.Add({c.code, U(c.name), QStringLiteral("%1-%2").arg(c.nit).arg(NitCheckDigit(c.nit)), 169, TDemoData::Logo(c.code)});
    out.Flush();
    Count(QStringLiteral("gn_empre"), out.Count());

    TBulkInsert progr(m_c, QStringLiteral("GN_PROGR"), {QStringLiteral("COD_PROG")});
    progr.Add({Program});
    progr.Flush();
    Count(QStringLiteral("GN_PROGR"), progr.Count());
}

// Accounting codes, the chart of payroll accounts per accounting code and
// the accounts that carry a third party, the same for both companies.
void TFiller::SetUp()
{
    const QVariant stamp = Day(1);
    TBulkInsert nccon(
        m_c, QStringLiteral("nm_nccon"),
        {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONT"), QStringLiteral("NOM_CONT"), QStringLiteral("CAM_RELA")});
    TBulkInsert ncmco(
        m_c, QStringLiteral("nm_ncmco"),
        {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"), QStringLiteral("COD_EMPR"),
         QStringLiteral("COD_CONT"), QStringLiteral("COD_CUEN"), QStringLiteral("NOM_CUEN"), QStringLiteral("NAT_CUEN"),
         QStringLiteral("MAN_CCOS"), QStringLiteral("MAN_TERC"), QStringLiteral("TIP_TERC"), QStringLiteral("NIT_TERC"),
         QStringLiteral("COD_CLAV"), QStringLiteral("MAN_BASE"), QStringLiteral("TIP_EMBA"), QStringLiteral("OBS_ACUM")});
    TBulkInsert ctaco(m_c, QStringLiteral("nm_ctaco"),
                      {QStringLiteral("cod_empr"), QStringLiteral("cod_cuen"), QStringLiteral("man_terc")});
    // For each company this gives 6 accounting codes, 45 chart rows and 37 accounts, so 12, 90 and
    // 74 rows in all.
    for (const Company &company : Companies) {
        for (const AccountingCode &a : AccountingCodes)
            nccon.Add({company.code, a.code, U(a.name), QString::fromLatin1(a.camRela)});
        // Both sets start empty for each company, since each needs its own full set of rows.
        // `chart` keeps one row per account and accounting code, `accounts` one row per account.
        std::set<std::pair<QString, int>> chart;
        std::set<QString> accounts;
        for (const Concept &c : Concepts) {
            for (const Area &area : Areas) {
                const QString account = Account(c.account, area);
                const int codCont = CodContOf(c, area);
                // CESANTÍAS POR PAGAR gives 26100501 under code 4 in all three areas and is
                // written once. SALARIOS POR PAGAR has one account too, but under codes 1, 2 and
                // 3, so it gets three rows. If two concepts shared an account and code, only the
                // first would count.
                if (!chart.insert({account, codCont}).second)
                    continue;
                // Expense accounts start with 5 or 7, as the area prefixes do, and require a cost
                // centre: MAN_CCOS is "S".
                const bool expense = account.startsWith(QLatin1Char('5')) || account.startsWith(QLatin1Char('7'));
                // NULLs of the columns' types: ODBC sends an untyped one as
                // binary data, which a text or number column refuses.
                QVariant tipTerc{QMetaType::fromType<QString>()};
                if (c.party == Party::Employee)
                    tipTerc = QStringLiteral("E");
                else if (c.party != Party::None)
                    tipTerc = QStringLiteral("N");
                // The area's name is added where the row belongs to one area, by its accounting
                // code or its account. A row shared by the three areas keeps the bare concept
                // name.
                const QString name =
                    c.codCont == 0 || c.account[0] == '*' ? QStringLiteral("%1 %2").arg(U(c.name), U(area.name)) : U(c.name);
                ncmco.Add({DemoUser, stamp, QStringLiteral("A"), company.code, codCont, account, name.left(60),
                           QString(QLatin1Char(c.nature)), expense ? QStringLiteral("S") : QStringLiteral("N"),
                           c.carriesParty ? QStringLiteral("S") : QStringLiteral("N"), tipTerc,
                           QVariant(QMetaType::fromType<double>()), account.left(6),
                           QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")});
                // An account used under several accounting codes still gets one row here; all its
                // uses come from the same concept, so MAN_TERC is the same whichever comes first.
                if (accounts.insert(account).second)
                    ctaco.Add({company.code, account, c.carriesParty ? QStringLiteral("S") : QStringLiteral("N")});
            }
        }
    }
    // Count() grows only when rows are written, so each insert is flushed before its rows are
    // counted.
    nccon.Flush();
    ncmco.Flush();
    ctaco.Flush();
    Count(QStringLiteral("nm_nccon"), nccon.Count());
    Count(QStringLiteral("nm_ncmco"), ncmco.Count());
    Count(QStringLiteral("nm_ctaco"), ctaco.Count());
}

// Writes the three lists that a movement's related code can point to: payroll types, cost centres
// and expense groups. The tables have the same shape, so one loop serves them and only the names
// of table and columns change.
void TFiller::RelatedItems()
{
    struct Target
    {
        const char *table, *code, *name;
        const Named *items;
        int count;
    };
    const Target targets[] = {
        {"nm_tnomi", "cod_tnom", "nom_tnom", PayrollTypes, CountOf(PayrollTypes)},
        {"gn_ccost", "cod_ccos", "nom_ccos", CostCentres, CountOf(CostCentres)},
        {"nm_gacon", "cod_gast", "nom_gast", ExpenseGroups, CountOf(ExpenseGroups)},
    };
    for (const Target &t : targets) {
        TBulkInsert out(m_c, QString::fromLatin1(t.table),
                        {QStringLiteral("cod_empr"), QString::fromLatin1(t.code), QString::fromLatin1(t.name)});
        for (const Company &company : Companies)
            for (int i = 0; i < t.count; ++i)
                out.Add({company.code, t.items[i].code, U(company.code == 1 ? t.items[i].name1 : t.items[i].name2)});
        out.Flush();
        Count(QString::fromLatin1(t.table), out.Count());
    }
}

// Countries and their divisions belong to no company, so unlike the other lists they are written
// once.
void TFiller::Places()
{
    const QVariant stamp = Day(1);
    TBulkInsert paise(m_c, QStringLiteral("gn_paise"),
                      {QStringLiteral("cod_pais"), QStringLiteral("nom_pais"), QStringLiteral("abr_pais"),
                       QStringLiteral("ind_pais"), QStringLiteral("cod_mone"), QStringLiteral("act_usua"),
                       QStringLiteral("act_hora"), QStringLiteral("act_esta")});
    for (const Country &c : Countries)
        paise.Add({c.code, U(c.name), U(c.abbreviation), c.dialCode, c.currency, DemoUser, stamp, QStringLiteral("A")});
    paise.Flush();
    TBulkInsert divip(m_c, QStringLiteral("gn_divip"),
                      {QStringLiteral("cod_pais"), QStringLiteral("cod_dpto"), QStringLiteral("cod_mpio"),
                       QStringLiteral("cod_loca"), QStringLiteral("nom_mpio")});
    for (const Division &d : Divisions)
        divip.Add({d.country, d.department, d.municipality, d.locality, U(d.name)});
    divip.Flush();
    Count(QStringLiteral("gn_paise"), paise.Count());
    Count(QStringLiteral("gn_divip"), divip.Count());
}

void TFiller::MakeEmployees()
{
    // About one employee for every 39 movements (see the top of the file).
    const int64_t count = std::clamp<int64_t>(m_o.movements * 5 / 196, 1, MaxEmployees);
    // Counts the entities of a kind at each use, so Entities can grow without any number here
    // changing. Every kind needs at least one entity, because the count bounds a draw.
    auto entitiesOf = [](Party kind) {
        uint64_t n = 0;
        for (const Entity &e : Entities)
            n += e.kind == kind;
        return n;
    };
    m_employees.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        Employee e;
        // Numbers in blocks of 1,000, so they never repeat.
        e.id = 1000000 + i * 1000 + m_random.Between(0, 999);
        // Out of 100 draws, 0 to 84 give "C", 85 to 92 "E" and 93 to 99 "T".
        const int t = static_cast<int>(m_random.Below(100));
        e.type = t < 85 ? "C" : t < 93 ? "E" : "T";
        const int a = static_cast<int>(m_random.Below(100));
        // With shares of 30 and 30, draws 0 to 29 fall in the first area, 30 to 59 in the second
        // and the rest in the third.
        e.area = a < Areas[0].percent ? 0 : a < Areas[0].percent + Areas[1].percent ? 1 : 2;
        const Area &area = Areas[e.area];
        // Taken from the employee's own area, so cost centre and expense account match in every
        // movement.
        e.costCentre = area.costCentres[m_random.Below(area.costCentres.size())];
        e.payrollType = m_random.Percent(70) ? 1 : 2;
        // Apprentices (identity card, "T") and some temporary staff have an
        // expense group of their own.
        e.expenseGroup = e.type[0] == 'T' ? 5 : m_random.Percent(10) ? 4 : area.expenseGroup;
        e.eps = static_cast<int>(m_random.Below(entitiesOf(Party::Eps)));
        e.afp = static_cast<int>(m_random.Below(entitiesOf(Party::Afp)));
        e.ccf = static_cast<int>(m_random.Below(entitiesOf(Party::Ccf)));
        e.arl = static_cast<int>(m_random.Below(entitiesOf(Party::Arl)));
        m_employees.push_back(e);
    }
    m_summary.employees = count;
}

// Walks Entities counting those of the kind; `seen` advances only on a match, because && stops
// before it otherwise. The second AFP (index 1) is the eighth entity, so it takes m_entityNits[7].
// An index beyond the kind's entities gives 0.
int64_t TFiller::EntityNit(Party kind, int index) const
{
    int seen = 0;
    for (int i = 0; i < CountOf(Entities); ++i)
        if (Entities[i].kind == kind && seen++ == index)
            return m_entityNits[static_cast<size_t>(i)];
    return 0;
}

void TFiller::ThirdParties()
{
    // Each entity draws within its own block of 7,000,000, so no two share a number. The last of
    // the 15 ends at 904,999,999, below MissingThirdParty.
    for (int i = 0; i < CountOf(Entities); ++i)
        m_entityNits.push_back(800000000 + int64_t(i) * 7000000 + m_random.Between(0, 6999999));
    TBulkInsert out(m_c, QStringLiteral("gn_terce"),
                    {QStringLiteral("cod_empr"), QStringLiteral("cod_terc"), QStringLiteral("dig_veri"),
                     QStringLiteral("tip_terc"), QStringLiteral("nom_terc")});
    // Drawn once, before the loop over companies, so an employee has the same name in both.
    std::vector<QString> names;
    names.reserve(m_employees.size());
    for (size_t i = 0; i < m_employees.size(); ++i)
        names.push_back(QStringLiteral("%1 %2 %3")
                            .arg(U(LastNames[m_random.Below(CountOf(LastNames))]),
                                 U(LastNames[m_random.Below(CountOf(LastNames))]),
                                 U(FirstNames[m_random.Below(CountOf(FirstNames))])));
    for (const Company &company : Companies) {
        for (int i = 0; i < CountOf(Entities); ++i)
            out.Add({company.code, double(m_entityNits[size_t(i)]), NitCheckDigit(m_entityNits[size_t(i)]), QStringLiteral("N"),
                     U(Entities[i].name)});
        for (size_t i = 0; i < m_employees.size(); ++i) {
            const Employee &e = m_employees[i];
            // Numbers of this size are exact in a double, the type in which the movements carry
            // COD_TERC as well.
            out.Add({company.code, double(e.id), NitCheckDigit(e.id), QString::fromLatin1(e.type), names[i]});
        }
    }
    out.Flush();
    Count(QStringLiteral("gn_terce"), out.Count());
}

// Must run before the first call to Side or Movement, which only look these texts up, and after
// Run has set m_lastDay.
void TFiller::PrepareMovementTexts()
{
    m_dates.assign(size_t(m_lastDay) + 1, QVariant());
    m_documents.assign(size_t(m_lastDay) + 1, QString());
    for (int day = 1; day <= m_lastDay; ++day) {
        m_dates[size_t(day)] = Day(day);
        // The 5th of March 2024 gives NOM20240305; the zero padding keeps every number the same
        // length.
        m_documents[size_t(day)] =
            QStringLiteral("NOM%1%2%3").arg(m_o.year).arg(m_o.month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    }
    for (const Concept &c : Concepts) {
        m_conceptNames.push_back(U(c.name));
        // The nesting, concepts outside and areas inside, is the order Side computes its index by.
        for (const Area &area : Areas)
            m_accounts.push_back(Account(c.account, area));
    }
    for (int i = 0; i < 1000; ++i)
        m_numbers.push_back(QString::number(i));
}

// Builds a row of nm_ncmov in the column order Movements gives to TBulkInsert. Add refuses a wrong
// number of values but not two in the wrong order, so the two lists must change together. The
// account, third party and related code come from the caller, which lets FailingMovements pass
// wrong ones.
QVariantList TFiller::Movement(const Employee &e, const Concept &c, int day, int64_t cents, const QString &account,
                               const QVariant &thirdParty, const QString &camRela, char nature)
{
    const Area &area = Areas[e.area];
    const QVariant &date = m_dates[size_t(day)];
    return {
        CodContOf(c, area),                               // COD_CONT
        date,                                             // FEC_PROC
        c.process,                                        // COD_IPRO
        camRela,                                          // CAM_RELA
        c.codConc,                                        // COD_CONC
        account,                                          // COD_CUEN
        QString::fromLatin1(c.tipCont),                   // TIP_CONT
        QStringLiteral("01"),                             // TIP_REGI
        double(cents) / 100.0,                            // VAL_TRAN
        QString(QLatin1Char(nature ? nature : c.nature)), // NAT_TRAN
        e.costCentre,                                     // COD_CCOS
        thirdParty,                                       // COD_TERC
        m_conceptNames[size_t(&c - Concepts)],            // OBS_ERVA
        account.left(6),                                  // COD_CLAV
        QStringLiteral("N"),                              // MAN_SCME
        m_documents[size_t(day)],                         // NRO_DOCU
        date,                                             // FEC_DOCU
        QStringLiteral("A"),                              // EST_MOVI
        m_numbers[size_t(e.costCentre)],                  // CCO_RELA
    };
}

// Draws an employee, a concept, a day and an amount for each posting, and writes its two sides
// with the same day and amount. The rows carry no company. Asking for 5 movements runs the loop
// three times and writes 6; asking for 0 writes none.
void TFiller::Movements()
{
    TBulkInsert out(
        m_c, QStringLiteral("nm_ncmov"),
        {QStringLiteral("COD_CONT"), QStringLiteral("FEC_PROC"), QStringLiteral("COD_IPRO"), QStringLiteral("CAM_RELA"),
         QStringLiteral("COD_CONC"), QStringLiteral("COD_CUEN"), QStringLiteral("TIP_CONT"), QStringLiteral("TIP_REGI"),
         QStringLiteral("VAL_TRAN"), QStringLiteral("NAT_TRAN"), QStringLiteral("COD_CCOS"), QStringLiteral("COD_TERC"),
         QStringLiteral("OBS_ERVA"), QStringLiteral("COD_CLAV"), QStringLiteral("MAN_SCME"), QStringLiteral("NRO_DOCU"),
         QStringLiteral("FEC_DOCU"), QStringLiteral("EST_MOVI"), QStringLiteral("CCO_RELA")});
    PrepareMovementTexts();
    int totalWeight = 0;
    for (const Concept &c : Concepts)
        totalWeight += c.weight;
    // Two movements a posting: an odd count gets one more.
    for (int64_t m = 0; m < m_o.movements; m += 2) {
        const Employee &e = m_employees[m_random.Below(m_employees.size())];
        // Walks the weights until the draw falls inside one: 25 passes the first two concepts, 10
        // each, and stops at the third with 5 left. A draw below the total cannot run past the
        // table.
        int pick = static_cast<int>(m_random.Below(static_cast<uint64_t>(totalWeight)));
        const Concept *c = Concepts;
        while (pick >= c->weight) {
            pick -= c->weight;
            ++c;
        }
        // Payroll on the 15th (fortnightly) and the last day; provisions and
        // contributions at the end of the month; some novelties on any day.
        int day = m_lastDay;
        // About a fifth of the payroll postings land on any day. Of the others, those of employees
        // with payroll type 1 split evenly between the 15th and the last day.
        if (c->process == 1) {
            if (m_random.Percent(20))
                day = static_cast<int>(m_random.Between(1, m_lastDay));
            else if (e.payrollType == 1 && m_random.Percent(50))
                day = 15;
        }
        int64_t cents = m_random.Between(c->minCents, c->maxCents);
        // Drops the cents: 80012345 becomes 80012300. The lower bounds of these concepts are
        // multiples of 100, so the result never falls below them.
        if (c->wholePesos)
            cents -= cents % 100;
        out.Add(Side(e, *c, c->nature, day, cents));
        // The counterpart takes the opposite nature even against its own row: a health deduction
        // is a credit, so SALARIOS POR PAGAR, normally a credit, is debited. Its amount bounds are
        // not applied, since both sides must be equal.
        out.Add(Side(e, CounterpartOf(*c), c->nature == 'D' ? 'C' : 'D', day, cents));
    }
    if (m_o.withErrors)
        FailingMovements(out);
    out.Flush();
    // Counts what was written, not what was asked for: 1001 movements with errors make 1002 + 3 =
    // 1005.
    m_summary.movements = out.Count();
    Count(QStringLiteral("nm_ncmov"), out.Count());
}

// Works out what depends on the employee: the third party's number, the related code and the
// account. Movement then fills in the rest of the row.
QVariantList TFiller::Side(const Employee &e, const Concept &c, char nature, int day, int64_t cents)
{
    QVariant thirdParty{QMetaType::fromType<double>()}; // none: a NULL of the column's type
    switch (c.party) {
    case Party::Employee: thirdParty = double(e.id); break;
    case Party::Eps: thirdParty = double(EntityNit(Party::Eps, e.eps)); break;
    case Party::Afp: thirdParty = double(EntityNit(Party::Afp, e.afp)); break;
    case Party::Ccf: thirdParty = double(EntityNit(Party::Ccf, e.ccf)); break;
    case Party::Arl: thirdParty = double(EntityNit(Party::Arl, e.arl)); break;
    case Party::None: break;
    }
    const Area &area = Areas[e.area];
    const char *kind = CamRelaOf(CodContOf(c, area));
    // For a PRODUCCIÓN employee, salary goes under code 3, which asks for COD_TNOM, so the payroll
    // type is written; severance goes under code 4 and takes the expense group.
    const int related = qstrcmp(kind, "COD_CCOS") == 0   ? e.costCentre
                        : qstrcmp(kind, "COD_TNOM") == 0 ? e.payrollType
                                                         : e.expenseGroup;
    // The fifth concept (position 4) in the third area (2) is at 4 * 3 + 2 = 14.
    const QString &account = m_accounts[size_t(&c - Concepts) * CountOf(Areas) + size_t(e.area)];
    return Movement(e, c, day, cents, account, thirdParty, m_numbers[size_t(related)], nature);
}

// Movements the export must refuse, one of each kind, on the last day.
void TFiller::FailingMovements(TBulkInsert &out)
{
    // There is always a first employee: MakeEmployees makes at least one, even for 0 movements.
    const Employee &e = m_employees.front();
    const Area &area = Areas[e.area];
    const Concept &salary = Concepts[0];  // an account without a third party
    const Concept &payable = Concepts[3]; // an account that carries one
    // Valid for the first two rows, so that each fails for its one reason. Both concepts go under
    // the area's own code, 1 to 3, and none of these asks for COD_GAST, so two cases are enough.
    const QString camRela = QString::number(qstrcmp(CamRelaOf(area.codCont), "COD_TNOM") == 0 ? e.payrollType : e.costCentre);
    // An account missing from the company's set-up.
    out.Add(Movement(e, salary, m_lastDay, 12345600, QString::fromLatin1(area.prefix) + QStringLiteral("9999"), double(e.id),
                     camRela));
    // A third party missing from the master.
    out.Add(Movement(e, payable, m_lastDay, 23456700, Account(payable.account, area), double(MissingThirdParty), camRela));
    // An empty related code: the empty text, not NULL.
    out.Add(Movement(e, salary, m_lastDay, 34567800, Account(salary.account, area), double(e.id), QStringLiteral("")));
    // These rows are single sides without a counterpart; the total in m_summary.movements includes
    // them.
    m_summary.failingMovements = 3;
}

// The order matters: employees before third parties, which names them, and both before the
// movements. A bad option throws before the database is touched.
TDemoSummary TFiller::Run()
{
    if (m_o.movements < 0)
        throw EConvertError(QStringLiteral("The number of movements cannot be negative (%1)").arg(m_o.movements));
    if (m_o.month < 1 || m_o.month > 12 || m_o.year < 1900 || m_o.year > 9999)
        throw EConvertError(QStringLiteral("Invalid demo month %1-%2").arg(m_o.year).arg(m_o.month));
    // The real length of the month, 29 for February 2024; it replaces the default before any step
    // uses it.
    m_lastDay = DaysInAMonth(m_o.year, m_o.month);
    TSchema::Create(m_c);
    // The schema is created before the transaction opens; from here on, emptying and filling are
    // committed together or rolled back together.
    m_c.StartTransaction();
    try {
        Clear();
        CompaniesAndPrograms();
        SetUp();
        RelatedItems();
        Places();
        MakeEmployees();
        ThirdParties();
        Movements();
        m_c.Commit();
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that caused it: the
        // `throw` below rethrows the first exception.
        try {
            m_c.Rollback();
        } catch (...) {}
        throw;
    }
    // Fresh statistics, so the first run on the new rows is planned as well
    // as the later ones; of the tables filled only (a server's own catalogs
    // are its administrator's).
    for (const auto &[table, rows] : m_summary.rows)
        for (const QString &statement : m_c.Dialect().StatisticsStatements(table))
            m_c.ExecSQL(statement);
    return m_summary;
}

} // namespace

// Lists the tables that hold rows, each with its count; an empty list means an empty database. It
// reads every table of the schema, so they must all exist.
QStringList TDemoData::Contents(TConnection &connection)
{
    QStringList held;
    for (const QString &table : TSchema::TableNames()) {
        const int64_t rows = connection.OpenSQL(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).rows.at(0).at(0).AsInt64();
        if (rows > 0)
            held << QStringLiteral("%1: %2 filas").arg(table).arg(rows);
    }
    return held;
}

// An empty list means that nothing but the demo was found. Companies decide it: each one that does
// not match is named, and tables are looked at only when there is no company at all.
QStringList TDemoData::ForeignContents(TConnection &connection)
{
    QStringList foreign;
    bool demoCompany = false;
    const TDataPacket companies =
        connection.OpenSQL(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR FROM gn_empre ORDER BY COD_EMPR"));
    for (const TRow &row : companies.rows) {
        const int code = row.at(0).AsInteger();
        const QString name = row.at(1).IsEmptyOrNull() ? QString() : row.at(1).ToString().trimmed();
        const QString nit = row.at(2).IsEmptyOrNull() ? QString() : row.at(2).ToString().trimmed();
        // Code, name and tax number must all match one row of Companies; a real company that
        // merely has code 1 is reported as foreign.
        bool ours = false;
        for (const Company &c : Companies)
            ours = ours ||
                   (c.code == code && U(c.name) == name && nit == QStringLiteral("%1-%2").arg(c.nit).arg(NitCheckDigit(c.nit)));
        if (ours)
            demoCompany = true;
        else
            foreign << QStringLiteral("la empresa %1 (%2)").arg(code).arg(name);
    }
    // Without any company, rows in other tables still belong to someone. With a demo company and
    // no other, they are taken as the demo's and not listed.
    if (!demoCompany && foreign.isEmpty())
        foreign = Contents(connection);
    return foreign;
}

TDemoSummary TDemoData::Fill(TConnection &connection, const TDemoOptions &options)
{
    TFiller filler(connection, options);
    return filler.Run();
}
