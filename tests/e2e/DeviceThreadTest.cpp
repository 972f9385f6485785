/*
 * Drives the device thread, and its data transfer on its own, against a simulated instrument and
 * compares four sides of the result: the commands the instrument served, the points it wrote, the
 * steps decoded into the store, and the log. A thread test picks a job, starts the thread, clears
 * the served list, posts a request and waits for the channel to come out of the finished queue.
 * The transfer tests run no thread at first: they place memory and a status by hand and call the
 * transfer directly. Both kinds share the rig's link, state and store, so the order of preparing,
 * clearing and posting decides what a later count of commands means.
 */
#include "ReconnectionLines.h"
#include "StepChecks.h"
#include "ThreadRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace ovalis;
namespace Action = device::Action;
using device::ChannelRequest;
using sim::InstrumentSetup;
using test::ThreadRig;

namespace {

using Commands = std::vector<int>;

// The cast drops the sign of std::count, so that results compare with literals such as 1U without
// a signed-unsigned mismatch.
std::size_t countOf(const Commands &commands, int command)
{
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
}

/// The position of the first `command` in `commands`, or their size.
std::size_t firstOf(const Commands &commands, int command)
{
    // A missing command yields the size, an index past the end, so a caller that indexes or slices
    // with the result has to rule that value out first.
    return static_cast<std::size_t>(
            std::find(commands.begin(), commands.end(), command) - commands.begin());
}

/// The data transfer of the device thread on its own, with the parts it works with.
struct Transfer
{
    // The parts are built from the rig's link, state, configuration and store, so a test reads the
    // effects of a call through the rig. The rig is declared before the Transfer in these tests
    // and therefore outlives it.
    explicit Transfer(ThreadRig &rig)
        : commands(rig.link, rig.state, rig.config, rig.constants),
          retries(rig.link, rig.state, rig.config, commands),
          decoder(rig.store, rig.state, rig.config, rig.constants, rig.analyser, rig.blocks),
          transfer(device::DeviceThreadParts{rig.link, rig.state, rig.config, rig.constants,
                           rig.analyser, rig.store, rig.blocks, rig.jobs},
                  commands, retries, decoder, pauses)
    { }

    // Members are initialised in the order of declaration, whatever the order of the initialiser
    // list: retries needs commands, and transfer needs commands, retries, decoder and pauses.
    // Moving transfer up would hand it parts that are not constructed yet.
    device::DeviceCommands commands;
    device::LinkRetries retries;
    device::RecordDecoder decoder;
    device::ThreadPauses pauses;
    device::DataTransfer transfer;
};

/// A finished stationary run of 500 points, three blocks of channel 1's memory, as the
/// instrument recorded it, or without its end marker as a memory the instrument failed to close.
sim::JobRun recordFinishedRun(ThreadRig &rig, bool endMarker = true)
{
    // One step in one row makes the job. The work time and the recording it leads to are chosen to
    // fill more than two blocks of 900 bytes and at most three, which the callers' block counts
    // and addresses depend on.
    sim::StepProgram step;
    step.Step = 1;
    step.ModeKind = 1;
    step.CurrentRange = 2;
    step.SetValue = 0.2;
    step.WorkTime = 0.5;
    sim::RunRow row;
    row.Steps = {step};
    // The run is encoded for the rig's own chassis type and the constants of channel 1. The
    // decoder works from the same configuration, so the points read back can be compared with
    // run.points().
    sim::JobRun run({row}, sim::Cell{}, rig.config.InstrumentFamily == 1, std::nullopt,
            sim::AnalyserEncoding(rig.config.ChassisTypeCode, rig.instrument.channel(1).Constants));
    std::vector<std::uint8_t> memory;
    // The time given is far beyond the length of the job, so one call carries the run to its end
    // and puts all its records in memory.
    run.advance(1e6, memory);
    // More than 1800 and at most 2700 bytes means blocks at 0, 900 and 1800, the last one possibly
    // partial. If the step above is changed, this stops the test here, before the tests that count
    // on address 2700 being past the data fail in less obvious ways.
    test::require(run.finished() && memory.size() > 1800 && memory.size() <= 2700,
            "a finished run of three blocks");
    // A record takes five bytes, a tag and four bytes of data, so cutting five removes just the
    // closing record and leaves the points whole.
    if (!endMarker)
        memory.resize(memory.size() - 5);
    rig.instrument.appendData(1, memory);
    // The run goes back to the caller as the reference for the comparison: the store must end up
    // with run.points(), whatever faults the transfer met on the way.
    return run;
}

} // namespace

// Follows one job through the whole path: the start sequence, the live streams, the final
// download, the decoded step, the log and the state the channel is left in.
TEST(DeviceThread, ASingleTechniqueRunFromStartToSavedData)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.25, 3));
    rig.state.setExperimentComment("Run1");
    rig.startThread();
    // Starting the thread already causes traffic. Clearing here, before the post, makes the first
    // erase found below the one of this start.
    rig.instrument.clearServed();

    ASSERT_TRUE(rig.post(1, Action::StartWork));
    // The second field is 1 once the thread has taken the request and 0 while it still waits, as
    // the start on an overheated channel shows further down.
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::StartWork, 1}));
    auto finished = rig.waitFinished();
    ASSERT_EQ(finished, 1);

    // Erase, clear the program, limits, comment, program, start; then status polls and streams
    // while it works; at the end the constants and the download.
    const Commands served = rig.servedCommands();
    EXPECT_EQ(rig.servedFrom(3, 7), (Commands{3, 10, 15, 42, 11, 16, 18}));
    // The commands between the start and the first download block are the time the job was
    // working. At least one stream request, 40, has to lie there, otherwise the data came by the
    // final download alone and the live transfer went untested.
    const std::size_t started = firstOf(served, 16);
    const std::size_t download = firstOf(served, 5);
    ASSERT_LT(download, served.size());
    EXPECT_GT(countOf(Commands(served.begin() + static_cast<long>(started),
                              served.begin() + static_cast<long>(download)),
                      40),
            0U);
    EXPECT_EQ(served[download - 1], 8);

    const auto written = rig.instrument.writtenPoints(1);
    // The simulated instrument records 100 points for each second of a stationary step, so 3
    // seconds give 300. The other tests count in the same way: 0.2 and 0.15 seconds give 20 and
    // 15.
    ASSERT_EQ(written.size(), 300U);
    // The three numbers at the end are plan row, cycle and step. Row 0 stands for a job outside
    // the scheduler; the scheduler test passes its real rows, 1 and 3.
    test::expectStepMatches(rig.store.step(1, 1, 1), written, 0, 1, 1);
    // 0.25 V on the rig's default cell gives 0.25 mA, the current through 1 kOhm.
    EXPECT_NEAR(written.front().I, 0.25e-3, 1e-7);
    const device::StepData step = rig.store.step(1, 1, 1);
    EXPECT_EQ(step.StepEndText, "Шаг завершен по времени работы");
    EXPECT_NEAR(step.WorkTime, 3.0, 1e-9);
    const auto header = rig.store.experimentInfo(1);
    // The experiment comment opens the header, and just its four characters are compared, so the
    // rest of the header may hold anything.
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "Run1");

    EXPECT_TRUE(rig.logged("Запускаю работу прибора|1"));
    EXPECT_TRUE(rig.logged("Работу закончил, канал 1|1"));
    // Nobody posted a stop here. The end of the run itself leaves the channel at a Stop already
    // marked as taken, so the next pass does not send a stop to an idle instrument.
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::Stop, 1}));
    EXPECT_EQ(rig.state.Signals.SummaryChannel.load(), 1);
    // Level 0 means no working channel. It differs from a working channel with nothing pending,
    // for which dataRateLevel(0) gives 1.
    EXPECT_EQ(rig.state.DataRateLevel.load(), 0);
    // Queued once: later passes of the idle channel queue nothing more.
    ASSERT_TRUE(rig.waitPasses(3));
    EXPECT_FALSE(rig.state.Signals.hasFinishedChannel());
}

