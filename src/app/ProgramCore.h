#pragma once

#include "core/data/OpenDataStore.h"
#include "core/device/Analyser.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/instrument/ProtectiveLimitsCache.h"
#include "core/techniques/JobSelection.h"
#include "ui/shell/CoreObjects.h"

namespace ovalis::ui {

/// The core objects of one running program. Members are built in the order declared and
/// destroyed in the reverse order, so whatever uses another object is declared after it.
struct ProgramCore
{
    device::SharedState State;
    instrument::DeviceConfig Config;
    instrument::DeviceConstants Constants;
    device::Link Link{State, Config};
    device::Analyser Analyser{Link};
    device::LiveDataStore Live;
    data::OpenDataStore OpenData;
    techniques::JobSelection Jobs;
    device::SchedulerBlocks Blocks;
    instrument::ProtectiveLimitsCache LimitsCache;

    CoreObjects objects()
    {
        return {State, Config, Constants, Link, Analyser, Live, OpenData, Jobs, Blocks,
                LimitsCache};
    }
};

} // namespace ovalis::ui
