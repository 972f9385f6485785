#include "core/techniques/ModeParameterFile.h"

#include "core/common/AtomicFile.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorUnits.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace ovalis;
using namespace ovalis::techniques;
namespace fs = std::filesystem;

namespace {

// Text form of a real zero: a space where a minus would stand, 14 decimals and a signed four-digit
// exponent. Integer lines hold a plain "0" instead, so comparing with this string also checks that
// a line was written as a real.
const std::string Zero = " 0.00000000000000E+0000";

/// A fresh folder per test, with helpers to look at a file line by line.
class ModeFileTest : public ::testing::Test
{
protected:
    /// The test file's lines, index 0 unused so that lines keep their numbers; each must end in CR
    /// LF.
    std::vector<std::string> fileLines()
    {
        // The file must exist by now, because the result is dereferenced at once.
        std::string bytes = *common::readWholeFile(file);
        // With the empty entry at index 0, size() is one more than the number of lines in the
        // file: 113 lines give 114.
        std::vector<std::string> lines{""};
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find("\r\n", start);
            // This has to be an EXPECT, since the fatal ASSERT macros of GoogleTest return without
            // a value and compile only in void functions.
            EXPECT_NE(end, std::string::npos) << "line " << lines.size() << " lacks CR LF";
            // Leaving the loop matters: npos + 2 wraps around to 1, so the scan would start over
            // near the beginning and never end.
            if (end == std::string::npos)
                break;
            lines.push_back(bytes.substr(start, end - start));
            // Steps over both the CR and the LF.
            start = end + 2;
        }
        return lines;
    }

    // Inverse of fileLines: index 0 is skipped and each other entry gets CR LF. A vector with
    // index 0 alone therefore produces an empty file. A failed ASSERT in here ends this helper but
    // not the calling test.
    void writeLines(const std::vector<std::string> &lines)
    {
        std::string bytes;
        for (std::size_t i = 1; i < lines.size(); ++i)
            bytes += lines[i] + "\r\n";
        ASSERT_TRUE(common::writeFileAtomically(file, bytes));
    }

    // The order of these three members matters, as they are initialised in order of declaration:
    // dir needs the folder and file needs dir.
    const test::TempFolder m_folder{"mode-file"};
    const fs::path dir = m_folder.path();
    const fs::path file = dir / "mode.txt";
};

ModeParameters withCommonSettings(ModeKind kind)
{
    ModeParameters p;
    p.kind = kind;
    p.control = ControlKind::Galvanostat;
    p.potentialRange = 2;
    p.registrationRateChoice = 1;
    p.currentRange = 4;
    p.currentRangeChoice = 1;
    p.registrationRate = 250.0;
    p.analogSpeed = 1;
    p.irCompensation = 1;
    p.irResistance = 12.5;
    p.ocpBefore = {1, 2.0, 0.5};
    p.ocpAfter = {1, 3.0, 0.25};
    p.stopPotential = {1.2, 1, 1};
    p.stopCurrent = {-3e-6, 0, 1};
    p.stopCharge = {0.015, 1, 0};
    p.settlingTime = 7.0;
    p.finestAutoCurrentRange = 6;
    p.ForecastDuration = 3723.5;
    p.ForecastMemoryPercent = 0.125;
    p.ModelCode = 42;
    return p;
}

using Fill = std::function<void(ModeParameters &)>;

// Pairs a kind with the function that fills the block belonging to it.
struct KindCase
{
    ModeKind kind;
    Fill fill;
};

