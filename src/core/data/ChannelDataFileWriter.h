#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::device {
class ChannelData;
class DeviceEventLog;
class LiveDataStore;
} // namespace ovalis::device

namespace ovalis::data {

/// The modes of SaveChannelDataFile; any other value saves to the chosen SavePath.
namespace SaveModes {
    constexpr std::uint8_t Autosave = 0;
    constexpr std::uint8_t ManualSave = 1;
    constexpr std::uint8_t ReserveCopy = 10;
} // namespace SaveModes

/// What the main window hands to SaveChannelDataFile. Paths are UTF-8.
struct ChannelSaveRequest
{
    std::uint8_t SaveMode = SaveModes::Autosave;
    /// The autosave folder (autosave, reserve copy) or the chosen path, which takes ".vdf"
    /// unless it ends in it already (in any case).
    std::string SavePath;
    std::int32_t ReserveCopyNumber = 1;
    std::string ProgramFolder;
    /// The folder the main window shows beside "Папка автосохранения".
    std::string AutosaveFolder;
    /// The channel's experiment name from the channel table.
    std::string ExperimentName;
    /// "_N" + block number + "_" + block name while a scheduler block is saved, else empty.
    std::string SchedulerBlockName;
    /// 1 for the first block of a scheduler run: its folder is created.
    std::uint8_t SchedulerBlockSaving = 0;
    /// The item index of the channel's colour box in the main window; a box without a choice
    /// (-1) is written as the first colour, so that the file always reads back.
    std::int32_t ColourIndex = 0;
    /// For a reserve copy: the working file of the same run was not written, so a written copy
    /// does not report the working file saved; the caller says where the data are.
    bool WorkingFileFailed = false;
    /// For an autosave: a file of that name already holds more of the same run, which this
    /// save must not replace; the result says it was kept.
    bool KeepExistingFile = false;
    /// With KeepExistingFile: the only file, without its extension, known to hold more of the
    /// run; empty when any file of that name does.
    std::string KeptFileName;
};

/// What SaveChannelDataFile leaves for the main window.
struct ChannelSaveResult
{
    bool Saved = false;
    /// The written path without extension.
    std::string SaveName;
    /// SavePath as the call leaves it (a scheduler block adds the experiment's folder).
    std::string SavePath;
    /// Set when the autosave folder was missing: the caption to show instead, in red.
    std::optional<std::string> AutosaveFolderFallback;
    /// The line for the message window after an autosave, else empty.
    std::string MessageWindowLine;
    /// An earlier file of the same name was replaced.
    bool Replaced = false;
    /// An autosave asked to keep an existing file found one and wrote nothing.
    bool Kept = false;
    /// Steps left out of the file although they hold impedance points: a file keeps only steps
    /// with DC points.
    int LeftOutImpedanceSteps = 0;
};

/// Writes what channel 1..8 of the live store holds as an experiment data file: in the autosave
/// folder, as a numbered reserve copy in "AutoReservedFiles", or under the chosen name. Each
/// present step of each used cycle goes in with its attributes and points. The status and memo
/// lines go to `log`; a failure is reported there ("Не удалось сохранить данные!") and in the
/// result, never thrown, and leaves any earlier file of that name whole. An autosave whose
/// folder has gone is written into the program's "WorkFiles" folder instead.
ChannelSaveResult SaveChannelDataFile(int channel, const ChannelSaveRequest &request,
        const device::LiveDataStore &live, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log);

/// The same for a finished scheduler block, written from the copy the device thread made of the
/// channel, while the live store already fills with the next block.
ChannelSaveResult SaveChannelDataFile(int channel, const ChannelSaveRequest &request,
        const device::ChannelData &block, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log);

/// The experiment or block name as a part of a file name: '/', '\', control characters and the
/// characters other systems refuse become '_'; a name of nothing but dots and blanks becomes
/// "Без имени".
std::string fileNamePart(std::string_view name);

/// The first `maxBytes` bytes of a UTF-8 name at most, ending on a whole letter.
std::string shortenedNamePart(std::string_view name, std::size_t maxBytes);

} // namespace ovalis::data
