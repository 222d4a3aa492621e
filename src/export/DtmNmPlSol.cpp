/*
 * Turns a period's accounting movements into a fixed-width flat file, one line per group of
 * movements. GenerarQueryDatos opens the grouped query for the run's two dates; Procesar then
 * walks it, and ProcesarLinea checks each group against the masters, fills the shared m_record and
 * writes it to gTxArcData. The dates, the set-up rows in QryNmNcmco, QryConsulta and the output
 * file must be ready before Procesar starts. Answers from the masters are kept in hashes, so
 * repeated codes cost no further query. A group that fails a check is logged and counted, and the
 * walk goes on.
 */
#include "export/DtmNmPlSol.h"

#include "export/FixedWidthFormatter.h"

#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/SuitePaths.h"
#include "progress/FrmProgress.h"

#include <iterator>
#include <limits>

// The constructor does not set this pointer; the destructor clears it when it still names the
// module being destroyed.
TDtmNmPlSol *DtmNmPlSol = nullptr;

namespace {

// The dataset is made a child of owner, which is how SetRemoteServer finds it later.
SClientDataSet *NewDataSet(QObject *owner, const char *name, const char *provider, const QStringList &sql)
{
    auto *ds = new SClientDataSet(owner);
    ds->setObjectName(QLatin1String(name));
    ds->SetProviderName(QLatin1String(provider));
    ds->SetSQL(sql);
    return ds;
}

// Names are plain Latin-1, but labels are read as UTF-8 because several carry accents.
void Field(SClientDataSet *ds, const char *name, TFieldType type, int size = 0, const char *label = nullptr)
{
    // A text field without a stated size holds 20 characters.
    if (size == 0 && (type == TFieldType::String || type == TFieldType::FixedChar))
        size = 20;
    ds->AddFieldDef(TFieldDef(QLatin1String(name), type, size, label ? QString::fromUtf8(label) : QString()));
}

void ParamType(SClientDataSet *ds, const char *name, TFieldType type)
{
    ds->ParamByName(QLatin1String(name)).SetDataType(type);
}

// The company as the per-line queries send it, a 16-bit parameter.
int16_t CompanyParameter(int32_t company)
{
    // The bulk loads and the cache keys share this narrowed value, so a cached row is filed under
    // the same company its query was given.
    return static_cast<int16_t>(company);
}

// The third party's types a line names, in the order of their field texts;
// "C", a person, also changes the separator.
constexpr char16_t kThirdPartyTypes[] = u"CNET";
// The position of "C" in kThirdPartyTypes; it has to follow if the letters are reordered.
constexpr uint8_t kPersonThirdPartyType = 0;
// One past the last letter: it bounds the search and also picks the empty text at the end of
// TypeField's table.
constexpr uint8_t kOtherThirdPartyType = 4;

// The type must be exactly one letter in upper case: "E" gives 2, while "c", "CN" and an empty
// text all give 4.
uint8_t ThirdPartyTypeIndex(const QString &type)
{
    for (uint8_t i = 0; i < kOtherThirdPartyType; ++i)
        if (type.size() == 1 && type.at(0) == QChar(kThirdPartyTypes[i]))
            return i;
    return kOtherThirdPartyType;
}

// The cents of an amount field, whatever the decimal separator; saturates
// rather than overflow on absurd amounts.
int64_t CentsOf(QStringView amount)
{
    // Gathers the digits and skips everything else, so "1,234.56" and "1.234,56" both give 123456.
    // The result is in cents when the text has two decimals; "12.5" would give 125.
    int64_t cents = 0;
    for (const QChar c : amount) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            continue;
        // The bound leaves room for one more step whatever the digit: at the limit, cents * 10 + 9
        // still fits in 64 bits. Past it the remaining digits are dropped.
        if (cents > (std::numeric_limits<int64_t>::max() - 9) / 10)
            break;
        cents = cents * 10 + (u - u'0');
    }
    // The sign counts wherever it stands, so "-12.50" and "12.50-" both give -1250.
    return amount.contains(u'-') ? -cents : cents;
}

} // namespace

