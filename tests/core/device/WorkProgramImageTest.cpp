/*
 * Checks how a mode file, a text file with one value per line, becomes the byte image sent to the
 * instrument. The fixture writes such a file to a temporary folder and builds the image from it
 * with a device configuration and constants that the cases change to reach limits and failures.
 * Expected images are put together from a shared header and a block for each kind, and compared
 * byte by byte. Other tests cover the log and the trace file, the refusal messages and files cut
 * short. The last ones call the rate, sampling, amplitude and name encoders directly.
 */
#include "core/device/WorkProgramImage.h"

#include "core/common/AtomicFile.h"
#include "core/device/WorkProgramTransmission.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ovalis;
using namespace ovalis::device;
using namespace ovalis::instrument;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
/// Mode-file lines by number; every line not listed holds 0.
using Lines = std::map<int, std::string>;

/// Expected bytes from `at` on; every byte no segment names must be 0.
struct Segment
{
    std::size_t at;
    Bytes bytes;
};

using Segments = std::vector<Segment>;

/// 0 V or 0 A plus 4e18: what every empty set value carries.
const Bytes ZeroCode{0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90, 0x00, 0x00};

Segments operator+(Segments a, const Segments &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Lines operator+(Lines a, const Lines &b)
{
    for (const auto &[line, text] : b)
        a[line] = text;
    return a;
}

WorkProgramImage imageOf(const Segments &segments)
{
    // Starting from zeros makes the comparison cover the gaps too: a stray byte outside the
    // segments shows up as a difference.
    WorkProgramImage image{};
    for (const auto &s : segments)
        for (std::size_t i = 0; i < s.bytes.size(); ++i)
            image.at(s.at + i) = s.bytes[i];
    return image;
}

/// One line per byte that differs, empty when the images are equal.
std::string differences(const WorkProgramImage &actual, const WorkProgramImage &expected)
{
    // Text is returned rather than a bool, so that a failed test prints the offset and both values
    // of each wrong byte.
    std::string text;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            std::array<char, 64> line{};
            std::snprintf(line.data(), line.size(), "byte %zu: %02X, expected %02X\n", i, actual[i],
                    expected[i]);
            text += line.data();
        }
    }
    return text;
}

/// The header every kind's file below shares: potentiostat or galvanostat, potential range 2,
/// current range 3, 3 points/s, iR 2.5 ohm, open-circuit measurements, the three stops.
Lines headerLines(int kind, int control)
{
    // Several values are picked to make the encoder do some work: 3 points/s has no whole period,
    // 2.5 and 3.5 must be rounded, and 70000 is more than its field accepts.
    return {{1, std::to_string(kind)}, {2, std::to_string(control)}, {3, "2"}, {4, "1"}, {5, "3"},
            {6, "0"}, {7, "3"}, {8, "1"}, {9, "1"}, {10, "2.5"}, {11, "1"}, {12, "10"}, {13, "2.5"},
            {14, "1"}, {15, "70000"}, {16, "3.5"}, {17, "-0.5"}, {18, "1"}, {19, "1"}, {20, "2E-6"},
            {21, "0"}, {22, "1"}, {23, "1"}, {24, "1"}, {25, "0"}, {26, "5"}, {27, "7"}};
}

/// headerLines as the instrument receives them.
Segments headerBytes(std::uint8_t step, std::uint8_t kind, std::uint8_t control)
{
    const std::uint8_t settling = kind == 1 ? 0 : 5;
    // Numbers go high byte first. 3 points/s gives 1000 / 3 = 333 ms (0x014D); 2.5 and 3.5 become
    // 2 and 4; 70000 is cut to 65000 (0xFDE8). The stop potential is 1e9 plus microvolts, so -0.5
    // V is 999500000 (0x3B9328E0). The stop current is 4e18 plus picoamperes, so 2E-6 A adds
    // 2000000. The resistance is in milliohms: 2.5 ohm is 2500 (0x09C4).
    return {{0, {step, kind, control, 2, 1, 3, 0}}, {7, {0x00, 0x00, 0x01, 0x4D, 1, 7}},
            {15,
                    {1, 0x00, 0x0A, 0x00, 0x02, 1, 0xFD, 0xE8, 0x00, 0x04, 0x3B, 0x93, 0x28, 0xE0,
                            1, 1, 0x37, 0x82, 0xDA, 0xCE, 0x9D, 0xAE, 0x84, 0x80, 0, 1, 0x3B, 0xAA,
                            0x0C, 0x40, 2, 1, 0, 0x00, settling, 0x00, 0x00, 0x09, 0xC4}}};
}

