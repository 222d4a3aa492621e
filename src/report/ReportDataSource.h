#pragma once

#include "platform/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// What a report reads its rows through: a cursor over the records and the
// fields of the current one. A data band walks it from First to Eof; a box
// outside a data band reads the record the cursor stands on.
class IReportDataSource
{
public:
    virtual ~IReportDataSource();
    virtual void First() = 0;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    // The value of a field of the current record; Null past the end.
    virtual Variant FieldValue(const QString &field) const = 0;
    // The bytes of a binary field (an image); empty when there are none.
    virtual QByteArray FieldBytes(const QString &field) const = 0;
};

// Rows held in memory; field names without regard to letter case, as a
// dataset finds its fields. A field a row does not hold reads as Null.
class TMemoryDataSource : public IReportDataSource
{
public:
    using Row = QHash<QString, Variant>;

    TMemoryDataSource() = default;
    explicit TMemoryDataSource(const QList<Row> &rows);

    void Append(const Row &row);
    void Clear();
    int RecordCount() const { return static_cast<int>(m_rows.size()); }

    void First() override { m_index = 0; }
    bool Eof() const override { return m_index >= m_rows.size(); }
    void Next() override;
    Variant FieldValue(const QString &field) const override;
    QByteArray FieldBytes(const QString &field) const override;

private:
    QList<Row> m_rows;
    qsizetype m_index = 0;
};