// Declares statements, parameters and fields without opening any dataset, so no server is needed
// yet.
TDtmNmPlSol::TDtmNmPlSol(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmNmPlSol"));
    using T = TFieldType;

    // This statement has a second use: SentenciaWhere takes its condition for the grouped query,
    // and GenerarQueryDatos sets FECINIC and FECFINA there by name. Renaming either parameter here
    // breaks the export too.
    QryNmNcmov = NewDataSet(this, "QryNmNcmov", "DtsPNmNcmov",
                            {QStringLiteral("SELECT *"), QStringLiteral("  FROM NM_NCMOV"),
                             QStringLiteral("WHERE FEC_PROC >= :FECINIC"), QStringLiteral("  AND FEC_PROC <= :FECFINA ")});
    ParamType(QryNmNcmov, "FECINIC", T::DateTime);
    ParamType(QryNmNcmov, "FECFINA", T::DateTime);
    Field(QryNmNcmov, "COD_CONT", T::SmallInt, 0, "Código Contabilización");
    Field(QryNmNcmov, "FEC_PROC", T::DateTime, 0, "Fecha Proceso");
    Field(QryNmNcmov, "COD_IPRO", T::SmallInt, 0, "Identificación Proceso");
    Field(QryNmNcmov, "CAM_RELA", T::String, 20, "Campo Relación");
    Field(QryNmNcmov, "COD_CONC", T::SmallInt, 0, "Concepto");
    Field(QryNmNcmov, "COD_CUEN", T::String, 30, "Cuenta Contable");
    Field(QryNmNcmov, "SUB_CUE1", T::String, 20, "SubCuenta 1");
    Field(QryNmNcmov, "SUB_CUE2", T::String, 20, "SubCuenta 2");
    Field(QryNmNcmov, "SUB_CUE3", T::String, 20, "SubCuenta 3");
    Field(QryNmNcmov, "SUB_CUE4", T::String, 20, "SubCuenta 4");
    Field(QryNmNcmov, "SUB_CUE5", T::String, 20, "SubCuenta 5");
    Field(QryNmNcmov, "TIP_CONT", T::String, 1, "Tipo Contabilización");
    Field(QryNmNcmov, "TIP_REGI", T::String, 2, "Tipo Registro");
    Field(QryNmNcmov, "VAL_TRAN", T::Float, 0, "Valor Transacción");
    Field(QryNmNcmov, "NAT_TRAN", T::String, 1, "Naturaleza Transacción");
    Field(QryNmNcmov, "COD_CCOS", T::SmallInt, 0, "Centro Costo");
    Field(QryNmNcmov, "COD_TERC", T::Float, 0, "Tercero");
    Field(QryNmNcmov, "OBS_ERVA", T::String, 250, "Observaciones");
    Field(QryNmNcmov, "COD_CLAV", T::String, 15, "Clave Contable");
    Field(QryNmNcmov, "MAN_SCME", T::String, 1, "Maneja SMCE");
    Field(QryNmNcmov, "NRO_DOCU", T::String, 20, "Nro. Documento");
    Field(QryNmNcmov, "FEC_DOCU", T::DateTime, 0, "Fecha Documento");
    Field(QryNmNcmov, "EST_MOVI", T::String, 1, "Estado Movimiento");
    Field(QryNmNcmov, "CCO_RELA", T::String, 30, "Centro Costo Relacionado");
    Field(QryNmNcmov, "COD_TREL", T::String, 30, "Tercero Relacionado");
    for (int i = 1; i <= 10; ++i) {
        // The tenth column drops the "I" to stay at eight characters: CAM_ADI9 is followed by
        // CAM_AD10.
        const QByteArray name = i < 10 ? "CAM_ADI" + QByteArray::number(i) : QByteArray("CAM_AD10");
        const QByteArray label = "Campo Adicional " + QByteArray::number(i);
        Field(QryNmNcmov, name.constData(), T::String, 20, label.constData());
    }
    Field(QryNmNcmov, "COD_TCXP", T::String, 2, "Código Cuenta por Pagar");

    // Starts without a statement; GenerarQueryDatos supplies it before each opening. The fields
    // below must match the names that statement selects, val_tran being the alias of its sum.
    QryData = NewDataSet(this, "QryData", "DtsPData", {});
    // RunInputs holds pointers to this dataset's fields, so it is dropped on closing and Inputs
    // builds it again for the next opening.
    connect(QryData, &TDataSet::Closed, this, [this] { m_inputs.reset(); });
    Field(QryData, "cod_cont", T::SmallInt);
    Field(QryData, "nat_tran", T::String, 1);
    Field(QryData, "cod_cuen", T::String, 30);
    Field(QryData, "cod_terc", T::Float);
    Field(QryData, "val_tran", T::Float);
    Field(QryData, "cco_rela", T::String, 30);
    Field(QryData, "cam_rela", T::String, 20);

    QryNmNcmco = NewDataSet(this, "QryNmNcmco", "DtsPNmNcmco",
                            {QStringLiteral("SELECT * FROM NM_NCMCO"), QStringLiteral("WHERE COD_EMPR = :CODEMPR")});
    // Cached answers include accounts that were not found. Without this, an account added to the
    // set-up would go on being refused.
    for (auto changed : {&TDataSet::Opened, &TDataSet::Closed, &TDataSet::RowsChanged})
        connect(QryNmNcmco, changed, this, [this] { m_setUpAccounts.clear(); });
    ParamType(QryNmNcmco, "CODEMPR", T::SmallInt);
    Field(QryNmNcmco, "ACT_USUA", T::String, 8);
    Field(QryNmNcmco, "ACT_HORA", T::DateTime);
    Field(QryNmNcmco, "ACT_ESTA", T::String, 1);
    Field(QryNmNcmco, "COD_EMPR", T::SmallInt);
    Field(QryNmNcmco, "COD_CONT", T::SmallInt);
    Field(QryNmNcmco, "COD_CUEN", T::String, 30);
    for (const char *sub : {"SUB_CUE1", "SUB_CUE2", "SUB_CUE3", "SUB_CUE4", "SUB_CUE5"})
        Field(QryNmNcmco, sub, T::String, 20);
    Field(QryNmNcmco, "NOM_CUEN", T::String, 60);
    for (const char *flag : {"NAT_CUEN", "MAN_CCOS", "MAN_TERC", "TIP_TERC"})
        Field(QryNmNcmco, flag, T::String, 1);
    Field(QryNmNcmco, "NIT_TERC", T::Float);
    Field(QryNmNcmco, "COD_CLAV", T::String, 15);
    for (const char *flag : {"MAN_BASE", "TIP_EMBA", "OBS_ACUM"})
        Field(QryNmNcmco, flag, T::String, 1);

    // Asks for a single code; RelatedKind falls back on it when the bulk read has no answer, and
    // uses it for null codes.
    QryNmNccon = NewDataSet(this, "QryNmNccon", "DtsPNmNccon",
                            {QStringLiteral("SELECT NOM_CONT, CAM_RELA, COD_EMPR, COD_CONT"), QStringLiteral("FROM NM_NCCON"),
                             QStringLiteral("WHERE COD_EMPR = :CODEMPR AND COD_CONT = :CODCONT")});
    ParamType(QryNmNccon, "CODEMPR", T::SmallInt);
    ParamType(QryNmNccon, "CODCONT", T::SmallInt);
    Field(QryNmNccon, "NOM_CONT", T::String, 40);
    Field(QryNmNccon, "CAM_RELA", T::String, 8);
    Field(QryNmNccon, "COD_EMPR", T::SmallInt);
    Field(QryNmNccon, "COD_CONT", T::SmallInt);

    QryGnTerce = NewDataSet(this, "QryGnTerce", "DtsPGnTerce",
                            {QStringLiteral("select cod_terc, dig_veri, tip_terc"), QStringLiteral("from gn_terce"),
                             QStringLiteral("where cod_empr = :CODEMPR"), QStringLiteral("  and cod_terc = :CODTERC")});
    ParamType(QryGnTerce, "CODEMPR", T::SmallInt);
    ParamType(QryGnTerce, "CODTERC", T::Float);
    Field(QryGnTerce, "cod_terc", T::Float);
    Field(QryGnTerce, "dig_veri", T::SmallInt);
    Field(QryGnTerce, "tip_terc", T::String, 1);

    // The bulk form of QryGnTerce: same provider and columns, without the condition on the code.
    QryGnTerceEmpresa = NewDataSet(this, "QryGnTerceEmpresa", "DtsPGnTerce",
                                   {QStringLiteral("select cod_terc, dig_veri, tip_terc"), QStringLiteral("from gn_terce"),
                                    QStringLiteral("where cod_empr = :CODEMPR")});
    ParamType(QryGnTerceEmpresa, "CODEMPR", T::SmallInt);
    Field(QryGnTerceEmpresa, "cod_terc", T::Float);
    Field(QryGnTerceEmpresa, "dig_veri", T::SmallInt);
    Field(QryGnTerceEmpresa, "tip_terc", T::String, 1);

    // The bulk form of QryNmNccon, read once per company by LoadAccountingCodes.
    QryNmNcconEmpresa = NewDataSet(this, "QryNmNcconEmpresa", "DtsPNmNccon",
                                   {QStringLiteral("SELECT NOM_CONT, CAM_RELA, COD_EMPR, COD_CONT"),
                                    QStringLiteral("FROM NM_NCCON"), QStringLiteral("WHERE COD_EMPR = :CODEMPR")});
    ParamType(QryNmNcconEmpresa, "CODEMPR", T::SmallInt);
    Field(QryNmNcconEmpresa, "NOM_CONT", T::String, 40);
    Field(QryNmNcconEmpresa, "CAM_RELA", T::String, 8);
    // The codes as stored: a code beyond 16 bits must not pass for the one
    // a line's 16-bit parameter asks for.
    Field(QryNmNcconEmpresa, "COD_EMPR", T::Integer);
    Field(QryNmNcconEmpresa, "COD_CONT", T::Integer);

    QryNmMovto = NewDataSet(this, "QryNmMovto", "DtsPNmMovto",
                            {QStringLiteral("select cod_conc, cod_cuen, cod_ccos, cod_cont, tip_cont, cod_terc,"),
                             QStringLiteral("val_tran, nat_tran, obs_erva"), QStringLiteral("from nm_ncmov"),
                             QStringLiteral("where fec_proc >= :FECINIC"), QStringLiteral("  and fec_proc <= :FECFINA"),
                             QStringLiteral(" "), QStringLiteral(" ")});
    ParamType(QryNmMovto, "FECINIC", T::DateTime);
    ParamType(QryNmMovto, "FECFINA", T::DateTime);
    Field(QryNmMovto, "cod_conc", T::SmallInt, 0, "Concepto");
    Field(QryNmMovto, "cod_cuen", T::String, 16, "Cuenta");
    Field(QryNmMovto, "cod_ccos", T::SmallInt, 0, "Centro de Costo");
    Field(QryNmMovto, "val_tran", T::Float, 0, "Valor");
    Field(QryNmMovto, "nat_tran", T::String, 1, "Naturaleza");

    QryNmCtaco = NewDataSet(this, "QryNmCtaco", "DtsPNmCtaco",
                            {QStringLiteral("select cod_cuen, man_terc"), QStringLiteral("from nm_ctaco"),
                             QStringLiteral("where cod_empr = :CODEMPR")});
    ParamType(QryNmCtaco, "CODEMPR", T::SmallInt);
    Field(QryNmCtaco, "cod_cuen", T::String, 16);
    Field(QryNmCtaco, "man_terc", T::String, 1);

    QryNmNcconC = NewDataSet(this, "QryNmNcconC", "DtsPNmNcconC",
                             {QStringLiteral("SELECT COD_CONT, NOM_CONT"), QStringLiteral("  FROM NM_NCCON"),
                              QStringLiteral(" WHERE COD_EMPR = :PSMCOD_EMPR")});
    ParamType(QryNmNcconC, "PSMCOD_EMPR", T::SmallInt);
    Field(QryNmNcconC, "COD_CONT", T::SmallInt);
    Field(QryNmNcconC, "NOM_CONT", T::String, 40);
}

