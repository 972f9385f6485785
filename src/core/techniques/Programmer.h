#pragma once

#include "core/common/Result.h"
#include "core/techniques/JobSelection.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::techniques {

constexpr std::int32_t MaxProgrammerCycles = 1'000'000;
constexpr std::int32_t MaxProgrammerSkip = 1'000'000;

/// The cycle and skip counts of a program as "Применить" fixes them, with the texts its two
/// fields then show.
struct ProgramCounts
{
    std::int32_t cycles = 1; ///< 1..1,000,000
    std::int32_t skip = 0; ///< 0..1,000,000, raised so that no more than 100 cycles are recorded
    std::int32_t recorded = 1; ///< cycles / (skip + 1)
    std::string cycleText;
    std::string skipText;
};

/// The skip count that keeps the recorded cycles at 100 or below: `skip` itself, or cycles / 100
/// when cycles / (skip + 1) is above 100. A negative skip counts as 0.
std::int32_t limitSkip(std::int32_t cycles, std::int32_t skip);

/// The counts from the typed cycle and skip fields: each read as a real, capped at 1,000,000,
/// rounded, then clamped (cycles to 1..1,000,000, skip to 0..1,000,000) and the skip limited so
/// that at most 100 cycles are recorded. A text that is no number throws ConversionError.
ProgramCounts applyProgramCounts(
        std::string_view cycleText, std::string_view skipText, char separator);

/// The program's totals: memory for the recorded cycles and duration for every cycle run.
struct ProgramTotals
{
    double memoryPercent = 0.0;
    double duration = 0.0; ///< s
};

ProgramTotals programTotals(const JobState &job, std::int32_t cycles, std::int32_t recorded);

/// "Потребуется памяти M%, время работы программы T U": memory in the shortest general text, the
/// duration in seconds, minutes, hours or days by its size.
std::string ProgramTotalsText(double memoryPercent, double duration, char separator = '.');

/// The caption of a technique in the refusal of an unavailable programmer step: the three kinds
/// an instrument may lack, in quotation marks; empty for any other kind.
std::string unavailableStepName(int kind);

/// "Шаг N - name открываемой программы не доступен для подключенного прибора, шаг не открыт."
std::string unavailableStepMessage(int step, int kind);

inline constexpr int StepFileLines = 100; ///< lines of each step file a programmer file keeps
inline constexpr int ProgrammerFileLines = 1053;

/// One step as a programmer file keeps it.
struct ProgrammerStepRecord
{
    std::uint8_t kind = 0; ///< ModeKind, 0 = empty step
    std::string description; ///< UTF-8, the grid's "Описание шага"
    double memoryPercent = 0.0;
    double duration = 0.0; ///< s
    std::vector<std::string> lines; ///< the first 100 lines of the step file, cp1251, no line ends
};

/// A program of ten steps with its cycles and the instrument model it was made for.
struct ProgrammerFileContent
{
    std::int32_t cycles = 1;
    std::int32_t skip = 0;
    std::array<ProgrammerStepRecord, ProgrammerSteps> steps; ///< steps 1..10 at 0..9
    std::int32_t modelCode = 0;
};

/// The programmer file "*.vpf": 1053 cp1251 lines ended by CR LF, two count lines, then for each
/// step its number, kind, description, memory and its step file's first 100 lines verbatim, the
/// ten step durations and the model code.
class ProgrammerFile
{
public:
    /// Reads the whole file before anything is returned: a file shorter than 1053 lines, text in
    /// a numeric line or a kind outside 0..10 is refused with a message naming the file and line.
    /// The cycle count is clamped to 1..1,000,000 and the skip count to 0..1,000,000.
    static Result<ProgrammerFileContent> read(const std::filesystem::path &path);
    /// The file's bytes; descriptions are stored in cp1251.
    static std::string bytes(const ProgrammerFileContent &content);
    /// Writes the file whole under a temporary name and renames it into place.
    static Status write(const std::filesystem::path &path, const ProgrammerFileContent &content);
};

/// The program as "Сохранить" stores it: the job's steps with `descriptions` (steps 1..10 at
/// 0..9) and the first 100 lines of each step file. A missing step file of an empty step is
/// stored as the 100 lines "0" an empty step holds; a missing or short step file of a filled step
/// is an error.
Result<ProgrammerFileContent> collectProgram(const std::filesystem::path &programFolder,
        const JobState &job, const std::array<std::string, ProgrammerSteps> &descriptions,
        std::int32_t cycles, std::int32_t skip, std::int32_t modelCode);

/// Rewrites the ten step files from a programmer file, each whole and renamed into place.
Status restoreStepFiles(
        const std::filesystem::path &programFolder, const ProgrammerFileContent &content);

/// What "Открыть" makes of a programmer file read whole.
struct OpenedProgram
{
    std::array<std::uint8_t, ProgrammerSteps> kinds{}; ///< 0 for empty and unavailable steps
    std::array<std::string, ProgrammerSteps> descriptions;
    std::array<double, ProgrammerSteps> memoryPercent{};
    std::array<double, ProgrammerSteps> duration{};
    std::uint8_t selectedModeKind = 0; ///< the kind of the last non-empty step read
    std::vector<std::string> unavailableMessages;
    int errorCount = 0; ///< unavailable steps plus 1 for another instrument model
    std::int32_t cycles = 1;
    std::int32_t skip = 0; ///< limited so that at most 100 cycles are recorded
};

OpenedProgram openProgram(
        const ProgrammerFileContent &content, const instrument::DeviceConfig &config);

inline constexpr std::string_view ProgramRefused =
        "Ошибка! Открываемый файл программатора не подходит для подключенного прибора. "
        "Программа не открыта. Подключите прибор другого типа или откройте/создайте другую "
        "программу";

} // namespace ovalis::techniques