// Steps 2 and 5 are used with a gap between them, so the test fails if steps are numbered by their
// place among the loaded ones and not by their own number.
TEST(DeviceThread, AProgrammerRunLoadsItsStepsAndRecordsEveryCycle)
{
    ThreadRig rig;
    rig.writeFile("step2.txt", test::stationaryMode(0.1, 0.2));
    rig.writeFile("step5.txt", test::stationaryMode(-0.2, 0.15));
    rig.jobs.update([](techniques::JobState &job) {
        job.ProgrammerMode = 1;
        // The index is the step number and the value its kind of mode. Steps left at their default
        // are not loaded, which is why two programs are counted in the instrument below.
        job.StepModeKinds[2] = 1;
        job.StepModeKinds[5] = 1;
        job.ProgrammerCycles = 2;
        job.ProgrammerSkip = 0;
    });
    rig.startThread();
    rig.instrument.clearServed();
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    ASSERT_EQ(rig.waitFinished(), 1);

    // Two programs, two commands 11, and the start follows both of them. Starting between them
    // would run the job without step 5.
    EXPECT_EQ(rig.servedFrom(3, 7), (Commands{3, 10, 15, 42, 11, 11, 16}));
    EXPECT_TRUE(rig.instrument.workPrograms().program(1, 2).has_value());
    EXPECT_TRUE(rig.instrument.workPrograms().program(1, 5).has_value());
    EXPECT_EQ(rig.instrument.workPrograms().count(), 2U);
    EXPECT_EQ(rig.instrument.channel(1).Cycles, 2);
    EXPECT_EQ(rig.instrument.channel(1).Skip, 0);
    EXPECT_TRUE(rig.logged("Загружаю рабочую программу, шаг 5, в канал 1|0"));

    const auto written = rig.instrument.writtenPoints(1);
    // Two cycles of 20 points for step 2 and 15 for step 5, 70 in all. The total alone would not
    // show a swap, so the loop compares the four pieces by cycle and step.
    ASSERT_EQ(written.size(), 2U * (20 + 15));
    for (int cycle : {1, 2})
        for (int step : {2, 5})
            test::expectStepMatches(rig.store.step(1, cycle, step), written, 0, cycle, step);
    EXPECT_EQ(rig.store.currentCycle(1), 2);
}

// Runs two plan rows of different kinds, a mode file and a programmer file, and checks both
// directions: what the upload puts into the instrument and the plan, and how the recorded data
// come back as one block for each row.
TEST(DeviceThread, ASchedulerRunUploadsItsRowsAndHandsOverEachBlock)
{
    ThreadRig rig;
    const auto sweep = rig.writeFile("sweep_1.vwf", test::cyclicSweepMode(0.0, 0.2, -0.2, 1.0, 1));
    // A programmer file: two cycles of one stationary step, the other nine steps empty.
    std::vector<std::string> programmer{"2", "0"};
    // The file has two leading lines, cycles and skip, then ten steps of four lines and 100 mode
    // lines, 2 + 10 * 104 = 1042 lines. An empty step still needs its 104 lines, or the steps
    // after it would be read from the wrong place. Taking begin() + 100 needs mode lines of at
    // least that length.
    for (int k = 1; k <= 10; ++k) {
        const int kind = k == 1 ? 1 : 0;
        programmer.insert(programmer.end(), {std::to_string(k), std::to_string(kind), "шаг", "0"});
        auto lines = kind == 1 ? test::stationaryMode(0.05, 0.1) : test::modeLines(0, 0, 1, 0, {});
        programmer.insert(programmer.end(), lines.begin(), lines.begin() + 100);
    }
    const auto program = rig.writeFile("prog_3.vpf", programmer);
    rig.jobs.update([&](techniques::JobState &job) {
        job.SchedulerMode = 1;
        // The sevens appear in neither file. The counts checked after the upload, 1 and 0 for this
        // row and 2 for row 3, show that the upload replaces what the plan held with what the
        // files say.
        job.PlanTable[1] = techniques::PlanRow{1, 1, sweep.string(), 7, 7, 0, 0};
        // Row 2 stays empty on purpose. The blocks and programs checked below must keep the row's
        // own number, 3, and not become the second of a dense list.
        job.PlanTable[3] = techniques::PlanRow{1, 2, program.string(), 7, 7, 0, 0};
    });
    rig.startThread();
    rig.instrument.clearServed();
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    ASSERT_EQ(rig.waitFinished(), 1);

    // Ten programs a row, then the scheduler's start.
    const Commands served = rig.servedCommands();
    // Two rows with ten programs each. Empty steps are uploaded too, so a row of one used step
    // costs as many commands as a full one.
    EXPECT_EQ(countOf(served, 60), 20U);
    EXPECT_EQ(served[firstOf(served, 61) - 1], 60);
    EXPECT_EQ(rig.instrument.channel(1).SchedulerStarts, 1);
    auto step = [&](int row, int s) {
        return rig.instrument.workPrograms().schedulerProgram(1, row, s);
    };
    // Step 10 is the last program of a row, so its presence shows that the upload of the row went
    // through to the end.
    ASSERT_TRUE(step(1, 10).has_value());
    ASSERT_TRUE(step(3, 10).has_value());
    EXPECT_EQ(step(3, 1)->Scheduler->Cycles, 2U);
    EXPECT_EQ(step(1, 1)->Scheduler->Cycles, 1U);
    const techniques::JobState job = rig.jobs.state();
    EXPECT_EQ(job.PlanTable[1].Cycles, 1);
    EXPECT_EQ(job.PlanTable[1].Skip, 0);
    EXPECT_EQ(job.PlanTable[3].Cycles, 2);
    // The row being uploaded is shown while the upload lasts and goes back to 0 afterwards.
    EXPECT_EQ(rig.jobs.PlanUploadRow.load(), 0);
    EXPECT_TRUE(rig.logged("Cоздаю текстовый файл шага, шаг 10, канал 1|0"));
    EXPECT_TRUE(rig.logged("Запускаю работу планировщика|1"));

    const auto written = rig.instrument.writtenPoints(1);
    // The blocks come out in the order the rows ran. The third take must come back empty, so the
    // end of the job does not hand over the last block twice.
    auto first = rig.blocks.take();
    auto second = rig.blocks.take();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(rig.blocks.take());
    EXPECT_EQ(first->BlockRow, 1);
    EXPECT_EQ(first->SchedulerBlockName, "_N1_sweep_1");
    EXPECT_EQ(second->BlockRow, 3);
    EXPECT_EQ(second->SchedulerBlockName, "_N3_prog_3");
    // The data belong to the block and count cycles and steps from 1 again in each row, so both
    // blocks have a cycle 1, step 1. The row number passed to the comparison picks the matching
    // points among those written.
    const device::StepData *sweepStep = first->Data->findStep(1, 1);
    ASSERT_NE(sweepStep, nullptr);
    test::expectStepMatches(*sweepStep, written, 1, 1, 1);
    // The sweep goes from 0 to 0.2, to -0.2 and back to 0: 0.2 + 0.4 + 0.2 = 0.8 V. At 1 V/s that
    // is 0.8 s, or 80 points at 100 a second.
    EXPECT_EQ(sweepStep->DcPointCount, 80);
    for (int cycle : {1, 2}) {
        const device::StepData *stationary = second->Data->findStep(cycle, 1);
        ASSERT_NE(stationary, nullptr);
        test::expectStepMatches(*stationary, written, 3, cycle, 1);
    }
}