TDtmNmPlSol::~TDtmNmPlSol()
{
    gTxArcData.CloseQuietly();
    // The test keeps the destruction of another instance from clearing a pointer that names the
    // module in use.
    if (DtmNmPlSol == this)
        DtmNmPlSol = nullptr;
}

void TDtmNmPlSol::SetRemoteServer(TCustomRemoteServer *server)
{
    // Takes in every dataset the constructor made, since all are direct children; a dataset added
    // there needs no line here.
    for (SClientDataSet *ds : findChildren<SClientDataSet *>(QString(), Qt::FindDirectChildrenOnly))
        ds->SetRemoteServer(server);
}

QString TDtmNmPlSol::SentenciaWhere() const
{
    // Read from the statement's text at the time of the call, so a condition changed on QryNmNcmov
    // also reaches the next grouped query.
    return GnSqlText::WhereClause(QryNmNcmov->CommandText(), false);
}

// Needs gDtFecInic and gDtFecFina set beforehand. It empties the caches of codes, third parties
// and related names so that a new run reads the masters afresh; m_setUpAccounts is left alone
// because QryNmNcmco's own signals clear it.
void TDtmNmPlSol::GenerarQueryDatos()
{
    // Closing comes first because it also discards the field pointers and date text kept from the
    // previous run.
    QryData->Close();
    m_accountingCodes.clear();
    m_accountingCodesLoaded.clear();
    m_thirdParties.clear();
    m_thirdPartiesLoaded.clear();
    m_relatedNames.clear();
    // Movements that agree on all six grouping columns become one line: two debits of 100 and 50
    // give one of 150. As nat_tran is among the columns, debits and credits are not netted against
    // each other.
    QryData->SetSQL(
        {QStringLiteral("select cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela, sum(val_tran) as val_tran"),
         QStringLiteral("from nm_ncmov"), SentenciaWhere(),
         QStringLiteral("group by cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela")});
    QryData->ParamByName(QStringLiteral("FECINIC")).SetAsDate(gDtFecInic);
    QryData->ParamByName(QStringLiteral("FECFINA")).SetAsDate(gDtFecFina);
    QryData->Open();
}

