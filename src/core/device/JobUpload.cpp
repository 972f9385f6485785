/*
 * Uploads work programs to one channel and starts them, either for the selected mode or programmer
 * or for the rows of a scheduler plan. Both entry points keep the same order: run the checks,
 * prepare the channel by erasing its memory and old program, send the programs step by step, then
 * start. A step that cannot go on throws Abandon, which the entry point catches, logs unless that
 * was already done, and turns into a Stop request and a false result. The job is read once as a
 * snapshot, so later edits do not mix into a running upload.
 */
#include "core/device/JobUpload.h"

#include "core/common/PositionalFile.h"
#include "core/device/Analyser.h"
#include "core/device/DeviceCommands.h"
#include "core/device/LiveDataStore.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/device/Retries.h"
#include "core/device/WorkProgramImage.h"
#include "core/device/WorkProgramTransmission.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"

#include <atomic>
#include <optional>

namespace ovalis::device {

using techniques::JobState;
using techniques::ModeParameterFile;

namespace {

    constexpr int StepFileLines = 100;
    constexpr int EmptyJobLines = 120;
    constexpr std::uint8_t SingleModeRow = 1;
    constexpr std::uint8_t ProgrammerRow = 2;

} // namespace

/// Why a start cannot go on. `logged` is set when the line that says so is already in the log.
class JobUpload::Abandon
{
public:
    // May be empty when logged is set, because it is then not shown.
    std::string reason;
    bool logged = false;
};

Result<ProgrammerFileJob> ReadProgrammerFileJob(const std::filesystem::path &file)
{
    auto opened = common::PositionalReader::open(file, common::EndOfFile::IsError);
    if (!opened)
        return Error{opened.message()};
    common::PositionalReader &reader = opened.value();
    ProgrammerFileJob job;
    auto cycles = reader.readInteger();
    if (!cycles)
        return Error{cycles.message()};
    auto skip = reader.readInteger();
    if (!skip)
        return Error{skip.message()};
    job.Cycles = *cycles;
    job.Skip = *skip;
    for (ProgrammerFileStep &step : job.Steps) {
        // The number, the description and the memory value are read only to get past them. Values
        // are found by position, so leaving out one read would shift every later value.
        auto number = reader.readText();
        if (!number)
            return Error{number.message()};
        auto kind = reader.readInteger();
        if (!kind)
            return Error{kind.message()};
        auto description = reader.readText();
        if (!description)
            return Error{description.message()};
        auto memory = reader.readReal();
        if (!memory)
            return Error{memory.message()};
        step.ModeKind = *kind;
        for (int line = 0; line < StepFileLines; ++line) {
            auto text = reader.readText();
            if (!text)
                return Error{text.message()};
            step.Lines.push_back(std::move(text).value());
        }
    }
    return job;
}

Status WriteProgrammerStepFile(const std::filesystem::path &file, const ProgrammerFileStep &step)
{
    common::PositionalWriter writer;
    writer.addInteger(step.ModeKind);
    for (std::size_t line = 1; line < step.Lines.size(); ++line)
        writer.addText(step.Lines[line]);
    return writer.writeTo(file);
}

Status WriteEmptyJobFile(const std::filesystem::path &file)
{
    common::PositionalWriter writer;
    for (int line = 0; line < EmptyJobLines; ++line)
        writer.addInteger(0);
    return writer.writeTo(file);
}

std::filesystem::path JobUpload::programFolder() const
{
    return std::filesystem::path(m_parts.state.baseFolder());
}

void JobUpload::log(std::string text, std::uint8_t showInMemo)
{
    m_parts.state.Log.PostLog(std::move(text), showInMemo);
}

void JobUpload::abandon(int ch, const std::string &why)
{
    log("Работа в канале " + std::to_string(ch) + " не запущена: " + why, 1);
}

void JobUpload::checkLink(std::int32_t errors)
{
    // Tested before the error count, so that a lost link is named as the reason even when it also
    // caused errors. Calling with 0 errors checks just the link and the stop request.
    if (m_parts.state.LinkUp.load() != 1 || m_pauses.stopRequested())
        throw Abandon{"связь с прибором прервана"};
    if (errors > 0)
        throw Abandon{"прибор не подтвердил команду"};
}

void JobUpload::checkBuild(const std::filesystem::path &file, std::uint8_t step) const
{
    // The build's progress lines belong to the upload, not to this check.
    std::atomic<std::int32_t> waiting{0};
    DeviceEventLog scratch(waiting);
    // The image itself is dropped; what counts is whether it can be built while the channel still
    // holds its old contents.
    auto image = BuildWorkProgramImage(
            file, step, m_parts.config, m_parts.constants, programFolder(), scratch);
    if (!image)
        throw Abandon{image.message()};
}

void JobUpload::checkProtection() const
{
    // The frame is loaded here to learn early whether it can be. It is sent in prepare only after
    // the memory has been erased, which is too late to find out.
    auto frame = m_commands.loadUserProtection();
    if (!frame)
        throw Abandon{frame.message()};
}

void JobUpload::prepare(int ch)
{
    SharedState &state = m_parts.state;
    LiveDataStore &store = m_parts.store;
    const std::string channel = std::to_string(ch);

    // The program's own view of the previous run is cleared before the first command goes out. A
    // later failure does not bring it back.
    store.channel(ch)->CurrentCycle = 0;
    m_parts.analyser.clearResultFrequency();
    store.clearRunData(ch);
    m_parts.analyser.resetStatus();
    store.FraMessages.clear();
    state.AutosaveDone[ch] = 0;
    state.clearStatusRing(ch);
    store.channel(ch)->PointRing.Count = 0;

    log("Подключаю канал " + channel, 0);
    // The erase, clear and send calls below take no channel number, so the channel has to be
    // selected before them.
    checkLink(m_retries.retrySelectChannel(ch));
    log("Стираю память в канале " + channel, 0);
    // A failed erase throws here, before the started run and the not-saved mark are cleared, so
    // both survive together with data that may still be in the memory.
    checkLink(m_retries.retryEraseDeviceMemory());
    // Whatever run the memory held is gone with it.
    state.setStartedRun(ch, std::nullopt);
    state.ReadNotSaved[ch] = 0;
    forgetMemoryRead(state, m_parts.config, ch);
    log("Стираю рабочую программу в канале " + channel, 0);
    checkLink(m_retries.retryClearWorkProgram());
    log("Загружаю пользовательскую защиту в канале " + channel, 0);
    // Failure comes back as a Status with its line already in the log, so Abandon is marked as
    // logged to avoid a second one.
    Status protection = m_retries.retrySendUserProtection();
    if (!protection)
        throw Abandon{protection.message(), true};
    // No error count came with the protection, so the link and the stop request are checked on
    // their own before going on.
    checkLink(0);
    if (state.ChannelBoardType[ch].load() > 1) {
        log("Загружаю комментарий в канале " + channel, 0);
        checkLink(m_retries.retrySendComment());
    }
    // Whatever the board, the run is read from its first byte into an empty store.
    state.DataReadPointer[ch] = 0;
    store.ClearChannelData(ch, state);
}

void JobUpload::sendProgram(const std::function<Result<std::int32_t>()> &send)
{
    // Carries a refusal out of the callback, which can return nothing but an error count.
    std::optional<std::string> refused;
    std::int32_t e = m_retries.retryFromThread(LinkRetries::WorkProgramTexts, [&]() {
        Result<std::int32_t> sent = send();
        if (!sent) {
            // A build that is refused sends nothing; repeating it would not help.
            refused = sent.message();
            return std::int32_t{0};
        }
        return *sent;
    });
    // Must come before checkLink: a refusal returned 0 errors to end the retries, and checkLink
    // would take that for a program that was sent.
    if (refused)
        throw Abandon{*refused};
    checkLink(e);
}

void JobUpload::startWork(int ch, std::int32_t cycles, std::int32_t skip,
        std::uint8_t schedulerMode, const std::string &line)
{
    log(line, 1);
    // Kept until the run is read to its end: should the program lose sight of it, the next
    // connection of this instrument loads it.
    m_parts.state.setStartedRun(
            ch, StartedRun{m_parts.config.ChassisTypeCode, m_parts.config.SerialNumber});
    // Once the instrument has acknowledged the start its run is under way, even when the link
    // is closed in the pause that follows: the start is not reported as failed. A start that
    // was neither acknowledged nor seen in a status may still have been carried out; the link
    // is gone by then, and the next connection finds the run.
    if (m_retries.retryStartWork(ch, cycles, skip, schedulerMode) > 0) {
        // The started run recorded above is left in place here, since the next connection needs it
        // to find a run that did begin.
        log("Запуск работы в канале " + std::to_string(ch)
                        + " не подтвержден: прибор мог запустить работу, и ее данные могут "
                          "остаться в приборе; после следующего подключения их можно будет "
                          "загрузить",
                1);
        // The line above already explains the failure, so the reason is empty and the catch logs
        // nothing more.
        throw Abandon{{}, true};
    }
}

bool JobUpload::StartJob(int ch)
{
    SharedState &state = m_parts.state;
    const JobState job = m_parts.jobs.state();
    const std::string channel = std::to_string(ch);
    const std::filesystem::path folder = programFolder();
    const bool oneChannel = m_parts.config.ChannelCount <= 1;

    try {
        std::vector<std::pair<std::filesystem::path, std::uint8_t>> programs;
        // The selected mode goes out as step 1. Programmer steps keep their own numbers: with only
        // steps 1 and 3 in use, the list holds 1 and 3, not 1 and 2.
        if (job.ProgrammerMode == 0) {
            programs.emplace_back(ModeParameterFile::modePath(folder,
                                          static_cast<techniques::ModeKind>(job.SelectedModeKind)),
                    1);
        } else {
            for (int n = 1; n <= techniques::ProgrammerSteps; ++n)
                if (job.StepModeKinds[n] != 0)
                    programs.emplace_back(
                            ModeParameterFile::stepPath(folder, n), static_cast<std::uint8_t>(n));
        }
        checkProtection();
        // Every program is tried before prepare erases anything, so one that cannot be built
        // leaves the data in the channel as they were.
        for (const auto &[file, step] : programs)
            checkBuild(file, step);

        log("", 1);
        state.Requests.take(ch, Action::StartWork);
        prepare(ch);
        if (job.ProgrammerMode == 0) {
            log("Загружаю рабочую программу в канал " + channel, 0);
        } else {
            log("Загружаю рабочую программу программатора в канал " + channel, 0);
        }
        for (const auto &[file, step] : programs) {
            if (job.ProgrammerMode == 1)
                log("Загружаю рабочую программу, шаг " + std::to_string(step) + ", в канал "
                                + channel,
                        0);
            sendProgram([&, f = file, s = step] { return m_transmission.SendWorkProgram(f, s); });
        }
        // The selected mode runs as one cycle with no skip; a programmer brings its own counts.
        if (job.ProgrammerMode == 0)
            startWork(ch, 1, 0, 0,
                    oneChannel ? "Запускаю работу прибора" : "Запускаю работу в канале " + channel);
        else
            startWork(ch, job.ProgrammerCycles, job.ProgrammerSkip, 0,
                    oneChannel ? "Запускаю работу прибора"
                               : "Запускаю работу программатора в канале " + channel);
    } catch (const Abandon &abandoned) {
        if (!abandoned.logged)
            abandon(ch, abandoned.reason);
        // Reached for every Abandon, including one thrown by the checks before the channel was
        // prepared.
        state.Requests.set(ch, ChannelRequest{Action::Stop, 1});
        return false;
    }
    return true;
}

void JobUpload::showUploadStep(std::uint8_t row, std::uint8_t step)
{
    m_parts.jobs.PlanUploadRow = row;
    m_parts.jobs.PlanUploadStep = step;
    // Raised after the row and step are stored, so that the repaint it asks for shows the new
    // values. Row 0 with step 0 takes the mark off.
    m_parts.state.Signals.PlanGridRepaint = 1;
}

bool JobUpload::StartSchedulerJob(int ch)
{
    SharedState &state = m_parts.state;
    const JobState job = m_parts.jobs.state();
    const std::string channel = std::to_string(ch);
    const std::filesystem::path folder = programFolder();
    const std::filesystem::path emptyJob = ModeParameterFile::emptyJobPath(folder);

    try {
        // Every row's files are read before the instrument is touched.
        std::array<std::optional<ProgrammerFileJob>, techniques::UploadedPlanRows + 1> programmers;
        checkProtection();
        // Rows count from 1, which is why the array above has one entry more than there are rows;
        // entry 0 stays empty.
        for (int r = 1; r <= techniques::UploadedPlanRows; ++r) {
            const techniques::PlanRow &row = job.PlanTable[r];
            if (row.Filled == 0)
                continue;
            if (row.Kind == SingleModeRow) {
                checkBuild(row.FileName, 1);
            } else if (row.Kind == ProgrammerRow) {
                auto read = ReadProgrammerFileJob(row.FileName);
                if (!read)
                    throw Abandon{read.message()};
                // Kept in memory because the step files are written only when this row's turn
                // comes in the upload loop.
                programmers[static_cast<std::size_t>(r)] = std::move(read).value();
            }
        }

        log("", 1);
        state.Requests.take(ch, Action::StartWork);
        prepare(ch);
        log("Загружаю рабочую программу планировщика в канал " + channel, 0);
        for (int r = 1; r <= techniques::UploadedPlanRows; ++r) {
            const techniques::PlanRow &row = job.PlanTable[r];
            if (row.Filled == 0)
                continue;
            const auto rowByte = static_cast<std::uint8_t>(r);
            showUploadStep(rowByte, 0);
            (void)m_pauses.pause(2);
            log("Загружаю рабочую программу планировщика, номер " + std::to_string(r) + ", в канал "
                            + channel,
                    1);
            // Starts with the counts of a single-mode row, 1 cycle and skip 0; a programmer row
            // replaces them further down.
            SchedulerHeader header{r, 1, 0, row.FileName};
            if (row.Kind == SingleModeRow) {
                // Brings the live plan in line with the header being sent. The local job is a
                // snapshot and keeps its old counts.
                m_parts.jobs.update([r](JobState &j) {
                    j.PlanTable[r].Cycles = 1;
                    j.PlanTable[r].Skip = 0;
                });
                // A single mode still fills all the programmer steps: step 1 takes the row's file
                // and the later ones a file of zeros.
                for (std::uint8_t s = 1; s <= techniques::ProgrammerSteps; ++s) {
                    showUploadStep(rowByte, s);
                    (void)m_pauses.pause(2);
                    std::filesystem::path file = row.FileName;
                    if (s > 1) {
                        file = emptyJob;
                        // Written again for each step after the first, just before it is sent; a
                        // failed write abandons the upload.
                        Status written = WriteEmptyJobFile(file);
                        if (!written)
                            throw Abandon{written.message()};
                    }
                    const std::string stepText = std::to_string(s);
                    log("Отправляю единичную программу планировщика, шаг " + stepText + ", канал "
                                    + channel,
                            0);
                    sendProgram([&] { return m_transmission.SendWorkProgram(file, s, header); });
                    log(">> Отправил единичную программу планировщика, шаг " + stepText + ", канал "
                                    + channel,
                            0);
                }
            } else if (row.Kind == ProgrammerRow) {
                // The check loop above filled this entry from the same snapshot, so a programmer
                // row that gets here has a value.
                const ProgrammerFileJob &program = *programmers[static_cast<std::size_t>(r)];
                header.Cycles = program.Cycles;
                header.Skip = program.Skip;
                m_parts.jobs.update([r, &program](JobState &j) {
                    j.PlanTable[r].Cycles = program.Cycles;
                    j.PlanTable[r].Skip = program.Skip;
                });
                // The step files have the same names for every row, so one row must be written and
                // fully sent before the next overwrites them. File numbers start at 1 and the
                // steps in memory at 0, hence k - 1.
                for (int k = 1; k <= techniques::ProgrammerSteps; ++k) {
                    Status written =
                            WriteProgrammerStepFile(ModeParameterFile::schedulerStepPath(folder, k),
                                    program.Steps[static_cast<std::size_t>(k - 1)]);
                    if (!written)
                        throw Abandon{written.message()};
                    log("Cоздаю текстовый файл шага, шаг " + std::to_string(k) + ", канал "
                                    + channel,
                            0);
                }
                for (std::uint8_t s = 1; s <= techniques::ProgrammerSteps; ++s) {
                    showUploadStep(rowByte, s);
                    (void)m_pauses.pause(2);
                    const std::string stepText = std::to_string(s);
                    log("Загружаю рабочую программу планировщика, шаг " + stepText + ", в канал "
                                    + channel,
                            0);
                    const auto file = ModeParameterFile::schedulerStepPath(folder, s);
                    // The callback holds file, s and header by reference; that works because
                    // sendProgram finishes with it before returning.
                    sendProgram([&] { return m_transmission.SendWorkProgram(file, s, header); });
                    log(">> Отправил программу программатора планировщика, шаг " + stepText
                                    + ", канал " + channel,
                            0);
                }
            }
            // Takes the mark off between rows, so that a finished row is no longer shown as being
            // uploaded.
            showUploadStep(0, 0);
        }
        // Cycles and skip are 0 here because each row's header has already carried its own counts;
        // the last number, 1, turns on scheduler mode.
        startWork(ch, 0, 0, 1,
                m_parts.config.ChannelCount <= 1
                        ? "Запускаю работу планировщика"
                        : "Запускаю работу планировщика в канале " + channel);
        (void)m_pauses.pause(20);
    } catch (const Abandon &abandoned) {
        // The failure may have come in the middle of a row, with its mark still showing.
        showUploadStep(0, 0);
        if (!abandoned.logged)
            abandon(ch, abandoned.reason);
        state.Requests.set(ch, ChannelRequest{Action::Stop, 1});
        return false;
    }
    return true;
}

} // namespace ovalis::device