// Each entry sets nothing but the block its kind stores. Another block filled here would not reach
// the file, and comparing the whole structure after reading would fail.
const KindCase Kinds[] = {
        {ModeKind::Stationary,
                [](ModeParameters &p) {
                    p.stationary = {0.5, 600.0, ReferenceChoice::RelativeToOcp};
                }},
        {ModeKind::Steps,
                [](ModeParameters &p) {
                    p.steps = {-0.2, 0.8, 11.0, 2.5, ReferenceChoice::RelativeToLast,
                            ReferenceChoice::Absolute};
                }},
        {ModeKind::LinearSweep,
                [](ModeParameters &p) {
                    p.linearSweep = {0.1, 0.9, 1.0, -1.0, -0.05, 2.0, ReferenceChoice::Absolute,
                            ReferenceChoice::RelativeToOcp, ReferenceChoice::RelativeToLast,
                            ReferenceChoice::RelativeToOcp};
                }},
        {ModeKind::CyclicSweep,
                [](ModeParameters &p) {
                    p.cyclicSweep = {0.0, 1.2, -0.4, 0.1, 5, 2, ReferenceChoice::RelativeToOcp,
                            ReferenceChoice::Absolute, ReferenceChoice::RelativeToLast};
                }},
        {ModeKind::ArbitraryChrono,
                [](ModeParameters &p) {
                    p.chrono.timeUnit = 1;
                    p.chrono.rows[0] = {150.0, 0.3, false};
                    p.chrono.rows[1] = {20.0, -0.3, false};
                    p.chrono.rows[29] = {1.0, 1e-3, false};
                    p.chrono.reference = ReferenceChoice::RelativeToLast;
                }},
        {ModeKind::PulseSweep,
                [](ModeParameters &p) {
                    p.pulseSweep = {0.2, 0.6, -0.6, 0.01, 1, 0, 8000000, 10,
                            ReferenceChoice::Absolute, ReferenceChoice::RelativeToOcp,
                            ReferenceChoice::Absolute};
                }},
        {ModeKind::ArbitraryPulse,
                [](ModeParameters &p) {
                    p.arbitraryPulse.timeUnit = 1;
                    p.arbitraryPulse.rows[0] = {500.0, 0.1, false};
                    p.arbitraryPulse.rows[27] = {65000.0, -0.1, false};
                    p.arbitraryPulse.pulseCount = 1000;
                    p.arbitraryPulse.keepEvery = 3;
                    p.arbitraryPulse.reference = ReferenceChoice::RelativeToOcp;
                }},
        {ModeKind::Impedance,
                [](ModeParameters &p) {
                    // The copy of the current range choice in this block must equal the common
                    // value of 1. The writer ignores the copy, so a different number would not
                    // survive the round trip.
                    p.impedance = {0.05, 1e5, 0.01, 61.0, 0.01, ReferenceChoice::RelativeToOcp, 1,
                            3, 1, 1, 0, 1};
                }},
        {ModeKind::MulticycleSweep,
                [](ModeParameters &p) {
                    p.cyclicSweep = {-0.1, 0.7, -0.7, -0.2, 100, 9, ReferenceChoice::Absolute,
                            ReferenceChoice::Absolute, ReferenceChoice::RelativeToOcp};
                }},
        {ModeKind::AnalyticalPulse,
                [](ModeParameters &p) {
                    auto &b = p.analyticalPulse;
                    b.startValue = -0.5;
                    b.endValue = 0.5;
                    b.sweepRate = 0.02;
                    b.pulseCount = 4.0;
                    b.startReference = ReferenceChoice::RelativeToLast;
                    b.endReference = ReferenceChoice::RelativeToOcp;
                    b.rows[0] = {0.05, 50.0, 0.0};
                    b.rows[9] = {-0.025, 10.0, 0.001};
                    b.technique = 5;
                    b.skipPoints = 3.0;
                    b.averagePoints = 7.0;
                    b.firstPulse = 1;
                    b.operation = 0;
                    // Not zero, so that a WorkProgram read, which leaves this field at 0, differs
                    // visibly from a read through the block.
                    b.secondPulse = 9;
                }},
};

// The common settings come first, then the fill function adds the block of the kind on top.
ModeParameters example(const KindCase &c)
{
    ModeParameters p = withCommonSettings(c.kind);
    c.fill(p);
    return p;
}

// Looks a kind up in Kinds. A kind without an entry there, such as None, gives default parameters.
ModeParameters exampleOf(ModeKind kind)
{
    for (const KindCase &c : Kinds) {
        if (c.kind == kind)
            return example(c);
    }
    return {};
}

} // namespace

