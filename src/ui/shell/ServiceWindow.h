#pragma once

class QWidget;

namespace ovalis::ui {

/// What the main window asks of the service and calibration windows, which take the port
/// while they are shown.
class ServiceWindow
{
public:
    virtual QWidget &window() = 0;
    /// The window's choice of channel `channel`, offered only for a present channel.
    virtual void setChannelPresent(int channel, bool present) = 0;
    /// The polarisation mark beside the readouts; a window without one ignores it.
    virtual void setPolarisationMarkVisible(bool visible) = 0;
    /// The analyser's current range, as the poll reads it; a window without it ignores it.
    virtual void showAnalyserGain(int gain) = 0;

protected:
    ~ServiceWindow() = default;
};

} // namespace ovalis::ui
