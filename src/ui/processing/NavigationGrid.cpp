#include "ui/processing/NavigationGrid.h"

#include "core/processing/views/ProcessingPass.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    constexpr int FirstStepColumn = 2;
    constexpr int ColumnCount = FirstStepColumn + data::MaxSteps;

    /// Rows below the header: the data rows, or one empty row.
    int rowsShown(const std::vector<processing::NavigationRow> &rows)
    {
        return std::max(static_cast<int>(rows.size()), 1);
    }

    /// Paints the block and cycle numbers and the step cells: the step's colour when it is
    /// shown, the chart background when it is not, the grid's face when it holds no DC points;
    /// the current cell carries a small circle.
    class NavigationCellPainter : public QStyledItemDelegate
    {
    public:
        NavigationCellPainter(
                const data::OpenDataStore &store, NavigationGrid &grid, const StepColours &colours)
            : QStyledItemDelegate(&grid),
              m_store(store),
              m_grid(grid),
              m_colours(colours)
        { }

        void paint(QPainter *painter, const QStyleOptionViewItem &option,
                const QModelIndex &index) const override
        {
            const QRect cell = option.rect;
            const QColor face = option.palette.color(QPalette::Button);
            painter->fillRect(cell, face);
            const auto &rows = m_grid.rows();
            const auto rowIndex = static_cast<std::size_t>(index.row());
            const bool hasText = rowIndex < rows.size();
            if (index.column() < FirstStepColumn) {
                // The fixed columns take no current cell, so their items are disabled: their
                // numbers still read in the grid's ordinary text colour.
                painter->setPen(m_grid.palette().color(QPalette::Active, QPalette::ButtonText));
                painter->drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        index.data().toString());
                return;
            }
            if (!hasText || m_store.BlockCount() == 0)
                return;
            const processing::NavigationRow row = rows[rowIndex];
            data::DataSelection at;
            at.ActiveBlock = row.Block;
            at.ActiveCycle = row.Cycle;
            at.ActiveStep = index.column() - FirstStepColumn + 1;
            // Rows of a former pass may name a block the navigator has closed since.
            const data::StepRecord *step = processing::selectedStep(m_store, at);
            const bool current = m_grid.currentIndex() == index;
            QColor circle;
            switch (step ? processing::stepCellKind(*step) : processing::StepCellKind::Empty) {
            case processing::StepCellKind::Shown:
                painter->fillRect(cell, m_colours.step(step->ColourIndex));
                circle = Qt::white;
                break;
            case processing::StepCellKind::Hidden:
                painter->fillRect(cell, m_colours.background());
                circle = m_colours.step(step->ColourIndex);
                break;
            case processing::StepCellKind::Empty:
                circle = GridGrey;
                break;
            }
            if (!current)
                return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(QPen(circle, 3));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(QRect(cell.left() + 3, cell.top() + 4, 5, 5));
            painter->restore();
        }

    private:
        const data::OpenDataStore &m_store;
        const NavigationGrid &m_grid;
        const StepColours &m_colours;
    };

} // namespace

NavigationGridModel::NavigationGridModel(QObject *parent) : QAbstractTableModel(parent) { }

int NavigationGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowsShown(m_rows);
}

int NavigationGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NavigationGridModel::data(const QModelIndex &index, int role) const
{
    const auto row = static_cast<std::size_t>(index.row());
    if (role != Qt::DisplayRole || row >= m_rows.size() || index.column() >= FirstStepColumn)
        return {};
    return QString::number(index.column() == 0 ? m_rows[row].Block : m_rows[row].Cycle);
}

QVariant NavigationGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == 0)
        return u"Блок"_s;
    if (section == 1)
        return u"Цикл"_s;
    return QString::number(section - FirstStepColumn + 1);
}

Qt::ItemFlags NavigationGridModel::flags(const QModelIndex &index) const
{
    // The block and cycle columns are fixed: the current cell never lands on them.
    return index.column() < FirstStepColumn ? Qt::NoItemFlags : Qt::ItemIsEnabled;
}

void NavigationGridModel::setRows(std::vector<processing::NavigationRow> rows)
{
    const bool sameCount = rowsShown(rows) == rowCount();
    if (sameCount) {
        m_rows = std::move(rows);
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

NavigationGrid::NavigationGrid(data::OpenDataStore &store, processing::SelectionPanel &panel,
        StepColours colours, QWidget *parent)
    : ProcessingGridView(u"StringGrid2"_s, 13, parent),
      m_store(store),
      m_panel(panel),
      m_colours(std::move(colours)),
      m_model(this)
{
    setModel(&m_model);
    setItemDelegate(new NavigationCellPainter(m_store, *this, m_colours));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalHeader()->setDefaultSectionSize(12);
    horizontalHeader()->resizeSection(0, 26);
    horizontalHeader()->resizeSection(1, 27);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { StringGrid2DblClick(column, 0); });
}

void NavigationGrid::fill()
{
    const int row = currentRow();
    const int column = currentColumn();
    m_model.setRows(processing::navigationRows(m_store));
    moveSilently(std::min(row, m_model.rowCount()), column);
    viewport()->update();
}

void NavigationGrid::SyncNavigationGrid(bool stepPicked)
{
    const data::DataSelection &selection = m_store.Selection;
    const auto &rows = m_model.rows();
    const processing::GridCell cell = processing::syncNavigationGrid(rows, selection, currentRow());
    // A block and cycle without a row (impedance points alone) keep the navigator's choice: a
    // pick in the old row would move the selection back to it.
    const auto row = static_cast<std::size_t>(cell.Row - 1);
    if (cell.Row < 1 || row >= rows.size()
            || !(rows[row]
                    == processing::NavigationRow{selection.ActiveBlock, selection.ActiveCycle}))
        return;
    setCurrentCell(cell.Row,
            stepPicked && data::isStep(selection.ActiveStep) ? cell.Column : currentColumn());
}

void NavigationGrid::setCurrentCell(int row, int column)
{
    moveSilently(row, column);
    StringGrid2SelectCell(column, row);
}

int NavigationGrid::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() + 1 : 1;
}

int NavigationGrid::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : FirstStepColumn;
}

void NavigationGrid::StringGrid2SelectCell(int column, int row)
{
    if (!processing::selectNavigationCell(m_store, m_model.rows(), column, row, m_store.Selection))
        return;
    picked();
    Q_EMIT activeStepPicked();
}

void NavigationGrid::StringGrid2DblClick(int column, int row)
{
    if (!processing::toggleNavigationCell(m_store, m_model.rows(), column, row))
        return;
    picked();
    Q_EMIT shownFlagsChanged();
}

void NavigationGrid::userPicked(const QModelIndex &index)
{
    StringGrid2SelectCell(index.column(), index.row() + 1);
}

void NavigationGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid())
        StringGrid2DblClick(at.column(), at.row() + 1);
}

void NavigationGrid::moveSilently(int row, int column)
{
    if (row < 1 || row > m_model.rowCount() || column < FirstStepColumn || column >= ColumnCount)
        return;
    setCurrentIndex(m_model.index(row - 1, column));
}

void NavigationGrid::picked()
{
    m_panel.showSelection(m_store.Selection);
    m_store.requestProcessingRedraw(data::RedrawCause::View);
    viewport()->update();
}

} // namespace ovalis::ui
