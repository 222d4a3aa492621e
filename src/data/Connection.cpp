/*
 * Runs SQL on one named Qt connection for several engines, leaving what differs between them to
 * the dialect. A statement passes through Prepared, which resolves its conditional blocks, turns
 * named parameters into positional ones and keeps the result in a cache, then through Run, and its
 * rows through Read. Calls that may block run under the shared watchdog, and their errors end in
 * Fail, which picks the exception and closes a connection that is lost. Close empties the cache,
 * so cached statements exist only while the connection does, and the next statement opens it
 * again.
 */
#include "data/Connection.h"

#include "data/ConnectFailure.h"
#include "data/RowStore.h"
#include "data/StatementWatchdog.h"
#include "platform/Exception.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace {

// Numbers the connection names. Qt's registry of connections is shared by the process, so two
// objects with the same name would work on the same connection; the atomic step keeps names
// distinct across threads.
QAtomicInt g_connectionCounter;
constexpr int StatementCacheSize = 64;

// The type comes from what the driver reports for the column, not from its values, so a result
// without rows has typed fields too.
TFieldType TypeOfColumn(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Bool: return TFieldType::Boolean;
    case QMetaType::Short: return TFieldType::SmallInt;
    case QMetaType::UShort: return TFieldType::Word;
    case QMetaType::Int: return TFieldType::Integer;
    case QMetaType::UInt: return TFieldType::LongWord;
    case QMetaType::Long:
    case QMetaType::LongLong: return TFieldType::LargeInt;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return TFieldType::UInt64;
    case QMetaType::Float: return TFieldType::Single;
    case QMetaType::Double: return TFieldType::Float;
    case QMetaType::QDate: return TFieldType::Date;
    case QMetaType::QTime: return TFieldType::Time;
    case QMetaType::QDateTime: return TFieldType::DateTime;
    case QMetaType::QByteArray: return TFieldType::Blob;
    case QMetaType::QString: return TFieldType::String;
    default: return TFieldType::Unknown;
    }
}

} // namespace

// One entry of the statement cache: m_statements owns it, most recently used first, and m_byText
// points to it by key.
struct TConnection::Statement
{
    // The cache key: the SQL alone or, where Prepared adds them, followed by its parameter marks.
    // Forget and the eviction in Prepared use it to remove the m_byText entry.
    QString text;                 // as given
    QString prepared;             // driver form, '?' placeholders
    QStringList placeholderNames; // one per '?', in order
    // Without parameters a statement runs as it is where the dialect says
    // so (TDialect::RunsUnpreparedStatements).
    bool direct = false;
    QSqlQuery query;
};

