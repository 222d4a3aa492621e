#include "data/Connection.h"

#include "data/DriverHandle.h"
#include "data/PgRows.h"
#include "data/RowStore.h"
#include "data/SqliteFunctions.h"
#include "data/SqliteRows.h"
#include "data/StatementWatchdog.h"
#include "platform/Exception.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <libpq-fe.h>

namespace {

QAtomicInt g_connectionCounter;
constexpr int StatementCacheSize = 64;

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

// The libpq connection behind a PostgreSQL connection of Qt.
PGconn *PgConnection(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    return DriverHandle<PGconn>(db.driver()->handle(), "pg_conn*", "PGconn*");
}

// SQLSTATE classes of a database that cannot go on: connection exceptions
// (08), operator intervention (57: shutdown, crash, a cancelled statement,
// which here is a statement timeout), insufficient resources (53: disk
// full, out of memory), system errors (58) and internal errors (XX).
bool SqlStateOfTheDatabase(const QString &state)
{
    static const QLatin1String classes[] = {QLatin1String("08"), QLatin1String("57"), QLatin1String("53"), QLatin1String("58"),
                                            QLatin1String("XX")};
    for (const QLatin1String &c : classes)
        if (state.startsWith(c))
            return true;
    return false;
}

// SQLite result codes of a database file that cannot be used: out of
// memory, input-output error, corrupt image, disk full, cannot open, not a
// database.
bool SqliteCodeOfTheDatabase(const QString &code)
{
    bool ok = false;
    const int primary = code.toInt(&ok) & 0xff;
    return ok && (primary == 7 || primary == 10 || primary == 11 || primary == 13 || primary == 14 || primary == 26);
}

} // namespace

struct TConnection::Statement
{
    QString text;                 // as given
    QString prepared;             // driver form, '?' placeholders
    QStringList placeholderNames; // one per '?', in order
    // Without parameters a statement runs as it is: PostgreSQL cannot
    // prepare statements other than queries and changes of rows (CREATE,
    // SET, SAVEPOINT ...).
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

QSqlDatabase TConnection::SqlDatabase() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TConnection::IsFailureOfTheDatabase(const QSqlError &error, bool timedOut) const
{
    if (timedOut)
        return true;
    // The error kind holds for the server drivers; Qt's SQLite driver gives
    // every failed fetch that kind, so there only the result code counts.
    const bool connectionError = error.type() == QSqlError::ConnectionError;
    switch (m_dbmsType) {
    case TDbmsType::PostgreSql: {
        if (connectionError || SqlStateOfTheDatabase(error.nativeErrorCode()))
            return true;
        // libpq's own failures carry no SQLSTATE; the connection's state
        // tells whether it is gone.
        PGconn *conn = PgConnection(SqlDatabase());
        return conn && PQstatus(conn) == CONNECTION_BAD;
    }
    case TDbmsType::MsSqlServer:
    case TDbmsType::Oracle:
        // ODBC: 08xxx link failures, HYT00/HYT01 timeouts.
        return connectionError || SqlStateOfTheDatabase(error.nativeErrorCode()) ||
               error.nativeErrorCode().startsWith(QLatin1String("HYT0"));
    case TDbmsType::Sqlite: return SqliteCodeOfTheDatabase(error.nativeErrorCode());
    case TDbmsType::Unknown: break;
    }
    return false;
}

void TConnection::Fail(const QString &what, const QSqlError &error)
{
    // Before anything closes the socket the watchdog may be watching.
    const bool timedOut = m_watchdog->Disarm();
    QString message = error.text().trimmed();
    if (!m_password.isEmpty())
        message.replace(m_password, QStringLiteral("****"));
    if (timedOut)
        message = QStringLiteral("El servidor de base de datos %1 no respondió en %2 segundos (StatementTimeout=%3): %4")
                      .arg(Server.isEmpty() ? Database : Server)
                      .arg(WatchdogLimit().count() / 1000)
                      .arg(Timeouts.statement)
                      .arg(message);
    if (!what.isEmpty())
        message = QStringLiteral("%1: %2").arg(what, message);
    if (IsFailureOfTheDatabase(error, timedOut)) {
        Close();
        throw EDatabaseUnavailable(message);
    }
    throw EDatabaseError(message);
}

void TConnection::ApplyServerTimeouts(QSqlDatabase &db) const
{
    if (m_dbmsType == TDbmsType::PostgreSql) {
        QStringList options{QStringLiteral("connect_timeout=%1").arg(Timeouts.connect)};
        if (Timeouts.keepAliveIdle > 0)
            options << QStringLiteral("keepalives=1") << QStringLiteral("keepalives_idle=%1").arg(Timeouts.keepAliveIdle)
                    << QStringLiteral("keepalives_interval=10") << QStringLiteral("keepalives_count=3");
        else
            options << QStringLiteral("keepalives=0");
        db.setConnectOptions(options.join(QLatin1Char(';')));
    } else if (m_dbmsType == TDbmsType::MsSqlServer) {
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                                 .arg(Timeouts.connect)
                                 .arg(Timeouts.statement));
    }
}

