/*
 * Reads, writes and assembles programs of ten steps and works out their cycle counts and forecast
 * totals. For saving, collectProgram gathers the job's fields and step files into a
 * ProgrammerFileContent, which ProgrammerFile::write stores. For opening, ProgrammerFile::read
 * fills the same structure; openProgram derives the editor's values from it and restoreStepFiles
 * rewrites the step files. Typed counts and opened files both pass through limitSkip, so they obey
 * one cap on recorded cycles. Steps, file lines and the job's arrays count from 1, the content's
 * arrays from 0.
 */
#include "core/techniques/Programmer.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/common/NumericHelpers.h"
#include "core/common/PositionalFile.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/ModeParameterFile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ovalis::techniques {

namespace {

    // A typed count as "Применить" reads it: a real, capped, rounded to the nearest integer and
    // shown again, then read back as an integer and clamped.
    std::int32_t typedCount(
            std::string_view text, char separator, std::int32_t low, std::int32_t high)
    {
        // The lower cap keeps a huge negative number from reaching the integer conversion; any
        // value below 1,000,000 clamps the same way afterwards.
        const double value = std::nearbyint(std::clamp(common::TypedStrToFloat(text, separator),
                -static_cast<double>(MaxProgrammerCycles),
                static_cast<double>(MaxProgrammerCycles)));
        // In the default rounding mode a half has gone to the even neighbour by now: 2.5 became 2
        // and 3.5 became 4.
        const std::int32_t whole = common::CleanStrToInt(common::FloatToText(value, separator));
        // This clamp sets the field's own range: a typed -5 becomes 1 as a cycle count and 0 as a
        // skip count.
        return std::clamp(whole, low, high);
    }

    /// The file's lines without their ends; CR LF and a bare LF both end a line.
    std::vector<std::string> splitLines(std::string_view bytes)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            // The next start is fixed before `end` is moved. A line break at the very end adds no
            // empty line, and a last line without a break is still kept.
            const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
            if (end == std::string_view::npos)
                end = bytes.size();
            std::string_view line = bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.emplace_back(line);
            start = next;
        }
        return lines;
    }

    /// Reads numbers from the lines of one file, each error naming the file and the line.
    class LineNumbers
    {
    public:
        // Only a reference to the lines is kept, so the vector must outlive this object.
        LineNumbers(const std::vector<std::string> &lines, std::string fileName)
            : m_lines(lines),
              m_fileName(std::move(fileName))
        { }

        Result<double> real(int line) const { return reader(line).readReal(); }

        Result<std::int32_t> rounded(int line) const { return reader(line).readInteger(); }

        Result<std::int32_t> integer(int line) const { return reader(line).readIntegerToken(); }

        Error error(int line, std::string_view what) const
        {
            return Error{"Ошибка в файле " + m_fileName + ", строка " + std::to_string(line) + ": "
                    + std::string(what)};
        }

        // Swaps the prefix of the reader's message for one with the real line number. It depends
        // on the exact wording of the marker: if the reader's text changed, its messages would
        // fall into the branch for empty lines and lose their reason.
        Error fix(int line, const std::string &message) const
        {
            // The one-line reader counts from 1; the message is told with the file's own line.
            const std::string marker = ", строка 1: ";
            const std::size_t at = message.find(marker);
            if (at == std::string::npos)
                return error(line, "нет числа"); // an empty line reads as the end of the file
            return error(line, message.substr(at + marker.size()));
        }

    private:
        // Each call gets a fresh reader over a single line, so no position carries over and lines
        // can be read in any order. The line must exist; read() checks the file's length before it
        // asks for one.
        common::PositionalReader reader(int line) const
        {
            return common::PositionalReader(m_lines[static_cast<std::size_t>(line - 1)], m_fileName,
                    common::EndOfFile::IsError);
        }

        const std::vector<std::string> &m_lines;
        std::string m_fileName;
    };

    // The file is addressed by line number, so a break inside a description would shift every line
    // after it.
    std::string oneLine(std::string text)
    {
        std::replace_if(
                text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        return text;
    }

    std::vector<std::string> emptyStepLines()
    {
        return std::vector<std::string>(StepFileLines, "0");
    }

} // namespace