// A stop is not the end of the work: the thread sends it once, then loads the data of the broken
// run and hands the channel over like a finished one.
TEST(DeviceThread, AStopEndsTheRunAndDownloadsItsData)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.startStationaryRun(0.3, 60));

    rig.state.Requests.post(1, Action::Stop);
    ASSERT_EQ(rig.waitFinished(), 1);
    // The load's request is taken once the finished run has been handed over.
    EXPECT_TRUE(rig.waitFor([&] {
        return rig.state.Requests.get(1) == ChannelRequest{Action::Stop, 1};
    }));
    EXPECT_EQ(countOf(rig.servedCommands(), 17), 1U);
    EXPECT_TRUE(rig.logged("Останавливаю работу канал 1|1"));
    EXPECT_TRUE(rig.logged("Загрузка данных из  прибора, канал 1|1"));
    test::expectStepMatches(rig.store.step(1, 1, 1), rig.instrument.writtenPoints(1), 0, 1, 1);
    // The text comes from the end the instrument recorded, so a run stopped by the user can be
    // told from one that reached its work time.
    EXPECT_EQ(rig.store.step(1, 1, 1).StepEndText, "Шаг завершен пользователем STOP");
    ASSERT_TRUE(rig.waitPasses(2));
    EXPECT_FALSE(rig.state.Signals.hasFinishedChannel());
}

// Changes a job while it runs and checks that it goes on running: the request must return to a
// taken StartWork, the instrument must get exactly one command, and new points must keep arriving.
TEST(DeviceThread, ChangesToARunningJob)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> mode;
        std::int32_t action;
        int command;
        std::string line;
    };

    // Setting a value and reversing share command 53, so counting commands cannot tell them apart.
    // The log line and the state of the simulated channel, checked at the end of the loop, do
    // that.
    const std::vector<Case> cases{
            {"set value", test::stationaryMode(0.1, 60), Action::SetValue, 53,
                    "Задаю значение 0.3, канал 1|1"},
            {"reverse", test::cyclicSweepMode(0.0, 0.5, -0.5, 0.5, 5), Action::ReverseSweep, 53,
                    "Реверс развертки, канал 1|1"},
            {"finish with the cycle", test::stationaryMode(0.1, 60), Action::FinishCycle, 62,
                    "Останавливаю работу этим циклом, канал 1|1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig;
        // The first line of a mode file holds its kind. "1" selects the stationary mode, and
        // anything else is run as the sweep, kind 4, so a case with a third kind needs this choice
        // extended.
        rig.selectSingleMode(c.mode.front() == "1" ? 1 : 4,
                c.mode.front() == "1" ? "Stationary.txt" : "CVA.txt", c.mode);
        rig.state.setSetValueRequest({0.3, 0});
        rig.startThread();
        ASSERT_TRUE(rig.post(1, Action::StartWork));
        ASSERT_TRUE(rig.waitWorking(1));
        ASSERT_TRUE(rig.post(1, c.action));
        // The change takes the place of the StartWork request for a moment. Had it stayed there,
        // or turned into Stop, the thread would no longer treat the channel as one at work.
        EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::StartWork, 1}));
        EXPECT_TRUE(rig.logged(c.line));
        EXPECT_EQ(countOf(rig.servedCommands(), c.command), 1U);
        // The count is taken after the change was accepted. With more than 20 points beyond it,
        // the last one was certainly recorded under the new setting, and the job is shown to be
        // alive.
        const std::size_t before = rig.instrument.writtenPoints(1).size();
        ASSERT_TRUE(
                rig.waitFor([&] { return rig.instrument.writtenPoints(1).size() > before + 20; }));
        const auto points = rig.instrument.writtenPoints(1);
        if (c.action == Action::SetValue) {
            EXPECT_NEAR(points.back().E, 0.3, 1e-9);
            // The instrument receives the potential in microvolts: 0.3 V becomes 300000.
            EXPECT_EQ(rig.instrument.channel(1).SetPotentialCode, 300000);
        } else if (c.action == Action::ReverseSweep) {
            EXPECT_EQ(rig.instrument.channel(1).Reversals, 1);
        } else {
            EXPECT_EQ(rig.instrument.channel(1).StopsAtCycleEnd, 1);
        }
    }
}

// One action both pauses and resumes. The work states seen here are 7 for paused and 2 for
// working.
TEST(DeviceThread, PauseResumeAndNextStep)
{
    ThreadRig rig;
    rig.writeFile("step1.txt", test::stationaryMode(0.1, 60));
    rig.writeFile("step2.txt", test::stationaryMode(0.2, 60));
    rig.jobs.update([](techniques::JobState &job) {
        job.ProgrammerMode = 1;
        job.StepModeKinds[1] = 1;
        job.StepModeKinds[2] = 1;
        job.ProgrammerCycles = 1;
    });
    rig.startThread();
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    ASSERT_TRUE(rig.waitWorking(1));

    ASSERT_TRUE(rig.post(1, Action::Pause));
    EXPECT_TRUE(rig.logged("Пауза, канал 1|1"));
    EXPECT_EQ(rig.instrument.channel(1).WorkState, 7);
    ASSERT_TRUE(rig.waitPasses(2));
    // The passes before this reading let the pause settle, and the three after it would bring new
    // points if the job went on. Equal counts then mean that the instrument really stands still
    // while the thread keeps polling it.
    const std::size_t paused = rig.instrument.writtenPoints(1).size();
    ASSERT_TRUE(rig.waitPasses(3));
    EXPECT_EQ(rig.instrument.writtenPoints(1).size(), paused);
    EXPECT_EQ(rig.state.ChannelWorkState[1].load(), 7);

    ASSERT_TRUE(rig.post(1, Action::Pause));
    EXPECT_EQ(rig.instrument.channel(1).WorkState, 2);
    ASSERT_TRUE(rig.post(1, Action::NextStep));
    EXPECT_TRUE(rig.logged("Следующий, канал 1|1"));
    ASSERT_TRUE(rig.waitFor([&] { return rig.instrument.channel(1).StepNumber == 2; }));
    // Waiting until points of step 2 are in the store makes sure that the stop below falls inside
    // step 2. Stopping earlier could leave nothing of that step to compare.
    ASSERT_TRUE(rig.waitFor([&] { return rig.store.step(1, 1, 2).DcPointCount > 5; }));
    // The end of step 1 is known while step 2 still runs, so it came with the streamed data and
    // not with the final download.
    EXPECT_EQ(rig.store.step(1, 1, 1).StepEndText, "Шаг завершен пользователем NEXT");

    rig.state.Requests.post(1, Action::Stop);
    ASSERT_EQ(rig.waitFinished(), 1);
    const auto written = rig.instrument.writtenPoints(1);
    test::expectStepMatches(rig.store.step(1, 1, 1), written, 0, 1, 1);
    test::expectStepMatches(rig.store.step(1, 1, 2), written, 0, 1, 2);
}

