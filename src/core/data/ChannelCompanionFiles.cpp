/*
 * Exports a channel of the live store beside its data file, as one text table and one impedance
 * file per step that has impedance points. Both outputs walk the store through forEachLiveStep,
 * which hands out a copy of each step, and the point counts pass through heldPoints before they
 * bound a loop. ChannelCompanionFileNames and WriteChannelZFiles share forEachZFile, so the names
 * asked about beforehand are those written as long as the store does not change in between.
 */
#include "core/data/ChannelCompanionFiles.h"

#include "core/common/AtomicFile.h"
#include "core/common/FileSuffix.h"
#include "core/data/DataFileLines.h"
#include "core/data/TextFileLines.h"
#include "core/device/LiveDataStore.h"

#include <algorithm>

namespace ovalis::data {

namespace fs = std::filesystem;

namespace {

    const std::string Blanks5(5, ' ');

    std::size_t heldPoints(std::int32_t count, std::size_t a, std::size_t b, std::size_t c)
    {
        // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
        // size. A count of 10 with series of 8, 10 and 10 gives 8, so the loops stay within the
        // shortest series.
        return std::min(static_cast<std::size_t>(std::max(count, 0)), std::min({a, b, c}));
    }

    std::size_t dcPoints(const device::StepData &st)
    {
        const device::LiveSeries &p = st.Series;
        return heldPoints(st.DcPointCount, p.t.size(), p.E.size(), p.I.size());
    }

    std::size_t acPoints(const device::StepData &st)
    {
        const device::LiveSeries &p = st.Series;
        return heldPoints(st.AcPointCount, p.F.size(), p.Re.size(), p.Im.size());
    }

    std::string pointLine(double a, double b, double c, int width, int decimals)
    {
        return FixedReal(a, width, decimals) + Blanks5 + FixedReal(b, width, decimals) + Blanks5
                + FixedReal(c, width, decimals) + Blanks5;
    }

    /// Calls visit(c, s, step) for every step of every used cycle of the channel, each step
    /// copied out of the store so that the device thread is never held up by the writing.
    template <typename Visit>
    void forEachLiveStep(const device::LiveDataStore &live, int ch, Visit visit)
    {
        // A current cycle beyond the recorded limit is capped, so cycles past it are left out.
        const int cycles = std::min(live.currentCycle(ch), device::MaxRecordedCycles);
        for (int c = 1; c <= cycles; ++c) {
            if (!live.cycleUsed(ch, c))
                continue;
            for (int s = 1; s <= device::MaxSteps; ++s)
                visit(c, s, live.step(ch, c, s));
        }
    }

    /// Calls visit(file, step) for every step with impedance points of every used cycle, with
    /// the name of the impedance file it is written to.
    template <typename Visit>
    void forEachZFile(const device::LiveDataStore &live, int ch, const fs::path &folder,
            const std::string &bareName, Visit visit)
    {
        forEachLiveStep(live, ch, [&](int c, int s, const device::StepData &st) {
            // Step 3 of cycle 2 of a run named "run" gives run_Cy-2_St-3.z; a step with no
            // impedance points gets no file.
            if (acPoints(st) > 0)
                visit(folder
                                / (bareName + "_Cy-" + std::to_string(c) + "_St-"
                                        + std::to_string(s) + ".z"),
                        st);
        });
    }

