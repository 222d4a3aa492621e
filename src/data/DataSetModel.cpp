/*
 * Presents a dataset to Qt's item views as a read-only table. Reset turns the chosen column names
 * into field indexes, and the cell and caption methods go through that map instead of searching by
 * name. The dataset's signals bring Reset about again whenever its rows or its open state change,
 * so the map matches the fields now open.
 */
#include "data/DataSetModel.h"

#include "platform/DateFormat.h"
#include "platform/NumberFormat.h"

TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSet(TDataSet *dataSet)
{
    // Without this, the dataset being replaced would go on resetting the model through its old
    // connections.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        // Opening loads the rows, which resets the model already; a second
        // reset would only fit the grid's widths again.
        connect(dataSet, &TDataSet::Opened, this, [this] {
            if (!m_showsOpenDataSet)
                Reset();
        });
        connect(dataSet, &TDataSet::Closed, this, &TDataSetModel::Reset);
        connect(dataSet, &TDataSet::RowsChanged, this, &TDataSetModel::Reset);
    }
    Reset();
}

void TDataSetModel::SetColumns(const QStringList &fieldNames)
{
    m_columns = fieldNames;
    Reset();
}

void TDataSetModel::Reset()
{
    // Views drop their indexes and cached sizes between the begin and end calls, so the map and
    // the flag may only change inside the pair.
    beginResetModel();
    m_fieldIndexes.clear();
    m_showsOpenDataSet = false;
    // The functions here read the guarded pointer once: each read checks
    // anew whether the data set is alive, so a null test covers only itself.
    if (TDataSet *dataSet = m_dataSet; dataSet && dataSet->Active()) {
        if (m_columns.isEmpty()) {
            for (int i = 0; i < dataSet->FieldCount(); ++i)
                m_fieldIndexes.push_back(i);
        } else {
            for (const QString &name : m_columns) {
                TField *f = dataSet->FindField(name);
                // An unknown name keeps its place as -1, so the columns after it don't shift: B,
                // X, A on the fields A, B gives 1, -1, 0.
                m_fieldIndexes.push_back(f ? f->Index() : -1);
            }
        }
        m_showsOpenDataSet = true;
    }
    endResetModel();
}

int TDataSetModel::FieldIndex(int column) const
{
    return column >= 0 && column < static_cast<int>(m_fieldIndexes.size()) ? m_fieldIndexes[static_cast<size_t>(column)] : -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    const TDataSet *dataSet = m_dataSet;
    // A valid parent is a cell, and the cells of a table have no children.
    if (parent.isValid() || !dataSet || !dataSet->Active())
        return 0;
    return dataSet->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (const TDataSet *dataSet = m_dataSet; dataSet && dataSet->Active())
        return static_cast<int>(m_fieldIndexes.size());
    // While the dataset is closed the chosen columns still count, so a grid can show their
    // captions above no rows.
    return static_cast<int>(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    const TDataSet *dataSet = m_dataSet;
    if (!dataSet || !index.isValid())
        return QVariant();
    const int f = FieldIndex(index.column());
    // Covers a column without a field and also a closed dataset, for which Reset leaves the map
    // empty.
    if (f < 0)
        return QVariant();
    const TFieldType type = dataSet->ActiveFieldDefs()[f].type;
    if (role == Qt::TextAlignmentRole)
        return IsIntegerType(type) || IsFloatType(type) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    // ValueAt returns by value; binding it to a const reference keeps the temporary alive until
    // the function ends.
    const Variant &v = dataSet->ValueAt(index.row(), f);
    if (v.IsNull())
        return QString();
    if (IsDateType(type))
        return DateTimeToStr(v.AsDate());
    return v.ToString();
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int f = FieldIndex(section);
    const TDataSet *dataSet = m_dataSet;
    if (dataSet && dataSet->Active() && f >= 0) {
        const TFieldDef &d = dataSet->ActiveFieldDefs()[f];
        return d.displayLabel.isEmpty() ? d.name : d.displayLabel;
    }
    // Reached when the dataset is closed or the column has no field: the caption comes from the
    // declared fields, else it is the chosen name itself.
    if (dataSet) {
        const QString name = m_columns.value(section);
        const int decl = IndexOfField(dataSet->FieldDefs(), name);
        if (decl >= 0 && !dataSet->FieldDefs()[decl].displayLabel.isEmpty())
            return dataSet->FieldDefs()[decl].displayLabel;
        return name;
    }
    return QVariant();
}
