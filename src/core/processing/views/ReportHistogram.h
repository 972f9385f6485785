#pragma once

#include "core/common/Result.h"
#include "core/data/DataExport.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/views/ProcessingUnits.h"
#include "core/processing/views/StepReport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::processing {

/// ComboBox20.
enum class HistogramAbscissa {
    ProgramCycle = 0,
    PhysicalCycle = 1,
    TimeFromStart = 2,
    StationaryPotential = 3,
    StationaryCurrent = 4,
};

/// ComboBox19 has 27 items; the last one is the special parameter.
inline constexpr int HistogramQuantityCount = 27;
inline constexpr int HistogramSpecialQuantity = 26;
/// The workbook's fixed block of rows.
inline constexpr int HistogramWorkbookRows = 110;

inline constexpr std::string_view SaveFailedMessage = "Ошибка! Сохранить данные в файл не удалось";
inline constexpr std::string_view CopyFailedMessage =
        "Ошибка! Скопировать данные в буфер обмена не удалось";

/// What the histogram reads of the window.
struct HistogramSettings
{
    int ComboBox19 = 0; ///< quantity 0..26
    HistogramAbscissa ComboBox20 = HistogramAbscissa::ProgramCycle;
    UnitChoice Units;
    SpecialOperand ComboBox22 = SpecialOperand::Potential;
    SpecialOperator ComboBox23 = SpecialOperator::TimeIntegral;
    bool CheckBox61 = false; ///< "Считать за все время"
    std::string Edit25; ///< the time window as typed
    std::string Edit26;
    char Separator = ',';
};

/// One cycle's bar: chart values in display units, export values in SI units.
struct HistogramPoint
{
    int Cycle = 0;
    double X = 0.0;
    double Y = 0.0;
    std::uint8_t ColourIndex = 0; ///< the step's palette colour
    double ExportX = 0.0;
    double ExportValue = 0.0;
};

struct HistogramData
{
    std::vector<HistogramPoint> Points; ///< cycles 1..100 with DC points, in cycle order
    std::string AxisTitle; ///< bottom axis
    std::vector<std::string> TitleLines;
    /// The scan rate's header by the active cycle's control kind ("Linear/CVA slope, A/s").
    std::string ScanRateHeader;
};

/// The quantity's header of the text file and the clipboard (empty for the special parameter).
std::string histogramQuantityHeader(const HistogramData &data, int quantity);

/// The bars of (block, step) over cycles 1..100 from the report records; `activeCycle` chooses
/// the text header of the scan rate.
HistogramData fillReportHistogram(const data::OpenDataStore &store, int block, int activeCycle,
        int step, const HistogramSettings &settings);

/// Items 1 and 10..22: the quantities the time window governs (drawn blue, title click).
bool isTimeWindowQuantity(int quantity);

/// The texts of ComboBox19 and ComboBox20.
const std::vector<std::string> &histogramQuantityItems();
const std::vector<std::string> &histogramAbscissaItems();

/// The text file: six empty lines, the padded abscissa header and the quantity's header, an
/// empty line, one line per bar; CR LF.
std::string histogramTextFile(
        const HistogramData &data, int quantity, HistogramAbscissa abscissa, char separator);

/// The clipboard: the quantity's header, two line ends, then one value per line.
std::string histogramClipboardText(const HistogramData &data, int quantity, char separator);

/// The 110 rows of the workbook's two columns, numbers as numeric cells.
std::vector<data::WorkbookRow> histogramWorkbookRows(
        const HistogramData &data, int quantity, HistogramAbscissa abscissa);

/// Writes the text file whole or not at all.
Status saveHistogramTextFile(const std::filesystem::path &file, const HistogramData &data,
        int quantity, HistogramAbscissa abscissa, char separator);

/// Writes the workbook whole or not at all.
Status saveHistogramWorkbook(const std::filesystem::path &file, const HistogramData &data,
        int quantity, HistogramAbscissa abscissa);

} // namespace ovalis::processing
