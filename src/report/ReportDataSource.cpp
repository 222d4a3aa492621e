/*
 * Folds field names to upper case both when a row is stored and when a field is read, so lookups
 * ignore case. FieldValue answers Null once the cursor has passed the last row.
 */
#include "report/ReportDataSource.h"

IReportDataSource::~IReportDataSource() = default;

namespace {

// Keys that differ only in case collapse into one, and QHash's unspecified order decides whose
// value stays.
TMemoryDataSource::Row UpperKeys(const TMemoryDataSource::Row &row)
{
    TMemoryDataSource::Row out;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        out.insert(it.key().toUpper(), it.value());
    return out;
}

} // namespace

TMemoryDataSource::TMemoryDataSource(const QList<Row> &rows)
{
    for (const Row &row : rows)
        Append(row);
}

void TMemoryDataSource::Append(const Row &row)
{
    m_rows.append(UpperKeys(row));
}

void TMemoryDataSource::Clear()
{
    m_rows.clear();
    m_index = 0;
}

void TMemoryDataSource::Next()
{
    if (m_index < m_rows.size())
        ++m_index;
}

Variant TMemoryDataSource::FieldValue(const QString &field) const
{
    if (Eof())
        return Variant::Null();
    return m_rows.at(m_index).value(field.toUpper(), Variant::Null());
}

QByteArray TMemoryDataSource::FieldBytes(const QString &field) const
{
    return FieldValue(field).AsBytes();
}
