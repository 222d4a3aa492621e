#pragma once

#include "gnlibre/Calendar.h"
#include "gnlibre/DateParts.h"
#include "gnlibre/FileNames.h"
#include "gnlibre/ReQuery.h"
#include "gnlibre/Rounding.h"
#include "gnlibre/SqlText.h"
#include "gnlibre/Stopwatches.h"
#include "gnlibre/TextNumbers.h"

#include "data/ClientDataSet.h"
#include "framework/SClientDataSet.h"
#include "framework/SDCOMConnection.h"
#include "framework/SDatabase.h"
#include "framework/SQuery.h"
#include "platform/TextFile.h"

#include <QObject>
#include <memory>

class TReport;

// The suite's utility data module: one instance per loaded module, owned by
// the application object. Its stateless helpers are grouped by concern and
// reachable on the instance.
class TDtmGnLibre : public QObject,
                    public GnTextNumbers,
                    public GnDateParts,
                    public GnRounding,
                    public GnCalendar,
                    public GnStopwatches,
                    public GnFileNames,
                    public GnReQuery,
                    public GnSqlText
{
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject *owner = nullptr);
    ~TDtmGnLibre() override;

    // --- The log of a run: identity, starts and storage.
    // Identity stamped on every stored row.
    int16_t gSmCodigoEmpresa = 0;
    int32_t gInRmtLogP = 0;
    QString gStCodUsua;
    QString gStCodProg;
    TDateTime gDtFecProc = 0;
    int32_t gInRmtThrd = 0;
    // Set by every writer; cleared by every start.
    bool gBoIndErro = false;
    // Database writers go through the cache.
    bool gBoCacheLogErrores = false;

    // Plain start: empties the client-side list, clears both flags.
    void InicLog();
    // Full start: identity, statements and connection of the database writers.
    void InicLog(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID, SDatabase *pDataBase,
                 const QString &pStCodUsua, TDateTime pDtFecProc, const QString &pStSqlQbe, int32_t pInThreadID);
    void InicLogCache(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID, SDatabase *pDataBase,
                      const QString &pStCodUsua, TDateTime pDtFecProc, const QString &pStSqlQbe, int32_t pInThreadID);
    // Session set-up of the module's own connection after it connects.
    void DBGnLibreAfterConnect(TConnection &Sender);
    // What that set-up runs, in order, for an engine: SQL Server's and
    // Oracle's session settings, nothing for the others.
    static QStringList AfterConnectStatements(TDbmsType dbmsType);
    // The SQL Server version of the installation's settings; 65 by default.
    int16_t VersionMSSQL() const;

    // --- Writing entries.
    void GrabarLog(const Variant &pVaCodigo, const QString &pStMenErro);
    void GrabarLogQ2(const QString &pStMenErro);
    void GrabarLogCli(const Variant &pVaCodigo, const QString &pStMenErro);
    void GrabarLogQ2Cli(const QString &pStMenErro);
    // Stores the cached entries in one transaction. When that fails, nothing
    // of it is kept, the entries stay pending for the next apply, and the
    // failure is raised ("Error AplicarLogCache: ...").
    void AplicarLogCache();
    void CerrarLog(TDateTime pDtHorInic, TDateTime &pDtHorFina);
    // Adds the entries of an XML data packet (field TEX_EROR) to the list.
    void CopiarErrores(const QString &pStErrores);
    // One line "text " in the log text file, which the caller keeps open.
    void GrabarTitulo(const QString &pStMenErro);

    // --- Deleting the stored log of an identity through the application server.
    void LimpiarLogErrores(TCustomRemoteServer *pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID, const QString &pStCodUsua,
                           const QString &pStCodProg);
    void LimpiarRegistroProc(TCustomRemoteServer *pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                             const QString &pStCodUsua, const QString &pStCodProg);

    // --- The error report of a run.
    QString gStTituloRpt;
    QString gStRptDefinicion;
    // Prints the client-side list and the stored rows of the company and
    // session; pBoCliente is accepted and not used.
    void GenerarRptError(int32_t pInSessionID, TClientDataSet *pQryGnEmpre, bool pBoCliente);
    // The template's get-value event: the four variables of the report.
    void RptErroresGetValue(const QString &VarName, Variant &Value) const;
    // The stored rows of the company and session, through "DtsPGnDloge".
    SClientDataSet *QryGnDloge = nullptr;
    // The report of the last GenerarRptError, prepared.
    const TReport *RptErrores() const { return m_rptErrores.get(); }

    // The statements of the database writers for a driver name.
    static QStringList AppendStatementLines(const QString &driverName);
    static QStringList InsertStatementLines(const QString &driverName);

    // Components of the log.
    TClientDataSet *CdsRptErrores = nullptr;  // the client-side list, TXT_ERRO
    TClientDataSet *CdsRptErrorAux = nullptr; // loading area of CopiarErrores, TEX_EROR
    SDatabase *DBGnLibre = nullptr;
    SQuery *QryGnProgr = nullptr;
    SQuery *QryUpdGnDloge = nullptr;
    SQuery *QryGnDlogeIns = nullptr;
    SQuery *QryGnDlogeCount = nullptr;
    TQuery *QryInsGnDlogeCache = nullptr;
    TTextFile gTxArcErro;

    // Entry texts are cut to this many characters where they are cut.
    static constexpr int MaxEntryLength = 1024;
    // Cached entries are applied when this many are pending.
    static constexpr int CacheThreshold = 50;

    // --- Process flags and sequence numbers.
    // The flags text file, open from InicBanderas to CerrarBanderas.
    TTextFile gTxArcBand;
    bool gBoBanderasAbierto = false;
    // Runs the flag inserts, on DBGnLibre; created by InicBanderas and
    // freed by CerrarBanderas.
    std::unique_ptr<SQuery> gQrTemporalB;
    // The sequence request of the flags: company, "GN_DLOGF", "RMT_FLAG".
    Variant gDataIB;

    // Creates the folder of the flags file and opens it for adding lines;
    // sets the processing date, and user and program when they are empty.
    void InicBanderas(const QString &pStArchivoBanderas, SDatabase *pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc);
    // One line in the flags file and one numbered row in GN_DLOGF.
    void GenerarBandera(const QString &pStMenBand);
    // Closes the flags file; the times are accepted and not used.
    void CerrarBanderas(TDateTime pDtHorInic, TDateTime pDtHorFina);
    // The next number of a column of a table for a company, on DBGnLibre;
    // pDataIn is an array (company, table name, column name). Unique across
    // sessions asking at the same time.
    int32_t GenerarRMT(const Variant &pDataIn);

    // --- Political divisions.
    // Countries, departments, municipalities and localities, loaded through
    // the application server by the first LocalQuerys and kept open.
    SClientDataSet *QryPais = NewDivisionList("QryPais");
    SClientDataSet *QryDpto = NewDivisionList("QryDpto");
    SClientDataSet *QryMpio = NewDivisionList("QryMpio");
    SClientDataSet *QryLoca = NewDivisionList("QryLoca");

    // The names of the codes from the lists; "NO EXISTE" for a code not found.
    void LocalQuerys(TCustomRemoteServer *DComConnection, const Variant &Pais, const Variant &Dpto, const Variant &Mpio,
                     const Variant &Loca, QString &NomPais, QString &NomDpto, QString &NomMpio, QString &NomLoca);
    // Asks the application server for the names of the values and writes
    // answer i, as text, into the field named fieldNames[i] of D.
    void DiviPol(TCustomRemoteServer *DComConnection, TDataSet &D, const std::vector<Variant> &values,
                 const QStringList &fieldNames);

private:
    SClientDataSet *NewDivisionList(const char *name);

private:
    static QString DepurarMensajeError(const QString &text);
    // A user or program code as the log's statements match it: trimmed and
    // upper-cased as the database's UPPER does, ASCII letters only (SQLite's
    // UPPER, and PostgreSQL's in a C-collation database, leave 'ñ' as it is).
    static QString MatchKey(const QString &code);
    void PrepareLogComponents();
    void StartClientList();
    QString CodeText(const Variant &code) const;
    void WriteToDatabase(const QString &entry, const QString &cutEntry);
    static QString ExecutableProgramName();
    void PrepareReportComponents();
    std::unique_ptr<TReport> m_rptErrores;
};

// The module-wide reference to the instance created at load.
extern TDtmGnLibre *DtmGnLibre;