int TConnection::ServerSocket() const
{
    if (m_dbmsType != TDbmsType::PostgreSql)
        return -1;
    PGconn *conn = PgConnection(SqlDatabase());
    return conn ? PQsocket(conn) : -1;
}

std::chrono::milliseconds TConnection::WatchdogLimit() const
{
    // The server's own timeout ends a slow statement first; the watchdog
    // waits a little longer for that answer before it gives the server up.
    using std::chrono::seconds;
    if (Timeouts.statement <= 0)
        return std::chrono::milliseconds::zero();
    return seconds(Timeouts.statement) + seconds(std::min(Timeouts.statement, 5));
}

bool TConnection::Connected() const
{
    return QSqlDatabase::contains(m_connectionName) && SqlDatabase().isOpen();
}

void TConnection::Open()
{
    if (Connected())
        return;
    const QString qtDriver = SqlDialect::QtDriverName(m_dbmsType);
    if (qtDriver.isEmpty())
        throw EDatabaseError(QStringLiteral("Unknown database driver '%1'").arg(m_driverName));
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        throw EDatabaseError(
            QStringLiteral("The database driver %1 (%2) is not installed on this machine").arg(m_driverName, qtDriver));
    // Every handle on the connection is gone before a failure closes it.
    QSqlError failure;
    {
        QSqlDatabase db =
            QSqlDatabase::contains(m_connectionName) ? SqlDatabase() : QSqlDatabase::addDatabase(qtDriver, m_connectionName);
        if (m_dbmsType == TDbmsType::MsSqlServer) {
            // An ODBC connection string; the password goes in the login call, not in it.
            QString dsn = QStringLiteral("DRIVER={%1};SERVER=%2;DATABASE=%3;")
                              .arg(OdbcDriver.isEmpty() ? QStringLiteral("ODBC Driver 18 for SQL Server") : OdbcDriver,
                                   Port > 0 ? QStringLiteral("%1,%2").arg(Server).arg(Port) : Server, Database);
            db.setDatabaseName(dsn);
        } else {
            if (m_dbmsType == TDbmsType::Sqlite && !CreateMissingFile && !QFileInfo::exists(Database))
                throw EDatabaseError(
                    QStringLiteral("El archivo de base de datos %1 no existe; créelo con valtiq-db init").arg(Database));
            db.setDatabaseName(Database);
            db.setHostName(Server);
            if (Port > 0)
                db.setPort(Port);
        }
        db.setUserName(UserName);
        db.setPassword(m_password);
        ApplyServerTimeouts(db);
        if (!db.open()) {
            failure = db.lastError();
        } else if (m_dbmsType == TDbmsType::PostgreSql && Timeouts.statement > 0) {
            QSqlQuery limit(db);
            if (!limit.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(Timeouts.statement) * 1000)))
                failure = limit.lastError();
        }
    }
    if (failure.type() != QSqlError::NoError)
        Fail(QStringLiteral("Cannot connect to database %1").arg(Database), failure);
    if (m_dbmsType == TDbmsType::Sqlite) {
        QSqlDatabase db = SqlDatabase();
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        WaitForLocksOften(db, std::chrono::seconds(10));
        RegisterSqliteFunctions(db);
    }
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            Close();
            throw;
        }
    }
}

