#pragma once

#include "core/common/Result.h"
#include "core/data/OpenDataStore.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ovalis::data {

/// Which steps of the open data an export takes.
enum class ExportScope : std::uint8_t {
    All, ///< every open step
    Shown, ///< the steps shown on the processing diagrams
    Active, ///< the active block, cycle and step only
};

/// The choices of one export of the open data.
struct ExportOptions
{
    /// The decimal mark of the numbers: 1 '.', 2 ',', 3 the regional separator.
    std::uint8_t SeparatorMode = 3;
    char RegionalSeparator = ',';
    ExportScope Scope = ExportScope::All;
    /// True: the times of each step run on from the last time of the step before, across
    /// cycles and blocks. False: every step keeps its own times.
    bool TimesRunOn = false;
    /// True: the block and step attributes are written before the points.
    bool Attributes = false;
};

/// Calls visit(b, c, s, step) for every step of blocks 1..BlockCount, cycle-major, that the
/// scope takes and that holds DC points (`impedance` false) or impedance points (true).
void forEachExportedStep(const OpenDataStore &store, ExportScope scope, bool impedance,
        const std::function<void(int, int, int, const StepRecord &)> &visit);

/// Writes the open data as a text table: per block a marker line "u", its title and, with
/// attributes, its header; per step its title, attributes, points and impedance points. cp1251
/// text with CR LF, replaced whole or not at all.
Status WriteExportTextFile(const OpenDataStore &store, const ExportOptions &options,
        const std::filesystem::path &file);

/// The lines of an impedance file from the export window: F, Re and -Im of each point, each
/// number in the export's decimal mark followed by 16 blanks.
std::string ImpedanceZText(const StepRecord &step, const ExportOptions &options);

/// Writes one impedance file per step in scope that holds impedance points, named
/// `target` + "_" + block name + "_Cy-" + c + "_St-" + s + ".z"; a block name unfit for a file
/// name is cleaned, and a block whose name an earlier block of this export already used gets
/// its number after the name, so that no file overwrites another. Returns the files written;
/// the first failure stops the export and names the file.
Result<std::vector<std::filesystem::path>> WriteImpedanceZFiles(const OpenDataStore &store,
        const ExportOptions &options, const std::filesystem::path &target);

/// The files WriteImpedanceZFiles writes for `target`, in its order, so that an export can ask
/// about those there before it writes anything.
std::vector<std::filesystem::path> ImpedanceZFileNames(const OpenDataStore &store,
        const ExportOptions &options, const std::filesystem::path &target);

/// One cell of a workbook: nothing, a text, or a number that a spreadsheet can compute with.
class WorkbookCell
{
public:
    WorkbookCell() = default;

    WorkbookCell(std::string text) : m_value(std::move(text)) { }

    WorkbookCell(const char *text) : m_value(std::string(text)) { }

    static WorkbookCell number(double x)
    {
        WorkbookCell cell;
        cell.m_value = x;
        return cell;
    }

    /// A text that reads whole as a number (either decimal mark, an exponent) becomes that
    /// number, written as the text shows it; any other text stays text.
    static WorkbookCell fromTyped(const std::string &text);

    /// Whether the number was read from a text: in a row of numbers alone it is written with
    /// the digits it needs rather than 16, so the file holds what the text showed ("996.07",
    /// not 996.0700000000001); a row with a text is the library's, which writes 16.
    bool isShown() const { return m_shown; }

    bool empty() const
    {
        const std::string *text = std::get_if<std::string>(&m_value);
        return std::holds_alternative<std::monostate>(m_value) || (text && text->empty());
    }

    bool isNumber() const { return std::holds_alternative<double>(m_value); }

    /// The number of a number cell, else 0.
    double value() const { return isNumber() ? std::get<double>(m_value) : 0.0; }

    /// The text of a text cell, else empty.
    const std::string &text() const;

    /// An empty text is no cell at all, as in the file.
    bool operator==(const WorkbookCell &other) const
    {
        return (empty() && other.empty()) || m_value == other.m_value;
    }

private:
    std::variant<std::monostate, std::string, double> m_value;
    bool m_shown = false;
};

/// One row of the workbook: columns 1 to 4, empty when unused.
using WorkbookRow = std::array<WorkbookCell, 4>;

/// Takes the rows of a workbook in order, numbered from 1; rows not handed over stay empty.
using WorkbookSink = std::function<void(std::int32_t row, const WorkbookRow &cells)>;

/// What a workbook export reports: the row budget (before its margin of 5000) and whether a
/// guard cut data.
struct WorkbookReport
{
    std::int64_t ReportedRows = 0;
    bool Cut = false;
};

/// The rows the workbook of the open data takes (before the margin of 5000); refused when they
/// and the margin pass 64000.
Result<std::int64_t> WorkbookRowBudget(const OpenDataStore &store, const ExportOptions &options);

/// The rows of the open data's workbook, handed to `sink` in order; refused, with nothing
/// handed over, when the row budget passes 64000.
Result<WorkbookReport> ExportWorkbookRows(
        const OpenDataStore &store, const ExportOptions &options, const WorkbookSink &sink);

/// Writes a workbook of one sheet whose rows `fill` hands to its sink in order, numbers as
/// numeric cells and texts as text cells, columns 1 to 3 (and the fourth when a row fills it)
/// each 22 wide, in constant memory; the file is replaced whole or not at all.
Status WriteWorkbook(
        const std::filesystem::path &file, const std::function<void(const WorkbookSink &)> &fill);

/// The open data's workbook written to `file`.
Result<WorkbookReport> WriteExportWorkbook(const OpenDataStore &store, const ExportOptions &options,
        const std::filesystem::path &file);

} // namespace ovalis::data