TEST(DeviceThread, AnOverheatedChannel)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.startStationaryRun(0.2, 60));

    // The instrument's protection ends the run: it is downloaded and queued as any other.
    rig.instrument.overheat(1);
    ASSERT_EQ(rig.waitFinished(), 1);
    test::expectStepMatches(rig.store.step(1, 1, 1), rig.instrument.writtenPoints(1), 0, 1, 1);
    EXPECT_EQ(rig.state.Signals.lastStepEndText(1),
            "Последний Шаг завершен перегревом прибора (возможно стоит снизить нагрузку на прибор "
            "по току и мощности)");

    // While it stays hot a start is not taken, and nothing reaches the instrument.
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.ChannelOverheat[1].load() == 1; }));
    rig.instrument.clearServed();
    rig.state.Requests.post(1, Action::StartWork);
    ASSERT_TRUE(rig.waitPasses(3));
    // The refused start stays in place with 0, not taken. This differs from a start with a bad job
    // file, which is taken and then ends in Stop.
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::StartWork, 0}));
    // Erasing, command 3, opens every start sequence checked in these tests, so its absence shows
    // that the start did not get as far as the instrument's memory.
    EXPECT_EQ(countOf(rig.servedCommands(), 3), 0U);
}

TEST(DeviceThread, MonitoringSwitchesTheExternalCellAndPollsTheFullStatus)
{
    ThreadRig rig;
    // 150000 microvolts in the instrument must come out as 0.15 V in the status ring.
    rig.instrument.update(1, [](sim::SimChannel &c) { c.PotentialMicrovolts = 150000; });
    rig.startThread();
    ASSERT_TRUE(rig.post(1, Action::Monitor));
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::Monitor, 1}));
    ASSERT_TRUE(rig.waitFor([&] { return rig.instrument.channel(1).ExternalCell == 1; }));
    EXPECT_TRUE(rig.logged("Запускаю мониторинг, канал 1|1"));
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.statusRing(1).Count >= 3; }));
    EXPECT_NEAR(rig.state.statusRing(1).Potential[1], 0.15, 1e-9);
    EXPECT_EQ(rig.state.Signals.ChannelChanged[1].load(), 1);

    ASSERT_TRUE(rig.post(1, Action::Stop));
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::Stop, 1}));
    ASSERT_TRUE(rig.waitFor([&] { return rig.instrument.channel(1).ExternalCell == 0; }));
    EXPECT_TRUE(rig.logged("Останавливаю мониторинг, канал 1|1"));
    // Ending the monitoring switches the external cell off. The stop command 17 belongs to a
    // running job and must not be sent here.
    EXPECT_EQ(countOf(rig.servedCommands(), 17), 0U);
}

TEST(DeviceThread, TheOpenCircuitPotential)
{
    // The line's number carries the regional decimal mark the windows handed over.
    const std::vector<std::pair<char, std::string>> cases{
            {'.', "Потенциал РЦ, канал 1: -0.1235 В|1"},
            {',', "Потенциал РЦ, канал 1: -0,1235 В|1"},
    };
    for (const auto &[separator, line] : cases) {
        SCOPED_TRACE(line);
        ThreadRig rig;
        rig.state.DecimalSeparator = separator;
        // -123456 microvolts are -0.123456 V. The stored value keeps all the digits, while the log
        // line rounds to four decimals, -0.1235, and takes the decimal mark from the state.
        rig.instrument.update(1, [](sim::SimChannel &c) { c.PotentialMicrovolts = -123456; });
        rig.startThread();
        rig.instrument.clearServed();
        rig.state.Requests.post(1, Action::MeasureOcp);
        // A measurement has no stop of its own: once done, the thread puts the channel back to a
        // taken Stop, which is what the test waits for.
        ASSERT_TRUE(rig.waitFor([&] {
            return rig.state.Requests.get(1) == ChannelRequest{Action::Stop, 1};
        }));
        EXPECT_NEAR(rig.state.OcpValue.load(), -0.123456, 1e-12);
        EXPECT_TRUE(rig.logged(line));
        const Commands served = rig.servedFrom(6, 3);
        // The readings, command 7, stand between two commands 6, and the external cell is off
        // afterwards. Without the second one the cell could stay connected after the measurement.
        EXPECT_EQ(served, (Commands{6, 7, 6}));
        EXPECT_EQ(rig.instrument.channel(1).ExternalCell, 0);
    }
}

TEST(DeviceThread, AnOpenCircuitPotentialWithoutReadingsIsReportedAndNotSet)
{
    ThreadRig rig;
    rig.startThread();
    // A value from an earlier measurement. It must survive the failure unchanged, so that a
    // missing reading is told by OcpFailed and not by a made-up potential.
    rig.state.OcpValue = 0.25;
    rig.sim().onCommand(7, [](sim::Exchange &) {}); // the readings never come
    rig.state.Requests.post(1, Action::MeasureOcp);
    ASSERT_TRUE(rig.waitFor([&] {
        return rig.state.Requests.get(1) == ChannelRequest{Action::Stop, 1};
    }));
    EXPECT_EQ(rig.state.OcpFailed.load(), 1);
    EXPECT_EQ(rig.state.OcpValue.load(), 0.25);
    EXPECT_TRUE(rig.logged("Потенциал РЦ, канал 1 не измерен|1"));
}

// Spoils a different file in each case and checks that the start is given up before the instrument
// is touched, with one message that names the file, and that the thread goes on serving the other
// channel.
TEST(DeviceThread, ABadJobFileAbandonsTheStartOnly)
{
    struct Case
    {
        const char *name;
        std::string file; ///< the bad file under "CfgFiles"
        std::function<void(ThreadRig &)> select; ///< chooses the job and spoils the file
    };

    // Writes a sound job first. The cases spoil it afterwards, and the order matters, since
    // selecting the mode writes the file anew and would mend it.
    const auto single = [](ThreadRig &rig) {
        rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 0.3));
    };
    const std::vector<Case> cases{
            {"limits", "Def.txt",
                    [&](ThreadRig &rig) {
                        single(rig);
                        std::filesystem::remove(rig.folder / "CfgFiles" / "Def.txt");
                    }},
            {"mode file", "Stationary.txt",
                    [&](ThreadRig &rig) {
                        single(rig);
                        rig.writeFile("Stationary.txt", {"1", "1", "x"});
                    }},
            {"step file", "step2.txt",
                    [](ThreadRig &rig) {
                        rig.writeFile("step1.txt", test::stationaryMode(0.1, 0.3));
                        rig.jobs.update([](techniques::JobState &job) {
                            job.ProgrammerMode = 1;
                            job.StepModeKinds[1] = 1;
                            job.StepModeKinds[2] = 1;
                            job.ProgrammerCycles = 1;
                        });
                    }},
            {"programmer file of a plan row", "short.vpf",
                    [](ThreadRig &rig) {
                        // The file ends inside the head of its first step: cycles and skip are
                        // there, then two of the four lines that open a step, and no mode lines at
                        // all.
                        const auto file = rig.writeFile("short.vpf", {"1", "0", "1", "1"});
                        rig.jobs.update([&](techniques::JobState &job) {
                            job.SchedulerMode = 1;
                            job.PlanTable[2] = techniques::PlanRow{1, 2, file.string(), 1, 0, 0, 0};
                        });
                    }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two boards are fitted so that channel 2 can take a request after channel 1 was refused.
        ThreadRig rig(InstrumentSetup::eightChannel({16, 16, 0, 0, 0, 0, 0, 0}));
        c.select(rig);
        rig.startThread();
        rig.instrument.clearServed();
        ASSERT_TRUE(rig.post(1, Action::StartWork));
        // The request is taken although the job cannot start. Ending in Stop keeps the thread from
        // trying the same bad file again on every pass.
        EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::Stop, 1}));
        // Nothing reached the instrument: its memory keeps the last run.
        EXPECT_EQ(countOf(rig.servedCommands(), 3), 0U);
        rig.collectLog();
        // Lines ending in "|1" count as messages for the user. Lines of a restored link are left
        // out, because a reconnection has nothing to do with the job file and would upset the
        // count.
        const auto memoLines =
                std::count_if(rig.log.begin(), rig.log.end(), [](const std::string &line) {
                    return line.ends_with("|1") && !test::lineOfARestoredLink(line);
                });
        // One message in all and one message naming the file: together they mean that the only
        // message is the one that names it.
        const auto refusals = std::count_if(rig.log.begin(), rig.log.end(), [&](const auto &line) {
            return line.ends_with("|1") && line.find(c.file) != std::string::npos;
        });
        EXPECT_EQ(memoLines, 1);
        EXPECT_EQ(refusals, 1);
        EXPECT_TRUE(rig.thread->running());

        // The other channel is still served.
        ASSERT_TRUE(rig.post(2, Action::Monitor));
        ASSERT_TRUE(rig.waitFor([&] { return rig.instrument.channel(2).ExternalCell == 1; }));
    }
}

