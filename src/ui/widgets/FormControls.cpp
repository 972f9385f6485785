/*
 * Builds and restyles plain form widgets: captions and timers owned by the parent they are given,
 * table cells addressed by row and column, and colours set through palettes. The palette setters
 * change a copy of the widget's palette and set it back, so the other roles survive. The Apply
 * button's blink keeps no state of its own: each beat reads the colour the last one left.
 */
#include "ui/widgets/FormControls.h"

namespace ovalis::ui {

QLabel *caption(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(left, top, width, height);
    return label;
}

QTimer *namedTimer(QObject *parent, const QString &name, int intervalMs)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    return timer;
}

std::string cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item != nullptr ? item->text().toStdString() : std::string();
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    // The processing window sets its captions' colours at every pass; a widget's palette is
    // resolved anew each time it is set, even to what it holds.
    const QPalette &held = widget->palette();
    // A matching colour is not enough: the brush must also be marked as set, in each of the three
    // groups, or the palette is set below.
    const auto holds = [&held, &colour](QPalette::ColorRole role) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (!held.isBrushSet(group, role) || held.color(group, role) != colour)
                return false;
        return true;
    };
    if (holds(QPalette::WindowText) && holds(QPalette::ButtonText))
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

void setFieldColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

void setApplyLook(QPushButton *button, const QColor &colour, bool bold)
{
    // The disabled look keeps its grey, so a disabled button never reads as a live one.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    button->setPalette(palette);
    QFont font = button->font();
    font.setBold(bold);
    button->setFont(font);
}

void toggleApplyLook(QPushButton *button)
{
    // Whatever is not black goes back to black and normal weight, so successive beats alternate
    // between the two looks.
    if (button->palette().color(QPalette::ButtonText) != QColor(Qt::black))
        setApplyLook(button, Qt::black, false);
    else
        setApplyLook(button, Qt::red, true);
}

void setTableCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (grid == nullptr || row >= grid->rowCount() || column >= grid->columnCount())
        return;
    // An existing item is kept, and with it its font, colours and flags; a new one belongs to the
    // table.
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace ovalis::ui
