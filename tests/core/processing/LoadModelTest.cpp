/*
 * Checks the simulated noise power of a circuit model and the text file that stores its form.
 * ReadLoadModelControls turns control texts and list indices into parameters, and SimulateLoad
 * then writes a power, or its decimal logarithm, into Re for the frequencies of a step. Results
 * are compared with the circuit formula in numpy and with values worked by hand. The file tests
 * work on the controls themselves, kept as raw text, so a text need not be a valid number to
 * survive saving and loading.
 */
#include "core/processing/tools/LoadModel.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "support/NumpyReference.h"
#include "support/StepFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace ovalis::processing::tools {
namespace {

    namespace fs = std::filesystem;
    using test::points;

    const std::vector<double> Frequencies{0.001, 0.1, 2.5, 100.0, 1e4, 1e6};

    TEST(LoadModel, NoisePowerAgreesWithNumpyFromTheCircuit)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        LoadModelParameters p;
        p.RL = 1000.0;
        p.R[0] = 120.0, p.R[1] = 3e4, p.R[2] = 75.0, p.R[3] = 5e5;
        p.C[0] = 2e-5, p.C[1] = 1e-3, p.C[2] = 4e-6, p.C[3] = 3e-4;
        p.P[0] = 0.9, p.P[1] = 0.7, p.P[2] = 1.0, p.P[3] = 0.55;
        p.R5 = 12.0;
        p.R6 = 40.0;
        p.In1 = 2e-9;
        p.In2 = -5e-10;
        // The product R * C stands outside the power P and is not raised with the frequency. The
        // contributions of the two currents are added as complex numbers before the magnitude is
        // squared, so with In2 negative they partly cancel; adding two separate powers would give
        // another result.
        const auto ref = test::runPythonReference(
                "RL, R1, R2, R3, R4, C1, C2, C3, C4, P1, P2, P3, P4, R5, R6, I1, I2 = inp['p']\n"
                "w = 2 * np.pi * inp['f']\n"
                "z = lambda R, C, P: R / (1 + R * C * (1j * w) ** P)\n"
                "Z1, Z2, Z3, Z4 = z(R1, C1, P1), z(R2, C2, P2), z(R3, C3, P3), z(R4, C4, P4)\n"
                "Zt = RL + Z1 + Z2 + R5 + Z3 + Z4 + R6\n"
                "out['v'] = np.abs(RL * (I1 * Z1 + I2 * Z3) / Zt) ** 2\n",
                {{"f", Frequencies},
                        {"p",
                                {p.RL, p.R[0], p.R[1], p.R[2], p.R[3], p.C[0], p.C[1], p.C[2],
                                        p.C[3], p.P[0], p.P[1], p.P[2], p.P[3], p.R5, p.R6, p.In1,
                                        p.In2}}});
        ASSERT_FALSE(ref.empty());
        // The 3.0 in Im is a marker that the run must leave in place. The return value counts the
        // points that got no result, here 0.
        data::StepRecord step = test::acStep(Frequencies, std::vector(6, 0.0), std::vector(6, 3.0));
        EXPECT_EQ(SimulateLoad(step, p, false), 0);
        for (std::size_t j = 0; j < Frequencies.size(); ++j) {
            SCOPED_TRACE(Frequencies[j]);
            EXPECT_NEAR(step.Re[j + 1], ref.at("v")[j], ref.at("v")[j] * 1e-12);
            EXPECT_EQ(step.Im[j + 1], 3.0);
        }
        // A second run on the same step shows that the result comes from the frequencies and not
        // from what Re already holds.
        SimulateLoad(step, p, true);
        for (std::size_t j = 0; j < Frequencies.size(); ++j)
            EXPECT_NEAR(step.Re[j + 1], std::log10(ref.at("v")[j]), 1e-12);
    }

    TEST(LoadModel, TheFormsDefaultsAndTheCurrentsScaling)
    {
        Result<LoadModelParameters> p = ReadLoadModelControls(LoadModelControls{}, ',');
        ASSERT_TRUE(p.ok());
        data::OpenDataStore store;
        store.block(1).step(1, 1) =
                test::acStep(Frequencies, std::vector(6, 0.0), std::vector(6, 0.0));
        // This refers to the step inside the store, so s shows the values of each later run.
        const data::StepRecord &s = store.block(1).step(1, 1);
        const double ratio = (1000.0 / 1001.0) * (1000.0 / 1001.0);
        EXPECT_EQ(SimulateLoad(store, 1, 1, 1, *p, true), 0);
        for (double v : points(s.Re, 6))
            EXPECT_NEAR(v, std::log10(ratio), 1e-15);
        SimulateLoad(store, 1, 1, 1, *p, false);
        for (double v : points(s.Re, 6))
            EXPECT_NEAR(v, ratio, 1e-15);

        // With In2 = 0, twice In1 gives four times the power; mA divides by 1000 first.
        LoadModelControls controls;
        controls.Edit75 = "0";
        controls.Edit70 = "2";
        controls.ComboBox53 = 1;
        // 2 mA is 2e-3 A, and its square gives the factor 4e-6 on the power found with the default
        // controls.
        SimulateLoad(store, 1, 1, 1, *ReadLoadModelControls(controls, ','), false);
        for (double v : points(s.Re, 6))
            EXPECT_NEAR(v, 4e-6 * ratio, 1e-20);

        // Both currents 0: lg 0 has no value, and every point keeps what it held.
        controls.Edit70 = "0";
        // The six points are counted as having no result, and the values checked next are those of
        // the run before, so the order of these runs matters.
        EXPECT_EQ(SimulateLoad(store, 1, 1, 1, *ReadLoadModelControls(controls, ','), true), 6);
        for (double v : points(s.Re, 6))
            EXPECT_NEAR(v, 4e-6 * ratio, 1e-20);

        controls.Edit81 = "1-2";
        Result<LoadModelParameters> bad = ReadLoadModelControls(controls, ',');
        ASSERT_FALSE(bad.ok());
        // Searching backwards from position 0 is a test for the start of the message, which must
        // name the field at fault.
        EXPECT_EQ(bad.message().rfind("R4: ", 0), 0u);
        // A block that is not open is passed over with 0, and the call must not take a cycle into
        // use there.
        EXPECT_EQ(SimulateLoad(store, 9, 1, 1, *p, true), 0);
        EXPECT_FALSE(std::as_const(store).block(9).hasCycle(1));
    }

    // GoogleTest makes a new fixture object for each test, so the tests do not share a folder.
    class SimParameterFile : public ::testing::Test
    {
    protected:
        void writeBytes(const fs::path &path, const std::string &bytes) const
        {
            // Binary mode keeps the bytes as given; text mode on Windows would add a carriage
            // return before each line feed.
            std::ofstream(path, std::ios::binary) << bytes;
        }

        // Has to stay above dir, which is initialised from it, since members are set up in the
        // order of their declaration.
        const test::TempFolder m_folder{"sim"};
        const fs::path dir = m_folder.path();
    };

    // Picks values that a numeric check or a conversion would spoil: a decimal comma and a decimal
    // point, Cyrillic letters, an empty text and the index -1.
    LoadModelControls changedControls()
    {
        LoadModelControls c;
        c.ComboBox50 = 0;
        c.Edit69 = "2,5E3";
        c.Edit72 = "0.47";
        c.Edit86 = "12 Ом";
        c.Edit82 = "";
        c.ComboBox54 = 4;
        c.ComboBox62 = -1;
        c.ComboBox63 = 1;
        return c;
    }

    TEST_F(SimParameterFile, WrittenInCp1251ReadBackWhole)
    {
        const fs::path path = dir / "sim.txt";
        ASSERT_TRUE(WriteSimParameterFile(path, changedControls()).ok());
        const std::string bytes = *common::readWholeFile(path);
        // The file holds bare values without names, so position alone tells which control a line
        // belongs to. A new value in the middle would shift the lines after it.
        EXPECT_EQ(bytes.rfind("0\r\n0\r\n0\r\n2,5E3\r\n1\r\n0.47\r\n", 0), 0u);
        EXPECT_NE(bytes.find("12 " + common::utf8ToCp1251("Ом") + "\r\n"), std::string::npos);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 32);
        Result<LoadModelControls> back = ReadSimParameterFile(path);
        ASSERT_TRUE(back.ok()) << back.message();
        EXPECT_EQ(*back, changedControls());
        // A save into a folder that does not exist fails and says so.
        EXPECT_FALSE(WriteSimParameterFile(dir / "no-folder" / "sim.txt", {}).ok());
    }

    TEST_F(SimParameterFile, AShortOrMalformedFileIsRefusedNamingItsLine)
    {
        const fs::path path = dir / "sim.txt";
        ASSERT_TRUE(WriteSimParameterFile(path, changedControls()).ok());
        const std::string whole = *common::readWholeFile(path);
        // Returns the first count lines with their line ends. The count must not exceed the 32
        // lines of the file: past the last one find gives npos, and adding 1 wraps to 0.
        auto lines = [&](int count) {
            std::size_t end = 0;
            for (int k = 0; k < count; ++k)
                end = whole.find('\n', end) + 1;
            return whole.substr(0, end);
        };

        struct Case
        {
            const char *name;
            std::string bytes;
            const char *line;
        };

        const Case cases[] = {
                {"cut at line 20", lines(20), "21"},
                {"line 21 empty", lines(20) + "\r\n" + whole.substr(lines(21).size()), "21"},
                {"no such list item", lines(23) + "5\r\n" + whole.substr(lines(24).size()), "24"},
                {"an index with no digit", "x\r\n" + whole.substr(lines(1).size()), "1"},
                // It could never be saved again.
                {"a text with a lone carriage return",
                        lines(3) + "2,5\rE3\r\n" + whole.substr(lines(4).size()), "4"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            writeBytes(path, c.bytes);
            Result<LoadModelControls> read = ReadSimParameterFile(path);
            ASSERT_FALSE(read.ok());
            EXPECT_NE(read.message().find(path.string()), std::string::npos) << read.message();
            // The stem matches the Russian word for "line" with different endings.
            EXPECT_NE(read.message().find(std::string("строк")), std::string::npos);
            EXPECT_NE(read.message().find(c.line), std::string::npos) << read.message();
        }
        EXPECT_FALSE(ReadSimParameterFile(dir / "missing.txt").ok());
    }

} // namespace
} // namespace ovalis::processing::tools
