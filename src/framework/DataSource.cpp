/*
 * Points the bound controls at a dataset, signalling only real changes.
 */
#include "framework/DataSource.h"

#include "data/DataSet.h"

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet = dataSet;
    emit DataSetChanged(dataSet);
}
