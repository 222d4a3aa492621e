// The log of a run: its identity, its starts and the statements of the
// database writers.

#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/SuitePaths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Builds the datasets and queries of the run log, fixes the identity a run logs under and prepares
// the GN_DLOGE statements in the dialect of the connected driver. PrepareLogComponents must come
// first, since the InicLog overloads work on the components it creates. The long InicLog takes
// company, session, user, program and thread into shared fields, checks the program against
// GN_PROGR and then sets the insert and append statements. InicLogCache runs that same start and
// afterwards switches gBoCacheLogErrores on, which sends later entries to the cached query.
template <typename T> T *Component(QObject *owner, const char *name)
{
    auto *c = new T(owner);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// Each component is a child of this object, so Qt deletes it with its parent, and the long InicLog
// can find the queries among the direct children.
void TDtmGnLibre::PrepareLogComponents()
{
    CdsRptErrores = Component<TClientDataSet>(this, "CdsRptErrores");
    CdsRptErrores->AddFieldDef(TFieldDef(QStringLiteral("TXT_ERRO"), TFieldType::String, MaxEntryLength));
    CdsRptErrorAux = Component<TClientDataSet>(this, "CdsRptErrorAux");
    CdsRptErrorAux->AddFieldDef(TFieldDef(QStringLiteral("TEX_EROR"), TFieldType::Memo));

    DBGnLibre = Component<SDatabase>(this, "DBGnLibre");
    // The handler captures this, so every connect of DBGnLibre runs the date statements of its
    // dialect.
    DBGnLibre->AfterConnect = [this](TConnection &c) { DBGnLibreAfterConnect(c); };

    QryGnProgr = Component<SQuery>(this, "QryGnProgr");
    QryGnProgr->SetConnection(DBGnLibre);
    QryGnProgr->SetSQL(QStringList{QStringLiteral("SELECT COD_PROG"), QStringLiteral("FROM GN_PROGR"),
                                   QStringLiteral("WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)")});
    QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG")).SetDataType(TFieldType::String);
    QryGnProgr->AddFieldDef(TFieldDef(QStringLiteral("COD_PROG"), TFieldType::FixedChar, 8));

    // These two get no SQL here, because their text depends on the driver; the long InicLog sets
    // it once the connection is known.
    QryUpdGnDloge = Component<SQuery>(this, "QryUpdGnDloge");
    QryUpdGnDloge->SetConnection(DBGnLibre);
    QryGnDlogeIns = Component<SQuery>(this, "QryGnDlogeIns");
    QryGnDlogeIns->SetConnection(DBGnLibre);

    QryGnDlogeCount = Component<SQuery>(this, "QryGnDlogeCount");
    QryGnDlogeCount->SetConnection(DBGnLibre);
    QryGnDlogeCount->SetSQL(QStringList{
        QStringLiteral("SELECT COUNT(COD_EMPR) AS CONTEO"), QStringLiteral("FROM GN_DLOGE"),
        QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"), QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
        QStringLiteral("  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)"),
        QStringLiteral("  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)"), QStringLiteral("  AND RMT_THRD = :PIN_RMT_THRD")});
    // The five parameters are the identity of a log row. The append statement filters by the same
    // five, so a count above zero means the append has a row to extend.
    TParams &count = QryGnDlogeCount->Params();
    count.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetDataType(TFieldType::SmallInt);
    count.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetDataType(TFieldType::Integer);
    count.ParamByName(QStringLiteral("PST_COD_USUA")).SetDataType(TFieldType::String);
    count.ParamByName(QStringLiteral("PST_COD_PROG")).SetDataType(TFieldType::String);
    count.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetDataType(TFieldType::Integer);

    QryInsGnDlogeCache = Component<TQuery>(this, "QryInsGnDlogeCache");
    QryInsGnDlogeCache->SetConnection(DBGnLibre);
    QryInsGnDlogeCache->SetCachedUpdates(true);
    // The condition 1 = 0 matches no row: opening this query brings the column layout and no
    // stored entries, and the rows appended to it are new ones waiting to be applied.
    QryInsGnDlogeCache->SetSQL(QStringList{QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA,"),
                                           QStringLiteral("COD_EMPR, RMT_LOGP, COD_USUA,"),
                                           QStringLiteral("COD_PROG, FEC_PROC, RMT_ERRO,"), QStringLiteral("RMT_THRD, TXT_ERRO"),
                                           QStringLiteral("FROM GN_DLOGE"), QStringLiteral("WHERE 1 = 0")});
    const struct
    {
        const char *name;
        TFieldType type;
        int size;
    } cacheFields[] = {
        {"ACT_USUA", TFieldType::String, 8},    {"ACT_HORA", TFieldType::DateTime, 0}, {"ACT_ESTA", TFieldType::FixedChar, 1},
        {"COD_EMPR", TFieldType::SmallInt, 0},  {"RMT_LOGP", TFieldType::Integer, 0},  {"COD_USUA", TFieldType::FixedChar, 8},
        {"COD_PROG", TFieldType::FixedChar, 8}, {"FEC_PROC", TFieldType::DateTime, 0}, {"RMT_ERRO", TFieldType::AutoInc, 0},
        {"RMT_THRD", TFieldType::Integer, 0},   {"TXT_ERRO", TFieldType::Memo, 0},
    };
    for (const auto &f : cacheFields) {
        TFieldDef def(QLatin1String(f.name), f.type, f.size);
        // Every column but TXT_ERRO must have a value. RMT_ERRO is the one AutoInc column in the
        // table above, so it alone is marked as generated and as the key.
        def.required = f.type != TFieldType::Memo;
        def.generated = f.type == TFieldType::AutoInc;
        def.inKey = def.generated;
        QryInsGnDlogeCache->AddFieldDef(def);
    }
}

// Trims both ends and raises a to z by arithmetic on the character code; other letters stay as
// they are. For example, " abcñ1 " becomes "ABCñ1".
QString TDtmGnLibre::MatchKey(const QString &code)
{
    QString key = code.trimmed();
    for (QChar &c : key)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - u'a' + u'A');
    return key;
}