// Expects QryData open. The tally restarts here, so Written describes the latest walk alone.
void TDtmNmPlSol::Procesar()
{
    m_tally = Tally();
    QryData->First();
    // The reference follows the dataset's current row, so reading it after Next gives the next
    // group's account.
    TField &account = *Inputs().codCuen;
    while (!QryData->Eof()) {
        // Handlers are tried in order, so the loss of the database has to come before the general
        // one, which would log it as a refused group and go on.
        try {
            // Counting follows the write: a group that raises in ProcesarLinea skips CountLine and
            // leaves the line count and totals untouched.
            ProcesarLinea();
            CountLine();
        } catch (const EDatabaseUnavailable &) {
            // The database is gone, not this group's data: every group
            // after it would fail the same way, so the run ends here.
            throw;
        } catch (const Exception &e) {
            ++m_tally.refused;
            DtmGnLibre->GrabarLogQ2Cli(e.Message());
        }
        // Cancelling is looked at between groups, so the file ends on a whole line and the tally
        // agrees with it.
        if (FrmProgress && FrmProgress->gBoCancel)
            break;
        QryData->Next();
        // Shows the account about to be processed; past the last group there is no row to read,
        // hence the empty text.
        if (FrmProgress)
            FrmProgress->Siguiente(QryData->Eof() ? QString() : account.AsString());
    }
}

