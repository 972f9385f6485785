#pragma once

#include "core/data/DataExport.h"
#include "core/data/WorkbookLibrary.h"

#include <string>

namespace ovalis::data {

/// Rows of plain numbers written straight into a constant-memory sheet's row file, in the very
/// markup the workbook library writes for them (`<row r="7"><c r="A7"><v>0.001</v></c>...`, each
/// number as printf's "%.16G" in the "C" locale, one read from a text with only the digits it
/// needs), since the library's printf of every cell is half the time of a large workbook. A row
/// with a text, or with a number that is not finite, stays the library's to write; the two kinds
/// keep their order in the file. Used only with the library version whose sheet layout this writer
/// was built against.
class WorkbookNumberRows
{
public:
    WorkbookNumberRows(const WorkbookLibrary &xlsx, lxw_worksheet *sheet);

    /// Whether the loaded library is the one whose rows this writer reproduces.
    static bool fits(const WorkbookLibrary &xlsx);

    /// Whether `cells` is a row of this writer's: finite numbers and empty cells only, at least
    /// one number.
    static bool takes(const WorkbookRow &cells);

    /// Writes row `row` (0-based) of a row that `takes`; the rows must come in increasing order.
    lxw_error write(lxw_row_t row, const WorkbookRow &cells);

    /// Hands over what is held, before the library writes a row of its own or the workbook is
    /// closed.
    lxw_error flush();

    /// Marks that the library holds a row of its own, which goes out before the next row here.
    void libraryWroteRow() { m_libraryRowOpen = true; }

private:
    const WorkbookLibrary &m_xlsx;
    lxw_worksheet *m_sheet;
    std::string m_pending;
    bool m_libraryRowOpen = false;
};

} // namespace ovalis::data