// Takes the file name without its folder and drops ".exe" in either letter case, wherever it
// occurs in the name: "Nomina.EXE" gives "Nomina".
QString TDtmGnLibre::ExecutableProgramName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    name.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    return name;
}

// CreateDataSet runs only while the list is inactive; emptying runs each time, so a second start
// in the same object does not show the entries of the previous run.
void TDtmGnLibre::StartClientList()
{
    if (!CdsRptErrores->Active())
        CdsRptErrores->CreateDataSet();
    CdsRptErrores->EmptyDataSet();
}

// Start for a log kept in the client list: it touches neither the connection nor the identity
// fields, and leaves the GN_DLOGE statements as they were.
void TDtmGnLibre::InicLog()
{
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    StartClientList();
}

// Start for a log written to the database. It raises an exception when no program code can be
// found or GN_PROGR does not hold it, and in that case the statements at the end are not rebuilt.
void TDtmGnLibre::InicLog(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID, SDatabase *pDataBase,
                          const QString &pStCodUsua, TDateTime pDtFecProc, const QString & /*pStSqlQbe*/, int32_t pInThreadID)
{
    gBoCacheLogErrores = false;
    // A user already set is kept, and pStCodUsua counts only while gStCodUsua is blank. The
    // program and company, in contrast, are replaced at every start.
    if (gStCodUsua.trimmed().isEmpty())
        gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    StartClientList();
    // Moves all the queries together, the cached one included. With a null pDataBase they keep the
    // connection they have, which may come from an earlier start.
    if (pDataBase)
        for (TQuery *q : findChildren<TQuery *>(QString(), Qt::FindDirectChildrenOnly))
            q->SetConnection(pDataBase);

    // A blank program name falls back to the name of the executable, which must then be in the
    // master like any other code.
    if (gStCodProg.trimmed().isEmpty())
        gStCodProg = ExecutableProgramName();
    const QString notInMaster = QStringLiteral(
        "Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de programas.");
    if (gStCodProg.trimmed().isEmpty())
        throw Exception(notInMaster);
    try {
        QryGnProgr->Close();
        QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG")).SetAsString(gStCodProg);
        QryGnProgr->Open();
        // A code the master does not hold would log under an empty program.
        if (QryGnProgr->IsEmpty())
            throw Exception(notInMaster);
        // The comparison ignores case, so the code is replaced by the master's own spelling.
        // COD_PROG is a fixed-length field of 8, hence the trim of its padding.
        gStCodProg = QryGnProgr->FieldByName(QStringLiteral("COD_PROG")).AsString().trimmed();
        QryGnProgr->Close();
    } catch (...) {
        // The query is closed on the failing path too, so the next start can set the parameter and
        // open it again.
        QryGnProgr->Close();
        throw;
    }

    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;

    // The statements are built after the connections are assigned, because the driver of each
    // query's connection decides the text. A query without a connection yields an empty driver
    // name.
    const auto driverOf = [](const TQuery *q) { return q->Connection() ? q->Connection()->DriverName() : QString(); };
    QryUpdGnDloge->SetSQL(AppendStatementLines(driverOf(QryUpdGnDloge)));
    QryGnDlogeIns->SetSQL(InsertStatementLines(driverOf(QryGnDlogeIns)));
}

