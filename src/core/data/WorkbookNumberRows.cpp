#include "core/data/WorkbookNumberRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ovalis::data {

namespace {

    // Rows are handed to the row file in pieces of about this size: few writes, little memory.
    constexpr std::size_t PieceBytes = 64 * 1024;

    /// The digits of `x` in printf's "%.16G" layout: 16 significant digits, or for a number
    /// read from a text (`shown`) only as many as it takes to read back the same, so that the
    /// file holds what the table showed (996.07, where 16 digits give 996.0700000000001).
    /// std::to_chars writes them without a locale and, for 16 digits, as printf does digit for
    /// digit (up to the exponent's letter).
    char *numberDigits(char *first, char *last, double x, bool shown)
    {
        if (!shown)
            return std::to_chars(first, last, x, std::chars_format::general, 16).ptr;
        // printf's choice of form: fixed for a decimal exponent from -4 to 15.
        char *end = std::to_chars(first, last, x, std::chars_format::scientific).ptr;
        int exponent = 0;
        const char *mark = std::find(first, end, 'e');
        if (mark != end)
            std::from_chars(mark + (mark[1] == '+' ? 2 : 1), end, exponent);
        if (exponent >= -4 && exponent < 16)
            end = std::to_chars(first, last, x, std::chars_format::fixed).ptr;
        return end;
    }

    void appendNumber(std::string &out, double x, bool shown)
    {
        char digits[40];
        char *end = numberDigits(digits, digits + sizeof digits, x, shown);
        std::replace(digits, end, 'e', 'E');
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
        appendNumber(m_pending, cells[col].value(), cells[col].isShown());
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
