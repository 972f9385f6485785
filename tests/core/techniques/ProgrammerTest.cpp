/*
 * Checks the multi-step program from its typed counts to its file and its place in a plan.
 * collectProgram joins the job state with the step files on disk, ProgrammerFile writes and reads
 * the result, restoreStepFiles puts the step files back, and openProgram matches the content
 * against the connected device. checkPlanFile runs the same kind of check for one plan entry, and
 * the plan functions then keep rows and totals in the job state. Job arrays are indexed by step
 * number from 1, while descriptions and the steps of a file count from 0.
 */
#include "core/techniques/Programmer.h"

#include "core/common/AtomicFile.h"
#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/ModeParameterFile.h"
#include "core/techniques/Plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ovalis;
using namespace ovalis::techniques;
namespace fs = std::filesystem;

namespace {

instrument::DeviceConfig model()
{
    instrument::DeviceConfig config;
    config.ModelCode = 7;
    for (int kind = 1; kind <= 10; ++kind)
        config.TechniqueAvailable[static_cast<std::size_t>(kind)] = 1;
    return config;
}

/// A program folder of its own per test.
class ProgrammerFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder left behind by a run that died before TearDown would otherwise feed stale step
        // files into this test.
        fs::remove_all(dir);
        fs::create_directories(dir / "CfgFiles");
    }

    void TearDown() override { fs::remove_all(dir); }

    std::string stepBytes(int step, int salt) const
    {
        std::string out;
        for (int line = 1; line <= 113; ++line)
            out += std::to_string(line * 1000 + step * 10 + salt) + (line == 5 ? " \xcf\xf3" : "")
                    + "\r\n";
        return out;
    }

    // Returns void because the fatal gtest assertions need it. A failed ASSERT leaves only this
    // function, not the calling test.
    void writeStep(int step, int salt) const
    {
        ASSERT_TRUE(common::writeFileAtomically(
                ModeParameterFile::stepPath(dir, step), stepBytes(step, salt)));
    }

    // Dereferences the read result directly, so the file must exist.
    std::string readBytes(const fs::path &path) const { return *common::readWholeFile(path); }

    /// A program with stationary step 2 and impedance step 3, steps 1 and 4..10 empty.
    JobState twoSteps() const
    {
        JobState job;
        job.StepModeKinds[2] = 1;
        job.StepModeKinds[3] = 8;
        job.JobMemoryPercent[2] = 0.5;
        job.JobMemoryPercent[3] = 0.25;
        job.JobDuration[2] = 10.0;
        job.JobDuration[3] = 2.5;
        return job;
    }

    // The process id and the test name keep tests that run in parallel processes out of each
    // other's folders.
    fs::path dir = fs::path(::testing::TempDir())
            / ("programmer-" + std::to_string(::getpid()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST(ProgramCountsTest, FieldsAreClampedAndRecordedCyclesKeptAt100)
{
    struct Case
    {
        const char *cycles;
        const char *skip;
        std::int32_t wantCycles, wantSkip, wantRecorded;
    };

    // The recorded count is cycles / (skip + 1) in whole numbers. Where more than 100 cycles would
    // be recorded, skip becomes cycles / 100: 150 gives 1 and records 75, 1000 gives 10 and
    // records 1000 / 11 = 90. Cycles are held to 1..1000000 and skip to 0..1000000. Fractions are
    // cut off, and both a comma and a dot are taken as decimal separator.
    const Case cases[] = {
            {"100", "0", 100, 0, 100},
            {"101", "0", 101, 1, 50},
            {"150", "0", 150, 1, 75},
            {"1000", "0", 1000, 10, 90},
            {"1000000", "0", 1000000, 10000, 99},
            {"5000000", "3", 1000000, 10000, 99},
            {"2,5", "0.5", 2, 0, 2},
            {"-1e30", "1e30", 1, 1000000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cycles) + " / " + c.skip);
        const ProgramCounts counts = applyProgramCounts(c.cycles, c.skip, ',');
        EXPECT_EQ(counts.cycles, c.wantCycles);
        EXPECT_EQ(counts.skip, c.wantSkip);
        EXPECT_EQ(counts.recorded, c.wantRecorded);
        // The texts are rewritten from the corrected numbers, so the entry fields show what is
        // really used.
        EXPECT_EQ(counts.cycleText, std::to_string(c.wantCycles));
        EXPECT_EQ(counts.skipText, std::to_string(c.wantSkip));
    }
    // A negative skip counts as 0 before the limit is applied.
    EXPECT_EQ(limitSkip(1000, -1), 10);
    EXPECT_EQ(limitSkip(50, -1), 0);
    // A typed count without a digit is refused, never read as a count of 0.
    for (const auto &[cycles, skip] : {std::pair{"abc", "0"}, std::pair{"2", "xyz"}}) {
        SCOPED_TRACE(std::string(cycles) + " / " + skip);
        EXPECT_THROW(applyProgramCounts(cycles, skip, ','), common::ConversionError);
    }
}

TEST(ProgramTotalsTest, TotalsAndTheirText)
{
    JobState job;
    job.JobMemoryPercent[1] = 0.5;
    job.JobMemoryPercent[4] = 0.25;
    job.JobDuration[1] = 30.0;
    job.JobDuration[4] = 15.0;
    job.JobMemoryPercent[0] = 99.0; // the previous total counts for nothing
    // Memory grows with the recorded cycles, 0.75 x 90 = 67.5, but duration with all cycles, 45 x
    // 1000 = 45000.
    const ProgramTotals totals = programTotals(job, 1000, 90);
    EXPECT_DOUBLE_EQ(totals.memoryPercent, 67.5);
    EXPECT_DOUBLE_EQ(totals.duration, 45000.0);

    struct Case
    {
        double memory, duration;
        const char *text;
    };

    // The unit follows the unrounded duration: 59.9999 is below a minute, so it stays in seconds
    // although it prints as 60. 45000 s is 12.5 hours, and three times 86400 s is shown in days.
    // Memory is printed with up to 15 significant digits.
    const Case cases[] = {
            {67.5, 45.0, "Потребуется памяти 67.5%, время работы программы 45 c."},
            {1.0 / 3.0, 59.9999,
                    "Потребуется памяти 0.333333333333333%, время работы программы 60 c."},
            {0, 90.0, "Потребуется памяти 0%, время работы программы 1.5 мин."},
            {12, 45000.0, "Потребуется памяти 12%, время работы программы 12.5 час."},
            {12, 86400.0 * 3, "Потребуется памяти 12%, время работы программы 3 дней"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProgramTotalsText(c.memory, c.duration), c.text);
}

TEST_F(ProgrammerFileTest, SavedProgramReopensWithByteIdenticalStepFiles)
{
    writeStep(2, 1);
    writeStep(3, 2);
    writeStep(5, 4); // a stale file of an empty step is kept as it stands
    // Index 1 describes step 2 and index 2 describes step 3.
    std::array<std::string, ProgrammerSteps> descriptions;
    descriptions[1] = "Стационарный: 100 мВ, 10 с.";
    descriptions[2] = "Импеданс";
    Result<ProgrammerFileContent> content =
            collectProgram(dir, twoSteps(), descriptions, 150, 0, 7);
    ASSERT_TRUE(content) << content.message();
    const fs::path file = dir / "prog.vpf";
    ASSERT_TRUE(ProgrammerFile::write(file, *content));

    const std::string bytes = readBytes(file);
    // 1053 lines are 2 counts, 10 steps of 104 lines (number, kind, description, memory percent
    // and 100 lines of the step file), 10 durations and the model code.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1053);
    // Skip is saved as passed in, 0, although 150 cycles need 1; the limit is applied on opening.
    // Then come step number 1 and its kind 0.
    EXPECT_EQ(bytes.substr(0, 14), "150\r\n0\r\n1\r\n0\r\n");
    EXPECT_NE(bytes.find("\r\n2\r\n1\r\n\xd1\xf2\xe0\xf6"), std::string::npos) << "cp1251 text";
    EXPECT_TRUE(bytes.ends_with("\r\n7\r\n"));

    // A second copy of the step files is restored from the file and compared.
    const fs::path other = dir / "other";
    Result<ProgrammerFileContent> read = ProgrammerFile::read(file);
    ASSERT_TRUE(read) << read.message();
    // The folder does not exist yet, so restoring has to create it.
    ASSERT_TRUE(restoreStepFiles(other, *read));
    for (int step : {2, 3, 5}) {
        SCOPED_TRACE(step);
        // The salts given above are one less than the step numbers: 1, 2 and 4.
        std::string original = stepBytes(step, step - 1);
        std::size_t cut = 0;
        for (int line = 0; line < 100; ++line)
            cut = original.find('\n', cut) + 1;
        EXPECT_EQ(readBytes(ModeParameterFile::stepPath(other, step)), original.substr(0, cut));
    }
    // Step 1 had no file when the program was collected; its restored file holds zeros.
    EXPECT_EQ(readBytes(ModeParameterFile::stepPath(other, 1)).substr(0, 6), "0\r\n0\r\n");
    EXPECT_EQ(read->steps[1].description, descriptions[1]);
    EXPECT_EQ(read->steps[2].kind, 8);
    EXPECT_DOUBLE_EQ(read->steps[2].memoryPercent, 0.25);
    EXPECT_DOUBLE_EQ(read->steps[1].duration, 10.0);
    EXPECT_EQ(ProgrammerFile::bytes(*read), bytes) << "a reopened program saves the same file";

    const OpenedProgram opened = openProgram(*read, model());
    EXPECT_EQ(opened.errorCount, 0);
    EXPECT_EQ(opened.kinds[0], 0);
    EXPECT_EQ(opened.kinds[1], 1);
    // Impedance, the kind of step 3, which is the last filled step.
    EXPECT_EQ(opened.selectedModeKind, 8);
    EXPECT_EQ(opened.cycles, 150);
    // The stored skip of 0 is raised here, since 150 cycles would otherwise all be recorded.
    EXPECT_EQ(opened.skip, 1);
}

TEST_F(ProgrammerFileTest, MissingStepFileIsAnErrorOnlyForAFilledStep)
{
    writeStep(2, 1);
    // Steps 1 and 4 to 10 have no files either, but their kind is 0, so only step 3 makes this
    // fail.
    EXPECT_FALSE(collectProgram(dir, twoSteps(), {}, 1, 0, 7)) << "step 3 has no file";
    writeStep(3, 1);
    EXPECT_TRUE(collectProgram(dir, twoSteps(), {}, 1, 0, 7));
    // Two lines are fewer than the 100 the program needs from a filled step, and the message has
    // to name the file at fault.
    ASSERT_TRUE(common::writeFileAtomically(ModeParameterFile::stepPath(dir, 3), "1\r\n2\r\n"));
    Result<ProgrammerFileContent> shortFile = collectProgram(dir, twoSteps(), {}, 1, 0, 7);
    ASSERT_FALSE(shortFile);
    EXPECT_NE(shortFile.message().find("step3.txt"), std::string::npos) << shortFile.message();
}

TEST_F(ProgrammerFileTest, BadFilesAreRefusedWhole)
{
    writeStep(2, 1);
    writeStep(3, 1);
    const std::string good = ProgrammerFile::bytes(*collectProgram(dir, twoSteps(), {}, 10, 0, 7));
    // Swaps the text of one line, counted from 1, and keeps its line ending. The other lines stay
    // where they were, so the line number in the error message can be checked exactly.
    auto replaceLine = [&good](int line, const std::string &text) {
        std::size_t start = 0;
        for (int k = 1; k < line; ++k)
            start = good.find('\n', start) + 1;
        const std::size_t end = good.find('\r', start);
        return good.substr(0, start) + text + good.substr(end);
    };

    struct Case
    {
        const char *what;
        std::string bytes;
        const char *message;
    };

    const Case cases[] = {
            {"short", good.substr(0, good.size() - 5), "нет строки 1053"},
            {"text in the cycles", replaceLine(1, "abc"), "строка 1:"},
            {"real cycles", replaceLine(1, "1.5"), "строка 1:"},
            {"text in a kind", replaceLine(108, "x"), "строка 108:"},
            {"kind 11", replaceLine(108, "11"), "строка 108: нет такого"},
            {"kind -1", replaceLine(4, "-1"), "строка 4: нет такого"},
            {"text in a memory", replaceLine(110, "1,5"), "строка 110:"},
            {"text in a duration", replaceLine(1050, "-"), "строка 1050:"},
            {"text in the model", replaceLine(1053, ""), "строка 1053:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "bad.vpf";
        ASSERT_TRUE(common::writeFileAtomically(file, c.bytes));
        Result<ProgrammerFileContent> read = ProgrammerFile::read(file);
        ASSERT_FALSE(read);
        EXPECT_NE(read.message().find(c.message), std::string::npos) << read.message();
    }
    const fs::path file = dir / "counts.vpf";
    ASSERT_TRUE(common::writeFileAtomically(
            file, replaceLine(1, "0").substr(0, 3) + replaceLine(2, "-1").substr(4)));
    Result<ProgrammerFileContent> read = ProgrammerFile::read(file);
    ASSERT_TRUE(read) << read.message();
    // Counts out of range are corrected, whereas a kind out of range refuses the file.
    EXPECT_EQ(read->cycles, 1);
    EXPECT_EQ(read->skip, 0);
}

TEST_F(ProgrammerFileTest, UnavailableStepOrOtherModelRefusesTheProgram)
{
    writeStep(2, 1);
    writeStep(3, 1);
    ProgrammerFileContent content = *collectProgram(dir, twoSteps(), {"", "a", "b"}, 1, 0, 7);
    instrument::DeviceConfig noImpedance = model();
    noImpedance.TechniqueAvailable[8] = 0;
    OpenedProgram opened = openProgram(content, noImpedance);
    EXPECT_EQ(opened.errorCount, 1);
    ASSERT_EQ(opened.unavailableMessages.size(), 1u);
    // The message names the technique, not the step's own description "b".
    EXPECT_EQ(opened.unavailableMessages[0],
            "Шаг 3 - \"Импеданс\" открываемой программы не доступен для подключенного прибора, "
            "шаг не открыт.");
    // The refused step is emptied completely, while step 2 keeps its data.
    EXPECT_EQ(opened.kinds[2], 0);
    EXPECT_EQ(opened.descriptions[2], "");
    EXPECT_EQ(opened.duration[2], 0.0);
    EXPECT_EQ(opened.duration[1], 10.0);

    // A foreign model code is an error by itself, even though the device offers all the techniques
    // used.
    content.modelCode = 8;
    EXPECT_EQ(openProgram(content, model()).errorCount, 1);
    EXPECT_EQ(unavailableStepMessage(4, 1),
            "Шаг 4 -  открываемой программы не доступен для подключенного прибора, шаг не открыт.");
}

TEST_F(ProgrammerFileTest, PlanChecksWorkAndProgrammerFiles)
{
    ModeParameters work;
    work.kind = ModeKind::Stationary;
    work.ForecastDuration = 120.0;
    work.ForecastMemoryPercent = 3.5;
    work.ModelCode = 7;
    ASSERT_TRUE(ModeParameterFile::write(dir / "a.VWF", work));
    // The extension is matched without regard to case: the files here end in .VWF, .vwf and .Vpf.
    Result<PlanFileCheck> checked = checkPlanFile(dir / "a.VWF", model());
    ASSERT_TRUE(checked) << checked.message();
    EXPECT_EQ(checked->kind, 1);
    EXPECT_EQ(checked->errorCount, 0);
    EXPECT_DOUBLE_EQ(checked->duration, 120.0);
    EXPECT_DOUBLE_EQ(checked->memoryPercent, 3.5);

    work.ModelCode = 9;
    ASSERT_TRUE(ModeParameterFile::write(dir / "other.vwf", work));
    // A file made for another model is still a successful check; the problem is carried in
    // errorCount and messages.
    checked = checkPlanFile(dir / "other.vwf", model());
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->errorCount, 1);
    ASSERT_EQ(checked->messages.size(), 1u);
    EXPECT_NE(
            checked->messages[0].text.find("создана для прибора другого типа"), std::string::npos);

    // 1000 cycles of two steps of 0.5 % each record 90 cycles: 90 %.
    JobState job;
    job.StepModeKinds[1] = 1;
    job.StepModeKinds[2] = 8;
    job.JobMemoryPercent[1] = job.JobMemoryPercent[2] = 0.5;
    job.JobDuration[1] = 2.0;
    job.JobDuration[2] = 3.0;
    writeStep(1, 0);
    writeStep(2, 0);
    const ProgrammerFileContent program = *collectProgram(dir, job, {}, 1000, 0, 7);
    ASSERT_TRUE(ProgrammerFile::write(dir / "p.Vpf", program));
    checked = checkPlanFile(dir / "p.Vpf", model());
    ASSERT_TRUE(checked) << checked.message();
    EXPECT_EQ(checked->kind, 2);
    EXPECT_EQ(checked->errorCount, 0);
    EXPECT_DOUBLE_EQ(checked->memoryPercent, 90.0);
    // All 1000 cycles count for the time: 1000 x (2 + 3) s.
    EXPECT_DOUBLE_EQ(checked->duration, 5000.0);

    instrument::DeviceConfig noImpedance = model();
    noImpedance.TechniqueAvailable[8] = 0;
    checked = checkPlanFile(dir / "p.Vpf", noImpedance);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->errorCount, 1);
    // The message about the step comes first and the refusal of the whole program last.
    ASSERT_EQ(checked->messages.size(), 2u);
    EXPECT_TRUE(checked->messages[0].replace);
    EXPECT_EQ(checked->messages[1].text, ProgramRefused);

    // Here the result itself fails, because there is no plan entry to describe.
    EXPECT_FALSE(checkPlanFile(dir / "a.txt", model()));
    EXPECT_FALSE(checkPlanFile(dir / "missing.vpf", model()));
}

TEST(PlanTest, RowsTotalsClicksAndGaps)
{
    JobState job;
    // While the plan is empty, a click on a later row is sent back to row 1 and flagged. A click
    // on row 1 itself is not flagged.
    EXPECT_EQ(planClick(job, 5).row, 1);
    EXPECT_TRUE(planClick(job, 5).heldOnFirst);
    EXPECT_FALSE(planClick(job, 1).heldOnFirst);

    PlanFileCheck check{1, 60.0, 10.0, 0, {}};
    enterPlanFile(job, 1, "/a/b.vwf", check);
    enterPlanFile(job, 3, "/a/c.vwf", check);
    // With files entered, row 5 can be chosen, even with rows 2 and 4 empty.
    EXPECT_EQ(planClick(job, 5).row, 5);
    EXPECT_EQ(job.PlanTable[3].Filled, 1);
    EXPECT_EQ(job.PlanTable[3].Cycles, 1);
    // Two entries of 60 s and 10 % with one cycle each.
    EXPECT_DOUBLE_EQ(planTotals(job).duration, 120.0);
    EXPECT_DOUBLE_EQ(planTotals(job).memoryPercent, 20.0);
    clearPlanRow(job, 1);
    clearPlanRow(job, 3);
    EXPECT_FALSE(planHasFiles(job));
    EXPECT_EQ(job.PlanTable[1], PlanRow{});

    // An empty row is a gap only if a filled row follows it, so the trailing empty row is not
    // marked.
    EXPECT_EQ(planGaps({true, false, true, false}), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(planGaps({false, false}), (std::vector<bool>{false, false}));
}

} // namespace