// Builds the update that adds an entry to an existing row, on a new line: stored text "A" and
// entry "B" give "A", CR LF, "B". It sets no other column, so ACT_HORA keeps the time of the
// insert.
QStringList TDtmGnLibre::AppendStatementLines(const QString &driverName)
{
    // Only SQL Server concatenates with '+'; every other driver takes the
    // standard '||'.
    const bool mssql = SqlDialect::ExactDbmsTypeOf(driverName) == TDbmsType::MsSqlServer;
    QStringList update{QStringLiteral(" UPDATE GN_DLOGE SET ")};
    update << (mssql ? QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ")
                     : QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "));
    update << QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR ") << QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP ")
           << QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ")
           << QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ")
           << QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ");
    return update;
}

QStringList TDtmGnLibre::InsertStatementLines(const QString &driverName)
{
    // Oracle has no identity column here: the insert names the row number.
    const bool ora = SqlDialect::ExactDbmsTypeOf(driverName) == TDbmsType::Oracle;
    QStringList insert{QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "),
                       QStringLiteral("                       COD_EMPR, RMT_LOGP, COD_USUA, "),
                       QStringLiteral("                       COD_PROG, FEC_PROC, "),
                       QStringLiteral("                       RMT_THRD, TXT_ERRO  ")};
    // The column and, further down, its parameter are added under the same condition; one without
    // the other would leave the column and value lists of different lengths.
    if (ora)
        insert << QStringLiteral(", RMT_ERRO ");
    insert << QStringLiteral(") ") << QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ")
           << QStringLiteral("         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ")
           << QStringLiteral("         :PST_COD_PROG, :PDT_FEC_PROC, ")
           << QStringLiteral("         :PIN_RMT_THRD, :PST_TXT_ERRO  ");
    if (ora)
        insert << QStringLiteral(", :PIN_RMT_ERRO ");
    insert << QStringLiteral(") ");
    return insert;
}

void TDtmGnLibre::InicLogCache(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID, SDatabase *pDataBase,
                               const QString &pStCodUsua, TDateTime pDtFecProc, const QString &pStSqlQbe, int32_t pInThreadID)
{
    InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe, pInThreadID);
    // Oracle numbers no rows by itself here: the cached row carries the 0
    // the writers put in it.
    const bool ora = QryInsGnDlogeCache->Connection() &&
                     SqlDialect::ExactDbmsTypeOf(QryInsGnDlogeCache->Connection()->DriverName()) == TDbmsType::Oracle;
    // Closed before the field definitions change; the first cached entry opens it again with the
    // new ones.
    QryInsGnDlogeCache->Close();
    for (TFieldDef &def : QryInsGnDlogeCache->FieldDefs())
        if (def.name == QLatin1String("RMT_ERRO")) {
            // On Oracle RMT_ERRO becomes a plain integer that the writer fills; on other drivers
            // it goes back to a generated number. Both branches are set, since an earlier start
            // may have used another driver.
            def.type = ora ? TFieldType::Integer : TFieldType::AutoInc;
            def.generated = !ora;
        }
    // Set last, because InicLog clears the flag; if that start raises, entries are not sent to the
    // cache.
    gBoCacheLogErrores = true;
}

// A type without a dialect gives an empty list, so the connect handler then runs nothing.
QStringList TDtmGnLibre::AfterConnectStatements(TDbmsType dbmsType)
{
    const TDialect *dialect = TDialect::For(dbmsType);
    return dialect ? dialect->DayFirstDateStatements() : QStringList();
}

void TDtmGnLibre::DBGnLibreAfterConnect(TConnection &Sender)
{
    // Letter case ignored here, unlike the statements above.
    for (const QString &statement : AfterConnectStatements(Sender.DbmsType()))
        Sender.ExecSQL(statement);
}

int16_t TDtmGnLibre::VersionMSSQL() const
{
    // The file is read on each call. Both a missing key and a text that is not an integer give 65.
    const TIniFile ini(SuitePaths::TextosIni());
    return static_cast<int16_t>(
        StrToIntDef(ini.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65")), 65));
}
