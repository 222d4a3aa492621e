#pragma once

#include <QObject>
#include <QPointer>

class TDataSet;

// The link between a dataset and the controls that show it (a grid): the
// controls follow the source, and the source can be pointed at another
// dataset at any time.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr) : QObject(owner) {}

    TDataSet *DataSet() const { return m_dataSet.data(); }
    void SetDataSet(TDataSet *dataSet);

signals:
    void DataSetChanged(TDataSet *dataSet);

private:
    QPointer<TDataSet> m_dataSet;
};
