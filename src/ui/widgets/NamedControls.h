#pragma once

#include "ui/widgets/FormControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <functional>
#include <string>
#include <string_view>

namespace ovalis::ui {

inline QLabel *namedLabel(QWidget *parent, const QString &name, const QString &text, QRect place)
{
    auto *widget = namedChild<QLabel>(parent, name);
    widget->setText(text);
    widget->setGeometry(place);
    return widget;
}

inline QPushButton *namedButton(
        QWidget *parent, const QString &name, const QString &text, QRect place)
{
    auto *widget = namedChild<QPushButton>(parent, name);
    widget->setText(text);
    widget->setGeometry(place);
    return widget;
}

inline QGroupBox *namedPanel(QWidget *parent, const QString &name, const QString &title)
{
    auto *widget = namedChild<QGroupBox>(parent, name);
    widget->setTitle(title);
    return widget;
}

/// A caption that answers clicks and double clicks.
class ClickLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (onClick && event->button() == Qt::LeftButton)
            onClick();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QLabel::mouseDoubleClickEvent(event);
        if (onDoubleClick)
            onDoubleClick();
    }
};

/// A caption of a path too long for its place: it keeps the whole text and shows its middle
/// elided, so that both the start and the folder's own name stay readable.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (fontMetrics().horizontalAdvance(text()) <= contentsRect().width()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width()));
    }
};

/// A named caption at a fixed place that runs `onClick` on a left click.
inline ClickLabel *namedClickLabel(QWidget *parent, const QString &name, const QString &text,
        QRect place, std::function<void()> onClick)
{
    auto *widget = namedChild<ClickLabel>(parent, name);
    widget->setText(text);
    widget->setGeometry(place);
    widget->onClick = std::move(onClick);
    return widget;
}

} // namespace ovalis::ui