std::int32_t limitSkip(std::int32_t cycles, std::int32_t skip)
{
    // Besides dropping negative counts, this keeps the divisor skip + 1 at 1 or more. The skip
    // must stay below the int32 maximum because 1 is added to it.
    skip = std::max(skip, 0);
    // For 250 cycles and a skip of 0, 250 / 1 is above 100, so the skip becomes 2 and 250 / 3
    // records 83. A raised skip lands below the cap because cycles is less than 100 * (cycles /
    // 100 + 1).
    if (cycles / (skip + 1) > MaxRecordedCycles)
        skip = cycles / MaxRecordedCycles;
    return skip;
}

ProgramCounts applyProgramCounts(
        std::string_view cycleText, std::string_view skipText, char separator)
{
    ProgramCounts counts;
    counts.cycles = typedCount(cycleText, separator, 1, MaxProgrammerCycles);
    // Cycles must be settled first, as the limit depends on them. Typed 1000 and 3 would record
    // 1000 / 4 = 250, so the skip is raised to 10, the skip text shows 10 and 90 cycles are
    // recorded.
    counts.skip = limitSkip(counts.cycles, typedCount(skipText, separator, 0, MaxProgrammerSkip));
    counts.recorded = counts.cycles / (counts.skip + 1);
    counts.cycleText = std::to_string(counts.cycles);
    counts.skipText = std::to_string(counts.skip);
    return counts;
}

ProgramTotals programTotals(const JobState &job, std::int32_t cycles, std::int32_t recorded)
{
    double memory = 0.0;
    double duration = 0.0;
    for (int n = 1; n <= ProgrammerSteps; ++n) {
        memory += job.JobMemoryPercent[static_cast<std::size_t>(n)];
        duration += job.JobDuration[static_cast<std::size_t>(n)];
    }
    // Memory comes first, as in ProgramTotals. Steps adding up to 0.5 % and 60 s, run 1000 times
    // with 90 recorded, give 45 % and 60000 s.
    return {static_cast<double>(recorded) * memory, static_cast<double>(cycles) * duration};
}

std::string ProgramTotalsText(double memoryPercent, double duration, char separator)
{
    auto shown = [separator](double x) { return common::FloatToText(x, separator); };
    std::string time;
    // The unit is chosen from the unrounded seconds, largest first: 5400 s is under a day but at
    // least an hour, so 1.5 goes to the rounding and is shown in hours.
    if (duration >= 86400.0)
        time = shown(common::RoundForDisplay(duration / 86400.0)) + " дней";
    else if (duration >= 3600.0)
        time = shown(common::RoundForDisplay(duration / 3600.0)) + " час.";
    else if (duration >= 60.0)
        time = shown(common::RoundForDisplay(duration / 60.0)) + " мин.";
    else
        time = shown(common::RoundForDisplay(duration)) + " c.";
    return "Потребуется памяти " + shown(memoryPercent) + "%, время работы программы " + time;
}

std::string unavailableStepName(int kind)
{
    switch (kind) {
    case 8:
        return "\"Импеданс\"";
    case 7:
        return "\"Импульсный произвольный\"";
    case 6:
        return "\"Импульсная развертка\"";
    default:
        return {};
    }
}

std::string unavailableStepMessage(int step, int kind)
{
    return "Шаг " + std::to_string(step) + " - " + unavailableStepName(kind)
            + " открываемой программы не доступен для подключенного прибора, шаг не открыт.";
}

