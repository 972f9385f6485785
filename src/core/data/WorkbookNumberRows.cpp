#include "core/data/WorkbookNumberRows.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ovalis::data {

namespace {

    // Rows are handed to the row file in pieces of about this size: few writes, little memory.
    constexpr std::size_t PieceBytes = 64 * 1024;

    /// `x` as printf's "%.16G" writes it in the "C" locale, which std::to_chars reproduces
    /// digit for digit (up to the exponent's letter) and, unlike printf, without a locale.
    void appendNumber(std::string &out, double x)
    {
        char digits[32];
        auto [end, code] =
                std::to_chars(digits, digits + sizeof digits, x, std::chars_format::general, 16);
        for (char *p = digits; p != end; ++p) {
            if (*p == 'e')
                *p = 'E';
        }
        out.append(digits, end);
    }

    void appendCount(std::string &out, lxw_row_t n)
    {
        char digits[16];
        auto [end, code] = std::to_chars(digits, digits + sizeof digits, n);
        out.append(digits, end);
    }

} // namespace

WorkbookNumberRows::WorkbookNumberRows(const WorkbookLibrary &xlsx, lxw_worksheet *sheet)
    : m_xlsx(xlsx),
      m_sheet(sheet)
{
    m_pending.reserve(PieceBytes + 1024);
}

bool WorkbookNumberRows::fits(const WorkbookLibrary &xlsx)
{
    return xlsx.lxw_version_id() == LXW_VERSION_ID;
}

bool WorkbookNumberRows::takes(const WorkbookRow &cells)
{
    bool number = false;
    for (const WorkbookCell &cell : cells) {
        if (cell.isNumber() && std::isfinite(cell.value()))
            number = true;
        else if (!cell.empty())
            return false;
    }
    return number;
}

lxw_error WorkbookNumberRows::write(lxw_row_t row, const WorkbookRow &cells)
{
    if (row >= LXW_ROW_MAX)
        return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    if (m_libraryRowOpen) {
        // The library keeps its current row until a later one starts: send it ahead of this.
        m_libraryRowOpen = false;
        if (lxw_error error = flush(); error != LXW_NO_ERROR)
            return error;
        m_xlsx.lxw_worksheet_write_single_row(m_sheet);
    }
    // The sheet's extent, as the library keeps it for the cells it writes itself.
    m_sheet->dim_rowmin = std::min(m_sheet->dim_rowmin, row);
    m_sheet->dim_rowmax = std::max(m_sheet->dim_rowmax, row);
    const lxw_row_t number = row + 1;
    m_pending += "<row r=\"";
    appendCount(m_pending, number);
    m_pending += "\">";
    for (std::size_t col = 0; col < cells.size(); ++col) {
        if (!cells[col].isNumber())
            continue;
        const auto c = static_cast<lxw_col_t>(col);
        m_sheet->dim_colmin = std::min(m_sheet->dim_colmin, c);
        m_sheet->dim_colmax = std::max(m_sheet->dim_colmax, c);
        m_pending += "<c r=\"";
        m_pending += static_cast<char>('A' + col);
        appendCount(m_pending, number);
        m_pending += "\"><v>";
        appendNumber(m_pending, cells[col].value());
        m_pending += "</v></c>";
    }
    m_pending += "</row>";
    return m_pending.size() >= PieceBytes ? flush() : LXW_NO_ERROR;
}

lxw_error WorkbookNumberRows::flush()
{
    const std::size_t written =
            std::fwrite(m_pending.data(), 1, m_pending.size(), m_sheet->optimize_tmpfile);
    const bool whole = written == m_pending.size();
    m_pending.clear();
    return whole ? LXW_NO_ERROR : LXW_ERROR_CREATING_TMPFILE;
}

} // namespace ovalis::data
