/*
 * Writes one channel's run to a .vdf data file of tagged lines, either from the live store or from
 * a finished block copied out of it. Both SaveChannelDataFile overloads wrap their source in a
 * ChannelRun and end in saveChannel, which settles folder and name by the save mode, notes whether
 * a file already stood at the target, and calls writeChannelFile. That function writes the header
 * and then the steps with DC points, and commits the file at the end. The outcome reaches the
 * caller as a ChannelSaveResult and the log as lines of text.
 */
#include "core/data/ChannelDataFileWriter.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/common/FileSuffix.h"
#include "core/data/DataFileLines.h"
#include "core/device/DeviceEventLog.h"
#include "core/device/LiveDataStore.h"
#include "core/instrument/DeviceConfig.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace ovalis::data {

namespace fs = std::filesystem;

namespace {

    constexpr std::string_view FolderFallbackText = "Открыть папку для автосохранения не удалось, "
                                                    "загружена стандартная \"Workfiles\" в папке "
                                                    "программы";

    /// Characters `first`..`first + count` of the run header, as cp1251 bytes from the
    /// instrument.
    std::string headerText(const device::ExperimentInfo &info, std::size_t first, std::size_t count)
    {
        // No bounds are checked, so first + count must lie within the run header; the calls here
        // end at character 41.
        return common::cp1251ToUtf8(std::string_view(info.data() + first, count));
    }

    /// Characters, not bytes, of a UTF-8 text: a Cyrillic letter takes two bytes.
    std::size_t characterCount(std::string_view utf8)
    {
        // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "Блок" gives 4
        // although it takes 8 bytes.
        return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(),
                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }

