/*
 * Checks the readers of several line-based text files by writing back what they accepted and
 * reading it again. The first input byte chooses one check and the remaining bytes become the
 * file's content. A refusal is a valid outcome as long as its message names the file, which ends
 * most checks early. What is then compared depends on the format: equal values, values within a
 * tolerance, equal bytes of two written files, or a text that stops changing after a few rounds.
 */
#include "FuzzSupport.h"
#include "core/common/AtomicFile.h"
#include "core/common/PositionalFile.h"
#include "core/device/JobUpload.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/settings/FormsFile.h"
#include "core/settings/SetupFile.h"
#include "core/techniques/ModeParameterFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace ovalis;
using fuzz::namesFile;
using fuzz::require;
namespace fs = std::filesystem;

// Meant for files this target has just written, so a read that fails counts as a broken property
// and aborts.
std::string bytesOf(const fs::path &path)
{
    Result<std::string> bytes = common::readWholeFile(path);
    require(bytes.ok(), "a written file reads", bytes ? "" : bytes.message());
    return std::move(bytes).value();
}

// True tells the caller to stop, since there is no value to go on with. After false the result
// holds a value and may be dereferenced. A refusal whose message lacks the path aborts here.
template <typename T> bool refusedNamingFile(const Result<T> &read, const fs::path &file)
{
    if (read)
        return false;
    require(namesFile(read.message(), file), "a refusal names the file", read.message());
    return true;
}

void setupFile(const fs::path &file)
{
    auto lines = settings::ReadSetupFile(file);
    if (refusedNamingFile(lines, file))
        return;
    const fs::path copy = fuzz::scratchFolder() / "Setup-copy.txt";
    require(settings::WriteSetupFile(copy, *lines).ok(), "the settings are written");
    auto again = settings::ReadSetupFile(copy);
    // The test of again comes first because a refused read has no value to compare.
    require(again && *again == *lines, "the settings read back equal");
}

void protectiveLimits(const fs::path &file)
{
    auto limits = instrument::readProtectiveLimits(file);
    if (refusedNamingFile(limits, file))
        return;
    // The order is part of the file format: the limits are written by position, so they must stand
    // in the order the reader takes them, and back[] below must list them the same way.
    const double values[] = {limits->PotentialLimitMax, limits->PotentialLimitMin,
            limits->CurrentLimitMax, limits->CurrentLimitMin};
    common::PositionalWriter writer;
    for (double v : values)
        writer.addReal(v);
    const fs::path copy = fuzz::scratchFolder() / "Def-copy.txt";
    require(writer.writeTo(copy).ok(), "the limits are written");
    auto again = instrument::readProtectiveLimits(copy);
    require(again.ok(), "the limits read back", again ? "" : again.message());
    const double back[] = {again->PotentialLimitMax, again->PotentialLimitMin,
            again->CurrentLimitMax, again->CurrentLimitMin};
    // The tolerance is relative: a limit of 10 may come back off by 1e-13, while a limit of 0 must
    // come back as exactly 0.
    for (std::size_t k = 0; k < 4; ++k)
        require(std::fabs(back[k] - values[k]) <= std::fabs(values[k]) * 1e-14,
                "a limit reads back to the fifteen digits it was written with",
                common::TextReal(values[k]) + " " + common::TextReal(back[k]));
}

// The extent applies only to reading the input. The copy is read as Whole in each case, so even
// parameters taken from a partial reading must be written as a complete file.
void modeFile(const fs::path &file, techniques::ModeFileExtent extent)
{
    auto parameters = techniques::ModeParameterFile::read(file, extent);
    // A file of no technique is never written.
    if (refusedNamingFile(parameters, file) || parameters->kind == techniques::ModeKind::None)
        return;
    const fs::path first = fuzz::scratchFolder() / "Mode-1.txt";
    const fs::path second = fuzz::scratchFolder() / "Mode-2.txt";
    Status written = techniques::ModeParameterFile::write(first, *parameters);
    require(written.ok(), "the parameters are written", written ? "" : written.message());
    auto again = techniques::ModeParameterFile::read(first, techniques::ModeFileExtent::Whole);
    require(again.ok(), "the written file reads whole", again ? "" : again.message());
    require(techniques::ModeParameterFile::write(second, *again).ok(), "they are written again");
    // Comparing the two written files avoids comparing parameters field by field, and leaves the
    // input free to be formatted differently.
    require(bytesOf(first) == bytesOf(second), "what is written reads back equal");
}

