/*
 * Checks the path of the display settings between the seven-line setup file, its in-memory lines
 * and the unit labels shown to the user. The fixture gives a test its own temporary folder, so raw
 * bytes can be stored there and read back without touching real settings. The reader is lenient
 * about missing, blank and extra lines but refuses text that is no number. An index outside its
 * table passes through the reader and is dealt with later, when a label is looked up.
 */
#include "core/settings/SetupFile.h"

#include "core/common/AtomicFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ovalis;
using namespace ovalis::settings;

namespace {

class SetupFileTest : public ::testing::Test
{
protected:
    void SetUp() override { std::filesystem::create_directories(m_folder / "CfgFiles"); }

    std::filesystem::path path() const { return setupFilePath(m_folder.path()); }

    // The assertion leaves this helper but not the calling test, so a failed write is recorded and
    // the caller still goes on to its own read.
    void store(std::string_view bytes) const
    {
        ASSERT_TRUE(common::writeFileAtomically(path(), bytes));
    }

    const ovalis::test::TempFolder m_folder{"setup"};
};

} // namespace

TEST_F(SetupFileTest, WritesSevenPlainIntegersAndReadsThemBack)
{
    const SetupLines lines{1, 3, 4, 5, 1, 0, 6};
    ASSERT_TRUE(WriteSetupFile(path(), lines));
    auto bytes = common::readWholeFile(path());
    ASSERT_TRUE(bytes);
    // The exact bytes matter here: a CR LF pair follows each number, the last one included.
    EXPECT_EQ(*bytes, "1\r\n3\r\n4\r\n5\r\n1\r\n0\r\n6\r\n");
    auto read = ReadSetupFile(path());
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(*read, lines);
}

TEST_F(SetupFileTest, FirstWriteCreatesTheConfigurationFolder)
{
    std::filesystem::remove_all(m_folder / "CfgFiles");
    ASSERT_TRUE(WriteSetupFile(path(), InitialSetupLines));
    EXPECT_TRUE(ReadSetupFile(path()));
}

TEST_F(SetupFileTest, ReadsNumbersAsTheSettingsFileStoresThem)
{
    struct Case
    {
        const char *bytes;
        SetupLines expected;
    };

    // The expected values are what the reader returns, before a unit table is consulted; that is
    // why 9 and -1 may appear among them.
    const Case cases[] = {
            {"1\r\n2\r\n2\r\n2\r\n1\r\n0\r\n4\r\n", {1, 2, 2, 2, 1, 0, 4}},
            // reals are rounded, halves to even
            {"1.6\r\n2.5\r\n3.5\r\n2.0\r\n0\r\n1\r\n4\r\n", {2, 2, 4, 2, 0, 1, 4}},
            // a short file reads its missing lines as 0
            {"1\r\n1\r\n1\r\n", {1, 1, 1, 0, 0, 0, 0}},
            // a blank line shifts the later values up
            {"1\r\n2\r\n\r\n3\r\n4\r\n1\r\n1\r\n5\r\n", {1, 2, 3, 4, 1, 1, 5}},
            // lines after the seventh are ignored; indices outside their tables are kept
            {"9\r\n-1\r\n2\r\n2\r\n0\r\n0\r\n4\r\nabc\r\n", {9, -1, 2, 2, 0, 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        store(c.bytes);
        auto read = ReadSetupFile(path());
        ASSERT_TRUE(read) << read.message();
        EXPECT_EQ(*read, c.expected);
    }
}

TEST_F(SetupFileTest, RefusesAMissingFileAndALineThatIsNoNumber)
{
    auto missing = ReadSetupFile(path());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("Setup.txt"), std::string::npos);

    store("1\r\n2\r\nabc\r\n2\r\n0\r\n0\r\n4\r\n");
    auto bad = ReadSetupFile(path());
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.message().find("Setup.txt"), std::string::npos) << bad.message();
    EXPECT_NE(bad.message().find("строка 3"), std::string::npos) << bad.message();
}

TEST(DisplaySettings, KeepsTheSoundFlagBesideTheUnitsAndAutoUnitsApart)
{
    DisplaySettings settings;
    // Starts at 1 so that the 0 expected below can come only from apply().
    settings.LogFileRequested = 1;
    settings.apply({1, 2, 2, 2, 1, 0, 4});
    // Units holds the seven values without the sixth, which is AutoUnits; lines() has to put that
    // 0 back before the final 4.
    EXPECT_EQ(settings.Units, (DisplayUnits{1, 2, 2, 2, 1, 4}));
    EXPECT_EQ(settings.AutoUnits, 0);
    EXPECT_EQ(settings.LogFileRequested, 0);
    EXPECT_EQ(settings.lines(), (SetupLines{1, 2, 2, 2, 1, 0, 4}));
}

TEST(DisplayUnits, AnIndexOutsideItsTableShowsTheStandardUnit)
{
    struct Case
    {
        UnitKind kind;
        std::int32_t index;
        std::string_view label;
    };

    // The bounds differ by kind: 3 is already past the potential table, while 5 is still a charge
    // unit. The fallback is not simply entry 0 either, since time index 0 is "Час" but index 5
    // shows "Секунда".
    const Case cases[] = {
            {UnitKind::Potential, 2, "мкВ"},
            {UnitKind::Potential, 3, "В"},
            {UnitKind::Current, 4, "пА"},
            {UnitKind::Current, -1, "А"},
            {UnitKind::Time, 0, "Час"},
            {UnitKind::Time, 5, "Секунда"},
            {UnitKind::Charge, 5, "нКл"},
            {UnitKind::Charge, 6, "Кл"},
            {UnitKind::Impedance, 6, "мкОм"},
            {UnitKind::Impedance, 1000, "Ом"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(unitLabel(c.kind, c.index), c.label);
    }
}
