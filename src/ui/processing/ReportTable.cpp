/*
 * Shows the report as a grid with a coloured header and cells painted from the steps behind them.
 * The model holds a copy of the last fill; the cell painter takes its text from there but asks the
 * store, at each painting, how the row is to look. Rows have two numberings: the fill counts the
 * header as row 0, while the view starts at 0 with the first data row. Hence the steps of one
 * between them in the model, the painter and the row functions. Picks and right clicks leave
 * through the callbacks RowClicked and ColumnPressed.
 */
#include "ui/processing/ReportTable.h"

#include "ui/widgets/FormControls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    const QColor HeaderBlue{0, 0, 255};
    const QColor HeaderRed{255, 0, 0};
    const QColor HiddenGrey{128, 128, 128};

    /// The header row: the grid's own drawing, then the blue and red texts once more over it.
    class ReportHeader : public GridHeader
    {
    public:
        using GridHeader::GridHeader;

    protected:
        void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
        {
            GridHeader::paintSection(painter, rect, logicalIndex);
            const processing::ReportHeaderColour colour =
                    processing::reportHeaderColour(logicalIndex);
            if (colour == processing::ReportHeaderColour::Plain || model() == nullptr)
                return;
            painter->save();
            painter->setPen(
                    colour == processing::ReportHeaderColour::Blue ? HeaderBlue : HeaderRed);
            // Rectangle and alignment repeat those of the base drawing, so the coloured text lands
            // exactly on the plain one. A change to either must be made in both places.
            painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    model()->headerData(logicalIndex, orientation()).toString());
            painter->restore();
        }
    };

} // namespace

/// Paints a data cell from the step it shows: the step's colour on the work area when the step
/// is drawn, grey on the button face when not; the current row light blue.
class ReportCellPainter : public QStyledItemDelegate
{
public:
    explicit ReportCellPainter(ReportTable &grid) : QStyledItemDelegate(&grid), m_grid(grid) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
            const QModelIndex &index) const override
    {
        const QRect cell = option.rect;
        const QColor face = option.palette.color(QPalette::Button);
        const QString text = index.data().toString();
        const int row = index.row() + 1;
        const auto paint = processing::reportCellPaint(
                m_grid.m_store, m_grid.m_model.rows(), row, m_grid.currentRow());
        QColor background = face;
        // Taken from the active colour group, so the text does not change colour when the window
        // loses focus.
        QColor ink = m_grid.palette().color(QPalette::Active, QPalette::ButtonText);
        if (index.column() > 0 && paint.Painted) {
            if (paint.Shown) {
                ink = m_grid.m_colours.step(paint.ColourIndex);
                background = m_grid.m_colours.background();
            } else {
                ink = HiddenGrey;
            }
        }
        // Comes after the step's colours and replaces only the background: the current row keeps
        // the ink chosen above, be it the step's colour or grey. Column 0, with the cycle numbers,
        // stays on the button face.
        if (index.column() > 0 && paint.CurrentRow)
            background = CurrentRowBlue;
        painter->fillRect(cell, background);
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->setPen(ink);
        painter->drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }

private:
    ReportTable &m_grid;
};

ReportTableModel::ReportTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Gives the lines the length that RowCount promises, since cell() indexes them by row even
    // before the first setFill.
    m_fill.Lines.resize(static_cast<std::size_t>(m_fill.RowCount));
    m_fill.Corner = "Цикл";
    m_headers[0] = u"Цикл"_s;
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // RowCount includes the header row: 5 means 4 data rows. A valid parent has no rows, as the
    // table is flat.
    return parent.isValid() ? 0 : m_fill.RowCount - 1;
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : processing::ReportColumnCount;
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cell(index.row() + 1, index.column());
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return header(section);
}

QString ReportTableModel::header(int column) const
{
    if (column < 0 || column >= processing::ReportColumnCount)
        return {};
    return m_headers[static_cast<std::size_t>(column)];
}

// Takes the fill's numbering, where row 0 is the header. Positions outside the table give an empty
// text, and so does a row without a line, though its number still shows in column 0.
QString ReportTableModel::cell(int row, int column) const
{
    if (row == 0)
        return header(column);
    if (row < 0 || row >= m_fill.RowCount || column < 0 || column >= processing::ReportColumnCount)
        return {};
    if (column == 0)
        return QString::number(row);
    const auto &line = m_fill.Lines[static_cast<std::size_t>(row)];
    return line ? fromUtf8(line->Cells[static_cast<std::size_t>(column)]) : QString();
}

void ReportTableModel::setFill(const processing::ReportTableFill &fill)
{
    // The reset makes the view drop its current cell, so currentRow() gives 1 until a row is set
    // again.
    beginResetModel();
    m_fill = fill;
    m_headers[0] = fromUtf8(fill.Corner);
    for (const auto &line : m_fill.Lines) {
        if (!line)
            continue;
        // Where several lines bring a header for the same column, the last text that is not empty
        // wins. A column for which no line has one keeps its header from before.
        for (int c = 1; c < processing::ReportColumnCount; ++c)
            if (const std::string &text = line->Headers[static_cast<std::size_t>(c)]; !text.empty())
                m_headers[static_cast<std::size_t>(c)] = fromUtf8(text);
    }
    endResetModel();
}

void ReportTableModel::setHeaders(const std::array<QString, processing::ReportColumnCount> &headers)
{
    m_headers = headers;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, processing::ReportColumnCount - 1);
}

ReportTable::ReportTable(const data::OpenDataStore &store, StepColours colours, QWidget *parent)
    : ProcessingGridView(u"StringGrid3"_s, 15, parent),
      m_store(store),
      m_colours(std::move(colours))
{
    // Replaces the header made by the base class, so that the blue and red texts are drawn.
    setHorizontalHeader(new ReportHeader(this));
    setModel(&m_model);
    setItemDelegate(new ReportCellPainter(*this));
    // Has to follow setModel: until then the header has no columns whose width could be set.
    setColumnWidth(0, 34);
}

int ReportTable::currentRow() const
{
    const QModelIndex at = currentIndex();
    return at.isValid() ? at.row() + 1 : 1;
}

void ReportTable::setCurrentRow(int row)
{
    if (row < 1 || row > m_model.rowCount())
        return;
    // Without a current cell the column is -1; both that and column 0 become 1. The move selects
    // nothing, and outside a mouse or key press it is not reported as a pick.
    const int column = std::max(currentIndex().column(), 1);
    selectionModel()->setCurrentIndex(
            m_model.index(row - 1, column), QItemSelectionModel::NoUpdate);
}

void ReportTable::userPicked(const QModelIndex &index)
{
    if (RowClicked)
        RowClicked(index.row() + 1);
}

void ReportTable::mousePressEvent(QMouseEvent *event)
{
    // A right click does not reach the base class, so the current cell stays where it is. Beside
    // the last column columnAt gives -1, which is ignored like column 0.
    if (event->button() == Qt::RightButton) {
        const int column = columnAt(static_cast<int>(event->position().x()));
        if (column > 0 && ColumnPressed)
            ColumnPressed(column, event->globalPosition().toPoint());
        return;
    }
    ProcessingGridView::mousePressEvent(event);
}

} // namespace ovalis::ui
