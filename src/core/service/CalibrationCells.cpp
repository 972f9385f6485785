/*
 * Moves calibration values between the texts of the window's cells and the numbers of a constants
 * block. Going to numbers, the work stops at the first cell that fails and returns an error naming
 * it, so the caller gets a full set or none. Going to texts has no refusal and covers all grid
 * rows, whatever the block form. The row labels come from the same grid layout that decides how
 * many rows are read.
 */
#include "core/service/CalibrationCells.h"

#include "core/common/NumericHelpers.h"

#include <charconv>

namespace ovalis::service {

namespace {

    std::string rowCell(const char *grid, int row)
    {
        return std::string("ячейка ") + grid + ", строка " + std::to_string(row);
    }

    const char *const ShiftNames[] = {"EShOffset", "IShOffset", "EShGain", "IShGain"};

    std::string analyserCell(int column, int row)
    {
        return "ячейка таблицы FRA, столбец " + std::to_string(column) + ", строка "
                + std::to_string(row);
    }

} // namespace

// Only spaces are trimmed, so a tab beside the digits is refused, and so is a blank text.
Result<std::int64_t> parseDecimalInteger(std::string_view text, const std::string &cell)
{
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    std::string_view s = first == std::string_view::npos ? std::string_view{}
                                                         : text.substr(first, last - first + 1);
    // from_chars takes a minus sign but no plus, so a leading plus is dropped first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The comparison with the end refuses trailing characters: "12.5" stops at the point. A number
    // too large for 64 bits fails through `ec`. The message quotes the text untrimmed, as it
    // stands in the cell.
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size())
        return Error{"'" + std::string(text) + "' не является целым числом (" + cell + ")"};
    return value;
}

Result<CalibrationValues> valuesForWrite(
        BlockForm form, const CalibrationTexts &texts, char separator)
{
    CalibrationValues values;
    values.Scheduler = texts.Scheduler;
    values.IrCompensation = texts.IrCompensation;
    values.Analyser = texts.Analyser;
    auto serial = parseDecimalInteger(texts.SerialNumber, "SN");
    if (!serial)
        return Error{serial.message()};
    values.SerialNumber = *serial;
    // Rows past the form's count are not parsed and keep the defaults of CalibrationValues, so
    // stray text in them does not block a write.
    for (int row = 1; row <= gridLayout(form).rowCount(); ++row) {
        auto at = static_cast<std::size_t>(row - 1);
        auto adc = parseDecimalInteger(texts.Adc[at], rowCell("ADC", row));
        if (!adc)
            return Error{adc.message()};
        auto dac = parseDecimalInteger(texts.Dac[at], rowCell("DAC", row));
        if (!dac)
            return Error{dac.message()};
        values.Adc[at] = *adc;
        values.Dac[at] = *dac;
    }
    // The 240-byte form is complete here: shift and analyser texts are neither checked nor taken,
    // so bad text in them cannot stop its write.
    if (form == BlockForm::Channel240)
        return values;
    for (std::size_t n = 0; n < values.Shift.size(); ++n) {
        auto v = parseDecimalInteger(texts.Shift[n], ShiftNames[n]);
        if (!v)
            return Error{v.message()};
        values.Shift[n] = *v;
    }
    for (int column = 1; column <= 8; ++column) {
        for (int row = 1; row <= 9; ++row) {
            auto at = static_cast<std::size_t>(analyserCellIndex(column, row));
            // The conversion reports failure by throwing, while this function promises a Result,
            // so the exception is turned into an error here and gets the cell's column and row.
            try {
                values.AnalyserCalibration[at] =
                        common::CleanStrToFloat(texts.AnalyserCalibration[at], separator);
            } catch (const common::ConversionError &e) {
                return Error{std::string(e.what()) + " (" + analyserCell(column, row) + ")"};
            }
        }
    }
    return values;
}

CalibrationTexts textsFromValues(const CalibrationValues &values, char separator)
{
    CalibrationTexts texts;
    texts.SerialNumber = std::to_string(values.SerialNumber);
    for (std::size_t n = 0; n < values.Adc.size(); ++n) {
        texts.Adc[n] = std::to_string(values.Adc[n]);
        texts.Dac[n] = std::to_string(values.Dac[n]);
    }
    for (std::size_t n = 0; n < values.Shift.size(); ++n)
        texts.Shift[n] = std::to_string(values.Shift[n]);
    for (std::size_t n = 0; n < values.AnalyserCalibration.size(); ++n)
        texts.AnalyserCalibration[n] =
                common::FloatToText(values.AnalyserCalibration[n], separator);
    texts.Scheduler = values.Scheduler;
    texts.IrCompensation = values.IrCompensation;
    texts.Analyser = values.Analyser;
    return texts;
}

// Rows count from 1. With four potential ranges, row 6 is past the offsets and becomes "U Gain 2".
// A row that fits no earlier case is labelled as a current gain, so the caller has to keep `row`
// within the form's row count.
std::string gridRowLabel(BlockForm form, int row)
{
    const GridLayout layout = gridLayout(form);
    if (row >= 1 && row <= layout.PotentialRanges)
        return "U Offset " + std::to_string(row);
    if (row > layout.PotentialRanges && row <= 2 * layout.PotentialRanges)
        return "U Gain " + std::to_string(row - layout.PotentialRanges);
    if (row == layout.currentOffsetRow())
        return "I Offset";
    return "I Gain " + std::to_string(row - layout.currentOffsetRow());
}

} // namespace ovalis::service