TConnection::TConnection(QObject *owner) : QObject(owner), m_watchdog(std::make_unique<TStatementWatchdog>())
{
    m_connectionName = QStringLiteral("valtiq-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

TConnection::~TConnection()
{
    Close();
}

// The second argument keeps Qt from opening a closed connection as a side effect; opening belongs
// to Open, with its watchdog and session set-up.
QSqlDatabase TConnection::SqlDatabase() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

const TDialect &TConnection::Dialect() const
{
    const TDialect *dialect = TDialect::For(m_dbmsType, QtDriver);
    if (!dialect) {
        // The second lookup, without the Qt driver, tells an unknown engine from a known one that
        // is not used through this Qt driver.
        if (QtDriver.isEmpty() || !TDialect::For(m_dbmsType))
            throw EDatabaseError(
                QStringLiteral("Controlador de base de datos desconocido: '%1' (debe ser SQLITE, PG, MSSQL u ORA)").arg(m_driverName));
        throw EDatabaseError(QStringLiteral("El controlador %1 no se usa a través del controlador %2 de Qt%3")
                                 .arg(m_driverName, QtDriver,
                                      m_dbmsType == TDbmsType::Oracle
                                          ? QStringLiteral(" fuera de las pruebas (VALTIQ_TEST_ORACLE_OVER_QPSQL=1)")
                                          : QString()));
    }
    return *dialect;
}

// Classifies the error first, while the connection and the statement are intact, then releases the
// statement, and closes the connection only if the database itself failed. Each path ends in a
// throw. After Forget a cached query is destroyed, so `query` and the Statement around it must not
// be used again.
void TConnection::Fail(const QString &what, const QSqlError &error, QSqlQuery *query)
{
    // Before anything closes the socket the watchdog may be watching.
    const bool timedOut = m_watchdog->Disarm();
    // While the statement still holds the driver's diagnostics.
    const bool ofTheDatabase = timedOut || Dialect().IsFailureOfTheDatabase(error, SqlDatabase(), query);
    // Whichever of the driver's limit and the watchdog ends a frozen call
    // first, the message names the alias's limit.
    const bool overLimit =
        !timedOut && Timeouts.statement > 0 && Dialect().IsOverTheStatementLimit(error, SqlDatabase(), query);
    if (query) {
        query->finish();
        // Prepared anew when it runs again: a driver may not take a handle
        // again whose last run failed (FreeTDS then answers "Unknown error").
        Forget(query);
    }
    // The password goes to the driver on its own, never in a text of the
    // connection's, so there is nothing to hide in the driver's message.
    QString message = error.text().trimmed();
    // The seconds are those really waited, the configured value follows in brackets: with
    // StatementTimeout=30 the message says 35 seconds.
    if (timedOut)
        message = QStringLiteral("El servidor de base de datos %1 no respondió en %2 segundos (StatementTimeout=%3): %4")
                      .arg(Server.isEmpty() ? Database : Server)
                      .arg(WatchdogLimit().count() / 1000)
                      .arg(Timeouts.statement)
                      .arg(message);
    else if (overLimit)
        message = QStringLiteral("El servidor de base de datos %1 no terminó la sentencia en %2 segundos (StatementTimeout=%2): %3")
                      .arg(Server.isEmpty() ? Database : Server)
                      .arg(Timeouts.statement)
                      .arg(message);
    if (!what.isEmpty())
        message = QStringLiteral("%1: %2").arg(what, message);
    // Closing empties the cache, so the next statement finds no entry there, goes through Open and
    // gets a new session.
    if (ofTheDatabase) {
        Close();
        throw EDatabaseUnavailable(message);
    }
    if (Dialect().IsValueTooLong(error))
        throw EDatabaseValueTooLong(message);
    if (Dialect().IsObjectThatExists(error))
        throw EDatabaseObjectExists(message);
    throw EDatabaseError(message);
}

// Finds the entry by the address of its query. A query that is not in the cache, such as
// ExecSQLText's or one that failed to prepare, matches nothing and is left to its owner.
void TConnection::Forget(const QSqlQuery *query)
{
    for (auto it = m_statements.begin(); it != m_statements.end(); ++it)
        if (&(*it)->query == query) {
            // Removed from the map first, because the key lives in the Statement that the next
            // line destroys.
            m_byText.remove((*it)->text);
            m_statements.erase(it);
            return;
        }
}

std::function<void()> TConnection::Interrupter(const QSqlQuery *query) const
{
    return Dialect().Interrupter(SqlDatabase(), query);
}

// The margin equals the timeout up to 5 seconds: 3 gives 6 seconds, 15 gives 20. A timeout of zero
// or less gives zero.
std::chrono::milliseconds TConnection::ConnectWatchdogLimit() const
{
    // Past the driver's own login timeout, as for a statement.
    using std::chrono::seconds;
    if (Timeouts.connect <= 0)
        return std::chrono::milliseconds::zero();
    return seconds(Timeouts.connect) + seconds(std::min(Timeouts.connect, 5));
}

// The same margin as for connecting: 2 gives 4 seconds, 30 gives 35.
std::chrono::milliseconds TConnection::WatchdogLimit() const
{
    // The server's own timeout ends a slow statement first; the watchdog
    // waits a little longer for that answer before it gives the server up.
    using std::chrono::seconds;
    if (Timeouts.statement <= 0)
        return std::chrono::milliseconds::zero();
    return seconds(Timeouts.statement) + seconds(std::min(Timeouts.statement, 5));
}

// The name is looked up first because Close removes it from Qt's registry. isOpen tells the state
// of the handle and does not ask the server, so a session that died unnoticed still counts as
// connected until a statement fails.
bool TConnection::Connected() const
{
    return QSqlDatabase::contains(m_connectionName) && SqlDatabase().isOpen();
}

// Does nothing when already connected, so any method may call it first. Otherwise it configures
// the driver, logs in under the watchdog, sets up the session and runs AfterConnect; a failure at
// any of these last three steps throws.
void TConnection::Open()
{
    if (Connected())
        return;
    const TDialect &dialect = Dialect();
    const QString qtDriver = dialect.QtDriver();
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        throw EDatabaseError(QStringLiteral("El controlador de base de datos %1 (%2 de Qt) no está instalado en este "
                                            "equipo; pida al administrador que instale su paquete (libqt6sql6-psql, "
                                            "libqt6sql6-odbc o libqt6sql6-sqlite).")
                                 .arg(m_driverName, qtDriver));
    TConnectTarget target;
    target.database = Database;
    target.createMissingFile = CreateMissingFile;
    target.server = Server;
    target.port = Port;
    target.userName = UserName;
    target.password = m_password;
    target.odbcDriver = OdbcDriver;
    target.encrypt = Encrypt;
    target.trustServerCertificate = TrustServerCertificate;
    target.pgTls = PgTls;
    target.serviceName = ServiceName;
    target.sid = SID;
    target.timeouts = Timeouts;
    // Every handle on the connection is gone before a failure closes it.
    QSqlError failure;
    bool connected = false;
    bool silent = false;
    {
        // A name that is still registered is reused, since adding it again would replace the
        // connection under it.
        QSqlDatabase db =
            QSqlDatabase::contains(m_connectionName) ? SqlDatabase() : QSqlDatabase::addDatabase(qtDriver, m_connectionName);
        dialect.Configure(db, target);
        {
            TStatementWatchdog::Scope watch(*m_watchdog, dialect.ConnectInterrupter(target), ConnectWatchdogLimit());
            connected = db.open();
            // Tells an attempt ended by the watchdog from one the driver gave up by itself. It is
            // asked only after a failure, so a login that succeeded is not reported as silent.
            if (!connected && m_watchdog->Disarm())
                silent = true;
        }
        // `failure` may hold the login's error or the session set-up's. `connected` tells them
        // apart below: the first goes to ConnectFailure, the second to Fail.
        if (!connected)
            failure = db.lastError();
        else
            failure = dialect.SetUpSession(db, Timeouts);
    }
    // Tested before `connected`, which is false here as well; in the other order a silent server
    // would be reported as an ordinary login failure.
    if (silent) {
        Close();
        throw EDatabaseUnavailable(
            QStringLiteral("No se pudo conectar con la base de datos %1: el servidor de base de datos %2 no respondió en "
                           "%3 segundos (ConnectTimeout=%4).\nDetalle: %5")
                .arg(Database, Server)
                .arg(ConnectWatchdogLimit().count() / 1000)
                .arg(Timeouts.connect)
                .arg(failure.text().trimmed()));
    }
    if (!connected) {
        Close();
        ConnectFailure::Raise(*this, failure);
    }
    if (failure.type() != QSqlError::NoError)
        Fail(QStringLiteral("Cannot connect to database %1").arg(Database), failure);
    // The hook may run statements: they call Open again, which returns at once because the
    // connection is up. If it throws, the connection is closed, so that a later Open runs the hook
    // again instead of finding a session half set up.
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            Close();
            throw;
        }
    }
}

