// Process flags, each a line of the flags text file and a numbered row of
// GN_DLOGF, and the sequence numbers kept in GN_CORMT.

#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <optional>

namespace {

const QString FlagsTable = QStringLiteral("GN_DLOGF");
const QString FlagsColumn = QStringLiteral("RMT_FLAG");

const QString FlagInsert = QStringLiteral(
    "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG,             "
    "         FEC_PROC, RMT_FLAG, TXT_FLAG )               VALUES(:PSTACT_USUA, :PDTACT_HORA,                      :PSTACT_ESTA, "
    ":PSMCOD_EMPR,                      :PINRMT_LOGP,                                    :PSTCOD_USUA, :PSTCOD_PROG,             "
    "         :PDTFEC_PROC, :PINRMT_FLAG,                      :PSTTXT_FLAG ) ");

// The control row is read with a lock held to the end of the transaction, so
// that two sessions asking for the same table take turns. SQLite has no row
// locks: its transaction takes the database's write lock from the start.
const QString ControlLock = QStringLiteral(
    " SELECT RMT_MAXI  FROM GN_CORMT {IF MSSQL} WITH (UPDLOCK, HOLDLOCK) {fi} WHERE (COD_EMPR = :P_COD_EMPR) AND  "
    "(UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) {IF PG} FOR UPDATE {fi}{IF ORA} FOR UPDATE {fi}");
// Taken first, in every engine: an update of the control row holds the
// row's write lock to the end of the transaction, whatever the engine does
// with the hints of the read (some servers that speak T-SQL drop them).
const QString ControlTouch = QStringLiteral(
    " UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ");
// On PostgreSQL a session that loses the race to create the control row
// inserts nothing (the other's row is then locked and updated); elsewhere it
// fails on the table's unique key and the request is tried again.
const QString ControlInsert = QStringLiteral(
    " INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) {IF PG} ON CONFLICT DO NOTHING {fi}");
// Writes only a number above the stored one: where the lock held, it
// always is; where it did not, the update changes nothing and the request
// starts again, so no number is ever handed out twice.
const QString ControlUpdate = QStringLiteral(
    " UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "
    " AND (RMT_MAXI IS NULL OR RMT_MAXI < :P_RMT_MAXI) ");
// Requests that found their number taken by another session meanwhile are
// tried again up to this many times.
constexpr int MaxAttempts = 100;

// Table and column names are written into the statement text: only what the
// engines take as a plain identifier, or one qualified by a schema, gets
// there. No quote, blank, operator or comment can pass.
bool IsIdentifierPart(const QString &part)
{
    if (part.isEmpty() || part.size() > 128)
        return false;
    const QChar first = part.front();
    if (!first.isLetter() && first != QLatin1Char('_') && first != QLatin1Char('#'))
        return false;
    for (QChar c : part)
        if (!c.isLetter() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_') &&
            c != QLatin1Char('$') && c != QLatin1Char('#'))
            return false;
    return true;
}

void CheckIdentifier(const QString &name, const QString &what)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    bool ok = parts.size() <= 2;
    for (const QString &part : parts)
        ok = ok && IsIdentifierPart(part);
    if (!ok)
        throw Exception(QStringLiteral("GenerarRMT: el nombre de %1 '%2' no es válido: debe ser un identificador, o un "
                                       "esquema y un identificador separados por un punto; cada parte empieza por una "
                                       "letra, '_' o '#', tiene solo letras, dígitos, '_', '$' y '#', y hasta 128 caracteres")
                            .arg(what, name));
}

struct SequenceRequest
{
    int16_t company = 0;
    QString table;
    QString column;
    // The control row's name of the table: the table's own name, without
    // the schema it may be qualified by, so that every spelling of one table
    // takes its numbers from one counter.
    QString controlName;
};

SequenceRequest ReadRequest(const Variant &request)
{
    if (!request.IsArray() || request.ArrayLength() < 3)
        throw Exception(QStringLiteral("GenerarRMT: la solicitud debe ser un arreglo con la empresa, la tabla y la columna"));
    SequenceRequest r;
    try {
        r.company = request[0].AsSmallInt();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("GenerarRMT: la empresa '%1' no es válida: %2").arg(request[0].ToString(), e.Message()));
    }
    r.table = request[1].ToString();
    r.column = request[2].ToString();
    CheckIdentifier(r.table, QStringLiteral("tabla"));
    CheckIdentifier(r.column, QStringLiteral("columna"));
    r.controlName = r.table.section(QLatin1Char('.'), -1);
    return r;
}

TParams ControlParams(const SequenceRequest &r, std::optional<int32_t> number = std::nullopt)
{
    TParams p;
    p.Add(TParam(QStringLiteral("P_COD_EMPR"), TFieldType::SmallInt)).SetAsSmallInt(r.company);
    p.Add(TParam(QStringLiteral("P_NOM_TABL"), TFieldType::String)).SetAsString(r.controlName);
    if (number)
        p.Add(TParam(QStringLiteral("P_RMT_MAXI"), TFieldType::Integer)).SetAsInteger(*number);
    return p;
}