// Each step of the job is written on its own to one reused file and read back line by line.
void programmerFile(const fs::path &file)
{
    auto job = device::ReadProgrammerFileJob(file);
    if (refusedNamingFile(job, file))
        return;
    const fs::path stepFile = fuzz::scratchFolder() / "Step.txt";
    for (const device::ProgrammerFileStep &step : job->Steps) {
        // The writer may refuse a step that the job reader accepted. That is allowed if the
        // message names the file, and the remaining steps are still checked.
        Status written = device::WriteProgrammerStepFile(stepFile, step);
        if (!written) {
            require(namesFile(written.message(), stepFile), "a refused write names the file");
            continue;
        }
        auto reader = common::PositionalReader::open(stepFile, common::EndOfFile::IsError);
        require(reader.ok(), "the step file opens");
        auto kind = reader.value().readInteger();
        require(kind && *kind == step.ModeKind, "the kind reads back");
        // Starts at 1 because the file's first line was already read as the kind. With three
        // entries in Lines, the file must hold the kind, Lines[1], Lines[2] and then end.
        for (std::size_t line = 1; line < step.Lines.size(); ++line) {
            auto text = reader.value().readText();
            require(text && *text == step.Lines[line], "a line of the step reads back equal");
        }
        require(reader->atEnd(), "the step file holds nothing more");
    }
}

void formsFile(std::string_view bytes)
{
    // Whatever the file held, what was read is written whole, and the file settles: the clamps
    // that one line's value puts on another may take a few readings, never more.
    const settings::FormsEnvironment environment{1920, 1040, fuzz::scratchFolder()};
    settings::FormsState state;
    settings::ReadFormsBytes(std::string(bytes), state, environment);
    std::string written;
    // Pass 0 only has the empty string to compare with, so six passes give five real comparisons
    // between one writing and the next.
    for (int pass = 0; pass < 6; ++pass) {
        Result<std::string> again = settings::FormsFileBytes(state);
        require(again.ok(), "the state read is written", again ? "" : again.message());
        require(std::count(again->begin(), again->end(), '\n') == settings::FormsLineCount,
                "every line is written");
        if (*again == written)
            return;
        written = std::move(again).value();
        // Starting from a default state means that a value can only come from the written text,
        // not linger from the pass before.
        state = settings::FormsState();
        const settings::FormsReadOutcome outcome =
                settings::ReadFormsBytes(written, state, environment);
        require(!outcome.Failure, "a written file reads", outcome.Failure.value_or(""));
    }
    // Reached only when no pass gave the same text as the one before it; the last text is passed
    // on as the detail.
    require(false, "a written file settles", written);
}

} // namespace

// The first byte chooses the file, the rest is what it holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Without a first byte there is nothing to choose a check by. A single byte is enough and
    // stands for an empty file.
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    // The remainder runs from 0 to 6, and 6 falls to the default. A first byte of 9 gives 2, the
    // mode file read through its block.
    switch (data[0] % 7) {
    case 0:
        setupFile(fuzz::scratchFile("Setup.txt", bytes));
        break;
    case 1:
        protectiveLimits(fuzz::scratchFile("Def.txt", bytes));
        break;
    case 2:
        modeFile(fuzz::scratchFile("Mode.txt", bytes), techniques::ModeFileExtent::ThroughBlock);
        break;
    case 3:
        modeFile(fuzz::scratchFile("Mode.txt", bytes), techniques::ModeFileExtent::Whole);
        break;
    case 4:
        modeFile(fuzz::scratchFile("Mode.txt", bytes), techniques::ModeFileExtent::WorkProgram);
        break;
    case 5:
        programmerFile(fuzz::scratchFile("Programmer.txt", bytes));
        break;
    default:
        formsFile(bytes);
        break;
    }
    return 0;
}
