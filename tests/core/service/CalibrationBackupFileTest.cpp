/*
 * Checks the text form of a calibration backup: one cell per line, written by format and read back
 * by parse, with save and load doing the same through a file. The position of a line alone tells
 * which cell it holds, so the tests pin line numbers as well as values. Anything the file does not
 * hold comes from the CalibrationTexts passed to parse, and a bad cell or line refuses the whole
 * operation.
 */
#include "core/service/CalibrationBackupFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ovalis::service;

namespace {

CalibrationTexts sampleTexts()
{
    CalibrationTexts t;
    t.SerialNumber = "1234";
    for (std::size_t n = 0; n < 18; ++n) {
        t.Adc[n] = std::to_string(32000 + n);
        t.Dac[n] = std::to_string(33000 + n);
    }
    t.Shift = {"32768", "32750", "3200", "3201"};
    // The cast comes before the subtraction because an unsigned n - 40 would wrap for n below 40.
    // Each cell gets its own number, so swapped cells show up.
    for (std::size_t n = 0; n < t.AnalyserCalibration.size(); ++n)
        t.AnalyserCalibration[n] = std::to_string(static_cast<int>(n) - 40);
    t.Analyser = true;
    t.Scheduler = true;
    return t;
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline cuts at the line feed only, so each line keeps its carriage return, and the final
    // line end adds no empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(CalibrationBackupFile, LinesFollowTheWindowsCellsAndRoundTrip)
{
    CalibrationTexts t = sampleTexts();
    t.AnalyserCalibration[static_cast<std::size_t>(analyserCellIndex(2, 9))] = "";
    auto text = CalibrationBackupFile::format(BlockForm::Instrument500, t);
    ASSERT_TRUE(text.ok()) << text.message();
    auto lines = splitLines(*text);
    // 18 ADC and 18 DAC rows, the serial number, one marker, 4 shift values and 72 analyser cells
    // make 114.
    ASSERT_EQ(lines.size(), 114u);
    EXPECT_EQ(lines[0], "32000\r");
    EXPECT_EQ(lines[17], "32017\r");
    EXPECT_EQ(lines[18], "33000\r");
    EXPECT_EQ(lines[36], "1234\r");
    EXPECT_EQ(lines[37], "1\r");
    EXPECT_EQ(lines[38], "32768\r");
    EXPECT_EQ(lines[41], "3201\r");
    // Column 1 (internal, group 1) rows 1..9 first, then column 2 (external, group 1).
    EXPECT_EQ(lines[42], std::to_string(36 - 40) + "\r");
    EXPECT_EQ(lines[51], std::to_string(0 - 40) + "\r");
    EXPECT_EQ(lines[59], "1\r"); // the empty cell, column 2 row 9
    EXPECT_EQ(lines[113], std::to_string(35 - 40) + "\r"); // column 8 row 9: external group 4

    // The defaults differ from t in both markers the file leaves out, so the checks below can tell
    // a value kept from here from one that was read.
    CalibrationTexts blank;
    blank.IrCompensation = true;
    auto back = CalibrationBackupFile::parse(*text, "b.txt", blank);
    ASSERT_TRUE(back.ok()) << back.message();
    CalibrationTexts expected = t;
    expected.AnalyserCalibration[static_cast<std::size_t>(analyserCellIndex(2, 9))] = "1";
    EXPECT_EQ(back->Adc, expected.Adc);
    EXPECT_EQ(back->Dac, expected.Dac);
    EXPECT_EQ(back->SerialNumber, expected.SerialNumber);
    EXPECT_EQ(back->Shift, expected.Shift);
    EXPECT_EQ(back->AnalyserCalibration, expected.AnalyserCalibration);
    EXPECT_TRUE(back->Analyser);
    EXPECT_TRUE(back->IrCompensation); // the file does not hold the iR and scheduler markers
    EXPECT_FALSE(back->Scheduler);
}

TEST(CalibrationBackupFile, BadCellsAndBadFilesAreRefusedWhole)
{
    CalibrationTexts t = sampleTexts();
    t.Shift[0] = "12.5";
    auto refused = CalibrationBackupFile::format(BlockForm::Instrument500, t);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("EShOffset"), std::string::npos) << refused.message();

    // On the 240-byte form the grid rows 17 and 18 may stand empty.
    t = sampleTexts();
    t.Adc[17] = "";
    EXPECT_FALSE(CalibrationBackupFile::format(BlockForm::Instrument500, t).ok());
    auto family1 = CalibrationBackupFile::format(BlockForm::Channel240, t);
    ASSERT_TRUE(family1.ok()) << family1.message();
    // The empty row is written as 0 and still takes its line, so the cells after it keep their
    // positions.
    EXPECT_EQ(splitLines(*family1)[17], "0\r");

    std::string good = *CalibrationBackupFile::format(BlockForm::Instrument500, sampleTexts());
    CalibrationTexts current = sampleTexts();
    current.SerialNumber = "unchanged";

    struct Case
    {
        const char *name;
        std::string text;
        const char *where;
    };

    std::string badLine = good;
    badLine.replace(badLine.find("1234"), 4, "12x4");
    const Case cases[] = {
            {"short file", good.substr(0, good.rfind("\r\n", good.size() - 3) + 2), "строка 114"},
            {"not an integer", badLine, "строка 37"},
            {"empty", "", "строка 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = CalibrationBackupFile::parse(c.text, "b.txt", current);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.message().find(c.where), std::string::npos) << r.message();
        EXPECT_NE(r.message().find("b.txt"), std::string::npos);
    }
}

TEST(CalibrationBackupFile, SaveAndLoadThroughTheDisk)
{
    const ovalis::test::TempFolder folder("cal-backup");
    const auto path = folder / "backup.txt";
    ASSERT_TRUE(CalibrationBackupFile::save(path, BlockForm::Instrument500, sampleTexts()).ok());
    auto loaded = CalibrationBackupFile::load(path, CalibrationTexts{});
    // Removed before the checks, so that the last load finds no file and must report a failed
    // result.
    std::filesystem::remove(path);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_EQ(loaded->AnalyserCalibration, sampleTexts().AnalyserCalibration);
    EXPECT_FALSE(CalibrationBackupFile::load(path, CalibrationTexts{}).ok());
}
