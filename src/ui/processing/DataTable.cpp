/*
 * Lists the points of the active step in a four-column grid, picks points and puts columns on the
 * clipboard. A redraw pass calls DataTable::fill, which has the model build its rows and remember
 * the selection, step, form and point count they belong to, then moves the current row to the
 * active point. Cells, copies and the pop-up all read through the model's rows(), which gives
 * nothing once the step no longer holds those points. A row pick goes the other way, through
 * selectDataRow into the store, and pointSelected tells the window.
 */
#include "ui/processing/DataTable.h"

#include "core/data/StepWalk.h"
#include "core/processing/views/ProcessingPass.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/TPopupform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    constexpr int ColumnCount = 4;

    /// Paints a data cell: the step's colour on the chart background while the active step is
    /// shown, grey on the grid's face otherwise, and the current row in light blue.
    class DataCellPainter : public QStyledItemDelegate
    {
    public:
        // Only references are kept, so the store must outlive the table. The colours have to be
        // the table's own member, since the constructor argument they came from ends with the
        // constructor.
        DataCellPainter(
                const data::OpenDataStore &store, DataTable &table, const StepColours &colours)
            : QStyledItemDelegate(&table),
              m_store(store),
              m_table(table),
              m_colours(colours)
        { }

        void paint(QPainter *painter, const QStyleOptionViewItem &option,
                const QModelIndex &index) const override
        {
            QColor text = GridGrey;
            QColor brush = option.palette.color(QPalette::Button);
            // The step is looked up again for every cell painted, so a change of selection, colour
            // or Shown takes effect at the next repaint without a refill.
            const data::StepRecord *step = processing::selectedStep(m_store, m_store.Selection);
            if (step && step->Shown == 1) {
                text = m_colours.step(step->ColourIndex);
                brush = m_colours.background();
            }
            // Tested last so that the highlight replaces either background; the text keeps the
            // colour chosen above.
            if (m_table.currentIndex().row() == index.row())
                brush = CurrentRowBlue;
            painter->fillRect(option.rect, brush);
            painter->setPen(text);
            painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
        }

    private:
        const data::OpenDataStore &m_store;
        const DataTable &m_table;
        const StepColours &m_colours;
    };

} // namespace

DataTableModel::DataTableModel(const data::OpenDataStore &store, QObject *parent)
    : QAbstractTableModel(parent),
      m_store(store)
{ }

int DataTableModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has rows, as a flat table requires. Without points one row is still
    // reported, and cellText leaves it blank.
    return parent.isValid() ? 0 : std::max(m_points, 1);
}

int DataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DataTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Model rows start at 0 while cellText keeps row 0 for the header, so model row 0 asks for
    // point 1.
    return cellText(index.row() + 1, index.column());
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
            || section >= ColumnCount)
        return {};
    return fromUtf8(m_headers[static_cast<std::size_t>(section)]);
}

const processing::DataTableRows *DataTableModel::rows() const
{
    // The remembered selection is resolved again and compared with the remembered pointer. The
    // pointer is dereferenced below only after it has proved equal to what the store gives now, so
    // a step that is gone is never read through it.
    if (!m_rows || processing::selectedStep(m_store, m_filled) != m_step)
        return nullptr;
    if (m_step != nullptr) {
        // An AC point counts only if AcCount and all three arrays reach it. With AcCount 50 and an
        // Re of 41 elements, held is 40, and a table filled with 50 points gives no rows. The size
        // is cast before 1 is subtracted, so an empty array yields -1 instead of wrapping round.
        const int held = m_form == processing::DataTableForm::Dc
                ? data::DcPoints(*m_step)
                : std::min({m_step->AcCount, static_cast<int>(m_step->F.size()) - 1,
                        static_cast<int>(m_step->Re.size()) - 1,
                        static_cast<int>(m_step->Im.size()) - 1});
        // Only a shortened step is turned away; one that has grown still serves the points listed
        // at the last fill.
        if (held < m_points)
            return nullptr;
    }
    return &*m_rows;
}

QString DataTableModel::cellText(int row, int column) const
{
    if (column < 0 || column >= ColumnCount)
        return {};
    if (row == 0)
        return fromUtf8(m_headers[static_cast<std::size_t>(column)]);
    const processing::DataTableRows *filled = rows();
    return filled ? fromUtf8(filled->cell(row, column)) : QString();
}

QString DataTableModel::columnText(int column) const
{
    // A column out of range is pulled to the nearest valid one, 5 becoming 3, where cellText would
    // return an empty text. Without rows the copy is the header and one empty line.
    const std::string header = m_headers[static_cast<std::size_t>(std::clamp(column, 0, 3))];
    const processing::DataTableRows *filled = rows();
    return fromUtf8(filled ? filled->copyColumn(column, header) : header + "\r\n\r\n");
}

