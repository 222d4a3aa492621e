#pragma once

#include "export/FlatFileLine.h"
#include "framework/SClientDataSet.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class FixedWidthFormatter;
class TCustomRemoteServer;

// The data module of the export: the datasets through which it reads the
// payroll's accounting movements and the masters it checks them against,
// the dates of the run and the flat file being written.
class TDtmNmPlSol : public QObject
{
    Q_OBJECT
public:
    explicit TDtmNmPlSol(QObject *owner = nullptr);
    ~TDtmNmPlSol() override;

    TDateTime gDtFecFina = 0;
    TDateTime gDtFecInic = 0;
    QString gStArchivoDeDatos;
    TTextFile gTxArcData;

    SClientDataSet *QryNmNcmov = nullptr;
    SClientDataSet *QryData = nullptr;
    SClientDataSet *QryNmNcmco = nullptr;
    SClientDataSet *QryNmNccon = nullptr;
    SClientDataSet *QryGnTerce = nullptr;
    SClientDataSet *QryNmMovto = nullptr;
    SClientDataSet *QryNmCtaco = nullptr;
    SClientDataSet *QryNmNcconC = nullptr;
    // The third parties and the accounting codes of a company, read once
    // per run.
    SClientDataSet *QryGnTerceEmpresa = nullptr;
    SClientDataSet *QryNmNcconEmpresa = nullptr;
    // The statement dataset of the process form, used for related names.
    SClientDataSet *QryConsulta = nullptr;

    // Every dataset of the module reads through this application server.
    void SetRemoteServer(TCustomRemoteServer *server);

    // Rebuilds and opens the grouped movements of gDtFecInic..gDtFecFina.
    void GenerarQueryDatos();
    // Walks the grouped movements writing one line each into gTxArcData.
    void Procesar();
    // What the last Procesar wrote: its lines, the groups it refused and the
    // totals of the debit and credit amounts of its lines, in cents.
    struct Tally
    {
        int64_t lines = 0;
        int64_t refused = 0;
        int64_t debitCents = 0;
        int64_t creditCents = 0;
    };
    const Tally &Written() const { return m_tally; }
    // Builds and writes the line of the current group, or raises the reason.
    void ProcesarLinea();
    // The condition part of the movement grid's statement.
    QString SentenciaWhere() const;
    // The name of a related item of kind "COD_TNOM", "COD_CCOS" or "COD_GAST".
    QString CampoRelacionado(const QString &pStCamRela, int32_t pInCamRela);

    // The path of the flat file of a run ending on `fechaFinal`:
    // Zazi/nm/wrk/Valtiq + month abbreviation + day + year, under the suite root.
    static QString RutaArchivoPlano(TDateTime fechaFinal);

private:
    // What every line of a run reads the same way: the grouped query's
    // fields and the texts that depend only on the run. Valid while QryData
    // stays open.
    struct RunInputs
    {
        TField *codCont, *natTran, *codCuen, *codTerc, *valTran, *ccoRela, *camRela;
        QString dateText; // field 1: the final date, "dd mmm yyyy"
        // Under the run's number settings.
        std::unique_ptr<FixedWidthFormatter> formatter;
    };
    const RunInputs &Inputs();
    std::optional<RunInputs> m_inputs;

    // What the set-up says of an account and accounting code, found once
    // per pair: a run's lines come in no order of account on a server, and
    // each look-up in the set-up is a search of its rows. Any reopening or
    // change of the set-up forgets them.
    struct SetUpKey
    {
        QString account;
        bool codeNull;
        int64_t code;
        friend bool operator==(const SetUpKey &, const SetUpKey &) = default;
        friend size_t qHash(const SetUpKey &k, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, k.account, k.codeNull, k.code);
        }
    };
    struct SetUpAccount
    {
        bool found = false;
        bool carriesThirdParty = false; // MAN_TERC is "S"
    };
    QHash<SetUpKey, SetUpAccount> m_setUpAccounts;
    SetUpAccount FindSetUpAccount(const QString &account, const Variant &code);

    // Every per-run cache is keyed by company: the company in use can change
    // while a run goes on, and each line reads the masters of its own.
    struct MasterKey
    {
        int16_t company;
        int32_t code;
        friend bool operator==(const MasterKey &, const MasterKey &) = default;
        friend size_t qHash(const MasterKey &k, size_t seed = 0) noexcept { return qHashMulti(seed, k.company, k.code); }
    };
    struct ThirdPartyKey
    {
        int16_t company;
        double code;
        friend bool operator==(const ThirdPartyKey &, const ThirdPartyKey &) = default;
        friend size_t qHash(const ThirdPartyKey &k, size_t seed = 0) noexcept { return qHashMulti(seed, k.company, k.code); }
    };
    // A third party as its line shows it, worked out once per third party,
    // in a few bytes: a run looks up hundreds of thousands of them.
    struct ThirdParty
    {
        bool found = false;
        uint8_t type = 0; // the index of its tip_terc among "C", "N", "E", "T", others
        int16_t checkDigit = 0;
        static ThirdParty Found(int16_t checkDigit, const QString &type);
        // Field 5 for its tip_terc ("CC ", "NIT", "EXT", "TAR", nothing)
        // and field 7 ("0" for "C", else "-").
        const QString &TypeField() const;
        const QString &Separator() const;
    };
    // The kind of related item of the line's accounting code (CAM_RELA of
    // nm_nccon), empty for a code the company does not have.
    QString RelatedKind(int32_t company, const Variant &codCont);
    const ThirdParty &LookUpThirdParty(int32_t company, double code);
    // The name of the related item `item` (an index of the kinds that name
    // one) of code `code`, empty when it has none or `item` is -1.
    QString RelatedName(int32_t company, int8_t item, int32_t code);

    void LoadAccountingCodes(int16_t company);
    void LoadThirdParties(int16_t company);
    void CountLine();

    Tally m_tally;
    // The line in hand, kept from one line to the next so that its texts
    // reuse their buffers.
    FlatFileRecord m_record;

    // Within one run the masters do not change: a company's accounting codes
    // and third parties come in one request each, and each related name is
    // fetched once, not once per line, so a line costs no server call in the
    // common case. A code a bulk read does not hold is asked for on its own.
    QHash<MasterKey, QString> m_accountingCodes;
    QSet<int16_t> m_accountingCodesLoaded;
    // The last accounting code a line gave the per-line query.
    Variant m_lastAccountingCode;
    QHash<ThirdPartyKey, ThirdParty> m_thirdParties;
    QSet<int16_t> m_thirdPartiesLoaded;
    // A related name by company, item (-1 for a kind that names none, whose
    // name is always empty) and code.
    struct RelatedKey
    {
        int32_t company;
        int8_t item;
        int32_t code;
        bool operator==(const RelatedKey &) const = default;
        friend size_t qHash(const RelatedKey &k, size_t seed = 0) { return qHashMulti(seed, k.company, k.item, k.code); }
    };
    QHash<RelatedKey, QString> m_relatedNames;
};

extern TDtmNmPlSol *DtmNmPlSol;