// The order matters: the map holds plain pointers into the list, and the queries in the list must
// be gone before the connection is removed from Qt's registry. With m_inTransaction reset, a
// Commit or Rollback that comes after a lost connection returns at once.
void TConnection::Close()
{
    m_byText.clear();
    m_statements.clear();
    m_inTransaction = false;
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            // The inner block ends this handle before removeDatabase, which warns of a connection
            // still in use while a copy exists.
            QSqlDatabase db = SqlDatabase();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void TConnection::StartTransaction()
{
    Open();
    TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(), WatchdogLimit());
    QSqlError failure;
    {
        QSqlDatabase db = SqlDatabase();
        const QString begin = Dialect().BeginStatement();
        // A dialect's own begin statement takes the place of the driver's transaction().
        if (!begin.isEmpty()) {
            QSqlQuery q(db);
            if (!q.exec(begin))
                failure = q.lastError();
        } else if (!db.transaction()) {
            failure = db.lastError();
        }
    }
    // Reported outside the block, when the local handle and query are gone, because Fail may close
    // the connection. The flag below is set only once the transaction has begun.
    if (failure.type() != QSqlError::NoError)
        Fail(QStringLiteral("Cannot start a transaction"), failure);
    m_inTransaction = true;
}

void TConnection::Commit()
{
    if (!m_inTransaction)
        return;
    // Cleared before the attempt, as the transaction is over whichever way it goes. A caller that
    // answers a failed commit with Rollback, as EjecutarSQLTransaccion does, then gets a call that
    // returns at once.
    m_inTransaction = false;
    TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(), WatchdogLimit());
    QSqlError failure;
    {
        QSqlDatabase db = SqlDatabase();
        if (!db.commit()) {
            // Copied before the rollback, which could replace the connection's last error with its
            // own.
            failure = db.lastError();
            // A commit that fails leaves the transaction open, and with it the
            // locks other sessions wait for: it is rolled back.
            db.rollback();
        }
    }
    if (failure.type() != QSqlError::NoError)
        Fail(QStringLiteral("Cannot commit"), failure);
}

