#pragma once

#include "core/data/ChannelDataFileWriter.h"
#include "core/device/DeviceEventLog.h"
#include "core/device/LiveDataStore.h"
#include "core/instrument/DeviceConfig.h"

#include <atomic>
#include <filesystem>

namespace ovalis::bench {

/// Writes channel 1's run in `live` into `file` as a manual save of a one-channel instrument
/// writes it; false when it failed.
inline bool saveChannelFile(const std::filesystem::path &file, const device::LiveDataStore &live)
{
    instrument::DeviceConfig config;
    config.ChannelCount = 1;
    std::atomic<std::int32_t> waiting{0};
    device::DeviceEventLog log(waiting);
    data::ChannelSaveRequest request;
    request.SaveMode = data::SaveModes::ManualSave;
    request.SavePath = std::filesystem::path(file).replace_extension().string();
    request.AutosaveFolder = file.parent_path().string();
    return data::SaveChannelDataFile(1, request, live, config, log).Saved;
}

} // namespace ovalis::bench