void TConnection::Close()
{
    m_byText.clear();
    m_statements.clear();
    m_inTransaction = false;
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = SqlDatabase();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void TConnection::StartTransaction()
{
    Open();
    TStatementWatchdog::Scope watch(*m_watchdog, ServerSocket(), WatchdogLimit());
    QSqlError failure;
    {
        QSqlDatabase db = SqlDatabase();
        if (m_dbmsType == TDbmsType::Sqlite) {
            // The write lock is taken at the start, waiting for its turn: a
            // transaction begun as a read cannot take it later while another
            // session writes, and would fail at once.
            QSqlQuery begin(db);
            if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
                failure = begin.lastError();
        } else if (!db.transaction()) {
            failure = db.lastError();
        }
    }
    if (failure.type() != QSqlError::NoError)
        Fail(QStringLiteral("Cannot start a transaction"), failure);
    m_inTransaction = true;
}

void TConnection::Commit()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    TStatementWatchdog::Scope watch(*m_watchdog, ServerSocket(), WatchdogLimit());
    QSqlError failure;
    {
        QSqlDatabase db = SqlDatabase();
        if (!db.commit()) {
            failure = db.lastError();
            // A commit that fails leaves the transaction open, and with it the
            // locks other sessions wait for: it is rolled back.
            db.rollback();
        }
    }
    if (failure.type() != QSqlError::NoError)
        Fail(QStringLiteral("Cannot commit"), failure);
}

void TConnection::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    TStatementWatchdog::Scope watch(*m_watchdog, ServerSocket(), WatchdogLimit());
    if (!SqlDatabase().rollback())
        Fail(QStringLiteral("Cannot roll back"), SqlDatabase().lastError());
}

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
        if (m.captured(2).isEmpty()) {
            if (!keep.isEmpty())
                keep.removeLast();
        } else {
            const TDbmsType block = SqlDialect::BlockDbmsType(m.captured(2));
            keep << (block != TDbmsType::Unknown && block == dbmsType);
        }
    }
    if (keeping())
        out += sql.mid(pos);
    return out;
}

QString TConnection::Prepare(const QString &sql) const
{
    return ResolveConditionalBlocks(sql, m_dbmsType);
}

TConnection::Statement &TConnection::Prepared(const QString &sql)
{
    if (Statement *st = m_byText.value(sql)) {
        // Most recently used first.
        for (auto it = m_statements.begin(); it != m_statements.end(); ++it)
            if (it->get() == st) {
                m_statements.splice(m_statements.begin(), m_statements, it);
                break;
            }
        return *st;
    }
    Open();
    auto st = std::make_unique<Statement>();
    st->text = sql;
    const QString resolved = Prepare(sql);
    // Named parameters become positional ones, found by the same scan that
    // reads the parameter list (outside literals and comments), so that a name
    // used twice binds twice and no driver parses ':' itself.
    // Qt reads placeholders again in the prepared text, outside quotes but
    // not outside comments, so the marks a comment may hold are blanked.
    QList<std::pair<qsizetype, qsizetype>> comments;
    const QList<TParamRef> refs = FindParamRefs(resolved, &comments);
    QString source = resolved;
    for (const auto &[start, length] : comments)
        for (qsizetype i = start; i < start + length; ++i)
            if (source[i] == QLatin1Char(':') || source[i] == QLatin1Char('?'))
                source[i] = QLatin1Char(' ');
    QString positional;
    positional.reserve(source.size());
    qsizetype copied = 0;
    for (const TParamRef &ref : refs) {
        positional += QStringView(source).mid(copied, ref.position - copied);
        positional += QLatin1Char('?');
        st->placeholderNames << ref.name;
        copied = ref.position + ref.length;
    }
    positional += QStringView(source).mid(copied);
    st->prepared = positional;
    st->query = QSqlQuery(SqlDatabase());
    st->query.setForwardOnly(true);
    st->direct = refs.isEmpty();
    if (!st->direct) {
        TStatementWatchdog::Scope watch(*m_watchdog, ServerSocket(), WatchdogLimit());
        if (!st->query.prepare(st->prepared))
            Fail(QString(), st->query.lastError());
    }
    Statement *raw = st.get();
    m_statements.push_front(std::move(st));
    m_byText.insert(sql, raw);
    if (m_statements.size() > StatementCacheSize) {
        m_byText.remove(m_statements.back()->text);
        m_statements.pop_back();
    }
    return *raw;
}