// The transaction of one request. Inside a transaction of the caller the
// request joins it, and the lock lasts until the caller ends it.
class ControlTransaction
{
public:
    explicit ControlTransaction(TConnection &db) : m_db(db)
    {
        if (db.InTransaction())
            return;
        db.StartTransaction();
        m_owned = true;
    }
    ~ControlTransaction() { RollbackQuietly(); }
    ControlTransaction(const ControlTransaction &) = delete;
    ControlTransaction &operator=(const ControlTransaction &) = delete;

    bool Owned() const { return m_owned; }

    void Commit()
    {
        if (!m_owned)
            return;
        m_owned = false;
        m_db.Commit();
    }

    void RollbackQuietly() noexcept
    {
        if (!m_owned)
            return;
        m_owned = false;
        try {
            m_db.Rollback();
        } catch (...) {
            // The failure that brought us here is the one to report.
        }
    }

private:
    TConnection &m_db;
    bool m_owned = false;
};

// What the control rows of the request hold: none, or a value that may be null.
struct ControlValue
{
    bool found = false;
    std::optional<int64_t> value;
};

ControlValue LockControlRow(TConnection &db, const SequenceRequest &r)
{
    db.ExecSQL(ControlTouch, ControlParams(r));
    const TDataPacket rows = db.OpenSQL(ControlLock, ControlParams(r));
    ControlValue c;
    for (const TRow &row : rows.rows) {
        c.found = true;
        if (!row.empty() && !row.front().IsNull())
            c.value = std::max(c.value.value_or(std::numeric_limits<int64_t>::min()), row.front().AsInt64());
    }
    return c;
}

int64_t TableMaximum(TConnection &db, const SequenceRequest &r)
{
    const QString sql = QStringLiteral(" SELECT MAX (") + r.column + QStringLiteral(") AS SECUENCIAL ") +
                        QStringLiteral(" FROM ") + r.table + QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) ");
    TParams p;
    p.Add(TParam(QStringLiteral("P_COD_EMPR"), TFieldType::SmallInt)).SetAsSmallInt(r.company);
    const TDataPacket rows = db.OpenSQL(sql, p);
    if (rows.rows.empty() || rows.rows.front().empty() || rows.rows.front().front().IsNull())
        return 0;
    return rows.rows.front().front().AsInt64();
}

// Greater than the control value, when there is one, and than every number
// of the table.
int32_t NextOf(const SequenceRequest &r, std::optional<int64_t> control, int64_t tableMaximum)
{
    const int64_t next = (control ? std::max(*control, tableMaximum) : tableMaximum) + 1;
    if (next > std::numeric_limits<int32_t>::max() || next < std::numeric_limits<int32_t>::min())
        throw Exception(
            QStringLiteral("GenerarRMT: el siguiente número de %1.%2 para la empresa %3 (%4) no cabe en un entero de 32 bits")
                .arg(r.table, r.column)
                .arg(r.company)
                .arg(next));
    return static_cast<int32_t>(next);
}

// Takes the number inside the open transaction. `creating` tells that the
// statement that failed, if one does, was the insert of a new control row;
// `raced` that another session moved the control value on meanwhile.
int32_t TakeNumber(TConnection &db, const SequenceRequest &r, bool &creating, bool &raced)
{
    ControlValue control = LockControlRow(db, r);
    if (!control.found) {
        const int32_t n = NextOf(r, std::nullopt, TableMaximum(db, r));
        creating = true;
        if (db.ExecSQL(ControlInsert, ControlParams(r, n)) != 0)
            return n;
        creating = false;
        // Another session created the row meanwhile: wait for it and go on from its value.
        control = LockControlRow(db, r);
        if (!control.found)
            throw Exception(QStringLiteral("GenerarRMT: no se pudo crear la fila de control de %1 para la empresa %2")
                                .arg(r.table)
                                .arg(r.company));
    }
    // A row without a value is completed, never inserted a second time.
    const int32_t n = NextOf(r, control.value, TableMaximum(db, r));
    raced = db.ExecSQL(ControlUpdate, ControlParams(r, n)) == 0;
    return n;
}

bool ControlRowExists(TConnection &db, const SequenceRequest &r)
{
    try {
        return !db.OpenSQL(QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  "
                                          "(UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "),
                           ControlParams(r))
                    .rows.empty();
    } catch (const Exception &) {
        return false;
    }
}

