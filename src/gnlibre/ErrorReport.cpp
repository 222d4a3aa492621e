// The error report of a run: the client-side list, then the stored rows of
// the company and session, under the company's header.

#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"
#include "report/DataSetReportSource.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

void TDtmGnLibre::PrepareReportComponents()
{
    QryGnDloge = new SClientDataSet(this);
    QryGnDloge->setObjectName(QStringLiteral("QryGnDloge"));
    QryGnDloge->SetProviderName(QStringLiteral("DtsPGnDloge"));
    // The provider runs a statement of its own; the text carries the
    // parameters, in their order.
    QryGnDloge->SetSQL({QStringLiteral("SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO"),
                        QStringLiteral("FROM GN_DLOGE"), QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"),
                        QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
                        QStringLiteral("  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)")});
    QryGnDloge->ParamByName(QStringLiteral("PSM_COD_EMPR")).SetDataType(TFieldType::SmallInt);
    QryGnDloge->ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetDataType(TFieldType::Integer);
    QryGnDloge->ParamByName(QStringLiteral("PST_COD_PROG")).SetDataType(TFieldType::String);
    const struct
    {
        const char *name;
        TFieldType type;
        int size;
    } fields[] = {
        {"COD_EMPR", TFieldType::SmallInt, 0},  {"RMT_LOGP", TFieldType::Integer, 0},  {"COD_USUA", TFieldType::FixedChar, 8},
        {"COD_PROG", TFieldType::FixedChar, 8}, {"FEC_PROC", TFieldType::DateTime, 0}, {"RMT_ERRO", TFieldType::Integer, 0},
        {"TXT_ERRO", TFieldType::Memo, 0},
    };
    for (const auto &f : fields) {
        TFieldDef def(QLatin1String(f.name), f.type, f.size);
        def.required = f.type != TFieldType::Memo;
        QryGnDloge->AddFieldDef(def);
    }
}

namespace {

// The header's company: the row of `company` in the caller's dataset, read
// by position so that the caller's cursor stays where it is; a dataset
// without codes, or without that company, gives the row it is on (the first
// when it is on none).
std::unique_ptr<TClientDataSet> CompanyRow(const TClientDataSet &companies, int16_t company)
{
    TDataPacket packet;
    packet.fields = companies.ActiveFieldDefs();
    int row = -1;
    const int code = IndexOfField(packet.fields, QStringLiteral("COD_EMPR"));
    for (int r = 0; code >= 0 && r < companies.RecordCount() && row < 0; ++r)
        if (companies.ValueAt(r, code) == Variant(int32_t(company)))
            row = r;
    if (row < 0 && companies.RecordCount() > 0)
        row = !companies.Eof() && companies.RecNo() > 0 ? companies.RecNo() - 1 : 0;
    if (row >= 0) {
        TRow values;
        for (int f = 0; f < packet.fields.size(); ++f)
            values.push_back(companies.ValueAt(row, f));
        packet.rows.push_back(std::move(values));
    }
    auto copy = std::make_unique<TClientDataSet>();
    copy->setObjectName(QStringLiteral("QryGnEmpre"));
    copy->LoadPacket(std::move(packet));
    return copy;
}

} // namespace

void TDtmGnLibre::RptErroresGetValue(const QString &VarName, Variant &Value) const
{
    if (VarName == QLatin1String("gStCodUsua"))
        Value = Variant(gStCodUsua);
    else if (VarName == QLatin1String("gStNomProg"))
        Value = Variant(gStCodProg);
    else if (VarName == QLatin1String("gStTituloReporte"))
        Value = Variant(gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt);
    else if (VarName == QLatin1String("gStRptDefinicion"))
        Value = Variant(gStRptDefinicion);
}

void TDtmGnLibre::GenerarRptError(int32_t pInSessionID, TClientDataSet *pQryGnEmpre, bool)
{
    if (!pQryGnEmpre)
        throw Exception(QStringLiteral("GenerarRptError: no company dataset"));
    QryGnDloge->SetRemoteServer(pQryGnEmpre->RemoteServer());
    QryGnDloge->Close();
    QryGnDloge->ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
    QryGnDloge->ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(pInSessionID);
    QryGnDloge->ParamByName(QStringLiteral("PST_COD_PROG")).Clear();
    QryGnDloge->Open();
    if (!pQryGnEmpre->Active())
        pQryGnEmpre->Open();
    if (!CdsRptErrores->Active())
        CdsRptErrores->CreateDataSet();

    // A fresh report each time: nothing of an earlier preparation is kept.
    auto report = std::make_unique<TReport>();
    report->LoadTemplate(QStringLiteral(":/report/templates/errores.json"));
    report->SetTitle(gStTituloRpt.trimmed().isEmpty() ? QStringLiteral("Reporte Errores") : gStTituloRpt.trimmed());
    const std::unique_ptr<TClientDataSet> companyRow = CompanyRow(*pQryGnEmpre, gSmCodigoEmpresa);
    TDataSetReportSource company(companyRow.get()), list(CdsRptErrores), stored(QryGnDloge);
    report->SetDataSource(QStringLiteral("QryGnEmpre"), &company);
    report->SetDataSource(QStringLiteral("CdsRptErrores"), &list);
    report->SetDataSource(QStringLiteral("QryGnDloge"), &stored);
    report->SetOnGetValue([this](const QString &name, Variant &value) {
        const Variant before = value;
        RptErroresGetValue(name, value);
        return !(value == before) || name.startsWith(QLatin1String("gSt"));
    });
    report->Prepare();
    m_rptErrores = std::move(report);
    TReportPreview::Show(*m_rptErrores);
}
