#pragma once

#include "report/ReportDataSource.h"

#include <QPointer>

class TDataSet;

// A dataset as a report reads it: its records in cursor order, its fields by
// name. The report walks the dataset's own cursor.
class TDataSetReportSource : public IReportDataSource
{
public:
    explicit TDataSetReportSource(TDataSet *dataSet = nullptr);
    void SetDataSet(TDataSet *dataSet);

    void First() override;
    bool Eof() const override;
    void Next() override;
    Variant FieldValue(const QString &field) const override;
    QByteArray FieldBytes(const QString &field) const override;

private:
    QPointer<TDataSet> m_dataSet;
};
