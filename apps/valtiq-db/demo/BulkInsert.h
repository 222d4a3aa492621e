#pragma once

#include "platform/DateTime.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class TConnection;

// Inserts many rows into one table fast: rows are gathered and written
// several at a time by one prepared multi-row INSERT (one at a time where
// the engine takes no such INSERT), with positional parameters, on the
// connection's database. Used by the demo data, inside
// the caller's transaction.
class TBulkInsert
{
public:
    TBulkInsert(TConnection &connection, const QString &table, const QStringList &columns);
    ~TBulkInsert();

    // One row, one value per column in the order given; a null QVariant is
    // NULL. EDatabaseError with the database's message when a write fails.
    void Add(QVariantList row);
    // Writes the rows still gathered.
    void Flush();
    qint64 Count() const { return m_count; }

    // A moment, bound as the connection's dialect binds moments.
    static QVariant Moment(TDateTime value);

private:
    // `moments` has an 'm' for each column that holds moments.
    QString Statement(int rows, const QString &moments) const;
    void Write(int rows);

    TConnection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement = 1;
    std::vector<QVariant> m_pending;
    std::unique_ptr<QSqlQuery> m_full; // the statement of a full batch
    QString m_fullMoments;             // its columns of moments
    qint64 m_count = 0;
};
