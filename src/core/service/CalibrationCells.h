#pragma once

#include "core/common/Result.h"
#include "core/service/ConstantsBlock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovalis::service {

/// The texts of the calibration window's cells as they stand, in the order of
/// CalibrationValues, so that the rules of reading them live here and not in the window.
struct CalibrationTexts
{
    std::string SerialNumber;
    std::array<std::string, CalibrationValues::GridRows> Adc;
    std::array<std::string, CalibrationValues::GridRows> Dac;
    std::array<std::string, CalibrationValues::ShiftWords> Shift;
    std::array<std::string, CalibrationValues::AnalyserCells> AnalyserCalibration;
    bool Scheduler = false;
    bool IrCompensation = false;
    bool Analyser = false;
};

/// A strict decimal integer (sign and digits, blanks around them allowed); the message names
/// the cell.
Result<std::int64_t> parseDecimalInteger(std::string_view text, const std::string &cell);

/// The values a Write sends: the grid rows of the form, the serial number and the shift values
/// as strict decimal integers; the analyser cells through the tolerant conversion, an empty one
/// counting as 0. The first cell that does not convert is named in the message.
Result<CalibrationValues> valuesForWrite(
        BlockForm form, const CalibrationTexts &texts, char separator);

/// The texts that show `values`: integers in decimal, the analyser values in the general
/// notation with `separator`.
CalibrationTexts textsFromValues(const CalibrationValues &values, char separator);

/// The window's name of grid row `row` in `form` ("U Offset 1", ..., "I Gain 9").
std::string gridRowLabel(BlockForm form, int row);

} // namespace ovalis::service
