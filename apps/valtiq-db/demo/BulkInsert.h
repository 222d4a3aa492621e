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
// several at a time by one prepared multi-row INSERT, with positional
// parameters, on the connection's database. Used by the demo data, inside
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

    // A moment as this connection's dialect binds it.
    static QVariant Moment(const TConnection &connection, TDateTime value);

private:
    QString Statement(int rows) const;
    void Write(int rows);

    TConnection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement = 1;
    std::vector<QVariant> m_pending;
    std::unique_ptr<QSqlQuery> m_full; // the statement of a full batch
    qint64 m_count = 0;
};