// The job file is read at each start, so putting it back is enough. Neither the thread nor the job
// selection has to be renewed after the refusal.
TEST(DeviceThread, AStartGoesAheadOnceItsFileIsBack)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 0.3));
    std::filesystem::remove(rig.folder / "CfgFiles" / "Stationary.txt");
    rig.startThread();
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::Stop, 1}));
    rig.writeFile("Stationary.txt", test::stationaryMode(0.1, 0.3));
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    ASSERT_EQ(rig.waitFinished(), 1);
    test::expectStepMatches(rig.store.step(1, 1, 1), rig.instrument.writtenPoints(1), 0, 1, 1);
}

// Runs two channels of one chassis at the same time with different jobs and cells, so that data
// assigned to the wrong channel would show up as wrong points and not pass unnoticed.
TEST(DeviceThread, EightChannelsRunTogether)
{
    ThreadRig rig(InstrumentSetup::eightChannel({16, 16, 16, 0, 0, 0, 0, 0}));
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.15, 3));
    // Channel 3 keeps the default cell. With 500 Ohm on channel 1 the two currents differ in size
    // as well as in sign.
    rig.instrument.setCell(1, sim::Cell{500.0, 1e-6});
    rig.startThread();
    rig.instrument.clearServed();
    ASSERT_TRUE(rig.post(3, Action::StartWork));
    ASSERT_TRUE(rig.waitWorking(3));
    EXPECT_TRUE(rig.logged("Запускаю работу в канале 3|1"));
    const std::vector<sim::Instrument::Served> start = rig.instrument.served();
    auto erase =
            std::find_if(start.begin(), start.end(), [](const auto &s) { return s.command == 3; });
    // The entry before the erase is read next, so an erase at the very start of the list has to
    // stop the test.
    ASSERT_NE(erase, start.begin());
    // On a chassis the channel is selected, command 20, right before the erase. An erase without
    // it would hit whichever channel was selected last.
    EXPECT_EQ(*(erase - 1), (sim::Instrument::Served{20, 3}));
    std::vector<sim::Instrument::Served> sequence(erase, std::min(erase + 6, start.end()));
    EXPECT_EQ(sequence,
            (std::vector<sim::Instrument::Served>{
                    {3, 3}, {10, 3}, {15, 3}, {42, 3}, {11, 3}, {16, 3}}));
    // Channel 1 runs another job on another cell: each channel's data stay its own.
    rig.writeFile("Stationary.txt", test::stationaryMode(-0.2, 2));
    ASSERT_TRUE(rig.post(1, Action::StartWork));

    std::vector<int> finished;
    for (int n = 0; n < 2; ++n) {
        auto ch = rig.waitFinished();
        ASSERT_TRUE(ch.has_value());
        finished.push_back(*ch);
    }
    // Which of the two runs ends first is not fixed, so the channels are sorted before they are
    // compared.
    std::sort(finished.begin(), finished.end());
    EXPECT_EQ(finished, (std::vector<int>{1, 3}));
    for (int ch : {1, 3})
        test::expectStepMatches(
                rig.store.step(ch, 1, 1), rig.instrument.writtenPoints(ch), 0, 1, 1);
    // Channel 2 has a board but no job, and nothing of its neighbours' data may land in its store.
    EXPECT_EQ(rig.store.step(2, 1, 1).DcPointCount, 0);
}

// Checks the impedance twice: the decoded points against what the instrument wrote, and what it
// wrote against the formula for the cell.
TEST(DeviceThread, AnImpedanceRun)
{
    ThreadRig rig;
    rig.instrument.setCell(1, sim::Cell{2000.0, 1e-6});
    // A frequency every third of a second, so that the polls find the analyser at work.
    rig.selectSingleMode(8, "Z.txt", test::impedanceMode(0.0, 10.0, 10000.0, 13, 3));
    // The live window shows its impedance view: the polls ask it for the analyser's progress.
    rig.state.AcMode = 1;
    rig.startThread();
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    ASSERT_EQ(rig.waitFinished(), 1);
    EXPECT_EQ(rig.state.Signals.ImpedanceProgress.load(), 1);
    // With the impedance view open, the polls signal progress of the analyser in place of changed
    // readings, so this flag has to stay down for the whole run.
    EXPECT_EQ(rig.state.Signals.ReadingsChanged.load(), 0);
    EXPECT_TRUE(rig.logged("Синусоида, ошибок 0|0"));
    EXPECT_TRUE(std::any_of(rig.log.begin(), rig.log.end(), [](const std::string &line) {
        return line.starts_with("Информация об импедансе, Частота ")
                && line.ends_with(", ошибок 0|0");
    }));
    const auto written = rig.instrument.writtenImpedance(1);
    ASSERT_EQ(written.size(), 13U);
    const device::StepData step = rig.store.step(1, 1, 1);
    ASSERT_EQ(step.AcPointCount, 13);
    for (std::size_t k = 0; k < written.size(); ++k) {
        SCOPED_TRACE(k);
        // Points of a step are numbered from 1, the written ones from 0.
        auto point = step.acPoint(static_cast<std::int32_t>(k + 1));
        ASSERT_TRUE(point.has_value());
        EXPECT_NEAR(point->F, written[k].F, 1e-6 * written[k].F);
        // The relative part allows for the rounding of the recorded format. The small absolute
        // part keeps the check usable when a component is close to zero.
        EXPECT_NEAR(point->Re, written[k].Re, 1e-5 * std::abs(written[k].Re) + 1e-6);
        EXPECT_NEAR(point->Im, written[k].Im, 1e-5 * std::abs(written[k].Im) + 1e-6);
        // R parallel to C: the impedance the cell has at that frequency, to the components'
        // rounding.
        const double w = 2.0 * std::numbers::pi * written[k].F;
        // The impedance is R / (1 + jwRC). At 10 Hz w is about 62.8 and wRC about 0.126, which
        // gives roughly 1969 - 247j Ohm.
        const std::complex<double> z = 2000.0 / std::complex<double>(1.0, w * 2000.0 * 1e-6);
        // The tolerance follows the magnitude and not the component. At 10 kHz the real part is
        // only about 0.13 Ohm beside an imaginary part of about -15.9, so a tolerance taken from
        // the real part alone would be far too tight.
        EXPECT_NEAR(written[k].Re, z.real(), 1e-6 * std::abs(z));
        EXPECT_NEAR(written[k].Im, z.imag(), 1e-6 * std::abs(z));
    }
    EXPECT_EQ(step.StepEndText, "Шаг завершен последней частотой импеданса");
    // The DC points recorded at every frequency arrive with the step, more at low frequencies:
    // one a frequency above about 3 kHz, twenty below about 24 Hz.
    const auto points = rig.instrument.writtenPoints(1);
    // 13 frequencies with one point each would give 13. More than 20 + 13 = 33 can be reached only
    // if the low frequencies record many points each.
    EXPECT_GT(points.size(), 20U + written.size());
    test::expectStepMatches(step, points, 0, 1, 1);
}