/// A mode file in a fresh folder, and an instrument of family 2 with the scheduler option, four
/// potential ranges and nine current ranges, whose constants have been read.
class WorkProgramImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config.ChassisTypeCode = 30;
        config.InstrumentFamily = 2;
        config.SchedulerOption = 1;
        config.MinRegistrationPeriod = 1.0;
        config.PotentialRangeCount = 4;
        config.CurrentRangeCount = 9;
        // Potential range 2 and current range 3 are the ones headerLines selects, so the
        // amplitudes and gains set here are those the cases use.
        config.potentialRange(2).AcAmplitudeMax = 0.1;
        config.currentRange(3).AcAmplitudeMax = 1e-4;
        constants.Channel[1].PotentialDacGain[2] = 100000; // 1e-5 V per step
        constants.Channel[1].CurrentDacGain[3] = 500000; // 5e-8 A per step
    }

    /// The file holds lines 1 to `lastLine`.
    fs::path writeMode(const Lines &lines, int lastLine = 113)
    {
        // A line missing from the map is still written, as 0, while lines past lastLine are not
        // written at all. Tests of short files depend on that difference.
        std::string text;
        for (int line = 1; line <= lastLine; ++line) {
            auto it = lines.find(line);
            text += (it == lines.end() ? std::string("0") : it->second) + "\r\n";
        }
        EXPECT_TRUE(common::writeFileAtomically(modeFile, text));
        return modeFile;
    }

    // Each call writes the mode file anew, so a test that needs it missing or short must call
    // BuildWorkProgramImage itself.
    Result<WorkProgramImage> build(const Lines &lines, std::uint8_t step = 1)
    {
        return BuildWorkProgramImage(writeMode(lines), step, config, constants, dir, log);
    }

    // Draining empties the log, so a second call returns just what was logged since the first. The
    // flag is joined to the text so that one comparison checks both.
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> lines;
        for (auto &line : log.drain())
            lines.push_back(line.Text + "|" + std::to_string(line.ShowInMemo));
        return lines;
    }

    // The order of these members matters: dir is taken from the folder and modeFile from dir, and
    // members are initialized in the order they are declared.
    const test::TempFolder m_folder{"work-program"};
    const fs::path dir = m_folder.path();
    const fs::path modeFile = dir / "CVA.txt";
    DeviceConfig config;
    DeviceConstants constants;
    // Declared before the log, which is constructed with it and must be destroyed first.
    std::atomic<std::int32_t> waiting{0};
    DeviceEventLog log{waiting};
};

// One kind of work: its block of file lines and the bytes expected for them. The defaults match
// what SetUp configures, so a case names family, option or step just where it differs.
struct KindCase
{
    const char *name;
    int kind;
    int control;
    Lines block;
    Segments bytes; ///< beyond the header
    std::uint8_t family = 2;
    std::uint8_t schedulerOption = 1;
    std::uint8_t step = 1;
};

/// Row i (1-based) of a table at `first`, 10 bytes apart: for each empty row the zero value
/// code at offset 2.
Segments emptyRows(std::size_t first, int from, int to)
{
    // A row is a 2-byte duration followed by an 8-byte value. The duration of an empty row is 0
    // and needs no segment, but its value does. With first = 55, row 3 starts at 75 and its value
    // at 77.
    Segments rows;
    for (int i = from; i <= to; ++i)
        rows.push_back({first + 10 * static_cast<std::size_t>(i - 1) + 2, ZeroCode});
    return rows;
}

} // namespace

