#pragma once

#include "core/common/Result.h"
#include "core/techniques/EditorFields.h"

#include <string>
#include <string_view>

namespace ovalis::techniques {

/// The data rows of the value/duration table for a kind: 30 for the arbitrary chrono, 28 for the
/// arbitrary pulse, 0 for the kinds without a table.
int tableDataRows(ModeKind kind);

/// "Очистить таблицу": both cells of rows 1..dataRows read "0".
void clearTable(EditorFields &fields, int dataRows);

/// "Задать длительности:": rows 1..n get the duration `durationText`, n being `rowsText` as an
/// integer held to 1..dataRows; nothing changes when n is 0 or less. A row count or duration
/// that is no number changes nothing and says why.
Status setTableDurations(EditorFields &fields, int dataRows, std::string_view rowsText,
        std::string_view durationText, char separator);

/// The count fields with spin arrows, and the table's row selector.
enum class CountField { Edit25, Edit27, Edit19, Edit33, Edit23, Edit36 };

struct SpinLimits
{
    int minimum = 0;
    int maximum = 0;
};

/// The range the arrows keep a count field in; the row selector's top is the table's rows.
SpinLimits spinLimits(CountField field, int dataRows);

/// One arrow press: the field's number rounded to the nearest integer, stepped by one and held
/// to the field's limits, as the text the field then shows. A text that is no number is refused.
Result<std::string> spinCount(
        std::string_view text, CountField field, bool up, int dataRows, char separator);

} // namespace ovalis::techniques
