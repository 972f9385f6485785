#pragma once

#include "core/common/Result.h"
#include "core/live/LiveExports.h"

#include <filesystem>
#include <vector>

namespace ovalis::live {

/// Writes a workbook of one sheet through the data exports' workbook writer: every non-empty
/// cell of `rows` from cell A1, numbers as numbers and texts as text, columns 1 to 3 each 22 wide,
/// replaced whole or not at all.
Status writeSheet(const std::filesystem::path &file, const std::vector<SheetRow> &rows);

} // namespace ovalis::live