int32_t NextSequenceNumber(TConnection &db, const Variant &request)
{
    const SequenceRequest r = ReadRequest(request);
    // One more try when the control row this request was creating turned up
    // from another session (a unique-key failure on engines without an
    // insert that yields to the other).
    for (int attempt = 1;; ++attempt) {
        ControlTransaction tx(db);
        bool creating = false;
        bool raced = false;
        try {
            const int32_t n = TakeNumber(db, r, creating, raced);
            if (!raced) {
                tx.Commit();
                return n;
            }
        } catch (const Exception &) {
            const bool owned = tx.Owned();
            tx.RollbackQuietly();
            if (!owned || !creating || attempt >= 2 || !ControlRowExists(db, r))
                throw;
            continue;
        }
        // Raced: this transaction is given up (when it is the request's own)
        // and the number taken again from the value now stored.
        if (attempt >= MaxAttempts)
            throw Exception(QStringLiteral("GenerarRMT: otras sesiones tomaron el siguiente número de %1 para la empresa %2 "
                                           "en %3 intentos seguidos")
                                .arg(r.table)
                                .arg(r.company)
                                .arg(MaxAttempts));
    }
}

} // namespace

void TDtmGnLibre::InicBanderas(const QString &pStArchivoBanderas, SDatabase *pDataBase, const QString &pStCodUsua,
                               TDateTime pDtFecProc)
{
    const QString folder = QFileInfo(pStArchivoBanderas).absolutePath();
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta '%1' del archivo de banderas").arg(folder));

    // The log's direct queries move to the caller's connection; the cache keeps its own.
    if (pDataBase)
        for (SQuery *q : findChildren<SQuery *>(QString(), Qt::FindDirectChildrenOnly))
            q->SetConnection(pDataBase);

    // The flags and their numbers go to the module's own connection, which
    // the caller sets up; only the log's queries follow pDataBase.
    gQrTemporalB = std::make_unique<SQuery>();
    gQrTemporalB->setObjectName(QStringLiteral("gQrTemporalB"));
    gQrTemporalB->SetConnection(DBGnLibre);

    // Blanks count as a code here: only the empty text is replaced.
    if (gStCodProg.isEmpty())
        gStCodProg = ExecutableProgramName();
    if (gStCodUsua.isEmpty())
        gStCodUsua = pStCodUsua;
    gDtFecProc = pDtFecProc;
    gDataIB = Variant(std::vector<Variant>{Variant(gSmCodigoEmpresa), Variant(FlagsTable), Variant(FlagsColumn)});

    // A run adds its flags to those of earlier runs.
    gTxArcBand.Assign(pStArchivoBanderas);
    gBoBanderasAbierto = false;
    gTxArcBand.Append();
    gBoBanderasAbierto = true;
}

void TDtmGnLibre::GenerarBandera(const QString &pStMenBand)
{
    if (!gBoBanderasAbierto || !gQrTemporalB)
        throw Exception(
            QStringLiteral("GenerarBandera: las banderas no están iniciadas; llame a InicBanderas antes de "
                           "generar banderas y no después de CerrarBanderas"));
    gTxArcBand.WriteLn(pStMenBand);
    // The line reaches the file before its row is inserted, so a failed
    // write inserts nothing.
    gTxArcBand.Flush();

    SQuery &q = *gQrTemporalB;
    q.Close();
    q.SetSQL(FlagInsert);
    q.ParamByName(QStringLiteral("PSTACT_USUA")).SetAsString(gStCodUsua);
    q.ParamByName(QStringLiteral("PDTACT_HORA")).SetAsDateTime(Now());
    q.ParamByName(QStringLiteral("PSTACT_ESTA")).SetAsString(QStringLiteral("A"));
    q.ParamByName(QStringLiteral("PSMCOD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
    q.ParamByName(QStringLiteral("PINRMT_LOGP")).SetAsInteger(gInRmtLogP);
    q.ParamByName(QStringLiteral("PSTCOD_USUA")).SetAsString(gStCodUsua);
    q.ParamByName(QStringLiteral("PSTCOD_PROG")).SetAsString(gStCodProg);
    q.ParamByName(QStringLiteral("PDTFEC_PROC")).SetAsDateTime(gDtFecProc);
    q.ParamByName(QStringLiteral("PINRMT_FLAG")).SetAsInteger(GenerarRMT(gDataIB));
    q.ParamByName(QStringLiteral("PSTTXT_FLAG")).SetAsString(pStMenBand);
    q.ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(TDateTime /*pDtHorInic*/, TDateTime /*pDtHorFina*/)
{
    const bool wasOpen = gBoBanderasAbierto && gTxArcBand.IsOpen();
    gBoBanderasAbierto = false;
    gQrTemporalB.reset();
    if (wasOpen)
        gTxArcBand.Close();
}

int32_t TDtmGnLibre::GenerarRMT(const Variant &pDataIn)
{
    return NextSequenceNumber(*DBGnLibre, pDataIn);
}
