#pragma once

#include "core/processing/views/ReportTableRows.h"
#include "ui/processing/ProcessingGridView.h"

#include <QAbstractTableModel>

#include <array>
#include <functional>

namespace ovalis::ui {

/// The report table's cells as a Qt model: column 0 the row number, columns 1..34 the texts of
/// the last fill. The header row is the horizontal header; grid row r is model row r - 1.
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReportTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Takes a whole fill: the rows, the corner text and the headers the filled rows wrote;
    /// a header no row wrote keeps its text.
    void setFill(const processing::ReportTableFill &fill);
    /// The headers the window writes when it is shown (columns 1, 9, 10, 13, 14, 33 keep them).
    void setHeaders(const std::array<QString, processing::ReportColumnCount> &headers);

    QString header(int column) const;
    /// A cell of the grid, row 0 being the header row.
    QString cell(int row, int column) const;

    /// Rows of the grid with its header row (101 or 11).
    int gridRowCount() const { return m_fill.RowCount; }

    processing::ReportRowMode rows() const { return m_fill.Rows; }

private:
    processing::ReportTableFill m_fill;
    std::array<QString, processing::ReportColumnCount> m_headers;
};

/// The report table `StringGrid3`: one row per cycle of the shown step or per step of the shown
/// cycle. Cells are painted from the open data (the step's colour when it is shown), headers of
/// the blue quantities and of the special parameter in their colours.
class ReportTable : public ProcessingGridView
{
    Q_OBJECT

public:
    ReportTable(const data::OpenDataStore &store, StepColours colours, QWidget *parent = nullptr);

    ReportTableModel &model() { return m_model; }

    const ReportTableModel &model() const { return m_model; }

    /// The current row of the grid, counting the header as row 0; 1 when none.
    int currentRow() const;
    /// Moves the current row without a pick.
    void setCurrentRow(int row);

    /// A click on a row, with the grid row (header = 0).
    std::function<void(int row)> RowClicked;
    /// A right press on a column above 0, with the pointer's screen position.
    std::function<void(int column, QPoint globalPos)> ColumnPressed;

protected:
    void userPicked(const QModelIndex &index) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    const data::OpenDataStore &m_store;
    StepColours m_colours;
    ReportTableModel m_model;

    friend class ReportCellPainter;
};

} // namespace ovalis::ui