// Set values travel as 4e18 plus microvolts or picoamperes: 0.1 V adds 100000 (0x0186A0) and 1E-6
// A adds 1000000 (0x0F4240). The first case has no reference byte, so a value relative to the
// open-circuit potential is marked by a further 4e17: 4.4e18 + 250000 for 0.25 V. Otherwise byte
// 358 holds the references, two bits each from the top: 0, 1, 2, 0 in the linear sweep give 00 01
// 10 00, which is 0x18.
TEST_F(WorkProgramImageTest, EveryKindIsEncodedByteForByte)
{
    std::vector<KindCase> cases{
            {"stationary, relative to the open-circuit potential without the reference byte", 1, 1,
                    {{31, "0.25"}, {32, "60"}, {33, "1"}},
                    {{54, {0x3D, 0x0F, 0xF0, 0xB0, 0x13, 0xBB, 0xD0, 0x90}},
                            {62, {0x00, 0x00, 0xEA, 0x60}}},
                    2, 0, 3},
            {"steps of current", 2, 2,
                    {{31, "1E-6"}, {32, "-2E-6"}, {33, "10"}, {34, "0.5"}, {35, "0"}, {36, "2"}},
                    {{54, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x9F, 0x42, 0x40}},
                            {62, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x71, 0x7B, 0x80}},
                            {70, {0x00, 0x0A, 0x00, 0x00, 0x01, 0xF4}}, {358, {0x20}}}},
            // 2e-5 A/s over 5e-8 A steps: 400 steps/s, 147456 ticks each, no multiplier.
            {"linear sweep of current", 3, 2,
                    {{31, "0"}, {32, "1E-5"}, {33, "2E-5"}, {34, "-1E-5"}, {35, "2E-5"}, {36, "3"},
                            {37, "0"}, {38, "1"}, {39, "2"}, {40, "0"}},
                    {{54, ZeroCode}, {62, {0x37, 0x82, 0xDA, 0xCE, 0x9E, 0x28, 0x96, 0x80}},
                            {70, {0x37, 0x82, 0xDA, 0xCE, 0x9E, 0xC1, 0x2D, 0x00}},
                            {78, {0x37, 0x82, 0xDA, 0xCE, 0x9C, 0xF7, 0x69, 0x80}},
                            {86, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x92, 0x40, 0x00}},
                            {94, {0x00, 0x03, 0x00, 0x01}}, {101, {0x00, 0x4E, 0x20, 4}},
                            {358, {0x18}}}},
            // -2 V/s over 1e-5 V steps: 294.912 ticks, under 800, so 3 steps of 884.736.
            {"cyclic sweep, falling first", 4, 1,
                    {{31, "0.1"}, {32, "0.8"}, {33, "-0.3"}, {34, "-2"}, {35, "5"}, {36, "1"},
                            {37, "2"}, {38, "0"}, {39, "1"}},
                    {{54, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x91, 0x86, 0xA0}},
                            {62, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x9C, 0x35, 0x00}},
                            {70, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x8B, 0x6C, 0x20}},
                            {78, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90, 0x03, 0x75}},
                            {86, {0x00, 0x05, 0x00, 0x01}}, {96, {0x00, 0xFD}},
                            {101, {0x1E, 0x84, 0x80, 1}}, {358, {0x84}}}},
            {"arbitrary chrono in milliseconds", 5, 1,
                    {{31, "1"}, {32, "100"}, {33, "0.5"}, {34, "61000"}, {35, "-0.5"}, {92, "2"}},
                    Segments{{54,
                                     {1, 0x00, 0x64, 0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x97, 0xA1, 0x20,
                                             0xEA, 0x60, 0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x88, 0x5E,
                                             0xE0}},
                            {358, {0x80}}}
                            + emptyRows(55, 3, 30)},
            // -2 V/s: the pulse variant keeps one step and flips the sign of 294.912 ticks.
            {"pulse sweep", 6, 1,
                    {{31, "0"}, {32, "1"}, {33, "0"}, {34, "-2"}, {35, "1"}, {36, "0"}, {37, "500"},
                            {38, "2"}, {39, "0"}, {40, "2"}, {41, "1"}},
                    {{54, ZeroCode}, {62, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x9F, 0x42, 0x40}},
                            {70, ZeroCode}, {78, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90, 0x01, 0x27}},
                            {86, {0x00, 0x01}}, {96, {0x00, 0x01}}, {101, {0x00, 0x4E, 0x20, 5}},
                            {339,
                                    {0x00, 0x00, 0x01, 0xF4, 0x00, 0x00, 0x00, 0x02, 0x03, 0xE8,
                                            0x56, 0x06}},
                            {358, {0x24}}}},
            // 1.5 ms rounds to 2000 µs, 70 ms is cut to 65000 µs, 0.4 ms rounds to nothing:
            // a pulse of 67018 µs sampled every 68 ms/1000.
            {"arbitrary pulse of current in milliseconds", 7, 2,
                    {{31, "0"}, {32, "1.5"}, {33, "1E-5"}, {34, "70"}, {35, "-1E-5"}, {36, "0.4"},
                            {37, "2E-5"}, {88, "1000"}, {89, "10"}, {90, "1"}},
                    Segments{{55,
                                     {0x07, 0xD0, 0x37, 0x82, 0xDA, 0xCE, 0x9E, 0x28, 0x96, 0x80,
                                             0xFD, 0xE8, 0x37, 0x82, 0xDA, 0xCE, 0x9C, 0xF7, 0x69,
                                             0x80, 0x00, 0x00, 0x37, 0x82, 0xDA, 0xCE, 0x9E, 0xC1,
                                             0x2D, 0x00}},
                            {339,
                                    {0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x00, 0x0A, 0x03, 0xDB,
                                            0x05, 0xD8}},
                            {358, {0x40}}}
                            + emptyRows(55, 4, 28)},
            // Half the range's largest amplitude: code 129 without the fine switch.
            {"impedance", 8, 1,
                    {{31, "0.2"}, {32, "100000"}, {33, "0.01"}, {34, "50"}, {35, "0.05"}, {36, "1"},
                            {37, "1"}, {38, "3"}, {39, "0"}, {40, "1"}, {41, "0"}, {42, "1"}},
                    {{54, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x93, 0x0D, 0x40}},
                            {62, {0x00, 0x00, 0x00, 0x17, 0x48, 0x76, 0xE8, 0x00}},
                            {70, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x27, 0x10}},
                            {78, {0x00, 0x32, 129, 0, 0, 0, 1, 1}}, {358, {0x40}}}},
            // Family 1 takes the rate as a plain value and has no tick computation.
            {"multicycle sweep on the eight-channel family", 9, 1,
                    {{31, "-0.2"}, {32, "0.6"}, {33, "-0.6"}, {34, "0.05"}, {35, "50000"},
                            {36, "4"}, {37, "1"}, {38, "1"}, {39, "1"}},
                    {{54, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x8C, 0xF2, 0xC0}},
                            {62, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x99, 0x27, 0xC0}},
                            {70, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x86, 0xD8, 0x40}},
                            {78, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90, 0xC3, 0x50}},
                            {86, {0x7D, 0x00, 0x00, 0x04}}, {105, {0x00, 0x00, 0xC3, 0x50}},
                            {358, {0x54}}},
                    1},
            // 0.01 V/s over 1e-5 V steps: 58982.4 ticks; references always, never the marker.
            {"analytical pulses without the scheduler option", 10, 1,
                    Lines{{31, "-0.1"}, {32, "0.4"}, {33, "0.01"}, {34, "7"}, {35, "1"}, {36, "2"},
                            {37, "0.05"}, {38, "0.5"}, {39, "0.01"}, {40, "-0.05"}, {41, "2"},
                            {42, "0"}, {67, "3"}, {68, "2"}, {69, "4"}, {70, "1"}},
                    Segments{{54, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x8E, 0x79, 0x60}},
                            {62, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x96, 0x1A, 0x80}},
                            {70, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90, 0xE6, 0x66}},
                            {78,
                                    {0x00, 0x00, 0x00, 0x07, 0x01, 0x86, 0xA0, 2, 3, 2, 4, 1, 0xFF,
                                            0xFF, 0xFF, 0xFF}},
                            {94, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90, 0xC3, 0x50}},
                            {102, {0x00, 0x00, 0x01, 0xF4}},
                            {106, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90, 0x27, 0x10}},
                            {114, {0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x8F, 0x3C, 0xB0}},
                            {122, {0x00, 0x00, 0x07, 0xD0}}, {126, ZeroCode}, {358, {0x60}}}
                            +
                            [] {
                                // The case fills two of ten pulse rows. A row takes 20 bytes: a
                                // value, a 4-byte duration and a second value at offset 12. Each
                                // empty row therefore needs two zero codes; row 3 has them at 134
                                // and 146.
                                Segments rows;
                                for (std::size_t row = 3; row <= 10; ++row) {
                                    rows.push_back({94 + 20 * (row - 1), ZeroCode});
                                    rows.push_back({106 + 20 * (row - 1), ZeroCode});
                                }
                                return rows;
                            }(),
                    2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Family and option are set for every case, since the fixture is shared by the whole loop
        // and the previous case's choice would otherwise stay in force.
        config.InstrumentFamily = c.family;
        config.SchedulerOption = c.schedulerOption;
        Result<WorkProgramImage> image = build(headerLines(c.kind, c.control) + c.block, c.step);
        ASSERT_TRUE(image) << image.message();
        const auto kind = static_cast<std::uint8_t>(c.kind);
        const auto control = static_cast<std::uint8_t>(c.control);
        // The whole image is compared, so the header is checked again for each kind, along with
        // the zeros after its block.
        EXPECT_EQ(differences(*image, imageOf(headerBytes(c.step, kind, control) + c.bytes)), "");
    }
}

