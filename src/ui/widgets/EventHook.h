#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

namespace ovalis::ui {

/// Runs `action` whenever the widget it watches receives an event of `type`: the window
/// library's mouse-down, click, double-click and mouse-over handlers of controls that have no
/// such signal. Install it on the widget, which then owns it.
class EventHook : public QObject
{
public:
    EventHook(QEvent::Type type, std::function<void()> action, QObject *parent)
        : QObject(parent),
          m_type(type),
          m_action(std::move(action))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            m_action();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

} // namespace ovalis::ui
