#include "data/Connection.h"

#include "data/SqliteFunctions.h"
#include "platform/Exception.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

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

} // namespace

struct TConnection::Statement
{
    QString text;                  // as given
    QString prepared;              // driver form, '?' placeholders
    QStringList placeholderNames;  // one per '?', in order
    // Without parameters a statement runs as it is: PostgreSQL cannot
    // prepare statements other than queries and changes of rows (CREATE,
    // SET, SAVEPOINT ...).
    bool direct = false;
    QSqlQuery query;
};

TConnection::TConnection(QObject *owner) : QObject(owner)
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

void TConnection::Fail(const QString &what, const QString &dbMessage) const
{
    QString message = dbMessage.trimmed();
    if (!m_password.isEmpty())
        message.replace(m_password, QStringLiteral("****"));
    throw EDatabaseError(what.isEmpty() ? message : QStringLiteral("%1: %2").arg(what, message));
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
        throw EDatabaseError(QStringLiteral("The database driver %1 (%2) is not installed on this machine")
                                 .arg(m_driverName, qtDriver));
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName) ? SqlDatabase()
                                                               : QSqlDatabase::addDatabase(qtDriver, m_connectionName);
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
    if (!db.open())
        Fail(QStringLiteral("Cannot connect to database %1").arg(Database), db.lastError().text());
    if (m_dbmsType == TDbmsType::Sqlite) {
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
    QSqlDatabase db = SqlDatabase();
    if (m_dbmsType == TDbmsType::Sqlite) {
        // The write lock is taken at the start, waiting for its turn: a
        // transaction begun as a read cannot take it later while another
        // session writes, and would fail at once.
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            Fail(QStringLiteral("Cannot start a transaction"), begin.lastError().text());
    } else if (!db.transaction()) {
        Fail(QStringLiteral("Cannot start a transaction"), db.lastError().text());
    }
    m_inTransaction = true;
}

void TConnection::Commit()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlDatabase db = SqlDatabase();
    if (!db.commit()) {
        const QString error = db.lastError().text();
        // A commit that fails leaves the transaction open, and with it the
        // locks other sessions wait for: it is rolled back.
        db.rollback();
        Fail(QStringLiteral("Cannot commit"), error);
    }
}

void TConnection::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!SqlDatabase().rollback())
        Fail(QStringLiteral("Cannot roll back"), SqlDatabase().lastError().text());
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
    if (!st->direct && !st->query.prepare(st->prepared))
        Fail(QString(), st->query.lastError().text());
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
    if (!Run(st, params)) {
        const QString error = st.query.lastError().text();
        st.query.finish();
        Fail(QString(), error);
    }
    const int affected = st.query.numRowsAffected();
    st.query.finish();
    return affected;
}

TDataPacket TConnection::OpenSQL(const QString &sql, const TParams &params)
{
    Statement &st = Prepared(sql);
    if (!Run(st, params)) {
        const QString error = st.query.lastError().text();
        st.query.finish();
        Fail(QString(), error);
    }
    TDataPacket packet;
    const QSqlRecord rec = st.query.record();
    const int columns = rec.count();
    for (int c = 0; c < columns; ++c)
        packet.fields << TFieldDef(rec.fieldName(c), TypeOfColumn(rec.field(c)));
    while (st.query.next()) {
        TRow row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(Variant::FromQVariant(st.query.value(c)));
        packet.rows.push_back(std::move(row));
    }
    if (st.query.lastError().isValid()) {
        const QString error = st.query.lastError().text();
        st.query.finish();
        Fail(QString(), error);
    }
    st.query.finish();
    return packet;
}
