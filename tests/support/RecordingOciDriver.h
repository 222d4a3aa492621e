#pragma once

// A Qt Sql driver registered under QOCI's name that stands in for Oracle's
// driver where there is neither the driver nor a server: it records what Qt
// hands to QOCI (the arguments of the open, the statements prepared, the
// values bound to each and their types) and answers as QOCI does, with the
// features QOCI reports and its errors as QOCI builds them (the ORA number
// as the native code). No rows come back.

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace RecordingOci {

struct Open
{
    QString database, userName, hostName, connectOptions;
    int port = -1;
    bool passwordGiven = false;
};

struct Execution
{
    QString statement; // as the driver received it
    QVariantList values; // bound, by position
};

// What the driver saw since the last Reset, and what it is to answer.
struct Log
{
    std::vector<Open> opens;
    std::vector<QString> prepared;
    std::vector<Execution> executions;
    int transactions = 0;
    // The next open, or the next execution, fails with this error.
    std::optional<QSqlError> failNextOpen;
    std::optional<QSqlError> failNextExecution;
};

inline Log &Recorded();


namespace detail {

class Result final : public QSqlResult
{
public:
    explicit Result(const QSqlDriver *driver) : QSqlResult(driver) {}

protected:
    bool prepare(const QString &query) override
    {
        Recorded().prepared.push_back(query);
        return true;
    }
    bool exec() override { return Executed(lastQuery(), boundValues()); }
    bool reset(const QString &query) override { return Executed(query, {}); }

    QVariant data(int) override { return QVariant(); }
    bool isNull(int) override { return true; }
    bool fetch(int) override { return false; }
    bool fetchFirst() override { return false; }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return 1; }
    QSqlRecord record() const override { return QSqlRecord(); }

private:
    bool Executed(const QString &statement, const QVariantList &values)
    {
        Log &log = Recorded();
        log.executions.push_back({statement, values});
        if (log.failNextExecution) {
            setLastError(*log.failNextExecution);
            log.failNextExecution.reset();
            return false;
        }
        setActive(true);
        setSelect(statement.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive));
        return true;
    }
};

class Driver final : public QSqlDriver
{
public:
    // The features QOCI reports: named placeholders only, so Qt hands it
    // ':a'-style names where the statement had '?'.
    bool hasFeature(DriverFeature f) const override
    {
        switch (f) {
        case Transactions:
        case LastInsertId:
        case BLOB:
        case PreparedQueries:
        case NamedPlaceholders:
        case BatchOperations:
        case LowPrecisionNumbers:
        case Unicode: return true;
        default: return false;
        }
    }
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &options) override
    {
        Log &log = Recorded();
        log.opens.push_back({db, user, host, options, port, !password.isEmpty()});
        if (log.failNextOpen) {
            setLastError(*log.failNextOpen);
            log.failNextOpen.reset();
            setOpenError(true);
            return false;
        }
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult *createResult() const override { return new Result(this); }
    bool beginTransaction() override
    {
        ++Recorded().transactions;
        return true;
    }
    bool commitTransaction() override { return true; }
    bool rollbackTransaction() override { return true; }
};

} // namespace detail

inline Log &Recorded()
{
    static Log log;
    return log;
}

inline void Reset()
{
    Recorded() = Log();
}

// Registers the driver as QOCI once per process.
inline void Register()
{
    static const bool registered = [] {
        QSqlDatabase::registerSqlDriver(QStringLiteral("QOCI"), new QSqlDriverCreator<detail::Driver>());
        return true;
    }();
    (void)registered;
}

// An error as QOCI reports a failed call: Oracle's text, the ORA number as
// the native code, and the kind of the step that failed.
inline QSqlError OraError(int number, const QString &text, QSqlError::ErrorType type = QSqlError::StatementError)
{
    return QSqlError(QStringLiteral("Unable to execute statement"),
                     QStringLiteral("ORA-%1: %2").arg(number, 5, 10, QLatin1Char('0')).arg(text), type,
                     QString::number(number));
}

} // namespace RecordingOci
