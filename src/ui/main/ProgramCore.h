#pragma once

#include "data/OpenDataStore.h"
#include "device/Analyser.h"
#include "device/Link.h"
#include "device/LiveDataStore.h"
#include "device/SchedulerBlocks.h"
#include "device/SharedState.h"
#include "instrument/DeviceConfig.h"
#include "instrument/DeviceConstants.h"
#include "main/CoreObjects.h"
#include "techniques/JobSelection.h"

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

    CoreObjects objects()
    {
        return {State, Config, Constants, Link, Analyser, Live, OpenData, Jobs, Blocks};
    }
};

} // namespace ovalis::ui
