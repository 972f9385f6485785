#pragma once

#include "ui/widgets/ProgramWindow.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QTimer>

#include <string>
#include <string_view>

namespace ovalis::ui {

/// UTF-8 text of the core as a QString.
inline QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// An unnamed caption at a fixed place.
QLabel *caption(
        QWidget *parent, const QString &text, int left, int top, int width, int height = 20);

/// A named control at a fixed place.
template <typename T> T *placedWidget(QWidget *parent, const QString &name, QRect geometry)
{
    T *widget = namedChild<T>(parent, name);
    widget->setGeometry(geometry);
    return widget;
}

/// A named control with its text at a fixed place (buttons, radio buttons, check boxes, groups).
template <typename T>
T *placedControl(QWidget *parent, const QString &name, const QString &text, QRect geometry)
{
    T *control = placedWidget<T>(parent, name, geometry);
    if constexpr (requires { control->setTitle(text); })
        control->setTitle(text);
    else
        control->setText(text);
    return control;
}

/// A named timer with its period, stopped.
QTimer *namedTimer(QObject *parent, const QString &name, int intervalMs);

/// A cell's text, made when the cell has no item yet; a cell outside the table is left alone.
void setTableCell(QTableWidget *grid, int row, int column, const QString &text);
/// A cell's text as UTF-8; empty for a cell without an item.
std::string cellText(const QTableWidget *grid, int row, int column);

/// The background of the program's read-only notes and memos.
inline constexpr QColor NoteBackground{255, 251, 240};

/// The colour a control's own text is drawn in: a caption's, a check box's or a button's.
void setTextColour(QWidget *widget, const QColor &colour);
/// The background of a field, a list or a memo.
void setFieldColour(QWidget *widget, const QColor &colour);

/// The look of an Apply button: black and normal, or red and bold while changes wait.
void setApplyLook(QPushButton *button, const QColor &colour, bool bold);
/// One beat of the reminder that blinks an Apply button.
void toggleApplyLook(QPushButton *button);

} // namespace ovalis::ui