TEST_F(WorkProgramImageTest, AnEmptyStepCarriesOnlyItsHeader)
{
    // With an empty map all 113 lines read 0, the kind included, and the build must still succeed.
    // The zero stops are not zero bytes: potential and charge become 1e9 (0x3B9ACA00) and current
    // becomes 4e18.
    Result<WorkProgramImage> image = build({}, 4);
    ASSERT_TRUE(image) << image.message();
    // No rate: one millisecond; the stops at zero in their offset codes.
    Segments expected{{0, {4}}, {7, {0x00, 0x00, 0x00, 0x01}}, {25, {0x3B, 0x9A, 0xCA, 0x00}},
            {31, ZeroCode}, {41, {0x3B, 0x9A, 0xCA, 0x00}}};
    EXPECT_EQ(differences(*image, imageOf(expected)), "");
}

// Out-of-range header values are brought to the nearest limit and the build goes on, unlike the
// set values and rates that a later test expects to be refused.
TEST_F(WorkProgramImageTest, HeaderValuesAreLimitedToWhatTheInstrumentTakes)
{
    struct Case
    {
        const char *name;
        Lines lines;
        double minPeriodMs;
        Segment bytes;
    };

    // Limits apply before the offset is added: 2000 V is cut to 1e9 microvolts and sent as 2e9
    // (0x77359400), and -2000 V ends at 0. For the charge, the fifth byte counts divisions by
    // 1000, starting from picocoulombs: 1E5 C is 1e17, three divisions leave 1e8, and 1e9 + 1e8 is
    // 0x4190AB00. After ten divisions 1E30 C is still too large, so the number is cut as well.
    // 2000 points/s means 0.5 ms, which rounds to 0 before it is raised to 1.
    std::vector<Case> cases{
            {"no rate, raised to the shortest period", {{7, "0"}}, 5.0,
                    {7, {0x00, 0x00, 0x00, 0x05}}},
            {"negative rate", {{7, "-3"}}, 5.0, {7, {0x00, 0x00, 0x00, 0x05}}},
            {"half a millisecond rounds to 0, raised to 1", {{7, "2000"}}, 1.0,
                    {7, {0x00, 0x00, 0x00, 0x01}}},
            {"a period beyond 1e9 ms", {{7, "0.000001"}}, 1.0, {7, {0x3B, 0x9A, 0xCA, 0x00}}},
            {"stop potential of 2000 V", {{17, "2000"}}, 1.0, {25, {0x77, 0x35, 0x94, 0x00}}},
            {"stop potential of -2000 V", {{17, "-2000"}}, 1.0, {25, {0x00, 0x00, 0x00, 0x00}}},
            {"stop current beyond 4e18 pA", {{20, "1E10"}}, 1.0,
                    {31, {0x6F, 0x05, 0xB5, 0x9D, 0x3B, 0x20, 0x00, 0x00}}},
            {"stop charge of 1e5 C in three decades", {{23, "1E5"}}, 1.0,
                    {41, {0x41, 0x90, 0xAB, 0x00, 3}}},
            {"stop charge past ten decades", {{23, "1E30"}}, 1.0,
                    {41, {0x77, 0x35, 0x94, 0x00, 10}}},
            {"settling beyond 32000 s", {{26, "40000"}}, 1.0, {48, {0x7D, 0x00}}},
            {"compensation on without resistance", {{9, "1"}, {10, "0"}}, 1.0,
                    {50, {0x00, 0x00, 0x00, 0x00}}},
            {"resistance without compensation", {{9, "0"}, {10, "5"}}, 1.0,
                    {50, {0x00, 0x00, 0x00, 0x00}}},
            {"resistance beyond 1e6 ohm", {{9, "1"}, {10, "2E9"}}, 1.0,
                    {50, {0x3B, 0x9A, 0xCA, 0x00}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        config.MinRegistrationPeriod = c.minPeriodMs;
        Result<WorkProgramImage> image = build(c.lines);
        ASSERT_TRUE(image) << image.message();
        // Just the bytes of the field under test are compared; the rest of these nearly empty
        // images is covered by the test of an empty step.
        Bytes actual(image->begin() + static_cast<std::ptrdiff_t>(c.bytes.at),
                image->begin() + static_cast<std::ptrdiff_t>(c.bytes.at + c.bytes.bytes.size()));
        EXPECT_EQ(actual, c.bytes.bytes);
    }
}

TEST_F(WorkProgramImageTest, BuildIsLoggedAndACyclicSweepLeavesItsTrace)
{
    Lines cyclic = headerLines(4, 1) + Lines{{34, "-2"}, {35, "1"}};
    ASSERT_TRUE(build(cyclic));
    const std::string name = modeFile.string();
    // The whole list is compared, so an added, missing or reordered message fails the test, and so
    // does a flag other than 0.
    EXPECT_EQ(takeLog(),
            (std::vector<std::string>{"Открываю файл планировщика: " + name + "|0",
                    ">> Открыл файл планировщика: " + name + "|0", "Этап сортировки данных 1|0",
                    "Этап сортировки данных 2|0", "Этап сортировки данных 3|0",
                    "Этап сортировки данных 4|0"}));
    Result<std::string> trace = common::readWholeFile(dir / "t.txt");
    ASSERT_TRUE(trace) << trace.message();
    // The trace holds the ticks before rounding, with eight decimals, and then the signed step
    // multiplier. 2 V/s over 1e-5 V steps is 200000 steps/s, or 294.912 ticks each; three steps
    // take 884.736.
    EXPECT_EQ(*trace, "884.73600000\r\n-3\r\n");

    // Other kinds, and the family that takes plain rates, leave no trace.
    fs::remove(dir / "t.txt");
    ASSERT_TRUE(build(headerLines(3, 1) + Lines{{35, "-2"}}));
    config.InstrumentFamily = 1;
    ASSERT_TRUE(build(cyclic));
    EXPECT_FALSE(fs::exists(dir / "t.txt"));
}

// A value that cannot be encoded has to stop the build with a message that names the file, the
// line and the cause, so the user can find the entry to correct.
TEST_F(WorkProgramImageTest, BuildsThatCannotBeEncodedAreRefused)
{
    struct Case
    {
        const char *name;
        Lines lines;
        // Changes the instrument before the build, for failures that come from its configuration
        // or constants rather than from the file.
        std::function<void(DeviceConfig &, DeviceConstants &)> instrument;
        std::string reason; ///< after the file name
    };

    auto same = [](DeviceConfig &, DeviceConstants &) {};
    std::vector<Case> cases{
            {"sweep rate of 0", headerLines(3, 1) + Lines{{35, "0"}}, same,
                    ", строка 35: скорость развертки равна нулю"},
            {"cyclic sweep with constants not read", headerLines(4, 1) + Lines{{34, "0.1"}},
                    [](DeviceConfig &, DeviceConstants &k) { k.Channel[1] = {}; },
                    ", строка 3: коэффициент ЦАП диапазона потенциала 2 равен нулю: константы "
                    "прибора не считаны"},
            {"current sweep with constants not read", headerLines(10, 2) + Lines{{33, "1E-5"}},
                    [](DeviceConfig &, DeviceConstants &k) { k.Channel[1] = {}; },
                    ", строка 5: коэффициент ЦАП диапазона тока 3 равен нулю: константы прибора "
                    "не считаны"},
            {"pulse rate of 0 on the family of plain rates",
                    headerLines(6, 1) + Lines{{32, "1"}, {34, "0"}},
                    [](DeviceConfig &c, DeviceConstants &) { c.InstrumentFamily = 1; },
                    ", строка 34: скорость развертки равна нулю"},
            {"model without AC amplitude", headerLines(8, 1) + Lines{{35, "0.01"}},
                    [](DeviceConfig &c, DeviceConstants &) {
                        c.potentialRange(2).AcAmplitudeMax = 0.0;
                    },
                    ", строка 35: у прибора нет переменного сигнала в диапазоне потенциала 2"},
            {"potential range the model lacks", headerLines(4, 1) + Lines{{3, "5"}, {34, "0.1"}},
                    same, ", строка 3: диапазона потенциала 5 нет в приборе"},
            {"current range the model lacks", headerLines(8, 2) + Lines{{5, "7"}, {35, "1E-6"}},
                    [](DeviceConfig &c, DeviceConstants &) { c.CurrentRangeCount = 6; },
                    ", строка 5: диапазона тока 7 нет в приборе"},
            {"set value beyond 64 bits", headerLines(1, 1) + Lines{{31, "1E14"}}, same,
                    ", строка 31: значение слишком велико по модулю для передачи в прибор"},
            {"negative set value beyond the offset", headerLines(2, 2) + Lines{{32, "-5E6"}}, same,
                    ", строка 32: значение слишком велико по модулю для передачи в прибор"},
            {"frequency beyond 64 bits", headerLines(8, 1) + Lines{{32, "1E14"}}, same,
                    ", строка 32: значение слишком велико по модулю для передачи в прибор"},
            {"sweep too slow for a tick count", headerLines(4, 1) + Lines{{34, "1E-300"}}, same,
                    ", строка 34: значение слишком велико по модулю для передачи в прибор"},
            {"pulse duration beyond 64 bits", headerLines(10, 1) + Lines{{33, "1"}, {38, "1E17"}},
                    same, ", строка 38: значение слишком велико по модулю для передачи в прибор"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case may change both objects, so they are copied first and put back below;
        // otherwise cleared constants would make later cases fail for the wrong reason.
        DeviceConfig savedConfig = config;
        DeviceConstants savedConstants = constants;
        c.instrument(config, constants);
        Result<WorkProgramImage> image = build(c.lines);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.message(), "Ошибка в файле " + modeFile.string() + c.reason);
        // A refused build must leave no trace file, even for a cyclic sweep, the kind that writes
        // one when it succeeds.
        EXPECT_FALSE(fs::exists(dir / "t.txt"));
        config = savedConfig;
        constants = savedConstants;
    }

    fs::remove(modeFile);
    // Called directly because build() would write the file again. The message must at least
    // contain the path.
    Result<WorkProgramImage> missing =
            BuildWorkProgramImage(modeFile, 1, config, constants, dir, log);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find(modeFile.string()), std::string::npos) << missing.message();
}

TEST_F(WorkProgramImageTest, AFileCutShortIsRefusedRatherThanRunWithZeros)
{
    // What follows the block is never read: a stationary file may end at its line 33.
    const Lines stationary = headerLines(1, 1) + Lines{{31, "0.25"}, {32, "60"}};
    Result<WorkProgramImage> whole = build(stationary);
    ASSERT_TRUE(whole) << whole.message();
    Result<WorkProgramImage> throughBlock =
            BuildWorkProgramImage(writeMode(stationary, 33), 1, config, constants, dir, log);
    ASSERT_TRUE(throughBlock) << throughBlock.message();
    EXPECT_EQ(differences(*throughBlock, *whole), "");

    // A file that ends inside its block lost the values the user set.
    Result<WorkProgramImage> cut =
            BuildWorkProgramImage(writeMode(stationary, 30), 1, config, constants, dir, log);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.message(),
            "Ошибка в файле " + modeFile.string() + ": файл короче, чем нужно, нет строки 31");
}