    fs::path textFileName(const fs::path &stem)
    {
        fs::path file = stem;
        // Appended rather than set with replace_extension, which would turn the stem run1.5 into
        // run1.txt.
        file += ".txt";
        return file;
    }

} // namespace

Status WriteChannelTextFile(const device::LiveDataStore &live, int channel, const fs::path &file)
{
    common::AtomicFileWriter out(file);
    TextFileLines lines([&out](std::string_view bytes) { out.write(bytes); });
    forEachLiveStep(live, channel, [&](int c, int s, const device::StepData &st) {
        std::size_t dc = dcPoints(st);
        if (dc == 0)
            return;
        const device::LiveSeries &p = st.Series;
        lines.line("");
        lines.line("Cycle " + std::to_string(c));
        lines.line("Physical Cycle " + std::to_string(st.PhysicalCycleNumber));
        lines.line("Step " + std::to_string(s));
        lines.line("");
        lines.line("Time (s),          Potential (V),         Current (A)");
        for (std::size_t k = 0; k < dc; ++k) {
            // Twelve decimals already take at least 14 characters, so the width of 5 adds no
            // padding here.
            lines.asciiLine(pointLine(static_cast<double>(p.t[k]), static_cast<double>(p.E[k]),
                    static_cast<double>(p.I[k]), 5, 12));
        }
        if (std::size_t ac = acPoints(st); ac > 0) {
            lines.line("");
            lines.line("Frq (Hz),         Re (Ohm),       Im (Ohm)");
            for (std::size_t k = 0; k < ac; ++k) {
                // Im keeps its sign in this table, whereas ChannelZText writes it negated.
                lines.asciiLine(pointLine(static_cast<double>(p.F[k]), static_cast<double>(p.Re[k]),
                        static_cast<double>(p.Im[k]), 10, 6));
            }
        }
        lines.line("");
    });
    // The flush must precede the commit, so that text still held by the line writer reaches the
    // file before it is put in place.
    lines.flush();
    return out.commit();
}

std::string ChannelZText(const device::StepData &step)
{
    std::string text;
    const device::LiveSeries &p = step.Series;
    std::size_t ac = acPoints(step);
    for (std::size_t k = 0; k < ac; ++k) {
        // Line ends are added by hand, since this text goes to the file as it is and not through
        // TextFileLines. An Im of -250.5 comes out as 250.500000.
        text += pointLine(static_cast<double>(p.F[k]), static_cast<double>(p.Re[k]),
                        -static_cast<double>(p.Im[k]), 10, 6)
                + "\r\n";
    }
    return text;
}

Result<std::vector<fs::path>> WriteChannelZFiles(const device::LiveDataStore &live, int channel,
        const fs::path &folder, const std::string &bareName)
{
    std::vector<fs::path> written;
    std::optional<Error> failure;
    forEachZFile(
            live, channel, folder, bareName, [&](const fs::path &file, const device::StepData &st) {
                // The walk cannot be broken off from inside the visit, so after a failure the
                // remaining steps are passed over and the first error is kept. Files already
                // written stay on disk, though their list is not returned.
                if (failure)
                    return;
                Status status = common::writeFileAtomically(file, ChannelZText(st));
                if (status)
                    written.push_back(file);
                else
                    failure = Error{status.message()};
            });
    if (failure)
        return *failure;
    return written;
}

fs::path ChannelCompanionStem(const fs::path &dataFile)
{
    return common::withoutFileSuffix(dataFile.string(), {".vdf"});
}

std::vector<fs::path> ChannelCompanionFileNames(const device::LiveDataStore &live, int channel,
        const fs::path &dataFile, ChannelCompanions which)
{
    const fs::path stem = ChannelCompanionStem(dataFile);
    std::vector<fs::path> files;
    // The text table is listed even for a channel without DC points, since WriteChannelTextFile
    // commits its file then too.
    if (which.Text)
        files.push_back(textFileName(stem));
    if (which.Impedance) {
        forEachZFile(live, channel, stem.parent_path(), stem.filename().string(),
                [&files](
                        const fs::path &file, const device::StepData &) { files.push_back(file); });
    }
    return files;
}

Status WriteChannelCompanions(const device::LiveDataStore &live, int channel,
        const fs::path &dataFile, ChannelCompanions which)
{
    const fs::path stem = ChannelCompanionStem(dataFile);
    if (which.Text) {
        if (Status text = WriteChannelTextFile(live, channel, textFileName(stem)); !text)
            return text;
    }
    if (which.Impedance) {
        auto z = WriteChannelZFiles(live, channel, stem.parent_path(), stem.filename().string());
        if (!z)
            return Error{z.message()};
    }
    return Status::success();
}

} // namespace ovalis::data
