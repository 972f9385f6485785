/*
 * Saves a channel's data to a data file and to a numbered reserve copy, and settles what becomes
 * of channels whose work was under way when the link was lost. The link functions judge each
 * channel, numbered from 1, by the flags and requests in SharedState, and two of them set its
 * LinkCutOff flag. AutoSaveChannel runs one save twice with a changed request, advancing the copy
 * counter in between, and reports through an AutosaveOutcome. From that outcome the caller can
 * keep a fallback folder for later requests, or a record by which sameRun recognises the run
 * again.
 */
#include "core/control/Autosave.h"

#include "core/common/AtomicFile.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace ovalis::control {

std::filesystem::path autosaveNumberPath(const std::filesystem::path &programFolder)
{
    return programFolder / "CfgFiles" / "Autosavenumber.txt";
}

// Gives the number for the next reserve copy without advancing it; AutoSaveChannel writes the next
// one back. A missing counter file means that counting starts at 1.
Result<std::int32_t> ReadReserveCopyNumber(const std::filesystem::path &programFolder)
{
    std::filesystem::path file = autosaveNumberPath(programFolder);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return 1;
    auto bytes = common::readWholeFile(file);
    if (!bytes)
        return Error{bytes.message()};
    std::string_view text = *bytes;
    // The conversion must use up the whole text, so line ends and blanks behind the number go
    // first: "12\r\n" reads as 12, while a blank in front is refused.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    std::int32_t number = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (code != std::errc() || end != text.data() + text.size() || text.empty())
        return Error{"Ошибка в файле " + file.string() + ", строка 1: не целое число"};
    // The next number must still be counted up; the largest would overflow.
    if (number < 1 || number == std::numeric_limits<std::int32_t>::max())
        return Error{"Ошибка в файле " + file.string() + ", строка 1: число вне диапазона 1.."
                + std::to_string(std::numeric_limits<std::int32_t>::max() - 1)};
    return number;
}

namespace {

    /// Whether channel ch's run or download was under way.
    bool workUnderWay(const device::SharedState &state, int ch)
    {
        // Read once, so that both comparisons judge the same value. A start or a load that is only
        // requested counts as work as well as a work state of 2 or more.
        const std::int32_t action = state.Requests.get(ch).Action;
        return state.ChannelWorkState[ch].load() >= 2 || action == device::Action::StartWork
                || action == device::Action::LoadData;
    }

} // namespace

std::vector<ChannelLostSight> WorkLostSightOf(const device::SharedState &state, int channelCount)
{
    std::vector<ChannelLostSight> lost;
    // Channels count from 1, and a channelCount above MaxChannels is cut to it; the other loops
    // over channels here do the same.
    for (int ch = 1; ch <= std::min(channelCount, instrument::MaxChannels); ++ch) {
        // A requested load counts as a download before its flag is set, and a channel that
        // satisfies both tests is reported as a download, not as a run.
        const bool downloading = state.Downloading[ch].load() != 0
                || state.Requests.get(ch).Action == device::Action::LoadData;
        if ((!downloading && !workUnderWay(state, ch)) || state.AutosaveDone[ch].load() != 0)
            continue;
        lost.push_back({ch, downloading ? LostWork::Download : LostWork::Run});
    }
    return lost;
}

std::vector<int> LoadsNotBegun(const device::SharedState &state, int channelCount)
{
    std::vector<int> waiting;
    // Takes a load that is requested but not started, and only where the write pointer is above 0,
    // so that there is something to read.
    for (int ch = 1; ch <= std::min(channelCount, instrument::MaxChannels); ++ch)
        if (state.Requests.get(ch).Action == device::Action::LoadData
                && state.Downloading[ch].load() == 0 && state.channelStatus(ch).WritePointer > 0)
            waiting.push_back(ch);
    return waiting;
}

