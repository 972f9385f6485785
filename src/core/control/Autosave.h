#pragma once

#include "core/common/Result.h"
#include "core/data/ChannelDataFileWriter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ovalis::control {

/// "Autosavenumber.txt" in the program's "CfgFiles": the number the next reserve copy gets.
std::filesystem::path autosaveNumberPath(const std::filesystem::path &programFolder);

/// The number the next reserve copy gets: 1 without the file. A file that holds no number is
/// refused with a message naming it.
Result<std::int32_t> ReadReserveCopyNumber(const std::filesystem::path &programFolder);

/// How an autosave ended; only Saved marks the run as saved.
enum class AutosaveCode : std::uint8_t {
    Saved, ///< the data file and its reserve copy were both written
    DataFileFailed, ///< the data file in the autosave folder was not written
    ReserveCopyFailed, ///< the numbered reserve copy was not written
    NumberFailed, ///< "Autosavenumber.txt" could not be read or advanced: no reserve copy
};

/// What an autosave did.
struct AutosaveOutcome
{
    AutosaveCode Code = AutosaveCode::DataFileFailed;
    std::string Failure; ///< the user's text for the code, empty when saved
    std::string MessageWindowLine; ///< the line under the run summary
    std::optional<std::string> AutosaveFolderFallback;
};

/// Saves one finished run (or scheduler block, when `block` is given) twice: as a data file in
/// the autosave folder and as the next numbered reserve copy, advancing "Autosavenumber.txt".
AutosaveOutcome AutoSaveChannel(int channel, data::ChannelSaveRequest request,
        const std::filesystem::path &programFolder, const device::LiveDataStore &live,
        const device::ChannelData *block, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log);

} // namespace ovalis::control
