#pragma once

#include "data/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

// A grid's view of a dataset: one row per record, the chosen columns (all
// when none are chosen), captions from the fields' display labels.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr);

    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const { return m_dataSet; }
    void SetColumns(const QStringList &fieldNames);
    const QStringList &Columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Reset();
    int FieldIndex(int column) const;

    QPointer<TDataSet> m_dataSet;
    QStringList m_columns;
    std::vector<int> m_fieldIndexes;
    bool m_showsOpenDataSet = false; // reset last while the data set was open
};
