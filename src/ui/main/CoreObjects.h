#pragma once

namespace ovalis::data {
class OpenDataStore;
} // namespace ovalis::data

namespace ovalis::device {
struct DeviceConfig;
struct DeviceConstants;
class Link;
class LiveDataStore;
class SharedState;
} // namespace ovalis::device

namespace ovalis::ui {

/// The program's core objects the windows work on, created once by the composition root and
/// outliving every window.
struct CoreObjects
{
    device::SharedState &State;
    device::DeviceConfig &Config;
    device::DeviceConstants &Constants;
    device::Link &Link;
    device::LiveDataStore &Live;
    data::OpenDataStore &OpenData;
};

} // namespace ovalis::ui
