#include "data/DataSetModel.h"

#include "platform/DateFormat.h"
#include "platform/NumberFormat.h"

TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &TDataSet::Opened, this, &TDataSetModel::Reset);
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
    beginResetModel();
    m_fieldIndexes.clear();
    if (m_dataSet && m_dataSet->Active()) {
        if (m_columns.isEmpty()) {
            for (int i = 0; i < m_dataSet->FieldCount(); ++i)
                m_fieldIndexes.push_back(i);
        } else {
            for (const QString &name : m_columns) {
                TField *f = m_dataSet->FindField(name);
                m_fieldIndexes.push_back(f ? f->Index() : -1);
            }
        }
    }
    endResetModel();
}

int TDataSetModel::FieldIndex(int column) const
{
    return column >= 0 && column < static_cast<int>(m_fieldIndexes.size()) ? m_fieldIndexes[static_cast<size_t>(column)] : -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active())
        return 0;
    return m_dataSet->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_dataSet && m_dataSet->Active())
        return static_cast<int>(m_fieldIndexes.size());
    return static_cast<int>(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataSet || !index.isValid())
        return QVariant();
    const int f = FieldIndex(index.column());
    if (f < 0)
        return QVariant();
    const TFieldType type = m_dataSet->ActiveFieldDefs()[f].type;
    if (role == Qt::TextAlignmentRole)
        return IsIntegerType(type) || IsFloatType(type) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    const Variant &v = m_dataSet->ValueAt(index.row(), f);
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
    if (m_dataSet && m_dataSet->Active() && f >= 0) {
        const TFieldDef &d = m_dataSet->ActiveFieldDefs()[f];
        return d.displayLabel.isEmpty() ? d.name : d.displayLabel;
    }
    if (m_dataSet) {
        const QString name = m_columns.value(section);
        const int decl = IndexOfField(m_dataSet->FieldDefs(), name);
        if (decl >= 0 && !m_dataSet->FieldDefs()[decl].displayLabel.isEmpty())
            return m_dataSet->FieldDefs()[decl].displayLabel;
        return name;
    }
    return QVariant();
}
