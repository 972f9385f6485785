#pragma once

#include <QString>

namespace ovalis::ui {

/// The confirmation of a start, asked for by a window other than the main one.
class StartWindow
{
public:
    /// Centres and shows the window with the experiment name and the question; its
    /// confirmation starts `channel`, whichever window asked last.
    virtual void askToStart(int channel, const QString &name, const QString &question) = 0;

protected:
    ~StartWindow() = default;
};

} // namespace ovalis::ui
