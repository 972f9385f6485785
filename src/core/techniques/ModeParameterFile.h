#pragma once

#include "core/common/Result.h"
#include "core/techniques/ModeParameters.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::device { }

namespace ovalis::techniques {

/// How much of a mode parameter file a reader needs.
enum class ModeFileExtent {
    /// Lines 1 to the end of the kind's block: the editor and the work-program builder. Step
    /// files restored from a programmer file hold only 100 lines and read this way.
    ThroughBlock,
    /// All 113 lines, with the forecast and the instrument model of lines 111 to 113.
    Whole,
    /// What the work program is built from: as ThroughBlock, except that an analytical pulse
    /// block ends at line 70, its result pulse; the operation and the second pulse after it
    /// are the editor's own and are not read.
    WorkProgram,
};

/// One technique as a positional file of 113 lines: the common settings on lines 1-30, the
/// kind's block from line 31, integer zeros up to line 110, then the forecast duration, the
/// forecast memory use and the instrument's ModelCode. Reals are written as TextReal, integers
/// plainly; a reader takes any line as a real and rounds it where an integer is meant.
class ModeParameterFile
{
public:
    static constexpr int LineCount = 113;
    static constexpr int LastFillerLine = 110;
    static constexpr std::string_view WorkFileExtension = "vwf";
    static constexpr std::string_view EmptyJobFileName = "Emptyjob.txt";

    /// The file of the last applied single mode of `kind`.
    static std::filesystem::path modePath(
            const std::filesystem::path &programFolder, ModeKind kind);
    /// The file of programmer step 1..10.
    static std::filesystem::path stepPath(const std::filesystem::path &programFolder, int step);
    /// The step file that the device thread cuts out of a scheduler row's programmer file.
    static std::filesystem::path schedulerStepPath(
            const std::filesystem::path &programFolder, int step);
    /// The all-zero file that fills the unused steps of a scheduler row.
    static std::filesystem::path emptyJobPath(const std::filesystem::path &programFolder);

    /// Reads a file as a whole: a missing or short file, a line without a number, a kind or
    /// control kind or reference the program does not know are refused with a message naming
    /// the file and the line, and nothing is returned.
    static Result<ModeParameters> read(const std::filesystem::path &path,
            ModeFileExtent extent = ModeFileExtent::ThroughBlock);

    /// Writes all 113 lines to a temporary file and renames it into place, so that a failure
    /// never leaves a file the instrument would run half. A kind of None writes nothing.
    static Status write(const std::filesystem::path &path, const ModeParameters &parameters);
};

/// Which range numbers of a file the connected instrument lacked; the editor marks those lists.
struct RangeFit
{
    bool potentialRange = false;
    bool currentRange = false;
    bool finestCurrentRange = false;
    std::string warning; ///< the last warning, empty when nothing was lowered
};

inline constexpr std::string_view PotentialRangeWarning =
        "Внимание! Количество диапазонов потенциала в приборе меньше, чем номер диапазона в "
        "открытом рабочем режиме";
inline constexpr std::string_view CurrentRangeWarning =
        "Внимание! Количество диапазонов тока в приборе меньше, чем номер диапазона в открытом "
        "рабочем режиме";

/// Brings the range numbers of a file read for editing into the instrument's ranges: a number
/// below 1 becomes 1 silently, one beyond the instrument's count becomes the count with a
/// warning.
RangeFit fitRangesToInstrument(ModeParameters &parameters, const instrument::DeviceConfig &config);

} // namespace ovalis::techniques
