/*
 * Creates a named push button or line edit under a given parent, sets its text and places it at
 * fixed pixel coordinates, so callers lay out the window by numbers alone.
 */
#pragma once

#include "ui/widgets/FormControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <string>

// The small builders and cell accessors the calibration window's two source files share.
namespace ovalis::ui::calibration {

inline QPushButton *calibrationButton(
        QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h = 25)
{
    auto *button = namedChild<QPushButton>(parent, name);
    button->setText(text);
    button->setGeometry(x, y, w, h);
    return button;
}

// The height is fixed at 22, while calibrationButton lets its caller override its default of 25.
inline QLineEdit *calibrationEdit(
        QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *edit = namedChild<QLineEdit>(parent, name);
    edit->setText(text);
    edit->setGeometry(x, y, w, 22);
    return edit;
}

} // namespace ovalis::ui::calibration