// Taking the port ends the polling but not the thread: it goes on making passes, sends nothing in
// them, and resumes once PollingEnabled is set again.
TEST(DeviceThread, APortTakenByAWindowIsLeftAlone)
{
    ThreadRig rig;
    rig.startThread();
    rig.link.takePortFromThread();
    EXPECT_EQ(rig.state.PollingEnabled.load(), 0);
    // What the thread sends shows at the port at once; on a loaded machine the instrument may
    // still be serving what the last pass sent when the port was taken.
    const std::uint64_t sent = rig.link.SentByteCount.load();
    // Passes that find the port taken; a thread that ended (its link lost) makes none.
    ASSERT_TRUE(rig.waitPasses(3));
    EXPECT_EQ(rig.link.SentByteCount.load(), sent) << rig.seen();
    rig.instrument.clearServed();
    rig.state.PollingEnabled = 1;
    ASSERT_TRUE(rig.waitFor([&] { return !rig.instrument.served().empty(); }));
}

// A disconnection must not wait for replies that will not come, and it must not end the job, which
// runs on in the instrument.
TEST(DeviceThread, StopsPromptlyWhenDisconnected)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 60));
    rig.startThread();
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    ASSERT_TRUE(rig.waitPasses(2));
    const auto begin = std::chrono::steady_clock::now();
    // Both are set before stop(), so that a wait for a reply already under way gives up at once.
    // In the other order, stop() would have to sit out the timeout.
    rig.state.LinkUp = 0;
    rig.link.ReplyTimeout = 0;
    rig.thread->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_FALSE(rig.thread->running());
    // The port is the caller's to close now; the job goes on in the instrument.
    rig.link.ClosePort();
    EXPECT_TRUE(rig.instrument.runActive(1));
}

// The instrument goes on writing while the data are read. A download that chased the moving end
// would not finish, so it takes the write pointer from the status at its beginning and stops
// there.
TEST(DeviceThread, ALoadOfABusyChannelEndsAtItsWritePointer)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.startStationaryRun(0.1, 60));
    ASSERT_TRUE(rig.waitFor([&] { return rig.instrument.writtenPoints(1).size() > 300; }));

    rig.instrument.clearServed();
    ASSERT_TRUE(rig.post(1, Action::LoadData));
    ASSERT_EQ(rig.waitFinished(), 1);
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::Stop, 1}));
    // The download read what was written when it began, a few blocks, not the whole memory.
    const std::int32_t read = rig.state.DataReadPointer[1].load();
    EXPECT_EQ(read, rig.state.channelStatus(1).WritePointer);
    // A block has 900 bytes. For 4000 bytes read, 4000 / 900 + 2 = 6 requests are allowed: four
    // full blocks, one partial and one to spare.
    EXPECT_LE(countOf(rig.servedCommands(), 5), static_cast<std::size_t>(read / 900 + 2));
    const auto written = rig.instrument.writtenPoints(1);
    const device::StepData step = rig.store.step(1, 1, 1);
    ASSERT_GT(step.DcPointCount, 300);
    // Also protects the range built below: the store may hold fewer points than the instrument has
    // written by now, but with more of them the end iterator would lie outside the vector.
    ASSERT_LT(static_cast<std::size_t>(step.DcPointCount), written.size() + 1);
    test::expectStepMatches(step,
            std::vector<sim::WrittenPoint>(
                    written.begin(), written.begin() + static_cast<long>(step.DcPointCount)),
            0, 1, 1);
}

TEST(DeviceThread, BoardsOfTheFirstTypeAreReadAgainFromTheStart)
{
    ThreadRig rig(InstrumentSetup::eightChannel({1, 1, 0, 0, 0, 0, 0, 0}));
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3));
    rig.startThread();
    // The second run has the same length but another sign. If the read position or the decoded
    // data of the first run were kept, the second comparison would fail.
    for (double volts : {0.1, -0.3}) {
        SCOPED_TRACE(volts);
        // Each start reads its run from the first byte, also on boards that take no comment.
        rig.writeFile("Stationary.txt", test::stationaryMode(volts, 3));
        rig.instrument.clearServed();
        ASSERT_TRUE(rig.post(2, Action::StartWork));
        ASSERT_EQ(rig.waitFinished(), 2);
        // These boards take no comment, so the start must do without command 42 and still reset
        // the reading position.
        EXPECT_EQ(countOf(rig.servedCommands(), 42), 0U);
        const auto written = rig.instrument.writtenPoints(2);
        ASSERT_EQ(written.size(), 300U);
        test::expectStepMatches(rig.store.step(2, 1, 1), written, 0, 1, 1);
        EXPECT_TRUE(rig.logged("Канал: 2, загрузка %: 0, ошибок: 0|0"));
    }
}

TEST(DeviceThread, AStartTheInstrumentTookStaysStartedWhenTheLinkIsClosed)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 60));
    rig.startThread();
    rig.state.Requests.post(1, Action::StartWork);
    // The start is acknowledged; the disconnection comes in the pause that follows it.
    ASSERT_TRUE(rig.waitFor([&] { return rig.logged("Запуск работы, ошибок 0|0"); }));
    rig.state.LinkUp = 0;
    rig.link.ReplyTimeout = 0;
    rig.thread->stop();
    EXPECT_TRUE(rig.instrument.runActive(1));
    // The request stays a taken StartWork, in line with the job that goes on in the instrument.
    // Stop would claim that the channel is idle.
    EXPECT_EQ(rig.state.Requests.get(1), (ChannelRequest{Action::StartWork, 1}));
    rig.collectLog();
    // The refusal message begins with these words. A disconnection after an accepted start must
    // not be reported as a start that failed.
    EXPECT_EQ(std::count_if(rig.log.begin(), rig.log.end(),
                      [](const std::string &line) { return line.starts_with("Работа в канале"); }),
            0);
}

// Checks the size of one stream request on both sides of the lower limit and at the upper limit of
// each instrument family, down to the bytes sent.
TEST(DataTransfer, StreamRequestsAskForWhatIsPendingUpToTheLimit)
{
    struct Case
    {
        const char *name;
        bool eight;
        std::int32_t pending;
        std::int32_t asked; ///< 0: no request
    };

    for (const Case &c : {Case{"11 bytes", false, 11, 0}, Case{"12 bytes", false, 12, 12},
                 Case{"family 2", false, 5000, 450}, Case{"family 1", true, 5000, 220}}) {
        SCOPED_TRACE(c.name);
        ThreadRig rig(c.eight ? InstrumentSetup::eightChannel() : InstrumentSetup::oneChannel());
        // Records of a tag without effect, so every byte is data.
        std::vector<std::uint8_t> memory;
        // 1000 records of five bytes make 5000, so the largest pending amount among the cases is
        // really there to be read.
        for (int i = 0; i < 1000; ++i)
            memory.insert(memory.end(), {21, 1, 2, 3, static_cast<std::uint8_t>(i)});
        rig.instrument.appendData(1, memory);
        device::ChannelStatus status;
        // No thread runs in this test, so the pending amount is set by hand: with the read pointer
        // at 0 it equals the write pointer.
        status.WritePointer = c.pending;
        rig.state.setChannelStatus(1, status);
        Transfer transfer(rig);
        rig.sim().clearReceived();
        // Having too little to ask for is a success as well: with 11 bytes pending the call
        // returns true and sends nothing. False is kept for a transfer that failed.
        EXPECT_TRUE(transfer.transfer.StreamPendingData(1));
        const auto all = rig.sim().received();
        if (c.asked == 0) {
            EXPECT_TRUE(all.empty());
            continue;
        }
        // The chassis has the channel selected first.
        const std::vector<std::uint8_t> received(std::find(all.begin(), all.end(), 40), all.end());
        ASSERT_EQ(received.size(), 8U);
        // The amount travels with its high byte first: 450 is sent as 1 and 194, since 1 * 256 +
        // 194 = 450.
        EXPECT_EQ(received[2] * 256 + received[3], c.asked);
        // The read pointer moves by what was asked for and received, not by what was pending. The
        // rest waits for the next request.
        EXPECT_EQ(rig.state.DataReadPointer[1].load(), c.asked);
        EXPECT_TRUE(rig.logged(
                "Отгрузка данных, канал: 1, объем: " + std::to_string(c.asked) + ", ошибок: 0|0"));
    }
}

