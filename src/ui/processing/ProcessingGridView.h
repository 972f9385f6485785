#pragma once

#include "ui/widgets/TColorBox.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>

#include <functional>

namespace ovalis::ui {

/// The colours the processing grids ask of their window: the palette entry of a step's colour
/// index and the chart background chosen for the work area.
struct StepColours
{
    std::function<QColor(int)> step;
    std::function<QColor()> background;
};

/// The colours of the window's hidden palette box and its chart background box; an index
/// outside the palette takes its first colour.
StepColours stepColours(const TColorBox &palette, const TColorBox &background);

/// The grey of empty cells' circles and of the data table's hidden points.
inline const QColor GridGrey{160, 160, 164};

/// The data table's current row.
inline const QColor CurrentRowBlue{166, 202, 240};

/// The fixed header row of the processing grids: button face, each text at the top left corner
/// of its cell, as small as the grids' rows.
class GridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sizeHint() const override;
};

} // namespace ovalis::ui

namespace ovalis::ui {

/// The common ground of the processing grids: small rows on the button face, the fixed header
/// row, no selection of their own, and a pick only where the user moves the current cell (a
/// click, also on the current cell, or a key), never where focus or a refill moves it.
class ProcessingGridView : public QTableView
{
    Q_OBJECT

public:
    ProcessingGridView(const QString &name, int rowHeight, QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

protected:
    /// The cell the user picked.
    virtual void userPicked(const QModelIndex &index) = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_byUser = false;
};

} // namespace ovalis::ui