    /// The number of points the three series can give.
    std::int32_t heldPoints(std::int32_t count, const std::vector<float> &a,
            const std::vector<float> &b, const std::vector<float> &c)
    {
        std::size_t held = std::min({a.size(), b.size(), c.size()});
        // Negative counts become 0, and a count of 120 over series of 118, 120 and 120 becomes
        // 118; writeStep relies on this when it takes spans of that length.
        return std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(held));
    }

    /// Returns the points written.
    std::int64_t writeStep(DataFileLineWriter &lines, int c, int s, std::int32_t colour,
            const device::StepData &step)
    {
        const device::LiveSeries &series = step.Series;
        std::int32_t dc = heldPoints(step.DcPointCount, series.t, series.E, series.I);
        std::int32_t ac = heldPoints(step.AcPointCount, series.F, series.Re, series.Im);
        lines.integerLine("cy", c);
        lines.integerLine("cr", step.PhysicalCycleNumber);
        lines.integerLine("st", s);
        lines.integerLine("dv", 0);
        lines.integerLine("sc", colour);
        lines.textLine("ss", step.StepComment);
        lines.textLine("sm", step.StepEndText);
        lines.integerLine("ww", step.ControlKindGrid);
        lines.fixedRealLine("se", step.OcpBefore, 5, 7);
        lines.fixedRealLine("fe", step.OcpAfter, 5, 7);
        lines.fixedRealLine("pe", step.SettlingPotential, 5, 7);
        lines.fixedRealLine("pi", step.SettlingCurrent, 5, 14);
        lines.fixedRealLine("pq", step.InstrumentCharge, 5, 14);
        lines.fixedRealLine("cs", step.ScanRate, 5, 14);
        lines.integerLine("jt", step.Summary.Technique);
        lines.textRealLine("ws", step.WorkTime);
        // The count is the clamped one, so it matches the points that follow. readExistingRunFile
        // later adds up these pc and pz lines to tell how many points a file holds.
        lines.integerLine("pc", dc);
        const auto dcPoints = static_cast<std::size_t>(dc);
        // first() requires a length no greater than the series, which heldPoints guarantees;
        // longer series are cut to the shortest of the three.
        lines.fixedRealPointLines("dp", std::span(series.t).first(dcPoints),
                std::span(series.E).first(dcPoints), std::span(series.I).first(dcPoints), 5, 12);
        lines.endLine("de");
        lines.integerLine("pz", ac);
        const auto acPoints = static_cast<std::size_t>(ac);
        lines.fixedRealPointLines("dz", std::span(series.F).first(acPoints),
                std::span(series.Re).first(acPoints), std::span(series.Im).first(acPoints), 10, 6);
        lines.endLine("ze");
        return std::int64_t{dc} + ac;
    }

    /// The run of one channel as the writer reads it.
    class ChannelRun
    {
    public:
        virtual ~ChannelRun() = default;
        virtual device::ExperimentInfo info() const = 0;
        virtual std::int32_t currentCycle() const = 0;
        virtual bool cycleUsed(int c) const = 0;
        /// Calls `write` with step (c, s) when it holds DC points; true when the step is left out
        /// although it holds impedance points.
        virtual bool withPresentStep(
                int c, int s, const std::function<void(const device::StepData &)> &write) const = 0;
    };

    // Each step is copied out of the live store on its own, so the device thread is never held
    // up while the file is formatted and written.
    class LiveRun : public ChannelRun
    {
    public:
        LiveRun(const device::LiveDataStore &live, int ch) : m_live(live), m_ch(ch) { }

        device::ExperimentInfo info() const override { return m_live.experimentInfo(m_ch); }

        std::int32_t currentCycle() const override { return m_live.currentCycle(m_ch); }

        bool cycleUsed(int c) const override { return m_live.cycleUsed(m_ch, c); }

        bool withPresentStep(int c, int s,
                const std::function<void(const device::StepData &)> &write) const override
        {
            // One copy serves both the writing and the test below, so the two see the same counts
            // even while the device thread adds points.
            const device::StepData step = m_live.step(m_ch, c, s);
            if (step.DcPointCount > 0)
                write(step);
            return step.DcPointCount <= 0 && step.AcPointCount > 0;
        }

    private:
        const device::LiveDataStore &m_live;
        int m_ch;
    };

    /// A finished scheduler block, copied out of the live store by the device thread.
    class CopiedRun : public ChannelRun
    {
    public:
        explicit CopiedRun(const device::ChannelData &data) : m_data(data) { }

        device::ExperimentInfo info() const override { return m_data.ExperimentInfo; }

        std::int32_t currentCycle() const override { return m_data.CurrentCycle; }

        bool cycleUsed(int c) const override { return m_data.CycleUsed(c); }

        bool withPresentStep(int c, int s,
                const std::function<void(const device::StepData &)> &write) const override
        {
            // A step the block does not hold comes back as null and is neither written nor counted
            // as left out.
            const device::StepData *step = m_data.findStep(c, s);
            if (step && step->DcPointCount > 0)
                write(*step);
            return step && step->DcPointCount <= 0 && step->AcPointCount > 0;
        }

    private:
        const device::ChannelData &m_data;
    };

    /// The lines before the first step, which name the run: its start, name, model and channel.
    void writeHeader(DataFileLineWriter &lines, int ch, const device::ExperimentInfo &info,
            const ChannelSaveRequest &request, const instrument::DeviceConfig &config)
    {
        // readExistingRunFile compares these lines byte for byte with the start of a file, so a
        // change to their order or content makes earlier files of the same run count as another
        // run.
        lines.integerLine("bn", 1);
        lines.textLine("da", headerText(info, 24, 10));
        lines.textLine("ti", headerText(info, 34, 8));
        lines.textLine("us", request.ExperimentName);
        lines.textLine("is", config.ModelName);
        lines.integerLine("cn", ch);
        lines.textLine("bi", request.ExperimentName);
        lines.textLine("wt", "");
    }

    /// The data file at `file` as far as telling its run needs; none when it cannot be read.
    /// Read before it is replaced, so that the summary can say what it held.
    std::optional<ExistingRunFile> readExistingRunFile(const fs::path &file, int ch,
            const device::ExperimentInfo &info, const ChannelSaveRequest &request,
            const instrument::DeviceConfig &config)
    {
        const Result<std::string> bytes = common::readWholeFile(file);
        if (!bytes)
            return std::nullopt;
        const std::string_view text = *bytes;
        ExistingRunFile existing;
        existing.Bytes = text.size();
        existing.Digest = dataFileDigest(text);
        std::string header;
        {
            DataFileLineWriter lines([&header](std::string_view piece) { header += piece; });
            writeHeader(lines, ch, info, request, config);
            lines.flush();
        }
        // Characters 24..41 are the two start fields writeHeader writes. When they hold nothing
        // but zeros and blanks, different runs under one name would have equal headers, so such a
        // run is never taken for the same one.
        const bool dated = std::any_of(
                info.begin() + 24, info.begin() + 42, [](char c) { return c != 0 && c != ' '; });
        existing.SameRun = dated && text.starts_with(header);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string_view line = text.substr(at, end - at);
            // A file with the lines "pc 118" and "pz 40" yields 158 points; the point lines
            // themselves are not counted.
            if (line.starts_with("pc ") || line.starts_with("pz ")) {
                if (const std::optional<double> n = parseDataNumber(trimBlanks(line.substr(3))))
                    existing.Points += static_cast<std::int64_t>(*n);
            }
            at = end + 1;
        }
        return existing;
    }

    Status writeChannelFile(const fs::path &file, int ch, const ChannelSaveRequest &request,
            const ChannelRun &run, const instrument::DeviceConfig &config, int &leftOut,
            std::size_t &zeroed, std::int64_t &points)
    {
        common::AtomicFileWriter out(file);
        DataFileLineWriter lines([&out](std::string_view bytes) { out.write(bytes); });
        const device::ExperimentInfo info = run.info();
        // A colour outside 0..255 becomes 0 and is not brought to the nearest limit, so 256 gives
        // 0 and not 255.
        const std::int32_t colour =
                request.ColourIndex >= 0 && request.ColourIndex <= 255 ? request.ColourIndex : 0;
        writeHeader(lines, ch, info, request, config);
        const int cycles = std::min(run.currentCycle(), device::MaxRecordedCycles);
        for (int c = 1; c <= cycles; ++c) {
            if (!run.cycleUsed(c))
                continue;
            for (int s = 1; s <= device::MaxSteps; ++s) {
                // The step is written inside the call; the returned flag then counts a step that
                // has impedance points alone.
                if (run.withPresentStep(c, s, [&](const device::StepData &step) {
                        points += writeStep(lines, c, s, colour, step);
                    }))
                    ++leftOut;
            }
        }
        lines.flush();
        zeroed = lines.zeroedValues();
        return out.commit();
    }

    ChannelSaveResult saveChannel(int channel, const ChannelSaveRequest &request,
            const ChannelRun &run, const instrument::DeviceConfig &config,
            device::DeviceEventLog &log);

    /// The longest file name the file systems the program writes to take, in bytes.
    constexpr std::size_t FileNameLimit = 255;
    /// What a data file's name adds to the experiment and block names at most: the reserve
    /// copy's number and "_" (11) and ".vdf" (4).
    constexpr std::size_t NameOverhead = 11 + 4;

} // namespace