Result<ProgrammerFileContent> ProgrammerFile::read(const std::filesystem::path &path)
{
    Result<std::string> bytes = common::readWholeFile(path);
    if (!bytes)
        return Error{bytes.message()};
    const std::vector<std::string> lines = splitLines(*bytes);
    const LineNumbers numbers(lines, path.string());
    // The fixed line positions below rely on this check. Lines beyond the last expected one are
    // ignored.
    if (static_cast<int>(lines.size()) < ProgrammerFileLines)
        return Error{"Ошибка в файле " + path.string() + ": файл короче, чем нужно, нет строки "
                + std::to_string(lines.size() + 1)};

    ProgrammerFileContent content;
    Result<std::int32_t> cycles = numbers.integer(1);
    if (!cycles)
        return numbers.fix(1, cycles.message());
    Result<std::int32_t> skip = numbers.integer(2);
    if (!skip)
        return numbers.fix(2, skip.message());
    // Counts out of range are pulled in silently, whereas an unknown step kind further down
    // refuses the file.
    content.cycles = std::clamp(*cycles, 1, MaxProgrammerCycles);
    content.skip = std::clamp(*skip, 0, MaxProgrammerSkip);

    for (int n = 1; n <= ProgrammerSteps; ++n) {
        ProgrammerStepRecord &step = content.steps[static_cast<std::size_t>(n - 1)];
        const int b = 3 + 104 * (n - 1);
        // The step number only has to be numeric; it is not compared with n, and position alone
        // decides the step.
        if (Result<double> number = numbers.real(b); !number)
            return numbers.fix(b, number.message());
        Result<std::int32_t> kind = numbers.rounded(b + 1);
        if (!kind)
            return numbers.fix(b + 1, kind.message());
        // Tested before the narrowing to 8 bits, where 256 would turn into 0 and pass for an empty
        // step.
        if (*kind < 0 || *kind > ModeKindCount)
            return numbers.error(b + 1, "нет такого рабочего режима");
        step.kind = static_cast<std::uint8_t>(*kind);
        // The vector counts from 0, so index b + 1 is file line b + 2.
        step.description = common::cp1251ToUtf8(lines[static_cast<std::size_t>(b + 1)]);
        Result<double> memory = numbers.real(b + 3);
        if (!memory)
            return numbers.fix(b + 3, memory.message());
        step.memoryPercent = *memory;
        step.lines.assign(lines.begin() + b + 3, lines.begin() + b + 3 + StepFileLines);
    }
    for (int n = 1; n <= ProgrammerSteps; ++n) {
        const int line = 1042 + n;
        Result<double> duration = numbers.real(line);
        if (!duration)
            return numbers.fix(line, duration.message());
        content.steps[static_cast<std::size_t>(n - 1)].duration = *duration;
    }
    Result<std::int32_t> model = numbers.rounded(ProgrammerFileLines);
    if (!model)
        return numbers.fix(ProgrammerFileLines, model.message());
    content.modelCode = *model;
    return content;
}

std::string ProgrammerFile::bytes(const ProgrammerFileContent &content)
{
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    line(std::to_string(content.cycles));
    line(std::to_string(content.skip));
    for (int n = 1; n <= ProgrammerSteps; ++n) {
        const ProgrammerStepRecord &step = content.steps[static_cast<std::size_t>(n - 1)];
        line(std::to_string(n));
        line(std::to_string(step.kind));
        line(common::utf8ToCp1251(oneLine(step.description)));
        line(common::TextReal(step.memoryPercent));
        // Exactly 100 lines go out whatever the step holds: missing ones become "0" and extra ones
        // are dropped. That keeps the total at 2 + 10 * 104 + 10 + 1 = 1053, which read() expects.
        for (int k = 0; k < StepFileLines; ++k)
            line(k < static_cast<int>(step.lines.size())
                            ? std::string_view(step.lines[static_cast<std::size_t>(k)])
                            : std::string_view("0"));
    }
    for (const ProgrammerStepRecord &step : content.steps)
        line(common::TextReal(step.duration));
    line(std::to_string(content.modelCode));
    return out;
}

Status ProgrammerFile::write(
        const std::filesystem::path &path, const ProgrammerFileContent &content)
{
    // Checked before any output, so a forecast that is infinite or NaN leaves the file on disk
    // untouched.
    for (const ProgrammerStepRecord &step : content.steps)
        if (!std::isfinite(step.memoryPercent) || !std::isfinite(step.duration))
            return Error{"Программа не сохранена: прогноз шага не является числом"};
    return common::writeFileAtomically(path, bytes(content));
}

