/*
 * Checks work and programmer files for the scheduler and keeps the plan rows that hold them.
 * checkPlanFile picks a reader by extension and returns a forecast together with error messages;
 * enterPlanFile copies that forecast into a row of the job's PlanTable, and planTotals adds the
 * rows up. Entering does not look at errorCount, so the caller must do that first. Row numbers
 * start at 1 and index the table directly, without a range check.
 */
#include "core/techniques/Plan.h"

#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/ModeParameterFile.h"

#include <algorithm>
#include <cctype>

namespace ovalis::techniques {

namespace {

    constexpr std::string_view WorkFileKindRefused =
            "Ошибка! Открываемый файл программатора не подходит для подключенного прибора так "
            "как у этого прибора нет такого рабочего режима. Программа не открыта. Подключите "
            "прибор другого типа или откройте/создайте другую программу";
    constexpr std::string_view WorkFileModelRefused =
            "Ошибка! Открываемый файл программатора не подходит для подключенного прибора, так "
            "как программа создана для прибора другого типа. Программа не открыта. Подключите "
            "прибор другого типа или откройте/создайте другую программу";

    Result<PlanFileCheck> checkProgrammerFile(
            const std::filesystem::path &path, const instrument::DeviceConfig &config)
    {
        Result<ProgrammerFileContent> content = ProgrammerFile::read(path);
        if (!content)
            return Error{content.message()};
        PlanFileCheck check;
        check.kind = 2;
        double memory = 0.0;
        double duration = 0.0;
        int n = 0;
        for (const ProgrammerStepRecord &step : content->steps) {
            ++n;
            // An unavailable step does not end the loop, so each one gets its own message. It is
            // left out of both sums, while an empty step, kind 0, still adds its stored memory.
            if (step.kind > 0 && !modeAvailable(config, static_cast<ModeKind>(step.kind))) {
                ++check.errorCount;
                check.messages.push_back({true, unavailableStepMessage(n, step.kind)});
                continue;
            }
            memory += step.memoryPercent;
            if (step.kind > 0)
                duration += step.duration;
        }
        if (content->modelCode != config.ModelCode)
            ++check.errorCount;
        const std::int32_t cycles = content->cycles;
        // With 1000 cycles and a skip of 0, limitSkip gives 10 and 1000 / 11 leaves 90 recorded
        // cycles: memory is multiplied by 90, duration by the full 1000.
        const std::int32_t recorded = cycles / (limitSkip(cycles, content->skip) + 1);
        check.duration = static_cast<double>(cycles) * duration;
        check.memoryPercent = static_cast<double>(recorded) * memory;
        if (check.errorCount > 0)
            check.messages.push_back({false, std::string(ProgramRefused)});
        return check;
    }

    Result<PlanFileCheck> checkWorkFile(
            const std::filesystem::path &path, const instrument::DeviceConfig &config)
    {
        Result<ModeParameters> parameters = ModeParameterFile::read(path, ModeFileExtent::Whole);
        if (!parameters)
            return Error{parameters.message()};
        PlanFileCheck check;
        check.kind = 1;
        // There is no early return: the forecast is filled in regardless, and a different model
        // can add a second message.
        if (!modeAvailable(config, parameters->kind)) {
            ++check.errorCount;
            check.messages.push_back({false, std::string(WorkFileKindRefused)});
        }
        check.duration = parameters->ForecastDuration;
        check.memoryPercent = parameters->ForecastMemoryPercent;
        if (parameters->ModelCode != config.ModelCode) {
            ++check.errorCount;
            check.messages.push_back({false, std::string(WorkFileModelRefused)});
        }
        return check;
    }

} // namespace

std::uint8_t planFileKind(const std::filesystem::path &path)
{
    std::string extension = path.extension().string();
    // std::tolower needs a value that fits unsigned char; a negative char from a non-ASCII name
    // would be undefined behaviour.
    std::transform(extension.begin(), extension.end(), extension.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".vwf")
        return 1;
    if (extension == ".vpf")
        return 2;
    return 0;
}

Result<PlanFileCheck> checkPlanFile(
        const std::filesystem::path &path, const instrument::DeviceConfig &config)
{
    switch (planFileKind(path)) {
    case 1:
        return checkWorkFile(path, config);
    case 2:
        return checkProgrammerFile(path, config);
    default:
        return Error{"Файл " + path.string()
                + " не является файлом единичного рабочего режима (vwf) или программатора (vpf). "
                  "Файл не добавлен"};
    }
}

void enterPlanFile(
        JobState &job, int row, const std::filesystem::path &path, const PlanFileCheck &check)
{
    PlanRow &plan = job.PlanTable[row];
    plan.Kind = check.kind;
    plan.Filled = 1;
    plan.FileName = path.string();
    // The forecast already covers the file's own cycles, so the row starts as one run with nothing
    // skipped.
    plan.Cycles = 1;
    plan.Skip = 0;
    plan.Duration = check.duration;
    plan.MemoryPercent = check.memoryPercent;
}

void clearPlanRow(JobState &job, int row)
{
    job.PlanTable[row] = PlanRow{};
}

ProgramTotals planTotals(const JobState &job)
{
    ProgramTotals totals;
    // Empty rows are added too, so they must hold zeros.
    for (int row = 1; row <= PlanRowCount; ++row) {
        totals.duration += job.PlanTable[row].Duration;
        totals.memoryPercent += job.PlanTable[row].MemoryPercent;
    }
    return totals;
}

bool planHasFiles(const JobState &job)
{
    for (int row = 1; row <= PlanRowCount; ++row)
        if (job.PlanTable[row].Kind != 0)
            return true;
    return false;
}

PlanClick planClick(const JobState &job, int row)
{
    // Row 1 itself can be clicked while empty and brings no notice; a click on row 7 then returns
    // row 1 with the notice due.
    if (job.PlanTable[1].Kind == 0 && row != 1)
        return {1, true};
    return {row, false};
}

std::vector<bool> planGaps(const std::vector<bool> &filled)
{
    std::vector<bool> gaps(filled.size(), false);
    bool below = false;
    // Walks up from the last cell, so `below` already tells whether a filled one lies beneath.
    // Filled, empty, filled, empty gives one gap, the second cell. Comparing before the decrement
    // still visits index 0 and skips an empty vector.
    for (std::size_t i = filled.size(); i-- > 0;) {
        gaps[i] = !filled[i] && below;
        below = below || filled[i];
    }
    return gaps;
}

} // namespace ovalis::techniques