TEST_F(WorkProgramImageTest, ImpedanceRangeChoiceComesFromItsOwnBlockLine)
{
    // The editor writes line 39 as a copy of line 6; a file changed outside the program decides
    // by line 39, and the analytical block's editor-only lines need not be there.
    const Lines block{{31, "0.2"}, {32, "100000"}, {33, "0.01"}, {34, "50"}, {35, "0.05"},
            {36, "1"}, {37, "1"}, {38, "3"}, {40, "1"}, {41, "0"}, {42, "1"}};
    for (const char *choice : {"0", "1"}) {
        SCOPED_TRACE(choice);
        Result<WorkProgramImage> image = build(headerLines(8, 1) + block + Lines{{39, choice}});
        ASSERT_TRUE(image) << image.message();
        EXPECT_EQ((*image)[82], std::string(choice) == "1" ? 1 : 0);
    }
}

// The rate is multiplied by ten until it exceeds 10000, and the exponent is one more than the
// number of multiplications: 5000 needs one and gives 50000 with 2. Exactly 10000 is not enough,
// so 1.0 goes on to 100000 with 6. The exponent stops at 20, which ends the search for 0 and
// leaves 1e-15 at 10000.
TEST(WorkProgramEncodings, RateMantissaPlacesTheRateInFiveDigits)
{
    struct Case
    {
        double a;
        std::int64_t mantissa;
        int exponent;
    };

    // 0.1, 0.005, 1e-6 and 20 V/s in µV/s; a above 1e5 keeps all its digits.
    for (const auto &c : std::vector<Case>{{1e5, 100000, 1}, {5000.0, 50000, 2}, {1.0, 100000, 6},
                 {2e7, 20000000, 1}, {0.0, 0, 20}, {1e-15, 10000, 20}, {1234.25, 12342, 2}}) {
        SCOPED_TRACE(c.a);
        Result<RateMantissaCode> m = RateMantissa(c.a);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Mantissa, c.mantissa);
        EXPECT_EQ(m->Exponent, c.exponent);
    }
    // 1e19 is more than a signed 64-bit mantissa can hold, so an error is returned instead of a
    // number.
    EXPECT_FALSE(RateMantissa(1e19));
}