TEST(DeviceThread, AReconnectionSelectsTheChannelAgainBeforeTheRepeat)
{
    // The refresh after a reconnection selects every channel of the chassis in turn; an erase
    // repeated on the last of them would wipe another channel's run.
    ThreadRig rig(InstrumentSetup::eightChannel());
    device::LinkRetries retries(rig.link, rig.state, rig.config, rig.commands);
    // Selects a channel that is not the last of the chassis, so that a selection left over from
    // the refresh can be told from the right one.
    ASSERT_EQ(rig.commands.SelectChannel(3), 0);
    rig.instrument.clearServed();
    rig.sim().injectFault(sim::Fault::Silence);
    EXPECT_EQ(retries.retryEraseDeviceMemory(), 0);
    std::vector<sim::Instrument::Served> erased;
    for (const auto &served : rig.instrument.served())
        if (served.command == 3)
            erased.push_back(served);
    // Two erases were served, both on channel 3. The silence swallowed the reply and not the
    // command, so the repeat erases the same memory again, which does no harm as long as the
    // channel is the same.
    EXPECT_EQ(erased, (std::vector<sim::Instrument::Served>{{3, 3}, {3, 3}}));
    EXPECT_EQ(rig.instrument.selectedChannel(), 3);
}

TEST(DeviceThread, AProgramTheInstrumentDoesNotTakeIsNotStarted)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3));
    // An answer other than the one expected for a loaded program, given each time. The instrument
    // does reply, so this is a refusal and not a lost link.
    rig.instrument.workPrograms().setAcknowledgement({1, 2, 3, 7});
    rig.startThread();
    rig.instrument.clearServed();
    rig.state.Requests.post(1, Action::StartWork);
    ASSERT_TRUE(rig.waitFor([&] {
        return rig.state.Requests.get(1) == ChannelRequest{Action::Stop, 1};
    }));
    EXPECT_TRUE(rig.logged("Работа в канале 1 не запущена: прибор не подтвердил команду|1"));
    // Loaded, refused, reconnected, loaded again and refused again: no start follows.
    const Commands served = rig.servedCommands();
    EXPECT_EQ(countOf(served, 11), 2U);
    EXPECT_EQ(countOf(served, 16), 0U);
    ASSERT_TRUE(rig.waitPasses(2));
    EXPECT_FALSE(rig.state.Signals.hasFinishedChannel());
    // The reconnection in between succeeds, so the refusal ends the start but not the connection.
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
}

TEST(DataTransfer, ABadBlockIsAskedAgainAfterTheReconnection)
{
    ThreadRig rig;
    const sim::JobRun run = recordFinishedRun(rig);
    const auto size = static_cast<std::int32_t>(rig.instrument.channel(1).WritePointer);
    Transfer transfer(rig);
    // The constants' reply and the first block arrive spoiled.
    rig.sim().injectFault(sim::Fault::WrongChecksum, 0, 2);
    EXPECT_EQ(transfer.transfer.DownloadChannelData(1, size), 0);
    EXPECT_EQ(rig.state.DataReadPointer[1].load(), size);
    test::expectStepMatches(rig.store.step(1, 1, 1), run.points(), 0, 1, 1);
    rig.collectLog();
    // The order shows how the block is recovered: it fails, the link is restored, the same block
    // is asked again, and the count of errors for the channel goes back to 0. The progress moves
    // on only after the block was read well.
    const std::vector<std::string> expected{"Загрузка пакета данных, ошибок: 1|0",
            "Задание активного канала, повторная попытка 0|0",
            "! Восстановление связи с прибором, попытка 1|1", " ! Связь с прибором восстановлена|1",
            "Канал: 1, загрузка %: 0, ошибок: 1|0", "Загрузка пакета данных, ошибок: 0|0",
            "Канал: 1, загрузка %: 0, ошибок: 0|0", "Загрузка пакета данных, ошибок: 0|0",
            "Канал: 1, загрузка %: 0.02, ошибок: 0|0"};
    const std::vector<std::string> log = test::withoutFailedAttempts(rig.log);
    const auto first = std::find(log.begin(), log.end(), expected.front());
    // The length is cut to what the log holds, so a log that is too short fails in the comparison
    // and is not read past its end.
    const auto count = std::min<long>(static_cast<long>(expected.size()), log.end() - first);
    EXPECT_EQ(std::vector<std::string>(first, first + count), expected);
    EXPECT_EQ(rig.state.Signals.takeFinishedChannel(), 1);
    EXPECT_FALSE(rig.state.Signals.hasFinishedChannel());
}

// A chassis that missed a selection answers for the channel selected before. Data asked for in
// that state would be stored as another channel's run, so no stream or block request may go out
// until the selection is confirmed.
TEST(DataTransfer, NoDataAreAskedWhileTheChannelsSelectionIsInDoubt)
{
    for (bool download : {false, true}) {
        SCOPED_TRACE(download ? "download" : "stream");
        ThreadRig rig(InstrumentSetup::eightChannel({16, 16, 0, 0, 0, 0, 0, 0}));
        const sim::JobRun run = recordFinishedRun(rig);
        const auto size = static_cast<std::int32_t>(rig.instrument.channel(1).WritePointer);
        // Channel 2 holds records of its own; channel 1's run was last streamed before.
        rig.instrument.appendData(2, std::vector<std::uint8_t>(3000, 21));
        device::ChannelStatus status;
        status.WritePointer = size;
        rig.state.setChannelStatus(1, status);
        // Leaves channel 2 as the one the chassis falls back to when the next selection is missed.
        ASSERT_EQ(rig.commands.SelectChannel(2), 0);
        Transfer transfer(rig);
        rig.instrument.clearServed();
        // The chassis misses the selection of channel 1 and goes on serving channel 2.
        rig.instrument.missSelections(1);
        if (!download) {
            // The stream gives up for this pass without moving the read pointer, so the next call
            // begins at the same byte. The download below recovers on its own and still returns 0.
            EXPECT_FALSE(transfer.transfer.StreamPendingData(1));
            EXPECT_EQ(rig.state.DataReadPointer[1].load(), 0);
            // The loop ends because a successful call moves the read pointer, and a failed one
            // ends the test. What is left at or below the threshold is not streamed and comes with
            // the download.
            while (size - rig.state.DataReadPointer[1].load()
                    > device::DataTransfer::StreamThreshold)
                ASSERT_TRUE(transfer.transfer.StreamPendingData(1));
        }
        EXPECT_EQ(transfer.transfer.DownloadChannelData(1, size), 0);
        EXPECT_EQ(rig.state.DataReadPointer[1].load(), size);
        test::expectStepMatches(rig.store.step(1, 1, 1), run.points(), 0, 1, 1);
        const auto served = rig.instrument.served();
        // Looks at the channel that actually served the request and not at the one the caller had
        // in mind, which is the only place where a missed selection shows.
        EXPECT_EQ(std::count_if(served.begin(), served.end(),
                          [](const auto &s) {
                              return (s.command == 40 || s.command == 5) && s.channel != 1;
                          }),
                0);
    }
}

