/*
 * Converts the calibration cells to and from a plain text with one number per line. One ordered
 * table of cell pointers drives both directions, so writing and reading agree on which line
 * belongs to which cell. Saving formats everything first and hands the text to the file writer
 * only if no cell was refused. Loading reads the whole file, then parses it over a copy of the
 * current cells.
 */
#include "core/service/CalibrationBackupFile.h"

#include "core/common/AtomicFile.h"

#include <vector>

namespace ovalis::service {

namespace {

    /// The cells in the file's order, each with the name a message gives it.
    struct Line
    {
        std::string *text;
        std::string name;
    };

    // The pointers lead into `texts`, which has to outlive the result and stay in place. The
    // entries add up to 18 + 18 + 1 + 1 + 4 + 72 = 114 and must stay equal to LineCount, because
    // parse indexes this table by line number.
    std::vector<Line> lines(CalibrationTexts &texts)
    {
        std::vector<Line> out;
        for (int row = 1; row <= CalibrationValues::GridRows; ++row)
            out.push_back({&texts.Adc[static_cast<std::size_t>(row - 1)],
                    "ячейка ADC, строка " + std::to_string(row)});
        for (int row = 1; row <= CalibrationValues::GridRows; ++row)
            out.push_back({&texts.Dac[static_cast<std::size_t>(row - 1)],
                    "ячейка DAC, строка " + std::to_string(row)});
        out.push_back({&texts.SerialNumber, "SN"});
        // The marker is a bool, not a text, so its entry points to no cell; format and parse test
        // for FraLine before they follow the pointer.
        out.push_back({nullptr, "FRA"});
        const char *const shiftNames[] = {"EShOffset", "IShOffset", "EShGain", "IShGain"};
        for (std::size_t n = 0; n < texts.Shift.size(); ++n)
            out.push_back({&texts.Shift[n], shiftNames[n]});
        for (int column = 1; column <= 8; ++column)
            for (int row = 1; row <= 9; ++row)
                out.push_back({&texts.AnalyserCalibration[static_cast<std::size_t>(
                                       analyserCellIndex(column, row))],
                        "ячейка таблицы FRA, столбец " + std::to_string(column) + ", строка "
                                + std::to_string(row)});
        return out;
    }

    constexpr int FraLine = 38;
    constexpr int FirstAnalyserLine = 43;

} // namespace

Result<std::string> CalibrationBackupFile::format(BlockForm form, const CalibrationTexts &texts)
{
    CalibrationTexts copy = texts;
    const int usedRows = gridLayout(form).rowCount();
    std::string out;
    int number = 0;
    for (const Line &line : lines(copy)) {
        ++number;
        std::int64_t value = 0;
        if (number == FraLine) {
            value = texts.Analyser ? 1 : 0;
        } else if (line.text->find_first_not_of(' ') == std::string::npos
                && (number >= FirstAnalyserLine
                        || (number <= 36 && (number - 1) % 18 + 1 > usedRows))) {
            value = number >= FirstAnalyserLine ? 1 : 0;
        } else {
            auto v = parseDecimalInteger(*line.text, line.name);
            if (!v)
                return Error{"Файл калибровок не сохранен: " + v.message()};
            value = *v;
        }
        out += std::to_string(value) + "\r\n";
    }
    return out;
}

Result<CalibrationTexts> CalibrationBackupFile::parse(
        std::string_view text, const std::string &name, const CalibrationTexts &current)
{
    CalibrationTexts texts = current;
    std::vector<Line> order = lines(texts);
    std::size_t at = 0;
    for (int number = 1; number <= LineCount; ++number) {
        auto error = [&](const std::string &why) {
            return Error{
                    "Ошибка в файле " + name + ", строка " + std::to_string(number) + ": " + why};
        };
        if (at >= text.size())
            return error("файл кончился, ожидалось " + std::to_string(LineCount) + " строк");
        std::size_t end = text.find('\n', at);
        std::string_view line =
                text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        // Both CRLF and bare LF endings are accepted; a carriage return left in place would make
        // the number fail to parse.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto value = parseDecimalInteger(line, order[static_cast<std::size_t>(number - 1)].name);
        if (!value)
            return error(value.message());
        // An integer other than 1 clears the marker. The other cells get the number written anew,
        // so "+007" is stored as "7".
        if (number == FraLine)
            texts.Analyser = *value == 1;
        else
            *order[static_cast<std::size_t>(number - 1)].text = std::to_string(*value);
    }
    return texts;
}

Status CalibrationBackupFile::save(
        const std::filesystem::path &path, BlockForm form, const CalibrationTexts &texts)
{
    auto text = format(form, texts);
    if (!text)
        return Error{text.message()};
    return common::writeFileAtomically(path, *text);
}

Result<CalibrationTexts> CalibrationBackupFile::load(
        const std::filesystem::path &path, const CalibrationTexts &current)
{
    auto text = common::readWholeFile(path);
    if (!text)
        return Error{text.message()};
    return parse(*text, path.string(), current);
}

} // namespace ovalis::service