// Takes each kind through four reads: the whole file, the file cut after its block at the default
// and the WorkProgram extents, and the file one line shorter, which must fail.
TEST_F(ModeFileTest, EveryKindRoundTripsIn113Lines)
{
    for (const KindCase &c : Kinds) {
        SCOPED_TRACE(modeFileName(c.kind));
        ModeParameters written = example(c);
        ASSERT_TRUE(ModeParameterFile::write(file, written));

        std::vector<std::string> lines = fileLines();
        ASSERT_EQ(lines.size(), 114u);
        EXPECT_EQ(lines[1], std::to_string(static_cast<int>(c.kind)));
        for (int line = blockEndLine(c.kind) + 1; line <= 110; ++line)
            EXPECT_EQ(lines[static_cast<std::size_t>(line)], "0") << "line " << line;

        auto whole = ModeParameterFile::read(file, ModeFileExtent::Whole);
        ASSERT_TRUE(whole) << whole.message();
        // Exact equality of doubles holds because the file keeps 15 significant digits and the
        // examples are short decimals. A value such as 1.0 / 3.0 would come back slightly changed.
        EXPECT_EQ(*whole, written);

        // Editor and device thread stop after the block: cut there, the file still reads,
        // one line shorter it is refused.
        lines.resize(static_cast<std::size_t>(blockEndLine(c.kind)) + 1);
        writeLines(lines);
        auto block = ModeParameterFile::read(file);
        ASSERT_TRUE(block) << block.message();
        ModeParameters expected = written;
        // The closing lines are gone from the cut file, so these three fields stay at zero in what
        // is read.
        expected.ForecastDuration = 0.0;
        expected.ForecastMemoryPercent = 0.0;
        expected.ModelCode = 0;
        EXPECT_EQ(*block, expected);
        auto forProgram = ModeParameterFile::read(file, ModeFileExtent::WorkProgram);
        ASSERT_TRUE(forProgram) << forProgram.message();
        if (c.kind == ModeKind::AnalyticalPulse) {
            expected.analyticalPulse.operation = 0;
            expected.analyticalPulse.secondPulse = 0;
        }
        EXPECT_EQ(*forProgram, expected);
        // Drops the last line of the block. The message must name exactly that line: 33 for
        // Stationary, 72 for AnalyticalPulse.
        lines.pop_back();
        writeLines(lines);
        auto cut = ModeParameterFile::read(file);
        ASSERT_FALSE(cut);
        EXPECT_NE(cut.message().find("нет строки " + std::to_string(blockEndLine(c.kind))),
                std::string::npos)
                << cut.message();
    }
}

