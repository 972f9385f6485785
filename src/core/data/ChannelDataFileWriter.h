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
    /// For an autosave of a part of a run: any file of that name is kept and nothing is written;
    /// the result says it was kept.
    bool KeepExistingFile = false;
};

/// The data file an autosave found under the name it writes, as read before anything was written.
struct ExistingRunFile
{
    /// Its own header names this run: the same name, start date and time, instrument model and
    /// channel. Never set for a run whose header holds no start date, which tells nothing apart.
    bool SameRun = false;
    std::int64_t Points = 0; ///< DC and AC points of all its steps
    std::uintmax_t Bytes = 0;
    std::size_t Digest = 0; ///< dataFileDigest of its bytes
};

/// A digest of a data file's bytes: two files with the same size and digest hold the same data.
std::size_t dataFileDigest(std::string_view bytes);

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
    /// DC and AC points written.
    std::int64_t Points = 0;
    /// The file of that name an autosave found, kept or replaced; none when there was none or it
    /// could not be read.
    std::optional<ExistingRunFile> Existing;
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
