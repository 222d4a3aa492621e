#include "report/DataSetReportSource.h"

#include "data/DataSet.h"

TDataSetReportSource::TDataSetReportSource(TDataSet *dataSet) : m_dataSet(dataSet) {}

void TDataSetReportSource::SetDataSet(TDataSet *dataSet)
{
    m_dataSet = dataSet;
}

void TDataSetReportSource::First()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->First();
}

bool TDataSetReportSource::Eof() const
{
    return !m_dataSet || !m_dataSet->Active() || m_dataSet->Eof();
}

void TDataSetReportSource::Next()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->Next();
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