// Pins the header down to the text of each line, which a round trip cannot do, since a writer and
// a reader that swap the same two lines would still agree with each other.
TEST_F(ModeFileTest, StationaryFileLineByLine)
{
    ModeParameters p;
    p.kind = ModeKind::Stationary;
    p.control = ControlKind::Potentiostat;
    p.potentialRange = 1;
    p.currentRange = 3;
    p.currentRangeChoice = 1;
    p.registrationRate = 10.0;
    p.ocpBefore = {1, 5.0, 1.0};
    p.stopPotential = {-0.75, 1, 1};
    p.stopCharge = {2.0 * ChargeUnits[3].factor, 0, 1};
    p.finestAutoCurrentRange = 5;
    // 1.5 typed in mV.
    p.stationary = {1.5 * PotentialUnits[1].factor, 2.0 * TimeUnits[1].factor,
            ReferenceChoice::RelativeToOcp};
    p.ForecastDuration = 126.0;
    p.ForecastMemoryPercent = 0.0015;
    p.ModelCode = 7;
    ASSERT_TRUE(ModeParameterFile::write(file, p));

    const std::vector<std::string> head = {"",
            "1", // kind
            "1", // control
            "1", // potential range
            "0", // rate choice
            "3", // current range
            "1", // current range mode
            " 1.00000000000000E+0001", // rate
            "0", "0", // analog speed, iR on
            Zero, // iR resistance
            "1", " 5.00000000000000E+0000", " 1.00000000000000E+0000", // before
            "0", Zero, Zero, // after
            "-7.50000000000000E-0001", "1", "1", // stop potential
            Zero, "0", "0", // stop current
            " 2.00000000000000E-0003", "0", "1", // stop charge
            Zero, // settling
            "5", // finest range
            Zero, Zero, Zero, // reserved
            " 1.50000000000000E-0003", " 1.20000000000000E+0002", "1"};
    std::vector<std::string> lines = fileLines();
    ASSERT_EQ(lines.size(), 114u);
    for (std::size_t i = 1; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << "line " << i;
    // head.size() is 34, which is also the number of the first line after the block.
    for (std::size_t i = head.size(); i <= 110; ++i)
        EXPECT_EQ(lines[i], "0") << "line " << i;
    EXPECT_EQ(lines[111], " 1.26000000000000E+0002");
    EXPECT_EQ(lines[112], " 1.50000000000000E-0003");
    EXPECT_EQ(lines[113], "7");
}

TEST_F(ModeFileTest, ChronoImpedanceAndGalvanostaticLines)
{
    // Arbitrary chrono: an empty row is two integer zeros, the reference closes the table.
    ModeParameters chrono = exampleOf(ModeKind::ArbitraryChrono);
    // The 5.0 is there to be dropped: with the empty flag set, the row is written as zeros
    // whatever its numbers are.
    chrono.chrono.rows[2] = {5.0, 0.0, true};
    ASSERT_TRUE(ModeParameterFile::write(file, chrono));
    std::vector<std::string> lines = fileLines();
    EXPECT_EQ(lines[31], "1");
    EXPECT_EQ(lines[32], " 1.50000000000000E+0002");
    EXPECT_EQ(lines[33], " 3.00000000000000E-0001");
    EXPECT_EQ(lines[36], "0");
    EXPECT_EQ(lines[37], "0");
    // Row 3 is all zeros too but is not marked empty, so it is written as reals. The form of the
    // number is the only difference between it and row 2.
    EXPECT_EQ(lines[38], Zero);
    EXPECT_EQ(lines[91], " 1.00000000000000E-0003");
    EXPECT_EQ(lines[92], "2");
    EXPECT_EQ(lines[93], "0");
    auto back = ModeParameterFile::read(file);
    ASSERT_TRUE(back);
    // The empty flag does not survive the file. Both zero forms read back as an ordinary row of
    // zeros.
    EXPECT_EQ(back->chrono.rows[2], (TableRow{0.0, 0.0, false}));

    // Impedance: frequencies in Hz, their list positions and the copy of line 6 as reals.
    ModeParameters z = exampleOf(ModeKind::Impedance);
    z.impedance.startFrequency = 100.0 * FrequencyUnits[1].factor;
    z.impedance.startFrequencyUnit = 1;
    ASSERT_TRUE(ModeParameterFile::write(file, z));
    lines = fileLines();
    EXPECT_EQ(lines[32], " 1.00000000000000E+0005");
    EXPECT_EQ(lines[36], "1");
    EXPECT_EQ(lines[37], " 1.00000000000000E+0000");
    EXPECT_EQ(lines[38], " 3.00000000000000E+0000");
    EXPECT_EQ(lines[39], " 1.00000000000000E+0000");
    EXPECT_EQ(lines[40], "1");
    EXPECT_EQ(lines[41], "0");
    EXPECT_EQ(lines[42], "1");
    // The first line after the Impedance block, so already filler.
    EXPECT_EQ(lines[43], "0");

    // Start value 5 in mA under the galvanostat and 5 in mV under the potentiostat: one line.
    for (ControlKind control : {ControlKind::Galvanostat, ControlKind::Potentiostat}) {
        ModeParameters steps = exampleOf(ModeKind::Steps);
        steps.control = control;
        steps.steps.startValue =
                5.0 * setValueFactor(control, PotentialUnits[1].factor, CurrentUnits[1].factor);
        ASSERT_TRUE(ModeParameterFile::write(file, steps));
        lines = fileLines();
        EXPECT_EQ(lines[2], std::to_string(static_cast<int>(control)));
        EXPECT_EQ(lines[31], " 5.00000000000000E-0003");
    }
}

TEST_F(ModeFileTest, ImpedanceRangeChoiceLineIsWrittenAsLine6AndReadApart)
{
    ModeParameters z = exampleOf(ModeKind::Impedance);
    z.currentRangeChoice = 0;
    z.impedance.currentRangeChoice = 1;
    ASSERT_TRUE(ModeParameterFile::write(file, z));
    std::vector<std::string> lines = fileLines();
    EXPECT_EQ(lines[6], "0");
    EXPECT_EQ(lines[39], Zero);

    // A file changed elsewhere: the instrument takes line 39, the editor line 6.
    struct Case
    {
        const char *line6, *line39;
        std::int32_t common, impedance;
    };

    const Case cases[] = {
            {"1", Zero.c_str(), 1, 0},
            {"0", "1", 0, 1},
            {"0", " 2.50000000000000E+0000", 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line6) + " / " + c.line39);
        lines[6] = c.line6;
        lines[39] = c.line39;
        writeLines(lines);
        auto read = ModeParameterFile::read(file);
        ASSERT_TRUE(read) << read.message();
        EXPECT_EQ(read->currentRangeChoice, c.common);
        EXPECT_EQ(read->impedance.currentRangeChoice, c.impedance);
    }
}