Result<ProgrammerFileContent> collectProgram(const std::filesystem::path &programFolder,
        const JobState &job, const std::array<std::string, ProgrammerSteps> &descriptions,
        std::int32_t cycles, std::int32_t skip, std::int32_t modelCode)
{
    ProgrammerFileContent content;
    content.cycles = cycles;
    content.skip = skip;
    content.modelCode = modelCode;
    for (int n = 1; n <= ProgrammerSteps; ++n) {
        const auto index = static_cast<std::size_t>(n);
        ProgrammerStepRecord &step = content.steps[index - 1];
        step.kind = job.StepModeKinds[n];
        step.description = descriptions[index - 1];
        step.memoryPercent = job.JobMemoryPercent[index];
        step.duration = job.JobDuration[index];
        const std::filesystem::path file = ModeParameterFile::stepPath(programFolder, n);
        // A failed read is no error yet: it leaves `lines` empty, which the length test below
        // treats like a short file, and the step's kind then decides.
        Result<std::string> bytes = common::readWholeFile(file);
        std::vector<std::string> lines;
        if (bytes)
            lines = splitLines(*bytes);
        if (static_cast<int>(lines.size()) < StepFileLines) {
            if (step.kind != 0) {
                if (!bytes)
                    return Error{bytes.message()};
                return Error{"Ошибка в файле " + file.string()
                        + ": файл короче, чем нужно, нет строки "
                        + std::to_string(lines.size() + 1)};
            }
            // An empty step's short file is replaced as a whole, not padded, so none of its lines
            // reach the program.
            lines = emptyStepLines();
        }
        // There are at least 100 lines here, so this only cuts a longer file down.
        lines.resize(StepFileLines);
        step.lines = std::move(lines);
    }
    return content;
}

Status restoreStepFiles(
        const std::filesystem::path &programFolder, const ProgrammerFileContent &content)
{
    // The result is not examined; if the folder could not be made, the first write below reports
    // the failure.
    std::error_code ignored;
    std::filesystem::create_directories(
            ModeParameterFile::stepPath(programFolder, 1).parent_path(), ignored);
    // The files are replaced one by one, not as a group: a failure at step 4 leaves steps 1 to 3
    // new and 5 to 10 untouched. Empty and unavailable steps are rewritten as well, since the
    // source is the file's content and not an OpenedProgram.
    for (int n = 1; n <= ProgrammerSteps; ++n) {
        std::string out;
        for (const std::string &line : content.steps[static_cast<std::size_t>(n - 1)].lines) {
            out += line;
            out += "\r\n";
        }
        if (Status written = common::writeFileAtomically(
                    ModeParameterFile::stepPath(programFolder, n), out);
                !written)
            return written;
    }
    return Status::success();
}

OpenedProgram openProgram(
        const ProgrammerFileContent &content, const instrument::DeviceConfig &config)
{
    OpenedProgram opened;
    for (int n = 1; n <= ProgrammerSteps; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        const ProgrammerStepRecord &step = content.steps[i];
        opened.kinds[i] = step.kind;
        opened.descriptions[i] = step.description;
        opened.memoryPercent[i] = step.memoryPercent;
        // Set before the availability test, so it can name a technique that the instrument lacks.
        if (step.kind != 0)
            opened.selectedModeKind = step.kind;
        if (step.kind != 0 && !modeAvailable(config, static_cast<ModeKind>(step.kind))) {
            opened.descriptions[i].clear();
            opened.memoryPercent[i] = 0.0;
            ++opened.errorCount;
            opened.unavailableMessages.push_back(unavailableStepMessage(n, step.kind));
            opened.kinds[i] = 0;
        }
        // Must follow the block above: it looks at the kind after blanking, so an unavailable step
        // loses its duration along with its memory.
        opened.duration[i] = opened.kinds[i] != 0 ? step.duration : 0.0;
    }
    // A model mismatch raises the count but adds no message, so a caller has to test errorCount
    // and not the message list.
    if (content.modelCode != config.ModelCode)
        ++opened.errorCount;
    opened.cycles = content.cycles;
    // A file can hold counts that break the cap: 1,000,000 cycles with a skip of 0 open with a
    // skip of 10,000.
    opened.skip = limitSkip(content.cycles, content.skip);
    return opened;
}

} // namespace ovalis::techniques