std::vector<int> MarkRunsCutOffByLostLink(
        device::SharedState &state, device::LiveDataStore &live, int channelCount)
{
    std::vector<int> cut;
    for (int ch = 1; ch <= std::min(channelCount, instrument::MaxChannels); ++ch) {
        // Passes over channels already autosaved and those without a current cycle in the live
        // store, which have no step to mark.
        if (!workUnderWay(state, ch) || state.AutosaveDone[ch].load() != 0
                || live.currentCycle(ch) <= 0)
            continue;
        state.LinkCutOff[ch].store(1);
        // A channel whose load was cut is returned too, although its last step keeps its end text.
        cut.push_back(ch);
        // The last step of a run that had ended before its load did end; only its record was
        // not read.
        if (LoadCutByLostLink(state, ch))
            continue;
        {
            // The inner braces end this handle's life before state.Signals is used.
            device::LiveDataStore::Channel data = live.channel(ch);
            // The clamps keep the lookup within the recorded range: step 0 becomes 1, and a cycle
            // beyond MaxRecordedCycles marks the last recorded one.
            const int cycle = std::clamp(data->CurrentCycle, 1, device::MaxRecordedCycles);
            const int step = std::clamp(data->CurrentStep, 1, device::MaxSteps);
            data->step(cycle, step)->StepEndText = LinkLostStepEnd;
        }
        state.Signals.setLastStepEndText(ch, LinkLostStepEnd);
    }
    return cut;
}

std::optional<device::DownloadEnd> LoadCutByLostLink(const device::SharedState &state, int ch)
{
    const bool loading = state.Downloading[ch].load() != 0
            || state.Requests.get(ch).Action == device::Action::LoadData;
    // A work state of 2 or more means that the run itself was cut off, not the load of a finished
    // one.
    if (!loading || state.ChannelWorkState[ch].load() >= 2)
        return std::nullopt;
    // The total is given only if it is positive and not below what was read: 500 read of 1200
    // written gives both numbers, while a written count of 0 or 300 gives 500 alone.
    const std::int32_t read = state.DataReadPointer[ch].load();
    const std::int32_t written = state.channelStatus(ch).WritePointer;
    return device::DownloadEnd{device::DownloadEnd::Kind::CutShort, read,
            written > 0 && written >= read ? std::optional(written) : std::nullopt};
}

void MarkChannelsWithoutLink(device::SharedState &state, int channelCount)
{
    // Work plays no part here, unlike in MarkRunsCutOffByLostLink: a board type above 0 is enough.
    for (int ch = 1; ch <= std::min(channelCount, instrument::MaxChannels); ++ch)
        if (state.ChannelBoardType[ch].load() > 0)
            state.LinkCutOff[ch].store(1);
}

namespace {

    /// The newest reserve copy below number `below` of the data file `saveName` (without its
    /// extension) that holds what `replaced` held, byte for byte: a copy of that name may hold
    /// another run, or a part of one.
    std::optional<std::filesystem::path> reserveCopyOf(const std::filesystem::path &programFolder,
            const std::string &saveName, std::int32_t below, const data::ExistingRunFile &replaced)
    {
        // Copies are looked for as number, underscore, name: for the name "Cell" the tail is
        // "_Cell.vdf" and "17_Cell.vdf" leaves "17". Any folder in `saveName` is dropped.
        const std::string tail = "_" + std::filesystem::path(saveName).filename().string() + ".vdf";
        std::vector<std::pair<std::int32_t, std::filesystem::path>> copies;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty walk and not an
        // exception.
        for (const auto &entry :
                std::filesystem::directory_iterator(programFolder / "AutoReservedFiles", error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() <= tail.size() || !name.ends_with(tail))
                continue;
            std::int32_t n = 0;
            const char *end = name.data() + (name.size() - tail.size());
            auto [at, code] = std::from_chars(name.data(), end, n);
            std::error_code sized;
            // The number must fill everything before the tail, so "17_Old_Cell.vdf" is not taken
            // for a copy of "Cell". Comparing sizes here spares reading and digesting files that
            // cannot match.
            if (code == std::errc() && at == end && n < below
                    && std::filesystem::file_size(entry.path(), sized) == replaced.Bytes && !sized)
                copies.emplace_back(n, entry.path());
        }
        // Highest number first, so the first copy that matches is the newest.
        std::ranges::sort(copies, std::greater<>{});
        for (const auto &[number, path] : copies) {
            const Result<std::string> bytes = common::readWholeFile(path);
            // A copy that cannot be read is passed over and the search goes on with older ones.
            if (bytes && data::dataFileDigest(*bytes) == replaced.Digest)
                return path;
        }
        return std::nullopt;
    }

} // namespace

