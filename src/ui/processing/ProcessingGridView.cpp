/*
 * Gives the processing grids their shared look and tells the user's own moves of the current cell
 * from those made by code. A mouse or key press raises m_byUser while the base class handles it;
 * the handler connected in setModel calls userPicked only while that flag is up. A derived grid
 * therefore has to call setModel before it can report a pick. Step and background colours are
 * handed out as functions that ask the window's boxes at the moment of the call.
 */
#include "ui/processing/ProcessingGridView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ovalis::ui {

StepColours stepColours(const TColorBox &palette, const TColorBox &background)
{
    // The lambdas keep the addresses of the boxes, so both boxes must outlive the returned
    // functions. A colour chosen later shows at the next call.
    const TColorBox *entries = &palette;
    const TColorBox *work = &background;
    return {[entries](int index) {
                return entries->colorAt(index >= 0 && index < entries->count() ? index : 0);
            },
            [work] { return work->selectedColor(); }};
}

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Fixed);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::ButtonText));
    const QString text =
            model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize GridHeader::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), fontMetrics().height() + 2};
}

ProcessingGridView::ProcessingGridView(const QString &name, int rowHeight, QWidget *parent)
    : QTableView(parent)
{
    setObjectName(name);
    // The columns were sized for a narrower face: a condensed one keeps six-digit numbers whole.
    QFont small = font();
    small.setPointSize(7);
    small.setStretch(QFont::Condensed);
    setFont(small);
    setHorizontalHeader(new GridHeader(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    // With the style's own minimum in force, rows as low as rowHeight could be held taller.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    QPalette face = palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    setPalette(face);
}

void ProcessingGridView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    // Setting a model gives the view a new selection model, so the connection has to come after
    // the base call and be made again for another model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now) {
                // The current cell or row is marked by painting: both places change.
                viewport()->update();
                if (m_byUser && now.isValid())
                    userPicked(now);
            });
}

void ProcessingGridView::mousePressEvent(QMouseEvent *event)
{
    // Taken before the base class handles the press, since that may move the current cell.
    const QModelIndex before = currentIndex();
    m_byUser = true;
    QTableView::mousePressEvent(event);
    m_byUser = false;
    // A click on the current cell picks it again, as a click on another cell does.
    const QModelIndex at = indexAt(event->position().toPoint());
    // A move from row 3 to row 5 has already been reported by currentChanged, and here at differs
    // from before. A click that stays on row 5 raises no such signal, so it is reported from here.
    if (event->button() == Qt::LeftButton && at.isValid() && at == before
            && currentIndex() == before)
        userPicked(at);
}

void ProcessingGridView::keyPressEvent(QKeyEvent *event)
{
    m_byUser = true;
    QTableView::keyPressEvent(event);
    m_byUser = false;
}

} // namespace ovalis::ui