// Without an open transaction this does nothing, so a failure path may call it without knowing how
// far things got.
void TConnection::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(), WatchdogLimit());
    if (!SqlDatabase().rollback())
        Fail(QStringLiteral("Cannot roll back"), SqlDatabase().lastError());
}

// Copies the text between tags while every open block is kept, so an inner block counts only
// inside kept outer ones. If X names the engine asked for and Y another, "SELECT 1{IF X} + 2{IF Y}
// + 3{FI}{FI}" gives "SELECT 1 + 2".
QString TConnection::ResolveConditionalBlocks(const QString &sql, TDbmsType dbmsType)
{
    static const QRegularExpression tag(QStringLiteral("\\{\\s*(IF\\s+([A-Za-z0-9_]+)|FI)\\s*\\}"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (!sql.contains(QLatin1Char('{')))
        return sql;
    QString out;
    QList<bool> keep; // one per open block
    qsizetype pos = 0;
    auto it = tag.globalMatch(sql);
    auto keeping = [&] {
        for (bool k : keep)
            if (!k)
                return false;
        return true;
    };
    while (it.hasNext()) {
        const auto m = it.next();
        if (keeping())
            out += sql.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        // The second group is empty for a closing tag. One with no open block is dropped from the
        // text and changes nothing else.
        if (m.captured(2).isEmpty()) {
            if (!keep.isEmpty())
                keep.removeLast();
        } else {
            const TDbmsType block = SqlDialect::BlockDbmsType(m.captured(2));
            // A name that stands for no known engine drops its block, even when `dbmsType` is
            // Unknown too.
            keep << (block != TDbmsType::Unknown && block == dbmsType);
        }
    }
    // The text after the last tag. If a dropped block is never closed, everything to the end goes
    // with it.
    if (keeping())
        out += sql.mid(pos);
    return out;
}

// Callers that build a parameter list parse this text and not the original, as BindRequest does,
// so parameters in dropped blocks are not asked for.
QString TConnection::Prepare(const QString &sql) const
{
    return ResolveConditionalBlocks(sql, m_dbmsType);
}

namespace {

// A null parameter counts only by its declared type; one without a date type counts when its value
// is a date.
bool IsMoment(const TParam *p)
{
    return p && (IsDateType(p->DataType()) || (!p->IsNull() && p->Value().kind() == Variant::Kind::Date));
}

} // namespace

// Answers the cached statement or prepares and caches a new one. The reference holds until the
// entry is evicted, forgotten by Fail or cleared by Close, so callers use it at once and do not
// store it.
TConnection::Statement &TConnection::Prepared(const QString &sql, const TParams &params)
{
    // Where a moment has a placeholder of its own, the statement sent
    // depends on which parameters are moments; it is prepared once for each
    // such choice.
    const QString momentPlaceholder = Dialect().MomentPlaceholder();
    const bool ownMomentPlaceholder = momentPlaceholder != QLatin1String("?");
    // With two parameters, a date and a text, the key is the SQL, a null character and "m-". The
    // same SQL with two texts ends in "--" and gets an entry of its own.
    QString key = sql;
    if (ownMomentPlaceholder && params.Count() > 0) {
        key += QChar(0);
        for (int i = 0; i < params.Count(); ++i)
            key += IsMoment(&params[i]) ? QLatin1Char('m') : QLatin1Char('-');
    }
    // A hit needs no Open, since Close leaves no entries behind.
    if (Statement *st = m_byText.value(key)) {
        // Most recently used first.
        for (auto it = m_statements.begin(); it != m_statements.end(); ++it)
            if (it->get() == st) {
                m_statements.splice(m_statements.begin(), m_statements, it);
                break;
            }
        return *st;
    }
    // Comes before the new entry is built, because AfterConnect may run statements through this
    // same method and change the cache.
    Open();
    auto st = std::make_unique<Statement>();
    st->text = key;
    const QString resolved = Prepare(sql);
    // Named parameters become positional ones, found by the same scan that
    // reads the parameter list (outside literals and comments), so that a name
    // used twice binds twice and no driver parses ':' itself.
    // Qt reads placeholders again in the prepared text, outside quotes but
    // not outside comments, so the marks a comment may hold are blanked.
    QList<std::pair<qsizetype, qsizetype>> comments;
    const QList<TParamRef> refs = FindParamRefs(resolved, &comments);
    QString source = resolved;
    // Each mark becomes one blank, so the text keeps its length and the positions found in
    // `resolved` are valid in `source`.
    for (const auto &[start, length] : comments)
        for (qsizetype i = start; i < start + length; ++i)
            if (source[i] == QLatin1Char(':') || source[i] == QLatin1Char('?'))
                source[i] = QLatin1Char(' ');
    QString positional;
    positional.reserve(source.size());
    qsizetype copied = 0;
    // "A = :X AND B = :X" becomes "A = ? AND B = ?" with the names X, X; Bind later goes through
    // the names by position.
    for (const TParamRef &ref : refs) {
        positional += QStringView(source).mid(copied, ref.position - copied);
        if (ownMomentPlaceholder && IsMoment(params.FindParam(ref.name)))
            positional += momentPlaceholder;
        else
            positional += QLatin1Char('?');
        st->placeholderNames << ref.name;
        copied = ref.position + ref.length;
    }
    positional += QStringView(source).mid(copied);
    st->prepared = positional;
    st->query = QSqlQuery(SqlDatabase());
    // Rows are only ever read forward, with next(), so the driver need not keep those already
    // passed.
    st->query.setForwardOnly(true);
    const TDialect &dialect = Dialect();
    st->direct = refs.isEmpty() && dialect.RunsUnpreparedStatements();
    if (!st->direct) {
        TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(), WatchdogLimit());
        // The entry is not in the cache yet, so a statement that fails to prepare is not kept.
        if (!st->query.prepare(st->prepared))
            Fail(QString(), st->query.lastError(), &st->query);
        dialect.LimitStatement(st->query, Timeouts);
    }
    Statement *raw = st.get();
    m_statements.push_front(std::move(st));
    m_byText.insert(key, raw);
    // The new entry is at the front, so the one dropped, on the 65th, is the one unused for
    // longest.
    if (m_statements.size() > StatementCacheSize) {
        m_byText.remove(m_statements.back()->text);
        m_statements.pop_back();
    }
    return *raw;
}

// A name missing from the parameters is bound as a null of unknown type, not refused. Moments and
// booleans go through the dialect; other values are bound as they are.
QVariant TConnection::BoundValue(const TParam *p) const
{
    const TDialect &dialect = Dialect();
    if (!p || p->IsNull())
        return dialect.BindNull(p ? p->DataType() : TFieldType::Unknown);
    const Variant &v = p->Value();
    // A parameter declared as a date goes this way whatever kind its value has, and a date value
    // does so whatever type is declared.
    if (IsDateType(p->DataType()) || v.kind() == Variant::Kind::Date)
        return dialect.BindMoment(DateTimeToQDateTime(v.AsDate()));
    if (v.kind() == Variant::Kind::Boolean)
        return dialect.BindBoolean(v.AsBoolean());
    return v.ToQVariant();
}

void TConnection::Bind(Statement &st, const TParams &params)
{
    for (int i = 0; i < st.placeholderNames.size(); ++i)
        st.query.bindValue(i, BoundValue(params.FindParam(st.placeholderNames[i])));
}

void TConnection::SizeSessionForLargeRead(const QString &sql, const TParams &params)
{
    // A failed estimate would spoil a transaction on some engines; inside
    // one the session keeps the settings it has.
    if (m_inTransaction)
        return;
    Open();
    // The statement with numbered placeholders, each bound to its value
    // as text, as a server takes them outside a prepared statement.
    const QString resolved = Prepare(sql);
    QString numbered;
    std::vector<std::optional<QByteArray>> values;
    qsizetype copied = 0;
    for (const TParamRef &ref : FindParamRefs(resolved)) {
        numbered += QStringView(resolved).mid(copied, ref.position - copied);
        // Each occurrence gets its own number and value: "A = :X AND B = :X" becomes "A = $1 AND B
        // = $2" with the value of X twice.
        numbered += QLatin1Char('$') + QString::number(values.size() + 1);
        copied = ref.position + ref.length;
        const QVariant value = BoundValue(params.FindParam(ref.name));
        // An empty optional stands for null, which keeps it apart from an empty text.
        if (value.isNull())
            values.emplace_back();
        else if (value.typeId() == QMetaType::Bool)
            values.emplace_back(value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
        else
            values.emplace_back(value.toString().toUtf8());
    }
    numbered += QStringView(resolved).mid(copied);
    QStringList settings;
    {
        TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(), WatchdogLimit());
        settings = Dialect().LargeReadStatementsFor(SqlDatabase(), numbered, values);
    }
    // Run after the block above has ended its watch, since ExecSQL arms the same watchdog for each
    // setting.
    for (const QString &setting : settings)
        ExecSQL(setting);
}

// A direct statement was never prepared, so its text is sent now; it has no placeholders and
// `params` is not looked at.
bool TConnection::Run(Statement &st, const TParams &params)
{
    if (st.direct)
        return st.query.exec(st.prepared);
    Bind(st, params);
    return st.query.exec();
}

int TConnection::ExecSQL(const QString &sql, const TParams &params)
{
    Statement &st = Prepared(sql, params);
    // Starts after Prepared, which watches its own preparation, so the run gets the whole limit to
    // itself.
    TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(&st.query), WatchdogLimit());
    if (!Run(st, params))
        Fail(QString(), st.query.lastError(), &st.query);
    // Read before finish(), after which the query is inactive and Qt answers -1. finish() frees
    // the result but keeps the statement prepared for the next run.
    const int affected = st.query.numRowsAffected();
    st.query.finish();
    return affected;
}

