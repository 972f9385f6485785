#pragma once

#include "core/processing/views/ProcessingGrids.h"
#include "core/processing/views/SelectionPanel.h"
#include "ui/processing/ProcessingGridView.h"

#include <QAbstractTableModel>

#include <vector>

namespace ovalis::ui {

/// The rows of the navigation grid as a Qt model: the block and cycle columns and ten step
/// columns, whose cells the grid paints from the open data.
class NavigationGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit NavigationGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const std::vector<processing::NavigationRow> &rows() const { return m_rows; }

    void setRows(std::vector<processing::NavigationRow> rows);

private:
    std::vector<processing::NavigationRow> m_rows;
};

/// The navigation grid `StringGrid2`: one row per block and cycle of the open data with DC
/// points, one painted cell per step. A click selects a step, a double click shows or hides
/// steps; both raise the store's redraw request. Grid coordinates count the header as row 0.
class NavigationGrid : public ProcessingGridView
{
    Q_OBJECT

public:
    NavigationGrid(data::OpenDataStore &store, processing::SelectionPanel &panel,
            StepColours colours, QWidget *parent = nullptr);

    /// The grid's half of a redraw pass: its rows from the open data; the current cell stays.
    void fill();
    /// Moves the current cell to the selection of the open data, as the navigator asks: the
    /// row of the selected block and cycle, then, for a picked step, its column, each move
    /// picking the cell as a click does. Without such a row the grid and the selection stay.
    void SyncNavigationGrid(bool stepPicked = true);
    /// Makes (row, column) the current cell and picks it as a click does.
    void setCurrentCell(int row, int column);

    int currentRow() const;
    int currentColumn() const;

    const std::vector<processing::NavigationRow> &rows() const { return m_model.rows(); }

    void StringGrid2SelectCell(int column, int row);
    /// A double click on the cell at (column, row).
    void StringGrid2DblClick(int column, int row);

Q_SIGNALS:
    /// The active block, cycle or step was picked: the navigator's tree follows.
    void activeStepPicked();
    /// Steps were shown or hidden: the navigator's tree and the grid follow.
    void shownFlagsChanged();

protected:
    void userPicked(const QModelIndex &index) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void moveSilently(int row, int column);
    /// After a pick: the panel shows the selection, a redraw is requested, the grid repainted.
    void picked();

    data::OpenDataStore &m_store;
    processing::SelectionPanel &m_panel;
    StepColours m_colours;
    NavigationGridModel m_model;
};

} // namespace ovalis::ui