// Must run right after ProcesarLinea, while m_record and the formatter still hold the line just
// written. Totals come from the written text rather than the amount's double, so they add up to
// what the file shows, rounding included.
void TDtmNmPlSol::CountLine()
{
    ++m_tally.lines;
    // The amount as the line holds it; the other side is zero.
    const FixedWidthFormatter &written = *m_inputs->formatter;
    // Tests whether a debit is present, not its value, so a debit of zero still counts on the
    // debit side.
    if (m_record.debit)
        m_tally.debitCents += CentsOf(written.FieldText(&FlatFileRecord::debit));
    else
        m_tally.creditCents += CentsOf(written.FieldText(&FlatFileRecord::credit));
}

void TDtmNmPlSol::LoadAccountingCodes(int16_t company)
{
    // Marked before the read on purpose: if the read fails, later lines go straight to the
    // per-code query instead of repeating the failing bulk read.
    m_accountingCodesLoaded.insert(company);
    try {
        QryNmNcconEmpresa->Close();
        QryNmNcconEmpresa->ParamByName(QStringLiteral("CODEMPR")).SetAsSmallInt(company);
        QryNmNcconEmpresa->Open();
    } catch (const EDatabaseUnavailable &) {
        // The database itself, not the bulk read: the run ends.
        QryNmNcconEmpresa->Close();
        throw;
    } catch (const Exception &) {
        // Every code is then asked for on its own, and a failure is the
        // line's, as the per-line query reports it.
        QryNmNcconEmpresa->Close();
        return;
    }
    TField &code = QryNmNcconEmpresa->FieldByName(QStringLiteral("COD_CONT"));
    TField &kind = QryNmNcconEmpresa->FieldByName(QStringLiteral("CAM_RELA"));
    for (QryNmNcconEmpresa->First(); !QryNmNcconEmpresa->Eof(); QryNmNcconEmpresa->Next()) {
        // Lines with a null code are handled apart in RelatedKind, so a row without a code could
        // answer none of them.
        if (code.IsNull())
            continue;
        const MasterKey key{company, code.AsInteger()};
        // When a code comes twice, the first row read wins.
        if (!m_accountingCodes.contains(key))
            m_accountingCodes.insert(key, kind.AsString());
    }
    QryNmNcconEmpresa->Close();
}

// Tries the cache, loading the company's codes on first need, and then the single-code query. A
// null code skips the cache altogether.
QString TDtmNmPlSol::RelatedKind(int32_t company, const Variant &codCont)
{
    const int16_t empresa = CompanyParameter(company);
    // A null code leaves the per-line query's code as the last line gave
    // it, so it goes to the query as it always did.
    if (codCont.IsEmptyOrNull()) {
        // For a line with code 5 followed by one with a null code, this asks for 5 again.
        DtmGnLibre->ReConsultar(*QryNmNccon, {Variant(company), m_lastAccountingCode});
        return QryNmNccon->FieldByName(QStringLiteral("CAM_RELA")).AsString();
    }
    // Recorded even when the cache answers, because a later null code depends on the last code
    // seen, not on the last one queried.
    m_lastAccountingCode = codCont;
    // The query's parameter is 16 bits wide.
    const MasterKey key{empresa, static_cast<int16_t>(codCont.AsInteger())};
    if (!m_accountingCodesLoaded.contains(empresa))
        LoadAccountingCodes(empresa);
    const auto it = m_accountingCodes.constFind(key);
    if (it != m_accountingCodes.constEnd())
        return *it;
    // A code the bulk read does not hold is asked for on its own, so that a
    // missing one reads as it always has.
    DtmGnLibre->ReConsultar(*QryNmNccon, {Variant(company), codCont});
    // An empty answer is kept as well, so a missing code costs one query per run rather than one
    // per line.
    return *m_accountingCodes.insert(key, QryNmNccon->FieldByName(QStringLiteral("CAM_RELA")).AsString());
}

