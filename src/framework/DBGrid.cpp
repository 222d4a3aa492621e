#include "framework/DBGrid.h"

#include "data/DataSet.h"
#include "data/DataSetModel.h"
#include "framework/DataSource.h"
#include "platform/Exception.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPainter>

#include <algorithm>

// The dataset model with the titles of the grid's columns.
class TDBGrid::TitledModel : public QIdentityProxyModel
{
public:
    TitledModel(TDBGrid *grid) : QIdentityProxyModel(grid), m_grid(grid) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_grid->m_columns.Count() &&
            !m_grid->m_columns[section].TitleCaption().isEmpty())
            return m_grid->m_columns[section].TitleCaption();
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    void TitlesChanged(int count)
    {
        if (count > 0)
            emit headerDataChanged(Qt::Horizontal, 0, count - 1);
    }

private:
    TDBGrid *m_grid;
};

void TColumn::SetFieldName(const QString &name)
{
    m_fieldName = name;
    m_owner->Changed();
}

void TColumn::SetTitleCaption(const QString &caption)
{
    m_caption = caption;
    m_owner->Changed();
}

void TColumn::SetWidth(int width)
{
    m_width = width;
    m_owner->Changed();
}

TColumn &TDBGridColumns::operator[](int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[static_cast<size_t>(index)];
}

const TColumn &TDBGridColumns::operator[](int index) const
{
    return const_cast<TDBGridColumns *>(this)->operator[](index);
}

TColumn &TDBGridColumns::AddItem()
{
    m_items.push_back(std::unique_ptr<TColumn>(new TColumn(this)));
    return *m_items.back();
}

TColumn &TDBGridColumns::Add()
{
    if (m_state == State::Default) {
        m_items.clear();
        m_state = State::Customized;
    }
    TColumn &c = AddItem();
    Changed();
    return c;
}

TColumn &TDBGridColumns::Add(const QString &fieldName, const QString &caption, int width)
{
    TColumn &c = Add();
    c.m_fieldName = fieldName;
    c.m_caption = caption;
    c.m_width = width;
    Changed();
    return c;
}

void TDBGridColumns::Delete(int index)
{
    operator[](index);
    m_items.erase(m_items.begin() + index);
    m_state = State::Customized;
    Changed();
}

void TDBGridColumns::Clear()
{
    m_items.clear();
    m_state = State::Default;
    m_grid->RebuildDefaultColumns();
    Changed();
}

void TDBGridColumns::Changed()
{
    if (!m_rebuilding)
        m_grid->ApplyColumns();
}

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent), m_columns(this), m_model(new TDataSetModel(this)), m_titled(new TitledModel(this))
{
    m_titled->setSourceModel(m_model);
    setModel(m_titled);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrow keys move between rows and cells; Tab goes on to the next
    // control of the form, as it does from any other control.
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The view's hint for a column's values measures this many rows.
    horizontalHeader()->setResizeContentsPrecision(FittedRows);
    // A reset (the dataset opened, closed or changed rows) forgets the
    // widths and may bring other fields.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_columns.GetState() == TDBGridColumns::State::Default)
            RebuildDefaultColumns();
        ApplyWidths();
        FollowCursor();
    });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The view shows its focus on the current cell; without one (no rows
    // yet) the frame of the rows' area shows it, so Tab never seems lost.
    if (hasFocus() && !currentIndex().isValid()) {
        QPainter painter(viewport());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}

void TDBGrid::SetDataSource(TDataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &TDataSource::DataSetChanged, this, [this](TDataSet *ds) { Bind(ds); });
    Bind(source ? source->DataSet() : nullptr);
}

void TDBGrid::SetDataSet(TDataSet *dataSet)
{
    SetDataSource(nullptr);
    Bind(dataSet);
}

TDataSet *TDBGrid::DataSet() const
{
    return m_dataSet;
}

void TDBGrid::Bind(TDataSet *dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet)
        connect(dataSet, &TDataSet::CursorMoved, this, &TDBGrid::FollowCursor);
    if (m_columns.GetState() == TDBGridColumns::State::Default)
        RebuildDefaultColumns();
    m_model->SetDataSet(dataSet);
    ApplyColumns();
}

void TDBGrid::RebuildDefaultColumns()
{
    m_columns.m_rebuilding = true;
    m_columns.m_items.clear();
    // One read of the guarded pointer: each read checks anew whether the
    // data set is alive.
    if (TDataSet *dataSet = m_dataSet; dataSet && dataSet->Active())
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            m_columns.AddItem().m_fieldName = dataSet->Fields(i).FieldName();
    m_columns.m_rebuilding = false;
}

void TDBGrid::ApplyColumns()
{
    if (m_columns.GetState() == TDBGridColumns::State::Customized) {
        QStringList names;
        for (int i = 0; i < m_columns.Count(); ++i)
            names << m_columns[i].FieldName();
        if (names != m_model->Columns())
            m_model->SetColumns(names); // resets, which applies the widths
    } else if (!m_model->Columns().isEmpty()) {
        m_model->SetColumns(QStringList());
    }
    m_titled->TitlesChanged(m_columns.Count());
    ApplyWidths();
}

void TDBGrid::SetFitWidthsToContents(bool fit)
{
    m_fitWidths = fit;
    ApplyWidths();
}

void TDBGrid::ApplyWidths()
{
    const int shown = m_titled->columnCount();
    for (int i = 0; i < shown && i < m_columns.Count(); ++i)
        setColumnWidth(i, m_fitWidths ? std::max(m_columns[i].Width(), FittedWidth(i)) : m_columns[i].Width());
}

int TDBGrid::FittedWidth(int column) const
{
    // The header's hint measures the title in bold, as it is drawn for a
    // section of the selected row; the view's hint measures the values
    // through the delegate that draws them.
    const int title = horizontalHeader()->sectionSizeHint(column);
    const int values = std::min(QTableView::sizeHintForColumn(column), MaxFittedValueWidth);
    return std::max(title, values);
}

void TDBGrid::FollowCursor()
{
    const TDataSet *dataSet = m_dataSet;
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    const int row = dataSet->RecNo() - 1;
    if (row >= 0 && row < m_titled->rowCount())
        setCurrentIndex(m_titled->index(row, qMax(0, currentIndex().column())));
}
