#pragma once

#include "data/ClientDataSet.h"

#include <QStringList>

// The suite's client dataset: its statement is kept as lines; the command
// text sent to the provider is always the lines, each ended by CR LF, and
// the parameters are read again whenever the lines change.
class SClientDataSet : public TClientDataSet
{
    Q_OBJECT
public:
    explicit SClientDataSet(QObject *owner = nullptr) : TClientDataSet(owner) {}

    const QStringList &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines);
    void AddSQL(const QString &line);
    void ClearSQL() { SetSQL(QStringList()); }

    QString CommandText() const override;
    void SetCommandText(const QString &text) override;

    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    int Company = 0;
    bool SAuditFields = false;

private:
    QStringList m_sql;
};