std::size_t dataFileDigest(std::string_view bytes)
{
    // The standard promises equal hashes for equal bytes only within one execution of the program,
    // so a digest must not be stored and compared after a restart. Different bytes may also share
    // a digest.
    return std::hash<std::string_view>{}(bytes);
}

std::string shortenedNamePart(std::string_view name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return std::string(name);
    // The early return leaves name longer than cut, so name[cut], the first byte to be dropped,
    // exists. "Блок" is 8 bytes; with a limit of 5 the cut moves from 5 back to 4 and "Бл"
    // remains.
    std::size_t cut = maxBytes;
    // A UTF-8 letter is never split: its continuation bytes go with it.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut));
}

std::string fileNamePart(std::string_view name)
{
    std::string part(name);
    for (char &c : part) {
        // Taken as unsigned, since with a signed char the bytes of a Cyrillic letter would be
        // negative and fall below 0x20, so the letter would become underscores.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F
                || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    // An empty name, or one made of dots and blanks such as "..", would name a folder or nothing,
    // so it gets a fixed name.
    if (part.find_first_not_of(". ") == std::string::npos)
        return "Без имени";
    return part;
}

ChannelSaveResult SaveChannelDataFile(int channel, const ChannelSaveRequest &request,
        const device::LiveDataStore &live, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log)
{
    return saveChannel(channel, request, LiveRun(live, channel), config, log);
}

ChannelSaveResult SaveChannelDataFile(int channel, const ChannelSaveRequest &request,
        const device::ChannelData &block, const instrument::DeviceConfig &config,
        device::DeviceEventLog &log)
{
    return saveChannel(channel, request, CopiedRun(block), config, log);
}

namespace {

    ChannelSaveResult saveChannel(int channel, const ChannelSaveRequest &request,
            const ChannelRun &run, const instrument::DeviceConfig &config,
            device::DeviceEventLog &log)
    {
        ChannelSaveResult result;
        result.SavePath = request.SavePath;
        std::error_code ignored;
        fs::path autosaveFolder = fs::path(request.AutosaveFolder);
        // The error-code form reports a folder that is missing or cannot be examined as false and
        // does not throw. The fallback caption is set in each save mode, but SavePath moves only
        // for an autosave.
        if (!fs::is_directory(autosaveFolder, ignored)) {
            autosaveFolder = fs::path(request.ProgramFolder) / "WorkFiles";
            result.AutosaveFolderFallback = autosaveFolder.string();
            log.AddLogLine(std::string(FolderFallbackText), 1);
            // An autosave into a folder that has gone would lose the run: it goes where the
            // caption now points.
            if (request.SaveMode == SaveModes::Autosave) {
                // A failure to create the folder is ignored here and shows up later, when the data
                // file cannot be written.
                fs::create_directory(autosaveFolder, ignored);
                result.SavePath = autosaveFolder.string();
            }
        }
        log.AddLogLine("Сохраняю данные в файл", 0);

        const bool multiChannel = config.ChannelCount > 1;
        const std::string ch = std::to_string(channel);
        // A block name of one character counts as none. Characters are counted because a single
        // Cyrillic letter is already two bytes long.
        const bool withBlock = characterCount(request.SchedulerBlockName) > 1;
        // Long names are shortened so that every file name made of them fits the file system's
        // limit: a block name takes at most half of the room.
        constexpr std::size_t room = FileNameLimit - NameOverhead;
        // The suffix is built first because the experiment name gets what it leaves of the 240
        // bytes: with "_Ch_3" and a block name cut to 120 bytes the suffix takes 126 and the name
        // at most 114.
        const std::string suffix = (multiChannel ? "_Ch_" + ch : std::string())
                + (withBlock ? " "
                                        + shortenedNamePart(
                                                fileNamePart(request.SchedulerBlockName), room / 2)
                             : std::string());
        const std::string name =
                shortenedNamePart(fileNamePart(request.ExperimentName), room - suffix.size());
        const std::string perChannel =
                "Автоматически сохраняю данные в файл канала " + ch + ", в файл";
        fs::path target;
        std::string chosenFile;
        if (request.SaveMode == SaveModes::Autosave) {
            if (request.SchedulerBlockSaving == 1)
                fs::create_directory(autosaveFolder / name, ignored);
            // Experiment "Test" with block "CV" on channel 3 of several goes to the folder Test as
            // "Test_Ch_3 CV.vdf".
            if (withBlock)
                result.SavePath = (fs::path(result.SavePath) / name).string();
            target = fs::path(result.SavePath) / (name + suffix);
            result.SaveName = target.string();
            const fs::path file = target.string() + ".vdf";
            // Read before the keep test, so that a kept file is described to the caller as well as
            // one about to be replaced.
            if (fs::exists(file, ignored))
                result.Existing = readExistingRunFile(file, channel, run.info(), request, config);
            if (request.KeepExistingFile && fs::exists(file, ignored)) {
                result.Kept = true;
                return result;
            }
            log.AddLogLine(multiChannel ? perChannel : "Автоматически Сохраняю данные в файл", 1);
        } else if (request.SaveMode == SaveModes::ReserveCopy) {
            fs::path folder = fs::path(request.ProgramFolder) / "AutoReservedFiles";
            fs::create_directory(folder, ignored);
            const std::string number = std::to_string(request.ReserveCopyNumber);
            target = folder / (number + "_" + name + suffix);
            // The + binds tighter than ?:, so the number belongs to the single-channel message
            // alone; the file name logged further down shows it in both cases.
            log.AddLogLine(multiChannel ? perChannel
                                        : "Автоматически резервирую данные в файл в папку "
                                          "AutoReservedFiles под номером: "
                                    + number,
                    1);
            result.SaveName = target.string();
        } else {
            // A chosen name keeps the ".vdf" it was typed with, capitals and all.
            chosenFile = common::savedFileName(request.SavePath, ".vdf");
            target = common::withoutFileSuffix(chosenFile, {".vdf"});
            log.AddLogLine("Сохраняю данные в файл", 1);
            result.SaveName = target.string();
        }

        // The suffix is appended to the text of the path, so a dot inside the name survives. A
        // chosen file uses the name savedFileName gave it.
        const std::string fileName = chosenFile.empty() ? target.string() + ".vdf" : chosenFile;
        log.AddLogLine(fileName, 1);
        // Asked before the writing, after which the file would exist in either case.
        result.Replaced = fs::exists(fileName, ignored);
        Status written = Error{};
        std::size_t zeroed = 0;
        try {
            // The left-out count and the points grow step by step, so after a failed write they
            // can hold figures for data that never reached the file; Saved tells whether they
            // apply.
            written = writeChannelFile(fileName, channel, request, run, config,
                    result.LeftOutImpedanceSteps, zeroed, result.Points);
        } catch (const std::exception &) {
            written = Error{};
        }
        if (!written) {
            log.AddLogLine("Не удалось сохранить данные!", 1);
            return result;
        }
        result.Saved = true;
        // The message speaks of the working file, so it is held back for a reserve copy made after
        // the working file failed.
        if (request.SaveMode != SaveModes::ReserveCopy || !request.WorkingFileFailed)
            log.AddLogLine("Данные сохранены в рабочем файле (файлах)", 1);
        if (zeroed > 0)
            log.AddLogLine(zeroedValuesMessage(fileName, zeroed), 1);
        // Autosaves alone set this line, and one that left out steps gets the warning in place of
        // the success text, though the file counts as saved.
        if (request.SaveMode == SaveModes::Autosave && result.LeftOutImpedanceSteps > 0)
            result.MessageWindowLine = "В файл " + fileName
                    + " записаны не все данные: шаги с точками AC без точек DC в файл не "
                      "записываются (не записано шагов: "
                    + std::to_string(result.LeftOutImpedanceSteps) + ")";
        else if (request.SaveMode == SaveModes::Autosave)
            result.MessageWindowLine = "Данные автоматически сохранены в файл " + fileName;
        return result;
    }

} // namespace

} // namespace ovalis::data
