#pragma once

#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/Params.h"

#include <QStringList>

// A statement run directly on a connection: Open reads its rows, ExecSQL
// runs it for its effect. With cached updates, rows appended to the open
// result stay in memory until ApplyUpdates inserts them into the statement's
// table; columns the database fills (generated or auto-increment fields) are
// left out.
class TQuery : public TDataSet
{
    Q_OBJECT
public:
    explicit TQuery(QObject *owner = nullptr) : TDataSet(owner) {}

    TConnection *Connection() const { return m_connection; }
    void SetConnection(TConnection *c) { m_connection = c; }

    // Replacing the lines re-reads the parameters; names kept keep their values.
    const QStringList &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines);
    void SetSQL(const QString &text) { SetSQL(QStringList{text}); }
    void AddSQL(const QString &line);
    void ClearSQL() { SetSQL(QStringList()); }
    // The lines joined by CR LF, as the statement runs.
    QString Text() const;

    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }
    int ParamCount() const { return m_params.Count(); }

    int ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }

    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool on) { m_cachedUpdates = on; }
    int ChangeCount() const { return static_cast<int>(m_pending.size()); }
    bool UpdatesPending() const { return !m_pending.empty(); }
    // Inserts the pending rows and returns how many failed; a failed row
    // never stops the others. maxErrors < 0: no limit; the first failure
    // beyond the limit raises.
    // Without a transaction open on the connection, the inserts run in one
    // transaction of their own: committed when the failures are within the
    // limit, the inserted rows then leave the pending list and the failed
    // ones stay; rolled back, and every row kept pending, when the limit is
    // passed. Inside the caller's transaction every row stays pending until
    // CommitUpdates, as the caller may still roll back.
    int ApplyUpdates(int maxErrors = -1);
    // The message of the first row that failed in the last ApplyUpdates,
    // empty when none did.
    const QString &ApplyError() const { return m_applyError; }
    // Marks the pending rows as done.
    void CommitUpdates() { m_pending.clear(); }
    // The table the statement reads, which cached inserts go to.
    QString UpdateTableName() const;

protected:
    TDataPacket FetchPacket() override;
    void RowAppended(int stored, const TRow &row) override;
    void RowModified(int stored, const TRow &row) override;
    void RowDeleted(int stored, const TRow &row) override;

private:
    // A row appended since the open: where it is held and its values.
    struct PendingRow
    {
        int stored;
        TRow values;
    };

    void RequireConnection() const;
    int InsertPending(const QString &insert, TParams &params, const std::vector<int> &written, int maxErrors,
                      std::vector<bool> &inserted);

    TConnection *m_connection = nullptr;
    QStringList m_sql;
    TParams m_params;
    int m_rowsAffected = 0;
    bool m_cachedUpdates = false;
    std::vector<PendingRow> m_pending;
    QString m_applyError;
};
