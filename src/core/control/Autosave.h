#pragma once

#include "core/common/Result.h"
#include "core/data/ChannelDataFileWriter.h"
#include "core/device/LiveDataStore.h"
#include "core/settings/RunSettings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::device {
class SharedState;
struct DownloadEnd;
} // namespace ovalis::device

namespace ovalis::control {

/// "Autosavenumber.txt" in the program's "CfgFiles": the number the next reserve copy gets.
std::filesystem::path autosaveNumberPath(const std::filesystem::path &programFolder);

/// The number the next reserve copy gets: 1 without the file. A file that holds no number, or
/// one outside 1..2147483646, is refused with a message naming it.
Result<std::int32_t> ReadReserveCopyNumber(const std::filesystem::path &programFolder);

/// How an autosave ended: Saved when both files were written.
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
    /// The data file written in the autosave folder, without its extension; empty when not.
    std::string DataFile;
    /// The lines under the run summary, in order: the data file written or not, then the
    /// reserve copy when it alone holds the run or keeps an earlier run's replaced file.
    std::vector<std::string> MessageWindowLines;
    std::optional<std::string> AutosaveFolderFallback;
    /// What was read is on disk: both files hold it, or one of them does (the data file written
    /// or kept holding this same run, or the reserve copy). The instrument's memory then counts
    /// as saved.
    bool OnDisk = false;
    /// When only one of the two files holds what was read: the status and memo line that names
    /// it and the file that could not be written. Empty otherwise.
    std::string OneFileLine;
};

/// The step-end text of a run whose link was lost for good before it ended.
inline constexpr const char *LinkLostStepEnd =
        "Шаг не завершен: связь с прибором потеряна, данные сохранены до потери связи";

/// The channels 1..`channelCount` whose run was under way, holds data and is not yet saved when
/// the link is lost for good. Each is marked cut off (the table shows it without a link) and its
/// last step gets LinkLostStepEnd, so that the autosave keeps the run as far as it came and says
/// why it ends there.
std::vector<int> MarkRunsCutOffByLostLink(
        device::SharedState &state, device::LiveDataStore &live, int channelCount);

/// How channel ch's load ends when the link is lost for good during it: a load of a run that
/// had ended is cut short after what it read, and the run's length is the one its status gave.
/// None for a run under way, which the instrument may go on with, and for a channel not loading.
/// Called before the disconnection forgets the channels' requests.
std::optional<device::DownloadEnd> LoadCutByLostLink(const device::SharedState &state, int ch);

/// What a channel was doing when the link was lost for good.
enum class LostWork : std::uint8_t {
    Run, ///< a run, which the instrument may go on with
    Download, ///< a download of recorded data, which stay in the instrument
};

/// A channel whose data the instrument may hold unread once the link is lost for good.
struct ChannelLostSight
{
    int Channel = 0;
    LostWork Work = LostWork::Run;
};

/// The channels 1..`channelCount` whose run or download was under way and not yet saved when
/// the link is lost for good, whatever the program has read of it: what is still in the
/// instrument is read only after the next connection. Called before the disconnection forgets
/// the channels' requests.
std::vector<ChannelLostSight> WorkLostSightOf(const device::SharedState &state, int channelCount);

/// The channels 1..`channelCount` whose load is asked and not begun, and whose memory holds
/// data: a disconnection leaves them in the instrument unread. Called before the disconnection
/// forgets the requests.
std::vector<int> LoadsNotBegun(const device::SharedState &state, int channelCount);

/// After the link is lost for good no channel's state is known any more: every present channel
/// of 1..`channelCount` is marked cut off, so the table says so in place of the last state it
/// read (a run it last saw working, a channel waiting). The next connection clears the marks.
void MarkChannelsWithoutLink(device::SharedState &state, int channelCount);

/// The autosave request of `channel` as the run settings give it: their folder and the
/// channel's experiment name and colour.
data::ChannelSaveRequest autosaveRequest(
        const settings::RunSettings &run, int channel, const std::filesystem::path &programFolder);

/// Takes an autosave's fallback folder into the run settings, so that the caption shows it and
/// the saves to come use it. Returns whether there was one.
bool keepAutosaveFallback(settings::RunSettings &run, const AutosaveOutcome &outcome);

/// A run of which only a part was saved, its download cut short or its link lost for good:
/// the file that the same run, read whole later, replaces.
struct PartlySavedRun
{
    std::string DataFile; ///< without its extension
    /// The run's own header, its name and start date and time as the memory holds them, and
    /// the instrument it was read from: what tells the same run from another of the same name.
    device::ExperimentInfo Header{};
    std::int32_t ChassisTypeCode = 0;
    std::optional<std::int32_t> SerialNumber;
    std::int64_t Points = 0; ///< DC and AC points the part held
};

/// What is known of a run before an autosave saves it again.
struct RunToSave
{
    /// A part of this same run saved earlier, when this save holds the run whole.
    const PartlySavedRun *WholeOf = nullptr;
    /// This save holds only a part of the run: its download was cut short or its link lost.
    bool Part = false;
    /// The memory holds the run that was read to its end and saved whole before: its data file
    /// holds all of it.
    bool SavedWholeBefore = false;
};

/// The DC and AC points the live store holds of channel `channel`'s run.
std::int64_t runPoints(device::LiveDataStore &live, int channel);

/// The part of a run that an autosave of channel `channel` from the live store wrote; none when
/// its data file was not written or no header of the run was read, which could tell it apart.
std::optional<PartlySavedRun> partlySavedRun(const AutosaveOutcome &outcome,
        device::LiveDataStore &live, int channel, const instrument::DeviceConfig &config);

/// Whether the live store's run of `channel`, read from the instrument connected, is the run
/// of which `part` was saved.
bool sameRun(const PartlySavedRun &part, const device::LiveDataStore &live, int channel,
        const instrument::DeviceConfig &config);

/// Saves one finished run (or scheduler block, when `block` is given) twice: as a data file in
/// the autosave folder and as the next numbered reserve copy, advancing "Autosavenumber.txt".
/// A part of a run (`known`) never replaces a data file, whatever it holds: the part goes into
/// the reserve copy alone, and the summary says which file is kept. The replacement of a file
/// that held this same run, a part of it or all of it, as `known` or the file's own header
/// tells, is named as such instead of as an earlier experiment's; an earlier experiment's is
/// named with the reserve copy that holds it, or as in none.
AutosaveOutcome AutoSaveChannel(int channel, data::ChannelSaveRequest request,
        const std::filesystem::path &programFolder, const device::LiveDataStore &live,
        const device::ChannelData *block, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log, const RunToSave &known = {});

} // namespace ovalis::control
