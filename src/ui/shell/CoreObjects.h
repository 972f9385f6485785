#pragma once

namespace ovalis::data {
class OpenDataStore;
} // namespace ovalis::data

namespace ovalis::instrument {
struct DeviceConfig;
struct DeviceConstants;
class ProtectiveLimitsCache;
} // namespace ovalis::instrument

namespace ovalis::techniques {
class JobSelection;
} // namespace ovalis::techniques

namespace ovalis::device {
class Analyser;
class SchedulerBlocks;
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
    instrument::DeviceConfig &Config;
    instrument::DeviceConstants &Constants;
    device::Link &Link;
    device::Analyser &Analyser;
    device::LiveDataStore &Live;
    data::OpenDataStore &OpenData;
    techniques::JobSelection &Jobs;
    device::SchedulerBlocks &Blocks;
    /// "Def.txt" as the editor checks against it; the protective-limits window renews it.
    instrument::ProtectiveLimitsCache &LimitsCache;
};

} // namespace ovalis::ui
