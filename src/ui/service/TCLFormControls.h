#pragma once

#include "ui/widgets/ProgramWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <string>

// The small builders and cell accessors the calibration window's two source files share.
namespace ovalis::ui::calibration {

inline QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

inline void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

inline QPushButton *calibrationButton(
        QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h = 25)
{
    auto *button = namedChild<QPushButton>(parent, name);
    button->setText(text);
    button->setGeometry(x, y, w, h);
    return button;
}

inline QLabel *calibrationLabel(QWidget *parent, const QString &text, int x, int y, int w)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 20);
    return label;
}

inline QLineEdit *calibrationEdit(
        QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *edit = namedChild<QLineEdit>(parent, name);
    edit->setText(text);
    edit->setGeometry(x, y, w, 22);
    return edit;
}

} // namespace ovalis::ui::calibration
