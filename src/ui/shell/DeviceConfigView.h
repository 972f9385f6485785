#pragma once

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::ui {

/// A window that sets itself up for a loaded model's techniques and ranges.
class DeviceConfigView
{
public:
    virtual void applyDeviceConfig(const instrument::DeviceConfig &config) = 0;

protected:
    ~DeviceConfigView() = default;
};

} // namespace ovalis::ui
