/*
 * Passes the rows to the workbook writer through a callback, turning vector index 0 into sheet row
 * 1 and so on.
 */
#include "core/live/SheetFile.h"

#include "core/data/DataExport.h"

namespace ovalis::live {

Status writeSheet(const std::filesystem::path &file, const std::vector<SheetRow> &rows)
{
    return data::WriteWorkbook(file, [&rows](const data::WorkbookSink &sink) {
        for (std::size_t row = 0; row < rows.size(); ++row)
            sink(static_cast<std::int32_t>(row + 1), rows[row]);
    });
}

} // namespace ovalis::live
