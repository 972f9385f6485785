#pragma once

#include "core/common/Result.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/Programmer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::techniques {

/// One line for the message window; `replace` clears what it showed before.
struct PlanMessage
{
    bool replace = false;
    std::string text;

    friend bool operator==(const PlanMessage &, const PlanMessage &) = default;
};

/// A job file checked for the scheduler against the connected or virtual instrument.
struct PlanFileCheck
{
    std::uint8_t kind = 0; ///< 1 a work file, 2 a programmer file
    double duration = 0.0; ///< s, the forecast of the whole file
    double memoryPercent = 0.0;
    int errorCount = 0; ///< above 0: the file is refused and its row left empty
    std::vector<PlanMessage> messages;
};

/// The kind of a plan file by its extension, compared without regard to case: 1 ".vwf", 2
/// ".vpf", 0 anything else.
std::uint8_t planFileKind(const std::filesystem::path &path);

/// Reads a work or programmer file whole and checks it: a technique the instrument lacks or
/// another instrument model counts as an error with its message. A file that cannot be read, or
/// whose extension is neither, is refused with a message and nothing is returned.
Result<PlanFileCheck> checkPlanFile(
        const std::filesystem::path &path, const instrument::DeviceConfig &config);

/// Enters a checked file into plan row `row` (1..50), replacing what the row held.
void enterPlanFile(
        JobState &job, int row, const std::filesystem::path &path, const PlanFileCheck &check);
/// Empties plan row `row` as "Удалить файл" does.
void clearPlanRow(JobState &job, int row);
/// The totals of the whole plan.
ProgramTotals planTotals(const JobState &job);
/// True when some row holds a file.
bool planHasFiles(const JobState &job);

/// Where a click on plan row `row` leaves the selection: row 1 while row 1 is empty.
struct PlanClick
{
    int row = 1;
    bool heldOnFirst = false; ///< the notice that row 1 must hold a file is due
};

PlanClick planClick(const JobState &job, int row);

/// Which of `filled` (one column's cells from row 1) are gaps: empty with a filled cell below.
std::vector<bool> planGaps(const std::vector<bool> &filled);

inline constexpr std::string_view PlanFirstRowNotice =
        "Первая строка обязательно должна содержать рабочий файл! Иначе программа не будет "
        "выполнена";
inline constexpr std::string_view PlanMemoryError =
        "Ошибка! Для выполнения программы не хватит памяти!";

} // namespace ovalis::techniques
