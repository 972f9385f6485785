#pragma once

#include <QString>

namespace ovalis::ui {

/// What the measurement window asks of the main window beyond the shell: the twin controls
/// of a run and the channel table it mirrors.
class MainWindowView
{
public:
    /// The oscillograms' mode: synchronous ("s", blue) or asynchronous ("a", red).
    virtual void setOscillogramMode(bool synchronous) = 0;
    /// The analyser messages gone: their button, the store's list and the messages window.
    virtual void clearAnalyserMessages() = 0;
    virtual void repaintChannelTable() = 0;
    /// Starts again the timer that ends a redraw that never finished.
    virtual void restartRedrawWatchdog() = 0;
    virtual void stopRedrawWatchdog() = 0;
    /// Before a start is offered: when the channel's memory holds data not read, asks whether a
    /// start may erase them; false when the user keeps them.
    virtual bool mayOfferStart(int channel) = 0;

protected:
    ~MainWindowView() = default;
};

} // namespace ovalis::ui
