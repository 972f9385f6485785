#pragma once

#include "core/processing/views/ProcessingGrids.h"
#include "core/processing/views/SelectionPanel.h"
#include "ui/processing/ProcessingGridView.h"

#include <QAbstractButton>
#include <QAbstractTableModel>

#include <array>
#include <optional>

namespace ovalis::ui {

class TPopupform;

/// The points of the active step as a Qt model: a cell's text is formed when it is shown, so a
/// step of 800 000 points costs what the visible rows cost. Row r of the model is point r + 1;
/// a table without points has one empty row.
class DataTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataTableModel(const data::OpenDataStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The headers the window shows before its first pass names the units.
    void showInitialHeaders();

    /// Takes the active step of the open data in a form and the window's units.
    void fill(processing::DataTableForm form, const processing::UnitChoice &units, char separator);

    /// The text of a table cell, row 0 being the header and row r point r.
    QString cellText(int row, int column) const;
    /// Column 1..3 from the header to the last row, each cell followed by CR LF.
    QString columnText(int column) const;

    /// Rows of the table, header included.
    int tableRowCount() const { return rowCount() + 1; }

    /// Points listed; 0 for the empty table.
    int points() const { return m_points; }

    /// The copy buttons' captions of the form filled last.
    const std::array<std::string, 3> &copyCaptions() const { return m_copyCaptions; }

private:
    /// The rows of the last fill while the step still holds their points: a tool may shorten a
    /// step or the navigator close its block before the next pass fills the table again.
    const processing::DataTableRows *rows() const;

    const data::OpenDataStore &m_store;
    std::optional<processing::DataTableRows> m_rows;
    data::DataSelection m_filled; ///< the step and form of the last fill
    processing::DataTableForm m_form = processing::DataTableForm::Dc;
    const data::StepRecord *m_step = nullptr;
    int m_points = 0;
    static constexpr std::array<const char *, 4> InitialHeaders{"N", "t, c.", "E, B", "I, A"};
    std::array<std::string, 4> m_headers{
            InitialHeaders[0], InitialHeaders[1], InitialHeaders[2], InitialHeaders[3]};
    std::array<std::string, 3> m_copyCaptions{"Copy t", "Copy E", "Copy I"};
};

/// The data table `StringGrid1`: the points of the active step in the window's units. A row
/// pick makes that point active, the right button opens the column pop-up on all its columns,
/// and the copy buttons put one column on the clipboard.
class DataTable : public ProcessingGridView
{
    Q_OBJECT

public:
    DataTable(data::OpenDataStore &store, processing::SelectionPanel &panel, StepColours colours,
            QWidget *parent = nullptr);

    /// The program's column pop-up, which the right button opens; none until it is set.
    void setColumnPopup(TPopupform *popup) { m_popup = popup; }

    /// The table's half of a redraw pass: the active step in `form`, the current row at the
    /// active point (DC) or the active impedance point (AC).
    void fill(processing::DataTableForm form, const processing::UnitChoice &units, char separator);

    /// The copy buttons of the panel: their captions follow the form, and a click copies
    /// column 1, 2 or 3.
    void attachCopyButtons(
            QAbstractButton *bitBtn1, QAbstractButton *bitBtn2, QAbstractButton *bitBtn3);

    /// Puts the column's text on the clipboard and announces it with statusMessage.
    void copyColumn(int column);

    const DataTableModel &table() const { return m_model; }

    /// The headers the window shows when it is shown, before a pass names the units.
    void showInitialHeaders() { m_model.showInitialHeaders(); }

    void StringGrid1SelectCell(int row);
    /// The right button at a screen position: the pop-up on the table's columns.
    void StringGrid1MouseDown(QPoint globalPos);

Q_SIGNALS:
    /// The active point was picked; the store's redraw request is raised.
    void pointSelected();
    /// A confirmation for the status bar's transient panel.
    void statusMessage(const QString &text);

protected:
    void userPicked(const QModelIndex &index) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showCopyCaptions();

    data::OpenDataStore &m_store;
    processing::SelectionPanel &m_panel;
    StepColours m_colours;
    TPopupform *m_popup = nullptr;
    DataTableModel m_model;
    std::array<QAbstractButton *, 3> m_copyButtons{};
};

} // namespace ovalis::ui