void TDtmNmPlSol::LoadThirdParties(int16_t company)
{
    // Marked first for the same reason as in LoadAccountingCodes: a failed bulk read is not tried
    // again for each line.
    m_thirdPartiesLoaded.insert(company);
    try {
        QryGnTerceEmpresa->Close();
        QryGnTerceEmpresa->ParamByName(QStringLiteral("CODEMPR")).SetAsSmallInt(company);
        QryGnTerceEmpresa->Open();
    } catch (const EDatabaseUnavailable &) {
        QryGnTerceEmpresa->Close();
        throw;
    } catch (const Exception &) {
        // As for the accounting codes: each code is then asked on its own.
        QryGnTerceEmpresa->Close();
        return;
    }
    TField &code = QryGnTerceEmpresa->FieldByName(QStringLiteral("cod_terc"));
    TField &digit = QryGnTerceEmpresa->FieldByName(QStringLiteral("dig_veri"));
    TField &type = QryGnTerceEmpresa->FieldByName(QStringLiteral("tip_terc"));
    // Room is added to the present size because entries of other companies stay in the same hash.
    m_thirdParties.reserve(m_thirdParties.size() + QryGnTerceEmpresa->RecordCount());
    for (QryGnTerceEmpresa->First(); !QryGnTerceEmpresa->Eof(); QryGnTerceEmpresa->Next()) {
        if (code.IsNull())
            continue;
        // The key compares doubles exactly, which holds for whole-number codes up to 2^53.
        const ThirdPartyKey key{company, code.AsFloat()};
        if (!m_thirdParties.contains(key))
            m_thirdParties.insert(key, ThirdParty::Found(static_cast<int16_t>(digit.AsInteger()), type.AsString()));
    }
    QryGnTerceEmpresa->Close();
}

TDtmNmPlSol::ThirdParty TDtmNmPlSol::ThirdParty::Found(int16_t checkDigit, const QString &type)
{
    // The values follow the members' order in the struct: found, type, checkDigit.
    return ThirdParty{true, ThirdPartyTypeIndex(type), checkDigit};
}

const QString &TDtmNmPlSol::ThirdParty::TypeField() const
{
    // The order mirrors kThirdPartyTypes, with the empty text for any other type. "CC " is padded
    // to the three characters of the rest. A third party that was not found has type 0 and would
    // read as "CC ", so callers check found first.
    static const QString fields[] = {QStringLiteral("CC "), QStringLiteral("NIT"), QStringLiteral("EXT"),
                                     QStringLiteral("TAR"), QString()};
    return fields[type];
}

const QString &TDtmNmPlSol::ThirdParty::Separator() const
{
    static const QString person = QStringLiteral("0"), other = QStringLiteral("-");
    return type == kPersonThirdPartyType ? person : other;
}

// The reference points into m_thirdParties, and a later insertion may move the entries, so use it
// before the next look-up.
const TDtmNmPlSol::ThirdParty &TDtmNmPlSol::LookUpThirdParty(int32_t company, double code)
{
    const int16_t empresa = CompanyParameter(company);
    if (!m_thirdPartiesLoaded.contains(empresa))
        LoadThirdParties(empresa);
    const ThirdPartyKey key{empresa, code};
    auto it = m_thirdParties.constFind(key);
    if (it != m_thirdParties.constEnd())
        return *it;
    DtmGnLibre->ReConsultar(*QryGnTerce, {Variant(company), Variant(code)});
    // Stays with found false when the query returns no row. That miss is cached too, so further
    // groups of an unknown third party are refused without another query.
    ThirdParty t;
    if (!QryGnTerce->IsEmpty())
        t = ThirdParty::Found(static_cast<int16_t>(QryGnTerce->FieldByName(QStringLiteral("dig_veri")).AsInteger()),
                              QryGnTerce->FieldByName(QStringLiteral("tip_terc")).AsString());
    return *m_thirdParties.insert(key, t);
}

const TDtmNmPlSol::RunInputs &TDtmNmPlSol::Inputs()
{
    // Built on first use after QryData opens and kept until it closes; a change to gDtFecFina in
    // between does not reach the lines.
    if (!m_inputs) {
        auto f = [this](const char *name) { return &QryData->FieldByName(QLatin1String(name)); };
        // The values follow the member order of RunInputs; the seven field pointers share a type,
        // so swapping two would compile and mix up columns.
        m_inputs = RunInputs{f("cod_cont"),
                             f("nat_tran"),
                             f("cod_cuen"),
                             f("cod_terc"),
                             f("val_tran"),
                             f("cco_rela"),
                             f("cam_rela"),
                             FormatDateTime(QStringLiteral("dd mmm yyyy"), gDtFecFina),
                             std::make_unique<FixedWidthFormatter>()};
        // Every line of a run carries the run's final date.
        m_record.date = m_inputs->dateText;
    }
    return *m_inputs;
}

