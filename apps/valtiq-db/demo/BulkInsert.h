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
// the engine takes no such INSERT), with positional parameters, or, where
// the engine reads rows from JSON faster, thousands at a time as one JSON
// text, on the connection's database. Used by the demo data, inside the
// caller's transaction.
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
    // Writes the rows gathered: as one JSON text where the engine and the
    // columns' types allow, else by VALUES lists.
    void WritePending();
    // The `rows` gathered rows from the `first`.
    void WriteValues(int first, int rows);
    // The first `rows` gathered rows as one JSON text; false, having
    // written nothing, where the engine takes no JSON rows of these
    // columns' types.
    bool WriteJson(int rows);

    TConnection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_valuesRows = 1; // rows of one VALUES statement
    int m_batchRows = 1;  // rows gathered before they are written
    bool m_json = false;  // whether the engine may take them as JSON
    std::vector<QVariant> m_pending;
    std::unique_ptr<QSqlQuery> m_full; // the statement of a full batch
    QString m_fullMoments;             // its columns of moments
    qint64 m_count = 0;
};
