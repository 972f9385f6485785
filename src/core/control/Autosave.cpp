#include "core/control/Autosave.h"

#include "core/common/AtomicFile.h"

#include <charconv>

namespace ovalis::control {

std::filesystem::path autosaveNumberPath(const std::filesystem::path &programFolder)
{
    return programFolder / "CfgFiles" / "Autosavenumber.txt";
}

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
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    std::int32_t number = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (code != std::errc() || end != text.data() + text.size() || text.empty())
        return Error{"Ошибка в файле " + file.string() + ", строка 1: не целое число"};
    return number;
}

AutosaveOutcome AutoSaveChannel(int channel, data::ChannelSaveRequest request,
        const std::filesystem::path &programFolder, const device::LiveDataStore &live,
        const device::ChannelData *block, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log)
{
    auto save = [&](const data::ChannelSaveRequest &r) {
        return block != nullptr ? data::SaveChannelDataFile(channel, r, *block, config, log)
                                : data::SaveChannelDataFile(channel, r, live, config, log);
    };
    AutosaveOutcome outcome;
    request.ReserveCopyNumber = 1;
    request.SaveMode = data::SaveModes::Autosave;
    request.SavePath = request.AutosaveFolder;
    data::ChannelSaveResult first = save(request);
    outcome.MessageWindowLine = first.MessageWindowLine;
    outcome.AutosaveFolderFallback = first.AutosaveFolderFallback;
    if (first.AutosaveFolderFallback)
        request.AutosaveFolder = *first.AutosaveFolderFallback;

    Result<std::int32_t> number = ReadReserveCopyNumber(programFolder);
    if (!number) {
        outcome.Code = AutosaveCode::NumberFailed;
        outcome.Failure = number.message();
        return outcome;
    }
    std::filesystem::path counter = autosaveNumberPath(programFolder);
    std::error_code error;
    std::filesystem::create_directories(counter.parent_path(), error);
    Status advanced = common::writeFileAtomically(counter, std::to_string(*number + 1));
    if (!advanced) {
        outcome.Code = AutosaveCode::NumberFailed;
        outcome.Failure = advanced.message();
        return outcome;
    }
    request.SaveMode = data::SaveModes::ReserveCopy;
    request.ReserveCopyNumber = *number;
    request.SavePath = request.AutosaveFolder;
    data::ChannelSaveResult reserve = save(request);
    // A run counts as saved only when both files are written.
    outcome.Code = !first.Saved ? AutosaveCode::DataFileFailed
            : !reserve.Saved    ? AutosaveCode::ReserveCopyFailed
                                : AutosaveCode::Saved;
    if (outcome.Code != AutosaveCode::Saved)
        outcome.Failure = "Не удалось сохранить данные!";
    return outcome;
}

} // namespace ovalis::control
