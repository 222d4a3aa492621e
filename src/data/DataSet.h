#pragma once

#include "data/DataPacket.h"
#include "data/FieldDef.h"
#include "data/RowStore.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class TDataSet;

// A column of an open dataset, read and written on the current row.
class TField
{
public:
    TField(TDataSet *dataSet, int index) : m_dataSet(dataSet), m_index(index) {}

    const TFieldDef &Def() const;
    const QString &FieldName() const { return Def().name; }
    TFieldType DataType() const { return Def().type; }
    int Size() const { return Def().size; }
    int Index() const { return m_index; }
    bool Required() const { return Def().required; }
    QString DisplayLabel() const; // the field name when no label is set
    void SetDisplayLabel(const QString &label);
    TDataSet *DataSet() const { return m_dataSet; }

    Variant Value() const;
    bool IsNull() const;
    QString AsString() const;
    int32_t AsInteger() const;  // Null gives 0
    int64_t AsLargeInt() const; // Null gives 0
    double AsFloat() const;     // Null gives 0
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const { return Value().AsBytes(); }

    // In the edit and insert states only; the value takes the field's kind.
    void SetValue(const Variant &v);
    void SetAsString(const QString &v) { SetValue(Variant(v)); }
    void SetAsInteger(int32_t v) { SetValue(Variant(v)); }
    void SetAsFloat(double v) { SetValue(Variant(v)); }
    void SetAsDateTime(TDateTime v) { SetValue(Variant::FromDate(v)); }
    void Clear() { SetValue(Variant::Null()); }

private:
    TDataSet *m_dataSet;
    int m_index;
};

// Rows held in memory with a cursor. Subclasses fetch the rows when the
// dataset opens (a provider, a statement); the rest is shared: navigation,
// fields, Locate, a client-side filter, appending and editing rows.
class TDataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    // The component name used in messages.
    QString Name() const { return objectName(); }

    // Persistent fields declared before opening: their types, sizes and
    // labels apply to the columns of the same name.
    TFieldDefs &FieldDefs() { return m_declared; }
    const TFieldDefs &FieldDefs() const { return m_declared; }
    void AddFieldDef(const TFieldDef &def) { m_declared << def; }

    void Open();
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    State GetState() const { return m_state; }

    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const { return m_cursor + 1; } // 1-based; 0 when empty
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField &Fields(int index);
    TField *FindField(const QString &name);
    TField &FieldByName(const QString &name); // EDatabaseError naming field and dataset
    const TFieldDefs &ActiveFieldDefs() const { return m_defs; }

    // Moves to the first row whose key fields ("A;B") equal the values (one
    // value, or an array with one per field); false and no move when none.
    // Searches a hash index built on first use, so a lookup costs the same
    // whatever the number of rows.
    bool Locate(const QString &keyFields, const Variant &keyValues);
    // The value of a field in the first row that matches, without moving.
    Variant Lookup(const QString &keyFields, const Variant &keyValues, const QString &resultField);

    // Simple comparisons "FIELD op value" joined by AND (op: = <> < > <= >=;
    // value a number or a quoted text). Rows that fail it are hidden.
    void SetFilter(const QString &filter);
    const QString &Filter() const { return m_filterText; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return m_filtered; }

    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // Rows of the open dataset, in cursor order, and replacement of them all.
    TDataPacket Packet() const;
    void LoadPacket(TDataPacket packet);

    // Raw access for models and reports: row r (0-based, among visible rows),
    // read where the rows are held.
    Variant ValueAt(int row, int field) const;

signals:
    void Opened();
    void Closed();
    void RowsChanged();
    void CursorMoved();

protected:
    // Fetches the rows of an opening dataset.
    virtual TDataPacket FetchPacket() = 0;
    // A row was posted (its index among all rows held); subclasses keeping a
    // change log record it.
    virtual void RowAppended(int, const TRow &) {}
    virtual void RowModified(int, const TRow &) {}
    virtual void RowDeleted(int, const TRow &) {}
    // A message-naming error about this dataset.
    [[noreturn]] void Fail(const QString &message) const;

private:
    friend class TField;
    struct LocateIndex;
    struct FilterTerm;

    void BuildFields();
    void ApplyFilter();
    void InvalidateIndexes();
    void CheckActive() const;
    void CheckRequired() const;
    void SetCursor(int index);
    int StoredIndex(int visibleRow) const;
    LocateIndex &IndexFor(const QString &keyFields);
    LocateIndex &BuildIndex(const QString &keyFields);
    int FindRow(const QString &keyFields, const Variant &keyValues);

    TFieldDefs m_declared;
    TFieldDefs m_defs;
    std::vector<std::unique_ptr<TField>> m_fields;
    TRowStore m_rows;
    std::vector<int> m_visible; // indexes of the rows that pass the filter
    bool m_useVisible = false;
    int m_cursor = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    TRow m_buffer;
    int m_editRow = -1;

    QString m_filterText;
    bool m_filtered = false;
    std::vector<FilterTerm> m_filter;

    QHash<QString, std::shared_ptr<LocateIndex>> m_indexes;
    // Names already found, as the caller spelled them: a loop that asks for
    // the same field by name on every row pays for the search once.
    QHash<QString, int> m_fieldsBySpelling;
    // Key-field lists already indexed, as the caller spelled them.
    QHash<QString, std::shared_ptr<LocateIndex>> m_indexesBySpelling;
};