// At high rates a single DAC step lasts too few ticks, so several steps are taken together and the
// tick count grows by the same factor.
TEST(WorkProgramEncodings, SweepRateTakesSeveralStepsWhenTicksRunShort)
{
    struct Case
    {
        double v;
        double threshold;
        bool pulse;
        std::int64_t ticks;
        std::int64_t multiplier;
    };

    // The multiplier is the threshold over the ticks, rounded: for 294.912 ticks, 650 gives 2.2
    // and so 2, while 800 gives 2.7 and so 3. The result may therefore stay below the threshold,
    // as 590 does. A falling sweep carries its sign on the multiplier if that exceeds 1, otherwise
    // on the ticks. The pulse variant keeps both positive and stays at one step.
    for (const auto &c : std::vector<Case>{{0.1, 650, false, 5898, 1}, {2.0, 650, false, 590, 2},
                 {2.0, 800, false, 885, 3}, {-2.0, 800, false, 885, -3}, {-2.0, 800, true, 295, 1},
                 {-0.1, 800, false, -5898, 1}, {-0.1, 800, true, 5898, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.v << " V/s, threshold " << c.threshold);
        Result<SweepRate> rate = SweepRateCode(c.v, 1e-5, c.threshold, c.pulse);
        ASSERT_TRUE(rate);
        EXPECT_EQ(rate->RoundedTicks, c.ticks);
        EXPECT_EQ(rate->StepMultiplier, c.multiplier);
    }
}

TEST(WorkProgramEncodings, PulseSamplingAndAmplitude)
{
    struct Sampling
    {
        double x;
        std::uint16_t points;
        std::uint16_t interval;
    };

    // The interval is 22 counts per microsecond, and the points are the length over the interval,
    // rounded, plus one. For 1018 the interval is 2 µs (44), and 1018 / 2 + 1 gives 510. For 20030
    // it is 21 µs (462), and 953.8 rounds to 954, giving 955. The shortest interval here is 2 µs;
    // very long pulses stop at 2900 µs (63800) and 1000 points.
    for (const auto &c : std::vector<Sampling>{{1018, 510, 44}, {500018, 999, 11022},
                 {20030, 955, 462}, {30, 16, 44}, {1e10, 1000, 63800}, {1e30, 1000, 63800}}) {
        SCOPED_TRACE(c.x);
        PulseSamplingCode s = PulseSampling(c.x);
        EXPECT_EQ(s.PointsPerPulse, c.points);
        EXPECT_EQ(s.Interval, c.interval);
    }

    struct Amplitude
    {
        // The wanted amplitude as a fraction of the range's largest: 0.05 V of 0.1 V is the 0.5
        // behind code 129 in the impedance case.
        double y;
        std::int32_t chassis;
        std::uint8_t code;
        std::uint8_t fine;
    };

    // Small fractions use the fine switch, and the code depends on the chassis: 0.05 gives 205 on
    // 30 but 255 on 25, where 0.06 already needs the coarse setting and starts again at 11.
    // Fractions outside the range end at code 0 or 255 and do not wrap around in the byte.
    for (const auto &c :
            std::vector<Amplitude>{{0.5, 30, 129, 0}, {0.05, 30, 205, 1}, {1.0, 30, 255, 0},
                    {0.05, 25, 255, 1}, {0.06, 25, 11, 0}, {-1.0, 30, 0, 1}, {3.0, 30, 255, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.y << " on chassis " << c.chassis);
        AmplitudeBytes a = AmplitudeCode(c.y, c.chassis);
        EXPECT_EQ(a.DacCode, c.code);
        EXPECT_EQ(a.Fine, c.fine);
    }
}

// The field is 24 characters wide and right-aligned. Folder and extension are left out, and a
// longer name loses its beginning, so the part that usually tells numbered files apart stays
// visible.
TEST(WorkProgramEncodings, PlanNameFieldShowsTheEndOfTheBaseName)
{
    struct Case
    {
        std::string file;
        std::string field;
    };

    // Cyrillic letters and # turn into spaces, one for each character and not for each UTF-8 byte:
    // the 27-character name ending in Ж loses just ABC and ends in a single space. A file with
    // nothing before its extension gives a blank field.
    for (const auto &c : std::vector<Case>{
                 {"/home/lab/WorkSetupFiles/test_01.vwf", std::string(17, ' ') + "test_01"},
                 {"/home/lab/Опыт-1.vwf", std::string(22, ' ') + "-1"},
                 {"/x/abcdefghijklmnopqrstuvwxyz0123.vpf", "ghijklmnopqrstuvwxyz0123"},
                 {"/x/ABCDEFGHIJKLMNOPQRSTUVWXYZЖ.vwf", "DEFGHIJKLMNOPQRSTUVWXYZ "},
                 {"/x/a b#c.txt", std::string(19, ' ') + "a b c"},
                 {"/x/.vw", std::string(24, ' ')},
         }) {
        SCOPED_TRACE(c.file);
        auto field = PlanNameField(c.file);
        EXPECT_EQ(std::string(field.begin(), field.end()), c.field);
    }
}