// Sends the text as it is: no conditional blocks, no parameters and no cache, so a ':' or '?' in
// it has no special meaning here.
void TConnection::ExecSQLText(const QString &sql)
{
    Open();
    QSqlQuery query(SqlDatabase());
    TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(&query), WatchdogLimit());
    if (!query.exec(sql))
        Fail(QString(), query.lastError(), &query);
    query.finish();
}

TDataPacket TConnection::OpenSQL(const QString &sql, const TParams &params)
{
    return Read(sql, params, false);
}

TDataPacket TConnection::OpenSQLByColumn(const QString &sql, const TParams &params)
{
    return Read(sql, params, true);
}

TDataPacket TConnection::Read(const QString &sql, const TParams &params, bool byColumn)
{
    Statement &st = Prepared(sql, params);
    TStatementWatchdog::Scope watch(*m_watchdog, Interrupter(&st.query), WatchdogLimit());
    if (!Run(st, params))
        Fail(QString(), st.query.lastError(), &st.query);
    const TDialect &dialect = Dialect();
    TDataPacket packet;
    // Taken before the first row is read, so an empty result still yields its field definitions.
    const QSqlRecord rec = st.query.record();
    const int columns = rec.count();
    for (int c = 0; c < columns; ++c)
        packet.fields << TFieldDef(rec.fieldName(c), TypeOfColumn(rec.field(c)));
    const std::unique_ptr<TRowReader> reader = dialect.RowReader(st.query);
    // Checked after each row, so a value that could not be read ends in an exception and not in a
    // packet with a gap.
    const auto readFailed = [&] {
        if (reader->LastError().isValid())
            Fail(QString(), reader->LastError(), &st.query);
    };
    if (byColumn) {
        packet.store = std::make_shared<TRowStore>(columns);
        TRowStore &store = *packet.store;
        auto appendDriversRow = [&] {
            const int row = store.AppendRow();
            // A new row is null: a null value needs no cell.
            for (int c = 0; c < columns; ++c)
                if (Variant value = reader->Value(c); !value.IsNull())
                    store.SetValue(row, c, value);
            readFailed();
        };
        // The driver has read the first row already; the others come
        // straight from the engine where its dialect can.
        if (st.query.next()) {
            appendDriversRow();
            QSqlError failure;
            // False means the dialect has no path of its own, and the driver's loop reads the
            // rest. True means it took over the reading, and `failure` tells how that ended.
            if (!dialect.ReadRemainingRows(st.query, SqlDatabase(), store, failure)) {
                while (st.query.next())
                    appendDriversRow();
            } else if (failure.type() != QSqlError::NoError) {
                Fail(QString(), failure, &st.query);
            }
        }
    } else {
        while (st.query.next()) {
            TRow row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(reader->Value(c));
            readFailed();
            packet.rows.push_back(std::move(row));
        }
    }
    // next() answers false both at the end of the rows and on an error, so only this check tells a
    // complete result from one cut short.
    if (st.query.lastError().isValid())
        Fail(QString(), st.query.lastError(), &st.query);
    st.query.finish();
    return packet;
}