// Every check raises before the write at the end, so a refused group leaves nothing in the file.
// m_record may then hold part of that group, which is why each line sets all its fields again,
// save the run's date.
void TDtmNmPlSol::ProcesarLinea()
{
    // Read again for each line because the company in use can change during a run.
    const int32_t company = static_cast<int32_t>(Application()->Tag());
    const RunInputs &in = Inputs();
    // Kept as a Variant so that null stays distinct from 0 and the full number can be checked:
    // 65541 cut to 16 bits would pass for code 5.
    const Variant codCont = in.codCont->Value();
    FlatFileRecord &r = m_record;
    // Set before any check, as the messages below quote the account.
    r.account = in.codCuen->AsString();

    // A code the database holds beyond its 16 bits is not the code that the
    // 16-bit lookups would ask for: the group is refused, not taken for
    // another code's.
    if (!codCont.IsEmptyOrNull() && codCont.AsInt64() != static_cast<int16_t>(codCont.AsInt64()))
        throw Exception(QStringLiteral("Código de Contabilización Fuera de Rango. [%1] Cuenta [%2]")
                            .arg(codCont.AsInt64())
                            .arg(r.account));
    // Placed after the range check so that a refused code does not become the one a later null
    // code reuses.
    const QString relatedKind = RelatedKind(company, codCont);

    // The amount goes in the debit column for "D" alone.
    const double amount = in.valTran->AsFloat();
    // Anything but "D", an empty nature included, goes to the credit column.
    const bool debit = in.natTran->AsString() == QLatin1String("D");
    // Exactly one of the two sides holds a value, and CountLine relies on that to choose the
    // total.
    r.debit = debit ? std::optional(amount) : std::nullopt;
    r.credit = debit ? std::nullopt : std::optional(amount);

    // Comes before the third party because the account's set-up decides whether one is looked up
    // at all.
    const SetUpAccount setUp = FindSetUpAccount(r.account, codCont);
    if (!setUp.found)
        throw Exception(QStringLiteral("Cuenta Contable no Existe en Maestro de Cuentas. [") + r.account + QLatin1Char(']'));

    const Variant thirdParty = in.codTerc->Value();
    // Null stays apart from zero in the record, although the look-up below asks for code 0 in both
    // cases. A null is thus refused, with empty brackets in the message, unless the company has a
    // third party 0.
    r.thirdParty = thirdParty.IsEmptyOrNull() ? std::nullopt : std::optional<double>(thirdParty.AsDouble());
    if (setUp.carriesThirdParty) {
        const ThirdParty &t = LookUpThirdParty(company, r.thirdParty.value_or(0.0));
        if (!t.found)
            throw Exception(QStringLiteral("Tercero no Existe en Maestro de Tercero. [") +
                            (r.thirdParty ? FloatToStr(*r.thirdParty) : QString()) + QLatin1Char(']'));
        r.checkDigit = t.checkDigit;
        r.thirdPartyType = t.TypeField();
        r.separator = t.Separator();
    } else {
        // These accounts get fixed texts and no look-up; the group's own third-party code, if any,
        // stays in the record unchecked.
        r.checkDigit = 0;
        r.thirdPartyType = QStringLiteral("NIT");
        r.separator = QStringLiteral("-");
    }

    r.costCentre = in.ccoRela->AsString();
    // The conversion runs whatever the kind, so a text it rejects refuses the group even when the
    // kind names no related item.
    r.relatedName = CampoRelacionado(relatedKind, StrToInt(in.camRela->AsString()));
    gTxArcData.WriteEncodedLn(in.formatter->EncodedLine(r, gTxArcData.CodePage()));
}

TDtmNmPlSol::SetUpAccount TDtmNmPlSol::FindSetUpAccount(const QString &account, const Variant &code)
{
    const bool codeNull = code.IsEmptyOrNull();
    // The flag separates a null code from a real code 0, which would otherwise share the number 0
    // in the key.
    const SetUpKey key{account, codeNull, codeNull ? 0 : code.AsInt64()};
    if (const auto known = m_setUpAccounts.constFind(key); known != m_setUpAccounts.constEnd())
        return *known;
    SetUpAccount found;
    // Locate pairs the values with the field names by position, so account and code must keep this
    // order. Any MAN_TERC other than "S" means no third party is carried.
    if (QryNmNcmco->Locate(QStringLiteral("cod_cuen;COD_CONT"), Variant(std::vector<Variant>{Variant(account), code})))
        found = {true, QryNmNcmco->FieldByName(QStringLiteral("MAN_TERC")).AsString() == QLatin1String("S")};
    return *m_setUpAccounts.insert(key, found);
}

