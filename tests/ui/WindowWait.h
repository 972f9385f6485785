#pragma once

#include "StateWait.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace ovalis::test {

/// A window as a test names it when it gives up: its class, object name and title.
inline QString windowName(const QWidget *window)
{
    if (window == nullptr)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 \"%3\"")
            .arg(QString::fromLatin1(window->metaObject()->className()), window->objectName(),
                    window->windowTitle());
}

/// What a test saw of the window of `widget` when it gave up waiting for it: which window it
/// is, whether it was visible, exposed and active, where it was, and which window was active.
inline QString windowSeen(const QWidget &widget)
{
    const QWidget *window = widget.window();
    const QWindow *handle = window->windowHandle();
    const QRect g = window->frameGeometry();
    auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    return QStringLiteral("%1: visible %2, exposed %3, active %4, geometry %5x%6 at %7,%8; the "
                          "active window: %9")
            .arg(windowName(window), yes(window->isVisible()),
                    handle ? yes(handle->isExposed()) : QStringLiteral("no native window"),
                    yes(window->isActiveWindow()), QString::number(g.width()),
                    QString::number(g.height()), QString::number(g.x()), QString::number(g.y()),
                    windowName(QApplication::activeWindow()));
}

enum class WindowState { Exposed, Active };

/// Waits until the window of `widget` is in `state`, for as long as the program's own work may
/// take on a busy machine; false when it gave up.
inline bool waitForWindow(QWidget &widget, WindowState state)
{
    return state == WindowState::Exposed ? QTest::qWaitForWindowExposed(&widget, StateWaitMs)
                                         : QTest::qWaitForWindowActive(&widget, StateWaitMs);
}

/// The failure of a wait for `state` that gave up.
inline QString gaveUpWaiting(const QWidget &widget, WindowState state)
{
    return QStringLiteral("gave up after %1 s waiting for the window to be %2; saw ")
                   .arg(StateWaitMs / 1000)
                   .arg(state == WindowState::Exposed ? QStringLiteral("exposed")
                                                      : QStringLiteral("active"))
            + windowSeen(widget);
}

} // namespace ovalis::test

/// Waits until the window of `widget` (a QWidget reference) is in `state` (Exposed, Active); a
/// test that gives up fails, naming the window and what it saw of it.
#define OVALIS_WAIT_WINDOW(widget, state)                                                          \
    do {                                                                                           \
        if (!::ovalis::test::waitForWindow(widget, ::ovalis::test::WindowState::state))            \
            QFAIL(qPrintable(                                                                      \
                    ::ovalis::test::gaveUpWaiting(widget, ::ovalis::test::WindowState::state)));   \
    } while (false)
