#pragma once

#include "framework/DataSource.h"

#include <QPointer>
#include <QString>
#include <QTableView>
#include <memory>
#include <vector>

class TDataSet;
class TDataSetModel;
class TDBGrid;
class TDBGridColumns;

// One column of a data grid: the field it shows, its title and its width in
// pixels. Changes show at once on the grid that holds it.
class TColumn
{
public:
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    const QString &TitleCaption() const { return m_caption; }
    void SetTitleCaption(const QString &caption);
    int Width() const { return m_width; }
    void SetWidth(int width);

    static constexpr int DefaultWidth = 64;

private:
    friend class TDBGridColumns;
    friend class TDBGrid;
    explicit TColumn(TDBGridColumns *owner) : m_owner(owner) {}

    TDBGridColumns *m_owner;
    QString m_fieldName;
    QString m_caption;
    int m_width = DefaultWidth;
};

// The columns of a grid, from index 0. Until a column is added they are the
// default ones, one per field of the open dataset; the first column added
// replaces them, and Clear brings them back.
class TDBGridColumns
{
public:
    enum class State { Default, Customized };

    int Count() const { return static_cast<int>(m_items.size()); }
    // EListError when out of range.
    TColumn &operator[](int index);
    const TColumn &operator[](int index) const;
    TColumn &Add();
    TColumn &Add(const QString &fieldName, const QString &caption = QString(), int width = TColumn::DefaultWidth);
    void Delete(int index);
    void Clear();
    State GetState() const { return m_state; }

private:
    friend class TDBGrid;
    friend class TColumn;
    explicit TDBGridColumns(TDBGrid *grid) : m_grid(grid) {}
    TColumn &AddItem();
    void Changed();

    TDBGrid *m_grid;
    std::vector<std::unique_ptr<TColumn>> m_items;
    State m_state = State::Default;
    bool m_rebuilding = false;
};

// The grid the forms use: a table view of a dataset, reached directly or
// through a data source, showing its columns with their titles and widths.
// The current row follows the dataset's cursor.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDBGridColumns &Columns() { return m_columns; }
    const TDBGridColumns &Columns() const { return m_columns; }

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    // The dataset shown: the data source's when there is one.
    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const;

    TDataSetModel *DataModel() const { return m_model; }

    // When set, a column is never narrower than what it draws: its title in
    // bold (the header shows the sections of a selected row so) and the
    // widest of its values among the rows measured, up to
    // MaxFittedValueWidth; a column's Width is the least it takes. At most
    // FittedRows rows are measured: those shown and the ones next to them
    // (from the first row while the grid is hidden), so fitting costs the
    // same on a million rows as on a thousand.
    void SetFitWidthsToContents(bool fit);
    static constexpr int MaxFittedValueWidth = 400;
    static constexpr int FittedRows = 1000;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TDBGridColumns;
    class TitledModel;

    void Bind(TDataSet *dataSet);
    void RebuildDefaultColumns();
    void ApplyColumns();
    void ApplyWidths();
    int FittedWidth(int column) const;
    void FollowCursor();

    TDBGridColumns m_columns;
    TDataSetModel *m_model;
    TitledModel *m_titled;
    QPointer<TDataSource> m_source;
    QPointer<TDataSet> m_dataSet;
    bool m_fitWidths = false;
};
