/*
 * Turns the texts typed into the editor's table and count fields into numbers, holds them to
 * limits and writes text back. The functions keep no state: the caller passes the row count in,
 * and the table functions cap it at ChronoTableRows before indexing StringGrid1. Where typed text
 * has to be read, a failed conversion returns an Error before any field is touched.
 */
#include "core/techniques/EditorTables.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace ovalis::techniques {

int tableDataRows(ModeKind kind)
{
    if (kind == ModeKind::ArbitraryChrono)
        return ChronoTableRows;
    if (kind == ModeKind::ArbitraryPulse)
        return PulseTableRows;
    return 0;
}

void clearTable(EditorFields &fields, int dataRows)
{
    const int rows = std::clamp(dataRows, 0, ChronoTableRows);
    for (int r = 0; r < rows; ++r)
        fields.StringGrid1[static_cast<std::size_t>(r)] = {"0", "0"};
}

Status setTableDurations(EditorFields &fields, int dataRows, std::string_view rowsText,
        std::string_view durationText, char separator)
{
    // Both texts are converted before the first cell is written, so a bad duration leaves the
    // table as it was even when the row count is good.
    std::int32_t n = 0;
    double duration = 0.0;
    try {
        n = common::CleanStrToInt(rowsText);
        duration = common::CleanStrToFloat(durationText, separator);
    } catch (const common::ConversionError &error) {
        return Error{error.what()};
    }
    // A typed 40 on a table of 28 rows gives min(40, 28, 30) = 28; a zero or negative count leaves
    // the loop without a pass.
    const int rows = std::min({n, dataRows, ChronoTableRows});
    const std::string text = common::FloatToText(duration, separator);
    for (int r = 0; r < rows; ++r)
        fields.StringGrid1[static_cast<std::size_t>(r)].duration = text;
    return Status::success();
}

SpinLimits spinLimits(CountField field, int dataRows)
{
    switch (field) {
    case CountField::Edit25:
        return {2, 32000};
    case CountField::Edit27:
        return {1, 32000};
    case CountField::Edit19:
        return {1, 100};
    case CountField::Edit33:
        return {0, 32000};
    case CountField::Edit23:
        return {2, 32000};
    case CountField::Edit36:
        // A table without rows still yields 1..1, because spinCount passes these limits to
        // std::clamp, which needs minimum <= maximum.
        return {1, std::max(1, dataRows)};
    }
    return {0, 0};
}

Result<std::string> spinCount(
        std::string_view text, CountField field, bool up, int dataRows, char separator)
{
    double value = 0.0;
    try {
        value = common::CleanStrToFloat(text, separator);
    } catch (const common::ConversionError &error) {
        return Error{error.what()};
    }
    const SpinLimits limits = spinLimits(field, dataRows);
    // Far beyond the limits a typed number is held before it is rounded, so it never overflows.
    const double held = std::clamp(std::nearbyint(value), -1e9, 1e9);
    const auto stepped = static_cast<long long>(held) + (up ? 1 : -1);
    // Only the limit in the direction of the step applies: with a maximum of 32000, a typed 50000
    // goes to 32000 on an up press and to 49999 on a down press.
    const long long result = up ? std::min<long long>(stepped, limits.maximum)
                                : std::max<long long>(stepped, limits.minimum);
    // The row selector names a row of the table, whatever was typed into it.
    if (field == CountField::Edit36)
        return std::to_string(std::clamp<long long>(result, limits.minimum, limits.maximum));
    return std::to_string(result);
}

} // namespace ovalis::techniques