data::ChannelSaveRequest autosaveRequest(
        const settings::RunSettings &run, int channel, const std::filesystem::path &programFolder)
{
    // The save mode, the path and the copy number are left for AutoSaveChannel, which sets them
    // anew for each of its two saves.
    data::ChannelSaveRequest request;
    request.ProgramFolder = programFolder.string();
    request.AutosaveFolder = run.AutosaveFolder;
    request.ExperimentName = run.experimentName(channel);
    request.ColourIndex = run.colourIndex(channel);
    return request;
}

bool keepAutosaveFallback(settings::RunSettings &run, const AutosaveOutcome &outcome)
{
    if (!outcome.AutosaveFolderFallback)
        return false;
    // Later calls of autosaveRequest take the folder from here, so they start with the one that
    // worked. The result tells whether `run` was changed.
    run.AutosaveFolder = *outcome.AutosaveFolderFallback;
    run.AutosaveFolderFrom = settings::AutosaveFolderOrigin::FellBack;
    return true;
}

std::int64_t runPoints(device::LiveDataStore &live, int channel)
{
    std::int64_t points = 0;
    live.channel(channel)->forEachStep([&points](const device::StepData &step) {
        // Widened before adding, so the sum of the two counts is formed in 64 bits.
        points += std::int64_t{step.DcPointCount} + step.AcPointCount;
    });
    return points;
}

std::optional<PartlySavedRun> partlySavedRun(const AutosaveOutcome &outcome,
        device::LiveDataStore &live, int channel, const instrument::DeviceConfig &config)
{
    const device::ExperimentInfo header = live.experimentInfo(channel);
    // DataFile is empty unless the data file itself was written, so a run held only by a reserve
    // copy gives no record. A header of zeros would match that of any other run without one.
    if (outcome.DataFile.empty() || std::ranges::all_of(header, [](char c) { return c == 0; }))
        return std::nullopt;
    return PartlySavedRun{outcome.DataFile, header, config.ChassisTypeCode, config.SerialNumber,
            runPoints(live, channel)};
}

bool sameRun(const PartlySavedRun &part, const device::LiveDataStore &live, int channel,
        const instrument::DeviceConfig &config)
{
    // The header alone is not enough, as another instrument could hold an equal one. Points are
    // not compared, because a fuller load of the same run has more of them.
    return part.Header == live.experimentInfo(channel)
            && part.ChassisTypeCode == config.ChassisTypeCode
            && part.SerialNumber == config.SerialNumber;
}