TEST_F(ModeFileTest, WorkProgramLeavesTheAnalyticalEditorLines)
{
    ASSERT_TRUE(ModeParameterFile::write(file, exampleOf(ModeKind::AnalyticalPulse)));
    const std::vector<std::string> base = fileLines();
    const std::string where = "Ошибка в файле " + file.string();

    struct Case
    {
        const char *name;
        // How many lines of the file remain, counted without the unused index 0.
        std::size_t keep;
        const char *line72;
        std::string editorMessage;
    };

    const Case cases[] = {
            {"ends after line 70", 70, nullptr, where + ": файл короче, чем нужно, нет строки 71"},
            {"bad line 72", 113, "?", where + ", строка 72: \"?\" не является числом"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = base;
        lines.resize(c.keep + 1);
        if (c.line72)
            lines[72] = c.line72;
        writeLines(lines);

        auto editor = ModeParameterFile::read(file);
        ASSERT_FALSE(editor);
        EXPECT_EQ(editor.message(), c.editorMessage);

        auto program = ModeParameterFile::read(file, ModeFileExtent::WorkProgram);
        ASSERT_TRUE(program) << program.message();
        EXPECT_EQ(program->analyticalPulse.firstPulse, 1);
        EXPECT_EQ(program->analyticalPulse.operation, 0);
        EXPECT_EQ(program->analyticalPulse.secondPulse, 0);
        EXPECT_EQ(program->analyticalPulse.averagePoints, 7.0);
    }
}

// Spot checks of line positions in the blocks. The chosen lines are mainly places where the form
// changes between real and integer, table ends, and references, stored as 0 for Absolute, 1 for
// RelativeToOcp and 2 for RelativeToLast.
TEST_F(ModeFileTest, BlockLinesOfTheOtherKinds)
{
    struct Case
    {
        ModeKind kind;
        std::size_t line;
        const char *text;
    };

    const Case cases[] = {
            {ModeKind::Steps, 33, " 1.10000000000000E+0001"},
            {ModeKind::Steps, 35, "2"},
            {ModeKind::LinearSweep, 35, "-5.00000000000000E-0002"},
            {ModeKind::LinearSweep, 36, " 2.00000000000000E+0000"},
            {ModeKind::LinearSweep, 39, "2"},
            {ModeKind::CyclicSweep, 34, " 1.00000000000000E-0001"},
            {ModeKind::CyclicSweep, 35, "5"},
            {ModeKind::CyclicSweep, 36, "2"},
            {ModeKind::CyclicSweep, 39, "2"},
            {ModeKind::PulseSweep, 35, "1"},
            {ModeKind::PulseSweep, 37, "8000000"},
            {ModeKind::PulseSweep, 38, "10"},
            {ModeKind::PulseSweep, 40, "1"},
            {ModeKind::ArbitraryPulse, 32, " 5.00000000000000E+0002"},
            {ModeKind::ArbitraryPulse, 87, "-1.00000000000000E-0001"},
            {ModeKind::ArbitraryPulse, 88, "1000"},
            {ModeKind::ArbitraryPulse, 89, "3"},
            {ModeKind::ArbitraryPulse, 90, "1"},
            {ModeKind::MulticycleSweep, 35, "100"},
            {ModeKind::MulticycleSweep, 36, "9"},
            {ModeKind::AnalyticalPulse, 34, " 4.00000000000000E+0000"},
            {ModeKind::AnalyticalPulse, 35, "2"},
            {ModeKind::AnalyticalPulse, 37, " 5.00000000000000E-0002"},
            {ModeKind::AnalyticalPulse, 38, " 5.00000000000000E+0001"},
            {ModeKind::AnalyticalPulse, 64, "-2.50000000000000E-0002"},
            {ModeKind::AnalyticalPulse, 66, " 1.00000000000000E-0003"},
            {ModeKind::AnalyticalPulse, 67, "5"},
            {ModeKind::AnalyticalPulse, 68, " 3.00000000000000E+0000"},
            {ModeKind::AnalyticalPulse, 69, " 7.00000000000000E+0000"},
            {ModeKind::AnalyticalPulse, 70, "1"},
            {ModeKind::AnalyticalPulse, 71, "0"},
            {ModeKind::AnalyticalPulse, 72, "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(modeFileName(c.kind)) + " line " + std::to_string(c.line));
        // Each case writes the file anew, so no line depends on the case before it.
        ASSERT_TRUE(ModeParameterFile::write(file, exampleOf(c.kind)));
        EXPECT_EQ(fileLines()[c.line], c.text);
    }
}

// The form of a number does not decide whether it is accepted: integer fields take reals and round
// them, and real fields take integers.
TEST_F(ModeFileTest, ReadsEitherNumberFormOnAnyLine)
{
    ASSERT_TRUE(ModeParameterFile::write(file, exampleOf(ModeKind::CyclicSweep)));
    const std::vector<std::string> base = fileLines();

    struct Case
    {
        std::size_t line;
        const char *text;
        // Applies to the unaltered example the one change that the new text should cause, so the
        // comparison also proves that no other field moved.
        std::function<void(ModeParameters &)> expect;
    };

    // Rounding goes to the nearest whole number and halves to the even one: 2.6 gives 3 cycles,
    // 2.5 gives 2. Control accepts -1, which is Voltmeter. Leading spaces are skipped, and text
    // separated from the number by spaces is ignored.
    const Case cases[] = {
            {35, " 2.60000000000000E+0000", [](ModeParameters &p) { p.cyclicSweep.cycles = 3; }},
            {35, "2.5", [](ModeParameters &p) { p.cyclicSweep.cycles = 2; }},
            {31, "3", [](ModeParameters &p) { p.cyclicSweep.startValue = 3.0; }},
            {2, "-1", [](ModeParameters &p) { p.control = ControlKind::Voltmeter; }},
            {3, "  3.0   trailing", [](ModeParameters &p) { p.potentialRange = 3; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
        std::vector<std::string> lines = base;
        lines[c.line] = c.text;
        writeLines(lines);
        ModeParameters expected = exampleOf(ModeKind::CyclicSweep);
        c.expect(expected);
        auto read = ModeParameterFile::read(file, ModeFileExtent::Whole);
        ASSERT_TRUE(read) << read.message();
        EXPECT_EQ(*read, expected);
    }
}

// Compares complete messages, so the wording, the file path and the line number are all fixed by
// this test.
TEST_F(ModeFileTest, MalformedFilesAreRefusedWithFileAndLine)
{
    ASSERT_TRUE(ModeParameterFile::write(file, exampleOf(ModeKind::LinearSweep)));
    const std::vector<std::string> base = fileLines();
    const std::string where = "Ошибка в файле " + file.string();

    struct Case
    {
        const char *name;
        std::function<void(std::vector<std::string> &)> spoil;
        ModeFileExtent extent;
        std::string message;
    };

    // Returns a function that overwrites one line. The text is captured as a pointer, which is
    // enough for string literals because they live as long as the program.
    const auto set = [](std::size_t line, const char *text) {
        return [line, text](std::vector<std::string> &l) { l[line] = text; };
    };
    // Returns a function that keeps the first count lines; the extra element is the unused index
    // 0.
    const auto cut = [](std::size_t count) {
        return [count](std::vector<std::string> &l) { l.resize(count + 1); };
    };
    const Case cases[] = {
            {"empty", cut(0), ModeFileExtent::ThroughBlock,
                    where + ": файл короче, чем нужно, нет строки 1"},
            {"header only", cut(27), ModeFileExtent::ThroughBlock,
                    where + ": файл короче, чем нужно, нет строки 28"},
            {"no closing lines", cut(100), ModeFileExtent::Whole,
                    where + ": файл короче, чем нужно, нет строки 101"},
            {"no model line", cut(112), ModeFileExtent::Whole,
                    where + ": файл короче, чем нужно, нет строки 113"},
            {"comma", set(7, "1,5"), ModeFileExtent::ThroughBlock,
                    where + ", строка 7: \"1,5\" не является числом"},
            {"text in block", set(35, "abc"), ModeFileExtent::ThroughBlock,
                    where + ", строка 35: \"abc\" не является числом"},
            {"blank line", set(12, ""), ModeFileExtent::ThroughBlock,
                    where + ", строка 12: нет числа"},
            {"bad filler", set(60, "x"), ModeFileExtent::Whole,
                    where + ", строка 60: \"x\" не является числом"},
            {"bad model", set(113, "?"), ModeFileExtent::Whole,
                    where + ", строка 113: \"?\" не является числом"},
            {"unknown kind", set(1, "11"), ModeFileExtent::ThroughBlock,
                    where + ", строка 1: неизвестный вид режима 11"},
            {"negative kind", set(1, "-1"), ModeFileExtent::ThroughBlock,
                    where + ", строка 1: неизвестный вид режима -1"},
            {"unknown control", set(2, "4"), ModeFileExtent::ThroughBlock,
                    where + ", строка 2: неизвестный способ управления 4"},
            {"unknown reference", set(39, "3"), ModeFileExtent::ThroughBlock,
                    where + ", строка 39: неизвестная привязка значения 3"},
            {"huge range", set(3, "1e12"), ModeFileExtent::ThroughBlock,
                    where + ", строка 3: число вне допустимого диапазона целых"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = base;
        c.spoil(lines);
        writeLines(lines);
        auto read = ModeParameterFile::read(file, c.extent);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.message(), c.message);
    }

    // A path that was never written must also fail with a message that names the file.
    auto missing = ModeParameterFile::read(dir / "Linear.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("Linear.txt"), std::string::npos);
}

TEST_F(ModeFileTest, ShortFormsThatThePipelineWrites)
{
    // A step file restored from a programmer file keeps 100 lines; the scheduler's filler file
    // is 120 zeros and stands for an empty step.
    ASSERT_TRUE(ModeParameterFile::write(file, exampleOf(ModeKind::ArbitraryChrono)));
    std::vector<std::string> lines = fileLines();
    lines.resize(101);
    writeLines(lines);
    auto step = ModeParameterFile::read(file);
    ASSERT_TRUE(step) << step.message();
    EXPECT_EQ(step->chrono, exampleOf(ModeKind::ArbitraryChrono).chrono);

    writeLines(std::vector<std::string>(121, "0"));
    auto empty = ModeParameterFile::read(file);
    ASSERT_TRUE(empty) << empty.message();
    EXPECT_EQ(empty->kind, ModeKind::None);
}

TEST_F(ModeFileTest, FailedWriteKeepsThePreviousFile)
{
    ASSERT_TRUE(common::writeFileAtomically(file, "old\r\n"));
    ModeParameters p = exampleOf(ModeKind::Stationary);
    p.ForecastDuration = std::numeric_limits<double>::infinity();
    Status status = ModeParameterFile::write(file, p);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.message(),
            "Не удалось записать файл " + file.string()
                    + ": строка 111: значение не является конечным числом");
    EXPECT_EQ(*common::readWholeFile(file), "old\r\n");

    // Writing parameters of kind None counts as a success but creates no file, so a caller cannot
    // conclude from the status that the file exists.
    ModeParameters none;
    EXPECT_TRUE(ModeParameterFile::write(dir / "none.txt", none));
    EXPECT_FALSE(fs::exists(dir / "none.txt"));
}

// Compares paths and names only, so the folder does not have to exist. The file names are fixed
// strings that need not match the kind's name, as LCVA.txt for MulticycleSweep shows.
TEST(ModeFiles, NamesUnderCfgFiles)
{
    const fs::path folder = "/opt/ovalis";
    EXPECT_EQ(ModeParameterFile::modePath(folder, ModeKind::Stationary),
            folder / "CfgFiles" / "Stationary.txt");
    EXPECT_EQ(ModeParameterFile::modePath(folder, ModeKind::MulticycleSweep),
            folder / "CfgFiles" / "LCVA.txt");
    EXPECT_EQ(ModeParameterFile::stepPath(folder, 10), folder / "CfgFiles" / "step10.txt");
    // The different prefix keeps scheduler steps apart from ordinary ones in the same folder: step
    // 3 is steppl3.txt here and step3.txt there.
    EXPECT_EQ(ModeParameterFile::schedulerStepPath(folder, 3), folder / "CfgFiles" / "steppl3.txt");
    EXPECT_EQ(ModeParameterFile::emptyJobPath(folder), folder / "CfgFiles" / "Emptyjob.txt");
    EXPECT_EQ(modeKindCaption(ModeKind::AnalyticalPulse), "Аналитические импульсные ВА");
    EXPECT_EQ(modeFileName(ModeKind::None), "");
}

// fitRangesToInstrument changes the parameters in place and reports what it lowered. Valid numbers
// run from 1 to the count in the device configuration, here 2 potential and 6 current ranges.
TEST(ModeFiles, RangeNumbersFitTheInstrument)
{
    instrument::DeviceConfig config;
    config.PotentialRangeCount = 2;
    config.CurrentRangeCount = 6;

    struct Case
    {
        std::int32_t potential, current, finest;
        std::int32_t fitPotential, fitCurrent, fitFinest;
        RangeFit marks;
    };

    // The warning for the finest range is the current range text with a full stop added, so the
    // two are not equal as strings.
    const std::string finestWarning = std::string(CurrentRangeWarning) + ".";
    // Numbers below 1 are raised to 1 without a mark or warning, as 0, -3 and 0 show. Numbers
    // above the count are lowered to it and marked. There is one warning text for all marks: with
    // potential 3 and current 7 both are marked, but the current range warning is the one kept.
    const Case cases[] = {
            {2, 6, 6, 2, 6, 6, {}},
            {0, -3, 0, 1, 1, 1, {}},
            {3, 1, 1, 2, 1, 1, {true, false, false, std::string(PotentialRangeWarning)}},
            {3, 7, 1, 2, 6, 1, {true, true, false, std::string(CurrentRangeWarning)}},
            {1, 1, 9, 1, 1, 6, {false, false, true, finestWarning}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.potential) + " " + std::to_string(c.current) + " "
                + std::to_string(c.finest));
        ModeParameters p;
        p.potentialRange = c.potential;
        p.currentRange = c.current;
        p.finestAutoCurrentRange = c.finest;
        RangeFit fit = fitRangesToInstrument(p, config);
        EXPECT_EQ(p.potentialRange, c.fitPotential);
        EXPECT_EQ(p.currentRange, c.fitCurrent);
        EXPECT_EQ(p.finestAutoCurrentRange, c.fitFinest);
        EXPECT_EQ(fit.potentialRange, c.marks.potentialRange);
        EXPECT_EQ(fit.currentRange, c.marks.currentRange);
        EXPECT_EQ(fit.finestCurrentRange, c.marks.finestCurrentRange);
        EXPECT_EQ(fit.warning, c.marks.warning);
    }
}
