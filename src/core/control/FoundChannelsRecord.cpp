/*
 * Keeps what is known of each instrument's channels in a text file, one line per instrument.
 * lineOf and parseLine are the two directions of one format and have to change together. load
 * tells three outcomes apart: no file, a file that could not be read, and a file with damaged
 * lines whose good lines are still used; write replaces the whole file, so its caller passes in
 * every instrument that should stay.
 */
#include "core/control/FoundChannelsRecord.h"

#include "core/common/AtomicFile.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

namespace ovalis::control {

namespace {

    /// The next space-separated field of `line`, taken off it.
    std::string_view token(std::string_view &line)
    {
        // A missing blank gives npos, which the minimum turns into the whole rest of the line. Two
        // blanks in a row yield an empty field, which number and readFlags both refuse.
        const std::size_t end = std::min(line.find(' '), line.size());
        const std::string_view text = line.substr(0, end);
        line.remove_prefix(std::min(end + 1, line.size()));
        return text;
    }

    // The whole field has to be a number: "12a", an empty field and a value too large for 32 bits
    // give nothing. A minus sign is read, so the range is left to the caller.
    std::optional<std::int32_t> number(std::string_view text)
    {
        std::int32_t value = 0;
        const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc{} || at != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    /// Channels 1..8 as eight digits 0 or 1.
    std::string flagsText(const std::array<bool, instrument::MaxChannels + 1> &flags)
    {
        std::string text;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            text += flags[static_cast<std::size_t>(ch)] ? '1' : '0';
        return text;
    }

    // The first digit stands for channel 1, since place 0 of the array is unused. On a refused
    // digit the flags before it are already written, so the array is of use only after true.
    bool readFlags(std::string_view text, std::array<bool, instrument::MaxChannels + 1> &flags)
    {
        if (text.size() != static_cast<std::size_t>(instrument::MaxChannels))
            return false;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            const char c = text[static_cast<std::size_t>(ch - 1)];
            if (c != '0' && c != '1')
                return false;
            flags[static_cast<std::size_t>(ch)] = c == '1';
        }
        return true;
    }

} // namespace

std::filesystem::path FoundChannelsRecord::path(const std::string &baseFolder)
{
    return std::filesystem::path(baseFolder) / "CfgFiles" / "FoundChannels.txt";
}

// Type 8, serial number 1234, channels 1 and 2 found and a tick kept for channel 2 give "8 1234
// 11000000 01000000".
std::string FoundChannelsRecord::lineOf(const InstrumentKey &key, const KnownChannels &known)
{
    return std::to_string(key.ChassisTypeCode) + " " + std::to_string(key.SerialNumber) + " "
            + flagsText(known.Seen) + " " + flagsText(known.TickKept);
}

std::optional<std::pair<InstrumentKey, KnownChannels>> FoundChannelsRecord::parseLine(
        std::string_view line)
{
    // Each token call shortens `line`, so the fields have to be taken in the order lineOf writes
    // them. What is left after the fourth makes the line refused.
    const std::optional<std::int32_t> type = number(token(line));
    const std::optional<std::int32_t> serial = number(token(line));
    KnownChannels known;
    // Within what the instrument reports, as the record of memories read has them.
    if (!type || !serial || *type <= 0 || *type > 255 || *serial < 0
            || !readFlags(token(line), known.Seen) || !readFlags(token(line), known.TickKept)
            || !line.empty())
        return std::nullopt;
    return std::pair{InstrumentKey{*type, *serial}, known};
}

FoundChannelsLoad FoundChannelsRecord::load(const std::string &baseFolder)
{
    FoundChannelsLoad loaded;
    const std::filesystem::path file = path(baseFolder);
    std::error_code error;
    // With an error code a missing file is simply false; `error` is set when the file's presence
    // could not be determined.
    const bool present = std::filesystem::exists(file, error);
    const std::string unreadable =
            ": каналы, найденные при прежних подключениях, не будут названы отсутствующими, а "
            "найденные при подключении и отметки \"Включен\" отсутствующих каналов будут "
            "известны программе только до ее закрытия";
    if (error) {
        loaded.Unreadable = "Не удалось открыть файл " + file.string() + unreadable;
        return loaded;
    }
    if (!present)
        return loaded;
    const Result<std::string> text = common::readWholeFile(file);
    if (!text) {
        loaded.Unreadable = text.message() + unreadable;
        return loaded;
    }
    const std::string consequence =
            ": каналы, найденные при прежних подключениях, не будут названы отсутствующими, пока "
            "подключение не найдет их снова";
    std::set<InstrumentKey> repeated;
    std::string_view rest = *text;
    // Blank lines are counted too, so the number in the message is the line's place in the file.
    for (int n = 1; !rest.empty(); ++n) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const auto entry = parseLine(line);
        // emplace refuses a second line of the same instrument. It counts as damage even with
        // equal flags, and its key is noted so that the first line is removed after the loop as
        // well.
        if (!entry || !loaded.Instruments.emplace(entry->first, entry->second).second) {
            if (entry)
                repeated.insert(entry->first);
            if (!loaded.Damage)
                loaded.Damage = "Ошибка в файле " + file.string() + ", строка " + std::to_string(n)
                        + consequence;
        }
    }
    // Lines of one instrument that differ cannot be told apart: none of them is trusted.
    for (const InstrumentKey &key : repeated)
        loaded.Instruments.erase(key);
    return loaded;
}

Status FoundChannelsRecord::write(
        const std::string &baseFolder, const std::map<InstrumentKey, KnownChannels> &instruments)
{
    const std::filesystem::path file = path(baseFolder);
    std::error_code error;
    // The error is not examined here: the caller learns of a failure from the result of the write
    // below.
    std::filesystem::create_directories(file.parent_path(), error);
    std::string text;
    for (const auto &[key, known] : instruments)
        text += lineOf(key, known) + "\n";
    return common::writeFileAtomically(file, text);
}

} // namespace ovalis::control
