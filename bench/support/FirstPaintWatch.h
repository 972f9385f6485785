#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <time.h>
#include <unistd.h>

namespace ovalis::bench {

inline double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// Writes the monotonic time in milliseconds into the pipe and ends the event loop.
inline void reportAndQuit(int pipeFd)
{
    std::string stamp = std::to_string(monotonicMs());
    if (::write(pipeFd, stamp.data(), stamp.size()) < 0)
        std::_Exit(3);
    ::close(pipeFd);
    QCoreApplication::quit();
}

/// Reports once, after the first paint of `window` or of any widget inside it has been handled.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, int pipeFd) : m_window(window), m_pipeFd(pipeFd)
    {
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == m_window || m_window->isAncestorOf(widget)) {
                m_seen = true;
                QTimer::singleShot(0, this, [this] { reportAndQuit(m_pipeFd); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    int m_pipeFd;
    bool m_seen = false;
};

} // namespace ovalis::bench
