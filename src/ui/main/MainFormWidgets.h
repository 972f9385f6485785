#pragma once

#include "ui/widgets/NamedControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <string_view>

namespace ovalis::ui {
class TMainForm;
}

namespace ovalis::ui::mainform {

constexpr int TableTop = 129;
/// A table row of 17 px and a column of 74 px, each with its grid line.
constexpr int RowPitch = 18;
constexpr int ColumnPitch = 75;

/// The normal left edge of channel `ch`'s controls over the table, inside the channel's column.
constexpr int controlLeft(int ch)
{
    return 10 + ColumnPitch * ch;
}

/// Draws the value cells of the channel table in the channel's colours.
class ChannelCellDelegate : public QStyledItemDelegate
{
public:
    ChannelCellDelegate(const TMainForm &form, QObject *parent)
        : QStyledItemDelegate(parent),
          m_form(form)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
            const QModelIndex &index) const override;

private:
    const TMainForm &m_form;
};

using ui::fromUtf8;

inline QLabel *label(QWidget *parent, const QString &name, const QString &text, QRect geometry)
{
    return namedLabel(parent, name, text, geometry);
}

inline QPushButton *button(
        QWidget *parent, const QString &name, const QString &text, QRect geometry)
{
    return namedButton(parent, name, text, geometry);
}

/// A caption that reacts to clicks, as the unit captions and the instrument caption do.
class ClickableLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (onClick)
            onClick();
    }
};

inline ClickableLabel *clickable(QWidget *parent, const QString &name, const QString &text,
        QRect geometry, std::function<void()> onClick)
{
    auto *widget = namedChild<ClickableLabel>(parent, name);
    widget->setText(text);
    widget->setGeometry(geometry);
    widget->onClick = std::move(onClick);
    return widget;
}

/// Text colour of a label.
inline void setTextColour(QLabel *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace ovalis::ui::mainform