namespace {

// The items a related name comes from: the kind (CAM_RELA) that names the
// item, and the column and table of its name.
struct RelatedItem
{
    QLatin1String kind, column, table;
};
// The kind doubles as the name of the code column in RelatedName's statement. A new item needs
// just a row here, since the search takes its length from the table.
const RelatedItem kRelatedItems[] = {
    {QLatin1String("COD_TNOM"), QLatin1String("nom_tnom"), QLatin1String("nm_tnomi")},
    {QLatin1String("COD_CCOS"), QLatin1String("nom_ccos"), QLatin1String("gn_ccost")},
    {QLatin1String("COD_GAST"), QLatin1String("nom_gast"), QLatin1String("nm_gacon")},
};

// The index of the item a kind names; -1 for any other kind, which names none.
int8_t RelatedItemOf(const QString &kind)
{
    // The comparison is exact, so "cod_ccos" in lower case gives -1.
    for (size_t i = 0; i < std::size(kRelatedItems); ++i)
        if (kind == kRelatedItems[i].kind)
            return static_cast<int8_t>(i);
    return -1;
}

} // namespace

QString TDtmNmPlSol::CampoRelacionado(const QString &pStCamRela, int32_t pInCamRela)
{
    const int32_t company = static_cast<int32_t>(Application()->Tag());
    // Kept by the item's index, not its kind's text: hashing a text for
    // every line cost more than the rest of the look-up.
    const int8_t item = RelatedItemOf(pStCamRela);
    // Kinds that name no item share one entry per company: codes 7 and 9 both become item -1 with
    // code 0, rather than filling the cache with empty names.
    const RelatedKey key{company, item, item < 0 ? 0 : pInCamRela};
    const auto cached = m_relatedNames.constFind(key);
    if (cached != m_relatedNames.constEnd())
        return *cached;
    // If the query raises, nothing is stored, and the next line with the same key asks again.
    const QString name = RelatedName(company, item, pInCamRela);
    m_relatedNames.insert(key, name);
    return name;
}

QString TDtmNmPlSol::RelatedName(int32_t company, int8_t item, int32_t code)
{
    QString result;
    // Checked before the item, so a missing dataset raises even for a kind that names nothing.
    if (!QryConsulta)
        throw Exception(QStringLiteral("CampoRelacionado: no statement dataset"));
    QryConsulta->Close();
    QryConsulta->ClearSQL();
    // Leaves after the clearing above, so the dataset is closed and without a statement in this
    // case too.
    if (item < 0)
        return result;
    const RelatedItem &related = kRelatedItems[item];
    // For kind "COD_CCOS", company 1 and code 25 this selects nom_ccos from gn_ccost where
    // cod_empr = 1 and COD_CCOS = 25. Just table constants and whole numbers go into the text, so
    // nothing needs quoting.
    QryConsulta->SetSQL({QStringLiteral("select ") + related.column + QLatin1Char(' '),
                         QStringLiteral("from ") + related.table + QStringLiteral("   "),
                         QStringLiteral("where cod_empr = ") + QString::number(company),
                         QStringLiteral("  and ") + related.kind + QStringLiteral(" = ") + QString::number(code)});
    try {
        QryConsulta->Open();
        // No row and a null name both give the empty text, and the line is still written.
        if (!QryConsulta->IsEmpty() && !QryConsulta->Fields(0).IsNull())
            result = QryConsulta->Fields(0).AsString();
    } catch (...) {
        // The dataset is shared with the process form, so it is closed on failure as well before
        // the same exception goes on.
        QryConsulta->Close();
        throw;
    }
    QryConsulta->Close();
    return result;
}

QString TDtmNmPlSol::RutaArchivoPlano(TDateTime fechaFinal)
{
    // The day is padded to two digits and the year is not: for 5 March 2024 the name ends in
    // "052024" after the month. It depends on the final date alone, so two runs ending on the same
    // day get the same path.
    const QString windowsPath = QStringLiteral("C:\\Valtiq\\Zazi\\nm\\wrk\\Valtiq") +
                                GnDateParts::NombreMes(static_cast<int16_t>(GnDateParts::Month(fechaFinal)), QLatin1Char('A')) +
                                FormatFloat(QStringLiteral("00"), GnDateParts::Day(fechaFinal)) +
                                QString::number(GnDateParts::Year(fechaFinal));
    return SuitePaths::MapWindowsPath(windowsPath);
}