// With no end given, the decoder's finding of the end marker is what stops the download.
TEST(DataTransfer, ADownloadWithoutAKnownEndStopsAtTheEndMarker)
{
    ThreadRig rig;
    const sim::JobRun run = recordFinishedRun(rig);
    Transfer transfer(rig);
    rig.instrument.clearServed();
    EXPECT_EQ(transfer.transfer.DownloadChannelData(1), 0);
    EXPECT_EQ(countOf(rig.servedCommands(), 5), 3U);
    // Without a known end whole blocks are read, so the pointer stands at 2700, the end of the
    // third block, and not at the end of the data as it does when the size is passed in.
    EXPECT_EQ(rig.state.DataReadPointer[1].load(), 3 * 900);
    test::expectStepMatches(rig.store.step(1, 1, 1), run.points(), 0, 1, 1);
    EXPECT_TRUE(rig.logged("Канал: 1, загрузка %: 0, ошибок: 0|0"));
    EXPECT_EQ(rig.state.Signals.takeFinishedChannel(), 1);
}

// The upper bound of a level belongs to it: 200 pending bytes are level 1 and 201 are level 2. The
// pairs stand on both sides of each step, and above 70000 the level stays at 6.
TEST(DeviceThread, TheDataRateLevelOfThePendingBytes)
{
    const std::vector<std::pair<std::int64_t, std::int32_t>> cases{{0, 1}, {200, 1}, {201, 2},
            {440, 2}, {441, 3}, {4500, 3}, {4501, 4}, {18000, 4}, {18001, 5}, {70000, 5},
            {70001, 6}, {4'100'000, 6}};
    for (const auto &[pending, level] : cases) {
        SCOPED_TRACE(pending);
        EXPECT_EQ(device::TDataThread::dataRateLevel(pending), level);
    }
}

// An unreadable block is taken for the end of the data when no end is known, and the download
// succeeds. With a reported end the same block is a gap and the download fails, as the next test
// shows.
TEST(DataTransfer, ADownloadPastDataWithoutAnEndMarkerEndsWithWhatWasRead)
{
    // The status read failed, so the download has no end but the marker, which the memory lacks:
    // the block after the data is all zeros, which no frame may be.
    ThreadRig rig;
    const sim::JobRun run = recordFinishedRun(rig, false);
    Transfer transfer(rig);
    rig.instrument.clearServed();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(transfer.transfer.DownloadChannelData(1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // Three blocks of data, then the fourth asked once and again after each of three
    // reconnections.
    EXPECT_EQ(countOf(rig.servedCommands(), 5), 3U + 4U);
    // The fourth block was refused and does not count, so the pointer stays where the good data
    // stop.
    EXPECT_EQ(rig.state.DataReadPointer[1].load(), 3 * 900);
    test::expectStepMatches(rig.store.step(1, 1, 1), run.points(), 0, 1, 1);
    EXPECT_TRUE(rig.logged("Канал: 1, загрузка остановлена: блок по адресу 2700 не читается|1"));
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
    EXPECT_EQ(rig.state.Signals.takeFinishedChannel(), 1);
    EXPECT_FALSE(rig.state.Signals.hasFinishedChannel());
}

// Fails the same load twice, once by a direct call and once through the thread, then lets the
// block through and checks that nothing of the run was lost by the failures.
TEST(DeviceThread, ALoadThatMissesABlockBeforeTheReportedEndFailsAndLeavesTheDataToLoadAgain)
{
    ThreadRig rig;
    const sim::JobRun run = recordFinishedRun(rig);
    const auto size = static_cast<std::int32_t>(rig.instrument.channel(1).WritePointer);
    rig.instrument.withholdBlock(900);
    {
        // The download fails rather than hand over the blocks before the gap as the whole run:
        // the rest stays in the instrument, and reading goes on from the gap.
        Transfer transfer(rig);
        // The size is known here, so stopping at 900 is a failure, 1, even though the first block
        // was read well.
        EXPECT_EQ(transfer.transfer.DownloadChannelData(1, size), 1);
        EXPECT_EQ(rig.state.DataReadPointer[1].load(), 900);
        // The channel is queued even after a failed download. Taking it out here also keeps it
        // from being mistaken for the thread's own result below.
        EXPECT_EQ(rig.state.Signals.takeFinishedChannel(), 1);
    }
    rig.startThread();
    rig.state.Requests.post(1, Action::LoadData);
    // The windows see the download under way while the thread tries the block again.
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Downloading[1].load() == 1; }));
    ASSERT_EQ(rig.waitFinished(), 1);
    ASSERT_TRUE(rig.waitFor([&] {
        return rig.state.Requests.get(1) == ChannelRequest{Action::Stop, 1};
    }));
    EXPECT_EQ(rig.state.Downloading[1].load(), 0);
    EXPECT_TRUE(rig.logged("Канал: 1, загрузка остановлена: блок по адресу 900 не читается|1"));
    EXPECT_TRUE(rig.logged("Не удалось загрузить данные из прибора, попробуйте переподключиться и "
                           "загрузить заново|1"));
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
    // The failed load leaves the pointer at the gap, which is what lets a later load go on without
    // losing the part already read.
    EXPECT_EQ(rig.state.DataReadPointer[1].load(), 900);

    // Loaded again once the block reads, the run arrives whole.
    rig.instrument.withholdBlock(std::nullopt);
    rig.state.Requests.post(1, Action::LoadData);
    ASSERT_EQ(rig.waitFinished(), 1);
    EXPECT_EQ(rig.state.DataReadPointer[1].load(), size);
    // The comparison covers the whole run, so it shows that the part read before the gap and the
    // part read after it fit together in the store.
    test::expectStepMatches(rig.store.step(1, 1, 1), run.points(), 0, 1, 1);
}

TEST(DeviceThread, ALoadWithoutAStatusEndsPastDataWithoutAnEndMarker)
{
    ThreadRig rig;
    const sim::JobRun run = recordFinishedRun(rig, false);
    rig.startThread();
    {
        // Between two passes, so that the download's own status read is the one that fails.
        std::lock_guard pass(rig.link.ThreadPassMutex);
        rig.instrument.spoilStatuses(1);
        rig.instrument.clearServed();
        rig.state.Requests.post(1, Action::LoadData);
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(rig.waitFinished(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // The blocks, the block past the data asked four times, and the last block read asked again
    // by each of the three reconnections, to see that the memory still holds it.
    EXPECT_EQ(countOf(rig.servedCommands(), 5), 3U + 4U + 3U);
    test::expectStepMatches(rig.store.step(1, 1, 1), run.points(), 0, 1, 1);
    EXPECT_TRUE(rig.logged("Канал: 1, загрузка остановлена: блок по адресу 2700 не читается|1"));
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
    ASSERT_TRUE(rig.waitFor([&] {
        return rig.state.Requests.get(1) == ChannelRequest{Action::Stop, 1};
    }));
}