void DataTableModel::showInitialHeaders()
{
    std::copy(InitialHeaders.begin(), InitialHeaders.end(), m_headers.begin());
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void DataTableModel::fill(
        processing::DataTableForm form, const processing::UnitChoice &units, char separator)
{
    // Built before the model changes, so the old rows stay consistent while the new ones are
    // formed.
    processing::DataTableRows filled(m_store, m_store.Selection, form, units, separator);
    // An empty first cell means no points, whatever rowCount of the new rows says.
    const int points = filled.cell(1, 0).empty() ? 0 : filled.rowCount();
    // Must be computed before m_points changes, because rowCount() reads it. Going from 0 points
    // to 1 is no resize: both show one row.
    const bool resized = std::max(points, 1) != rowCount();
    // A reset makes the view drop its current index, so it is used only when the number of rows
    // differs. It has to begin before any member below is changed.
    if (resized)
        beginResetModel();
    const processing::DataTableHeaders headers = processing::dataTableHeaders(form, units);
    // A form that names no number header leaves the previous one in place.
    if (headers.Number)
        m_headers[0] = *headers.Number;
    m_headers[1] = headers.First;
    m_headers[2] = headers.Second;
    m_headers[3] = headers.Third;
    m_copyCaptions = headers.CopyCaptions;
    m_rows.emplace(std::move(filled));
    // These members describe one fill and must change together with m_rows, since rows() checks
    // the store against them.
    m_filled = m_store.Selection;
    m_form = form;
    m_step = processing::selectedStep(m_store, m_filled);
    m_points = points;
    if (resized) {
        endResetModel();
    } else {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    }
}

// The model is both a member and a QObject child of the table. Members are destroyed before
// QObject deletes its children, and the model then leaves its parent, so it is not deleted twice.
DataTable::DataTable(data::OpenDataStore &store, processing::SelectionPanel &panel,
        StepColours colours, QWidget *parent)
    : ProcessingGridView(u"StringGrid1"_s, 15, parent),
      m_store(store),
      m_panel(panel),
      m_colours(std::move(colours)),
      m_model(store, this)
{
    setModel(&m_model);
    setItemDelegate(new DataCellPainter(m_store, *this, m_colours));
    horizontalHeader()->setDefaultSectionSize(50);
    const int widths[] = {33, 38, 55, 61};
    for (int c = 0; c < ColumnCount; ++c)
        horizontalHeader()->resizeSection(c, widths[c]);
}

void DataTable::fill(
        processing::DataTableForm form, const processing::UnitChoice &units, char separator)
{
    // The model goes first, because the clamp below needs the new row count.
    m_model.fill(form, units, separator);
    const data::DataSelection &selection = m_store.Selection;
    const int point =
            form == processing::DataTableForm::Dc ? selection.ActivePoint : selection.ActiveAcPoint;
    // An active point outside the table goes to its nearest end: point 120 in a table of 80 rows
    // selects model row 79. After a reset the current column is -1 and becomes 0.
    const int row = std::clamp(point, 1, m_model.rowCount());
    const QModelIndex current = m_model.index(row - 1, std::max(currentIndex().column(), 0));
    setCurrentIndex(current);
    scrollTo(current);
    showCopyCaptions();
    viewport()->update();
}

void DataTable::attachCopyButtons(
        QAbstractButton *bitBtn1, QAbstractButton *bitBtn2, QAbstractButton *bitBtn3)
{
    // Button k copies column k + 1, so the number column has no button. Call this once per set of
    // buttons: a second call would connect them again and copy twice per click.
    m_copyButtons = {bitBtn1, bitBtn2, bitBtn3};
    for (int k = 0; k < 3; ++k)
        connect(m_copyButtons[static_cast<std::size_t>(k)], &QAbstractButton::clicked, this,
                [this, k] { copyColumn(k + 1); });
    showCopyCaptions();
}

void DataTable::copyColumn(int column)
{
    QGuiApplication::clipboard()->setText(m_model.columnText(column));
    Q_EMIT statusMessage(QString::fromUtf8(processing::CopiedToClipboard));
}

void DataTable::userPicked(const QModelIndex &index)
{
    StringGrid1SelectCell(index.row() + 1);
}

void DataTable::mousePressEvent(QMouseEvent *event)
{
    // The right button opens the pop-up where it is pressed and leaves the current row alone.
    if (event->button() == Qt::RightButton) {
        StringGrid1MouseDown(event->globalPosition().toPoint());
        return;
    }
    ProcessingGridView::mousePressEvent(event);
}

void DataTable::StringGrid1SelectCell(int row)
{
    // The signal follows only when selectDataRow reports true; otherwise the window hears nothing.
    if (processing::selectDataRow(m_store, row, m_panel))
        Q_EMIT pointSelected();
}

void DataTable::StringGrid1MouseDown(QPoint globalPos)
{
    if (m_popup == nullptr)
        return;
    const DataTableModel *model = &m_model;
    // The source reads the live model on each call instead of a snapshot, so opening the pop-up on
    // a long step copies no cells, and the model must outlive its use.
    PopupRowSource rows{[model] { return model->tableRowCount(); },
            [model](int row, int column) { return model->cellText(row, column); }};
    const data::DataSelection &selection = m_store.Selection;
    m_popup->openFor(3, std::move(rows), 0, u"Данные:"_s,
            fromUtf8(processing::dataColumnPopupCaption(selection)), globalPos);
}

void DataTable::showCopyCaptions()
{
    // The buttons are null until attachCopyButtons is called, while fill may come here earlier.
    for (std::size_t k = 0; k < m_copyButtons.size(); ++k)
        if (m_copyButtons[k])
            m_copyButtons[k]->setText(fromUtf8(m_model.copyCaptions()[k]));
}

} // namespace ovalis::ui