// The order is fixed: the data file first, since its result decides the folder and the messages,
// then the counter, then the reserve copy. `request` is taken by value because it is rewritten
// between the two saves.
AutosaveOutcome AutoSaveChannel(int channel, data::ChannelSaveRequest request,
        const std::filesystem::path &programFolder, const device::LiveDataStore &live,
        const device::ChannelData *block, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log, const RunToSave &known)
{
    // Both saves draw on the same source: the block when one is given, else the live store.
    auto save = [&](const data::ChannelSaveRequest &r) {
        return block != nullptr ? data::SaveChannelDataFile(channel, r, *block, config, log)
                                : data::SaveChannelDataFile(channel, r, live, config, log);
    };
    AutosaveOutcome outcome;
    request.ReserveCopyNumber = 1;
    request.SaveMode = data::SaveModes::Autosave;
    request.SavePath = request.AutosaveFolder;
    // Decided from the save alone: a part never replaces a file, whatever it holds.
    request.KeepExistingFile = block == nullptr && known.Part;
    // The file may be saved, kept or neither. With 400 points read, a kept file with 900 points of
    // the same run holds them all, but one with 300 does not.
    data::ChannelSaveResult first = save(request);
    // A file kept holds what was read only when it is known to hold more of this same run.
    const bool dataFileHolds = first.Saved
            || (first.Kept
                    && (known.SavedWholeBefore
                            || (first.Existing && first.Existing->SameRun
                                    && first.Existing->Points >= first.Points)));
    const std::string data = config.ChannelCount > 1 ? "Данные канала " + std::to_string(channel)
                                                     : std::string("Данные");
    // The name is empty when the counter failed, as no copy was then attempted.
    auto onlyInDataFile = [&](const std::string &reserveCopy) {
        return data + " сохранены только в файле " + first.SaveName
                + ".vdf: записать резервную копию "
                + (reserveCopy.empty() ? std::string() : reserveCopy + " ") + "не удалось";
    };
    // A kept file is no failure and gets its own line further down, when the fate of the reserve
    // copy is known.
    if (!first.Kept)
        outcome.MessageWindowLines.push_back(first.Saved ? first.MessageWindowLine
                                                         : "Автоматически сохранить данные в файл "
                                + first.SaveName + ".vdf не удалось");
    if (first.Saved)
        outcome.DataFile = first.SaveName;
    outcome.AutosaveFolderFallback = first.AutosaveFolderFallback;
    // The second save then starts from the folder the first one fell back to.
    if (first.AutosaveFolderFallback)
        request.AutosaveFolder = *first.AutosaveFolderFallback;

    Result<std::int32_t> number = ReadReserveCopyNumber(programFolder);
    // Without a number no reserve copy is tried, so only the data file can hold the run; the
    // message lines gathered so far are still returned.
    auto numberFailed = [&](std::string failure) {
        outcome.Code = AutosaveCode::NumberFailed;
        outcome.Failure = std::move(failure);
        outcome.OnDisk = dataFileHolds;
        if (dataFileHolds)
            outcome.OneFileLine = onlyInDataFile({});
        return outcome;
    };
    if (!number)
        return numberFailed(number.message());
    std::filesystem::path counter = autosaveNumberPath(programFolder);
    std::error_code error;
    // Its error is not looked at, since a missing folder makes the write below fail and that
    // failure is reported.
    std::filesystem::create_directories(counter.parent_path(), error);
    // Advanced before the copy is written: with 41 in the file, 42 is stored and the copy gets 41.
    // A copy that then fails leaves a gap in the numbers, but 41 is not given to a second one.
    Status advanced = common::writeFileAtomically(counter, std::to_string(*number + 1));
    if (!advanced)
        return numberFailed(advanced.message());
    // The file's own header tells the same run where no record or earlier save of this session
    // does, as after a new connection or without ReadMemory.txt.
    const bool sameRunInFile = first.Existing && first.Existing->SameRun;
    // Only a whole run from the live store can be a repeat that replaced its own file.
    const bool runAgain = first.Saved && first.Replaced && block == nullptr && !known.Part;
    // The run's own part is no earlier experiment: the whole run holds all it held.
    const bool partReplaced = runAgain
            && ((known.WholeOf != nullptr && known.WholeOf->DataFile == first.SaveName)
                    || (sameRunInFile && first.Existing->Points < first.Points));
    // If the replaced file held 400 points of this run and 1000 were read, it was a part; if it
    // held 1000 too, the run was loaded again. A file that known.WholeOf names is a part whatever
    // its points.
    const bool loadedAgain = runAgain && !partReplaced && (known.SavedWholeBefore || sameRunInFile);
    // A copy is looked for only if the replaced file belonged to neither case above. Searching
    // below *number leaves out the copy this save is about to write.
    const std::optional<std::filesystem::path> earlier =
            first.Saved && first.Replaced && !partReplaced && !loadedAgain && first.Existing
            ? reserveCopyOf(programFolder, first.SaveName, *number, *first.Existing)
            : std::nullopt;
    request.SaveMode = data::SaveModes::ReserveCopy;
    request.WorkingFileFailed = !first.Saved;
    // Cleared because the first save may have set it for a part, and the request is used again.
    request.KeepExistingFile = false;
    request.ReserveCopyNumber = *number;
    request.SavePath = request.AutosaveFolder;
    data::ChannelSaveResult reserve = save(request);
    const std::string reserveFile = reserve.SaveName + ".vdf";
    const std::string keptFile = first.SaveName + ".vdf";
    // A copy saved beside a saved data file adds no line.
    if (!reserve.Saved)
        outcome.MessageWindowLines.push_back(
                "Резервную копию " + reserveFile + " сохранить не удалось");
    else if (first.Kept)
        outcome.MessageWindowLines.push_back(
                "Загруженная часть данных этой работы сохранена только в резервной копии "
                + reserveFile);
    else if (!first.Saved)
        outcome.MessageWindowLines.push_back(
                "Данные сохранены только в резервной копии " + reserveFile);
    // The order of the cases matters: the last one calls the replaced file an earlier experiment,
    // which is right only once a part and a repeated load are ruled out.
    if (first.Kept)
        outcome.MessageWindowLines.push_back(known.SavedWholeBefore
                        ? "Работа целиком остается в файле " + keptFile
                                + ", загруженная часть его не заменяет"
                        : sameRunInFile ? "Файл " + keptFile
                                + ", в котором уже сохранены данные этой работы, остается "
                                  "без изменений: загруженная часть его не заменяет"
                                        : "Файл " + keptFile
                                + " с тем же названием остается без изменений: "
                                  "загруженная часть работы его не заменяет");
    else if (loadedAgain)
        outcome.MessageWindowLines.push_back("Файл " + keptFile
                + ", в котором уже была сохранена эта работа целиком, заменен ее данными, "
                  "загруженными заново");
    else if (partReplaced)
        outcome.MessageWindowLines.push_back("Файл " + first.SaveName
                + ".vdf, в котором была сохранена часть данных этой работы, заменен ее данными, "
                  "загруженными целиком");
    else if (first.Saved && first.Replaced)
        outcome.MessageWindowLines.push_back("Файл " + keptFile
                + " прежнего эксперимента с тем же названием заменен; "
                + (earlier ? "его данные хранит резервная копия " + earlier->string()
                           : std::string("его данных нет ни в одной резервной копии")));
    // A kept file does not count as a failure. When both saves fail, the data file's failure gives
    // the code.
    outcome.Code = !first.Saved && !first.Kept ? AutosaveCode::DataFileFailed
            : !reserve.Saved                   ? AutosaveCode::ReserveCopyFailed
                                               : AutosaveCode::Saved;
    if (outcome.Code != AutosaveCode::Saved)
        outcome.Failure = "Не удалось сохранить данные!";
    // Either file alone keeps the run off the instrument's memory as the only copy.
    outcome.OnDisk = dataFileHolds || reserve.Saved;
    // Set only when exactly one of the two files holds the data. A kept file that does not hold it
    // brings the second case without the words about a failed write.
    if (dataFileHolds && !reserve.Saved)
        outcome.OneFileLine = onlyInDataFile(reserveFile);
    else if (reserve.Saved && !dataFileHolds)
        outcome.OneFileLine = data + " сохранены только в резервной копии " + reserveFile
                + (first.Kept ? std::string() : ": записать файл " + keptFile + " не удалось");
    return outcome;
}

} // namespace ovalis::control
