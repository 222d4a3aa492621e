#include "report/DataSetReportSource.h"

#include "data/DataSet.h"

TDataSetReportSource::TDataSetReportSource(TDataSet *dataSet) : m_dataSet(dataSet) {}

void TDataSetReportSource::SetDataSet(TDataSet *dataSet)
{
    m_dataSet = dataSet;
}

// Each function reads the guarded pointer once: every read of a QPointer
// checks anew whether the object is alive, so a null test does not cover
// the reads that follow it.
void TDataSetReportSource::First()
{
    if (TDataSet *dataSet = m_dataSet; dataSet && dataSet->Active())
        dataSet->First();
}

bool TDataSetReportSource::Eof() const
{
    const TDataSet *dataSet = m_dataSet;
    return !dataSet || !dataSet->Active() || dataSet->Eof();
}

void TDataSetReportSource::Next()
{
    if (TDataSet *dataSet = m_dataSet; dataSet && dataSet->Active())
        dataSet->Next();
}

Variant TDataSetReportSource::FieldValue(const QString &field) const
{
    if (Eof())
        return Variant::Null();
    TField *f = m_dataSet->FindField(field);
    return f ? f->Value() : Variant::Null();
}

QByteArray TDataSetReportSource::FieldBytes(const QString &field) const
{
    const Variant v = FieldValue(field);
    return v.kind() == Variant::Kind::Bytes ? v.AsBytes() : QByteArray();
}