void TConnection::Bind(Statement &st, const TParams &params)
{
    const bool sqlite = m_dbmsType == TDbmsType::Sqlite;
    const bool pg = m_dbmsType == TDbmsType::PostgreSql;
    for (int i = 0; i < st.placeholderNames.size(); ++i) {
        const TParam *p = params.FindParam(st.placeholderNames[i]);
        QVariant value;
        if (p && !p->IsNull()) {
            const Variant &v = p->Value();
            const bool isDate = IsDateType(p->DataType()) || v.kind() == Variant::Kind::Date;
            if (isDate) {
                const QDateTime dt = DateTimeToQDateTime(v.AsDate());
                // SQLite keeps moments as text in one form, so comparisons
                // in SQL hold. PostgreSQL gets the same wall-clock text: a
                // Qt date-time would travel with the machine's zone offset
                // and shift by the difference with the session's zone.
                const QString text = dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                                  : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                value = sqlite || pg ? QVariant(text) : QVariant(dt);
            } else if (v.kind() == Variant::Kind::Boolean) {
                value = sqlite ? QVariant(v.AsBoolean() ? 1 : 0) : QVariant(v.AsBoolean());
            } else {
                value = v.ToQVariant();
            }
        } else if (p && IsTextType(p->DataType())) {
            value = QVariant(QMetaType::fromType<QString>());
        }
        st.query.bindValue(i, value);
    }
}

bool TConnection::Run(Statement &st, const TParams &params)
{
    if (st.direct)
        return st.query.exec(st.prepared);
    Bind(st, params);
    return st.query.exec();
}

int TConnection::ExecSQL(const QString &sql, const TParams &params)
{
    Statement &st = Prepared(sql);
    TStatementWatchdog::Scope watch(*m_watchdog, ServerSocket(), WatchdogLimit());
    if (!Run(st, params)) {
        const QSqlError error = st.query.lastError();
        st.query.finish();
        Fail(QString(), error);
    }
    const int affected = st.query.numRowsAffected();
    st.query.finish();
    return affected;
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
    Statement &st = Prepared(sql);
    TStatementWatchdog::Scope watch(*m_watchdog, ServerSocket(), WatchdogLimit());
    if (!Run(st, params)) {
        const QSqlError error = st.query.lastError();
        st.query.finish();
        Fail(QString(), error);
    }
    TDataPacket packet;
    const QSqlRecord rec = st.query.record();
    const int columns = rec.count();
    for (int c = 0; c < columns; ++c)
        packet.fields << TFieldDef(rec.fieldName(c), TypeOfColumn(rec.field(c)));
    if (byColumn) {
        packet.store = std::make_shared<TRowStore>(columns);
        TRowStore &store = *packet.store;
        auto appendDriversRow = [&] {
            const int row = store.AppendRow();
            for (int c = 0; c < columns; ++c)
                store.SetValue(row, c, Variant::FromQVariant(st.query.value(c)));
        };
        // The driver has read the first row already; the others come
        // straight from SQLite's statement or PostgreSQL's connection.
        if (st.query.next()) {
            appendDriversRow();
            QSqlError failure;
            const bool direct = m_dbmsType == TDbmsType::Sqlite ? ReadSqliteRows(st.query, store, failure)
                                : m_dbmsType == TDbmsType::PostgreSql
                                    ? ReadPgRows(st.query, PgConnection(SqlDatabase()), store, failure)
                                    : false;
            if (!direct) {
                while (st.query.next())
                    appendDriversRow();
            } else if (failure.type() != QSqlError::NoError) {
                st.query.finish();
                Fail(QString(), failure);
            }
        }
    } else {
        while (st.query.next()) {
            TRow row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(Variant::FromQVariant(st.query.value(c)));
            packet.rows.push_back(std::move(row));
        }
    }
    if (st.query.lastError().isValid()) {
        const QSqlError error = st.query.lastError();
        st.query.finish();
        Fail(QString(), error);
    }
    st.query.finish();
    return packet;
}
