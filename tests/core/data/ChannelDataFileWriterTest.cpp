/*
 * Checks how the run of one channel is saved to a ".vdf" file: its contents, its name and folder,
 * the log lines and the result given to the caller. The fixture fills channel 2 of a live store
 * and a save request, each test adjusts these and calls save(), then looks at the file as text or
 * reads it back with ReadDataFile. Other tests cover failed writes, saving while another thread
 * adds points, and saving from a copy of the data. Reading the log empties it, so the order of the
 * logLines() calls matters.
 */
#include "core/data/ChannelDataFileWriter.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/TestFiles.h"
#include "core/device/DeviceEventLog.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/instrument/DeviceConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <thread>

using namespace ovalis;
using namespace ovalis::data;
using namespace ovalis::data::test;

namespace {

// A log line reduced to what the tests compare: its text and whether it is shown in the memo.
struct LogText
{
    std::string text;
    int memo;

    friend bool operator==(const LogText &, const LogText &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of LogText;
// it makes a failed comparison readable.
void PrintTo(const LogText &line, std::ostream *os)
{
    *os << line.memo << " " << line.text;
}

// Lays the header out by bytes: the name in Windows-1251 in a field of 24, padded with zeros, then
// 10 characters of date and 8 of time with nothing between them, 42 in all. The name must be
// converted before the padding, because in UTF-8 a Cyrillic letter takes two bytes.
void setHeader(device::ChannelData &ch, std::string_view name)
{
    std::string header = common::utf8ToCp1251(name);
    header.resize(24, '\0');
    header += "12.03.202414:05:33";
    std::copy(header.begin(), header.end(), ch.ExperimentInfo.begin());
}

/// Channel 2 of the live store with the run of the fixture "channel_expected.vdf", and data the
/// file must leave out: an unused cycle, an impedance-only step, a cycle past the last one.
void fillRun(device::LiveDataStore &live)
{
    auto ch = live.channel(2);
    setHeader(*ch, "Опыт");
    // The last cycle that belongs to the run. Cycle 4 below lies past it.
    ch->CurrentCycle = 3;
    ch->setCycleUsed(1);
    device::StepData &a = *ch->step(1, 1);
    a.setDcPointCount(2);
    a.setDcPoint(1, {0.1F, 1.5e-6F, 0.0F});
    a.setDcPoint(2, {0.2F, -2.5e-6F, 0.5F});
    a.PhysicalCycleNumber = 1;
    a.StepEndText = "Шаг завершен по времени";
    a.ControlKindGrid = 1;
    a.OcpBefore = 0.1234567;
    a.OcpAfter = -0.25;
    a.SettlingCurrent = 1.23456789e-6;
    a.ScanRate = 0.05;
    a.Summary.Technique = 4;
    a.WorkTime = 125.0;

    ch->step(2, 1)->setDcPointCount(1); // cycle 2 never marked used

    ch->setCycleUsed(3);
    device::StepData &b = *ch->step(3, 2);
    b.setDcPointCount(1);
    b.setDcPoint(1, {0.3F, 1e-5F, 1.0F});
    b.setAcPointCount(2);
    b.setAcPoint(1, {12.5F, -3.25F, 100000.0F});
    b.setAcPoint(2, {1500.0F, -800.0F, 0.1F});
    b.PhysicalCycleNumber = 5;
    b.StepComment = "заметка";
    b.ControlKindGrid = 2;
    b.SettlingPotential = 0.3;
    b.SettlingCurrent = 1e-5;
    b.InstrumentCharge = 2.5e-6;
    b.Summary.Technique = 8;
    b.WorkTime = 250.0;
    // Three AC points and no DC point. This is the one step that the tests expect to find counted
    // in LeftOutImpedanceSteps.
    ch->step(3, 4)->setAcPointCount(3);

    // Marked as used and holding a point, so CurrentCycle alone keeps this cycle out of the file.
    ch->setCycleUsed(4);
    ch->step(4, 1)->setDcPointCount(1);
}

class ChannelFile : public TemporaryFolder
{
protected:
    void SetUp() override
    {
        // Must run first, since the paths below are built on the folder of the base class.
        TemporaryFolder::SetUp();
        fs::create_directories(dir / "auto");
        fs::create_directories(dir / "program");
        fillRun(live);
        config.ModelName = "P-8X";
        config.ChannelCount = 8;
        // Both paths start out equal, as for an automatic save; the tests of manual saving change
        // SavePath alone.
        request.SavePath = request.AutosaveFolder = (dir / "auto").string();
        request.ProgramFolder = (dir / "program").string();
        request.ExperimentName = "Опыт";
        request.ColourIndex = 5;
    }

    ChannelSaveResult save() { return SaveChannelDataFile(2, request, live, config, log); }

    // Draining takes the lines out, so a call returns what was logged since the previous one. A
    // call whose result is dropped serves to clear the log.
    std::vector<LogText> logLines()
    {
        std::vector<LogText> lines;
        for (const device::LogLine &line : log.drain())
            lines.push_back({line.Text, line.ShowInMemo});
        return lines;
    }

    device::LiveDataStore live;
    instrument::DeviceConfig config;
    // Declared before the log, which is constructed from it; members are initialised in the order
    // of their declaration.
    std::atomic<std::int32_t> waiting{0};
    device::DeviceEventLog log{waiting};
    ChannelSaveRequest request;
};

} // namespace

TEST_F(ChannelFile, WritesTheRunLineByLineAndReadsBack)
{
    ChannelSaveResult result = save();
    ASSERT_TRUE(result.Saved);
    fs::path file = dir / "auto" / "Опыт_Ch_2.vdf";
    // The fixture has none of the three kinds of data that fillRun() adds to be left out, so a
    // comparison of all lines also proves that they are missing.
    EXPECT_EQ(fileLines(file), fileLines(Fixtures / "channel_expected.vdf"));

    OpenDataStore store;
    ASSERT_TRUE(ReadDataFile(store, file));
    const DataBlock &blk = store.block(1);
    EXPECT_EQ(blk.Header.Name, "Опыт");
    EXPECT_EQ(blk.Header.Channel, 2);
    const StepRecord &st = blk.step(3, 2);
    ASSERT_EQ(st.DcCount, 1);
    ASSERT_EQ(st.AcCount, 2);
    // 0.3F as a double is about 0.30000001, so the points need a tolerance. The values below that
    // were doubles from the start are compared exactly.
    EXPECT_NEAR(st.E[1], 0.3, 1e-7); // single-precision points
    EXPECT_NEAR(st.F[2], 0.1, 1e-6);
    EXPECT_EQ(st.SettlingCharge, 2.5e-6);
    EXPECT_EQ(st.WorkTime, 250.0);
    EXPECT_EQ(store.Selection.ActiveCycle, 1);
}

TEST_F(ChannelFile, ColourBoxWithoutChoiceStillGivesAReadableFile)
{
    // One below and one above the range of a byte; both are read back as colour 0.
    for (std::int32_t colour : {-1, 256}) {
        SCOPED_TRACE(colour);
        request.ColourIndex = colour;
        ASSERT_TRUE(save().Saved);
        OpenDataStore store;
        auto read = ReadDataFile(store, dir / "auto" / "Опыт_Ch_2.vdf");
        ASSERT_TRUE(read) << read.message();
        EXPECT_EQ(store.block(1).step(1, 1).ColourIndex, 0);
    }
}

TEST_F(ChannelFile, NamesFilesByModeChannelsAndSchedulerBlock)
{
    struct Case
    {
        std::uint8_t mode;
        int channels;
        std::string block;
        std::uint8_t firstBlock;
        std::string file; ///< below the test folder
        std::string message;
        std::string savePath; ///< below the test folder
    };

    const std::string reserve =
            "Автоматически резервирую данные в файл в папку AutoReservedFiles под номером: 7";
    const std::string perChannel = "Автоматически сохраняю данные в файл канала 2, в файл";
    const std::string single = "Автоматически Сохраняю данные в файл";
    // More than one channel adds "_Ch_2". A block name of one character counts as none, and it is
    // counted in characters, not bytes. A longer one adds a subfolder named after the experiment
    // and follows the file name after a space, with the slash replaced. Mode 10 goes to
    // AutoReservedFiles with the copy number in front and makes no subfolder.
    const Case cases[] = {
            {0, 1, "", 0, "auto/Опыт.vdf", single, "auto"},
            {0, 8, "", 0, "auto/Опыт_Ch_2.vdf", perChannel, "auto"},
            {0, 8, "_", 0, "auto/Опыт_Ch_2.vdf", perChannel, "auto"},
            {0, 1, "Б", 0, "auto/Опыт.vdf", single, "auto"}, // one character, two bytes
            {0, 8, "_N1_Блок/1", 1, "auto/Опыт/Опыт_Ch_2 _N1_Блок_1.vdf", perChannel, "auto/Опыт"},
            {0, 1, "_N2_Б", 0, "auto/Опыт/Опыт _N2_Б.vdf", single, "auto/Опыт"},
            {10, 1, "", 0, "program/AutoReservedFiles/7_Опыт.vdf", reserve, "auto"},
            {10, 8, "_N3_В", 0, "program/AutoReservedFiles/7_Опыт_Ch_2 _N3_В.vdf", perChannel,
                    "auto"},
    };
    request.ReserveCopyNumber = 7;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        request.SaveMode = c.mode;
        config.ChannelCount = c.channels;
        request.SchedulerBlockName = c.block;
        request.SchedulerBlockSaving = c.firstBlock;
        ChannelSaveResult result = save();
        const std::string path = (dir / c.file).string();
        EXPECT_TRUE(result.Saved);
        EXPECT_TRUE(fs::exists(path));
        // SaveName is the full path without the ending.
        EXPECT_EQ(result.SaveName + ".vdf", path);
        EXPECT_EQ(result.SavePath, (dir / c.savePath).string());
        EXPECT_FALSE(result.AutosaveFolderFallback);
        // The fixture's impedance-only step is left out, and the line says so.
        EXPECT_EQ(result.LeftOutImpedanceSteps, 1);
        // Mode 0 fills this line; the reserve copies leave it empty although the same step is left
        // out of them.
        EXPECT_EQ(result.MessageWindowLine,
                c.mode == 0 ? "В файл " + path
                                + " записаны не все данные: шаги с точками AC без точек DC в "
                                  "файл не записываются (не записано шагов: 1)"
                            : "");
        // The order is part of the check: the start, the kind of save, the path and the outcome.
        // The first line stays out of the memo.
        const std::vector<LogText> expected = {{"Сохраняю данные в файл", 0}, {c.message, 1},
                {path, 1}, {"Данные сохранены в рабочем файле (файлах)", 1}};
        EXPECT_EQ(logLines(), expected);
    }
}

TEST_F(ChannelFile, ManualSaveGoesToTheChosenPath)
{
    request.SaveMode = SaveModes::ManualSave;
    request.SavePath = (dir / "выбранный").string();
    // Set to show that a manual save ignores it: the file gets neither a block suffix nor a
    // subfolder.
    request.SchedulerBlockName = "_N1_Блок";
    ChannelSaveResult result = save();
    EXPECT_TRUE(result.Saved);
    EXPECT_TRUE(fs::exists(dir / "выбранный.vdf"));
    EXPECT_EQ(result.SaveName, request.SavePath);
    EXPECT_EQ(result.MessageWindowLine, "");
    const std::vector<LogText> expected = {{"Сохраняю данные в файл", 0},
            {"Сохраняю данные в файл", 1}, {request.SavePath + ".vdf", 1},
            {"Данные сохранены в рабочем файле (файлах)", 1}};
    EXPECT_EQ(logLines(), expected);

    // A chosen name that ends in ".vdf", in any case, is the file's whole name.
    for (const std::string chosen : {"run 1.5 V.vdf", "Run.VDF"}) {
        SCOPED_TRACE(chosen);
        request.SavePath = (dir / chosen).string();
        result = save();
        EXPECT_TRUE(result.Saved);
        EXPECT_TRUE(fs::exists(dir / chosen));
        EXPECT_FALSE(fs::exists(dir / (chosen + ".vdf")));
        // The ending is cut from SaveName but keeps its letter case on disk, so "Run.VDF" stays
        // "Run.VDF" and does not become "Run.VDF.vdf".
        EXPECT_EQ(result.SaveName + chosen.substr(chosen.size() - 4), request.SavePath);
    }
}

TEST_F(ChannelFile, NamesAreMadeSafeForFileNamesButKeptInTheFile)
{
    struct Case
    {
        const char *name;
        const char *part;
    };

    const Case cases[] = {
            {"Опыт 1", "Опыт 1"},
            {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
            {"пере\nнос\t", "пере_нос_"},
            {"", "Без имени"},
            {"..", "Без имени"},
            {" . ", "Без имени"},
            {".a", ".a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileNamePart(c.name), c.part);
    }

    // The slash, the carriage return and the line feed turn into three underscores in the file
    // name, so the leading dots cannot lead out of the folder. Inside the file the slash stays and
    // the two line-break characters become two spaces, since a real break would split the line.
    request.ExperimentName = "../сталь\r\n2";
    config.ChannelCount = 1;
    ASSERT_TRUE(save().Saved);
    std::vector<std::string> lines = fileLines(dir / "auto" / ".._сталь__2.vdf");
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[3], "us ../сталь  2");
    EXPECT_EQ(lines[6], "bi ../сталь  2");
}

TEST_F(ChannelFile, AWholeRunIsReportedSaved)
{
    // Takes away the AC points of the one step that would be left out, so the line reports a
    // complete save.
    live.channel(2)->step(3, 4)->setAcPointCount(0);
    ChannelSaveResult result = save();
    ASSERT_TRUE(result.Saved);
    EXPECT_EQ(result.LeftOutImpedanceSteps, 0);
    EXPECT_EQ(result.MessageWindowLine,
            "Данные автоматически сохранены в файл " + (dir / "auto" / "Опыт_Ch_2.vdf").string());
}

TEST_F(ChannelFile, LongNamesAreShortenedSoEveryFileNameFits)
{
    // Each letter is two bytes in UTF-8, so the name has 244 bytes. With "_Ch_2.vdf" that makes
    // 253 and just fits in the usual limit of 255 bytes, whereas a copy number or a block name
    // pushes it over.
    const std::string letters122 = [] {
        std::string name;
        for (int k = 0; k < 122; ++k)
            name += "Ж";
        return name;
    }();

    struct Case
    {
        std::string name;
        std::string block;
        std::uint8_t mode;
    };

    // The leading "a" in the last case shifts the letters by one byte, so that a cut at a fixed
    // byte would fall inside a letter in one case or the other.
    const Case cases[] = {{letters122, "", SaveModes::Autosave},
            {letters122, "", SaveModes::ReserveCopy},
            {letters122, "_N12_" + letters122, SaveModes::Autosave},
            {"a" + letters122, "_N12_" + letters122, SaveModes::ReserveCopy}};
    // A ten-digit number makes the prefix long, 11 bytes with the underscore.
    request.ReserveCopyNumber = 2147483646;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block + " " + std::to_string(c.mode));
        request.ExperimentName = c.name;
        request.SchedulerBlockName = c.block;
        request.SchedulerBlockSaving = c.block.empty() ? 0 : 1;
        request.SaveMode = c.mode;
        ChannelSaveResult result = save();
        ASSERT_TRUE(result.Saved);
        const std::string file = fs::path(result.SaveName + ".vdf").filename().string();
        EXPECT_LE(file.size(), 255u);
        // The lower bound makes sure that no more of the name is given up than needed.
        EXPECT_GT(file.size(), 240u);
        // The name in the file stays whole.
        std::vector<std::string> lines = fileLines(result.SaveName + ".vdf");
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[3], "us " + c.name);
    }
    // The limit is 3 bytes and a letter is not split: "ЖЖЖ" keeps one letter of 2 bytes, as the
    // third byte would be half of the next, while "aЖЖ" fills the limit exactly with 1 + 2.
    const std::pair<std::string, std::string> cuts[] = {
            {"ЖЖЖ", "Ж"}, {"aЖЖ", "aЖ"}, {"ab", "ab"}, {"Жab", "Жa"}, {"ЖЖ", "Ж"}};
    for (const auto &[name, cut] : cuts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shortenedNamePart(name, 3), cut);
    }
}

TEST_F(ChannelFile, MissingAutosaveFolderFallsBackToWorkFiles)
{
    // SavePath points to the same folder, so both paths of the request are gone.
    fs::remove_all(dir / "auto");
    config.ChannelCount = 1;
    ChannelSaveResult result = save();
    const fs::path workFiles = dir / "program" / "WorkFiles";
    EXPECT_EQ(result.AutosaveFolderFallback, workFiles.string());
    EXPECT_TRUE(result.Saved);
    // The test does not create WorkFiles, so the save has to make the folder itself.
    EXPECT_TRUE(fs::exists(workFiles / "Опыт.vdf"));
    std::vector<LogText> lines = logLines();
    ASSERT_FALSE(lines.empty());
    // The notice about the other folder comes before the lines of the save.
    EXPECT_EQ(lines.front(),
            (LogText{"Открыть папку для автосохранения не удалось, загружена стандартная "
                     "\"Workfiles\" в папке программы",
                    1}));

    // A manual save still goes where the user chose.
    request.SaveMode = SaveModes::ManualSave;
    request.SavePath = (dir / "выбранный").string();
    result = save();
    // The fallback is still reported for a manual save, but it does not redirect the file.
    EXPECT_TRUE(result.AutosaveFolderFallback);
    EXPECT_TRUE(fs::exists(dir / "выбранный.vdf"));
}

TEST_F(ChannelFile, FailedWriteIsReportedAndKeepsTheOldFile)
{
    request.SaveMode = SaveModes::ManualSave;
    // The folder "нет" does not exist, and a manual save does not create it, so the write fails.
    request.SavePath = (dir / "нет" / "файл").string();
    ChannelSaveResult result = save();
    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.MessageWindowLine, "");
    std::vector<LogText> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (LogText{"Не удалось сохранить данные!", 1}));

    request.SaveMode = SaveModes::Autosave;
    // Leaves a good file in place, which the failing save below must not harm.
    request.SavePath = request.AutosaveFolder;
    ASSERT_TRUE(save().Saved);
    const fs::path file = dir / "auto" / "Опыт_Ch_2.vdf";
    const auto before = common::readWholeFile(file);
    {
        // The inner block gives the channel up again before save() asks for it.
        auto ch = live.channel(2);
        device::StepData &st = *ch->step(1, 1);
        // Enough points to take the file past the 64 KiB allowed below.
        st.setDcPointCount(20000);
    }
    // Drops the lines of the successful save, so that the last line read afterwards belongs to the
    // failed one.
    logLines();
    {
        // Holds for the inner block alone, so the checks that follow run without the limit.
        FileSizeLimit limit(64 * 1024);
        result = save();
    }
    EXPECT_FALSE(result.Saved);
    lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (LogText{"Не удалось сохранить данные!", 1}));
    EXPECT_EQ(common::readWholeFile(file).value(), before.value());
    // One entry in the folder: the failed write left no partial or temporary file beside the old
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "auto"), fs::directory_iterator()), 1);

    // Channel 9 does not exist; the save reports failure.
    EXPECT_FALSE(SaveChannelDataFile(9, request, live, config, log).Saved);
}

TEST_F(ChannelFile, SavesWhileTheDeviceThreadAddsPoints)
{
    std::atomic<bool> stop{false};
    std::thread decoder([this, &stop] {
        // Runs from 3 to 20000 and starts again at 3, so the point count shrinks as well as grows
        // between saves. The channel is taken anew in each round, which lets the saving thread in.
        for (int n = 3; !stop; n = n >= 20000 ? 3 : n + 1) {
            auto ch = live.channel(2);
            device::StepData &st = *ch->step(1, 1);
            st.setDcPointCount(n);
            st.setDcPoint(n, {0.1F, 1e-6F, static_cast<float>(n)});
        }
    });
    request.SaveMode = SaveModes::ManualSave;
    request.SavePath = (dir / "идет").string();
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that is still joinable,
    // and that ends the program.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(save().Saved);
    stop = true;
    decoder.join();
    OpenDataStore store;
    auto read = ReadDataFile(store, dir / "идет.vdf");
    ASSERT_TRUE(read) << read.message();
    // The fixture already has two points, so two is the least that a save may find, even before
    // the thread has added one.
    EXPECT_GE(store.block(1).step(1, 1).DcCount, 2);
}

TEST_F(ChannelFile, SchedulerBlockIsWrittenFromItsCopy)
{
    // The copy must be taken before the live data is cleared. The file then has to equal the usual
    // fixture, which it could not if anything were read from the live store.
    const device::ChannelData block = device::CopyChannelData(*live.channel(2));
    live.clearRunData(2); // the next block already fills the live store
    request.SchedulerBlockName = "_N1_Блок";
    request.SchedulerBlockSaving = 1;
    ChannelSaveResult result = SaveChannelDataFile(2, request, block, config, log);
    ASSERT_TRUE(result.Saved);
    EXPECT_EQ(fileLines(dir / "auto" / "Опыт" / "Опыт_Ch_2 _N1_Блок.vdf"),
            fileLines(Fixtures / "channel_expected.vdf"));
}

TEST_F(ChannelFile, ValuesAtTheEdgesOfTheRangeReadBack)
{
    {
        auto ch = live.channel(2);
        device::StepData &a = *ch->step(1, 1);
        a.OcpBefore = DBL_MAX;
        a.OcpAfter = -DBL_MAX;
        // About 2.2e-308, far below the last decimal written, so it comes back as zero.
        a.SettlingCurrent = DBL_MIN;
        a.WorkTime = -DBL_MAX;
        a.setDcPoint(1, {FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min()});
    }
    ASSERT_TRUE(save().Saved);
    OpenDataStore store;
    auto read = ReadDataFile(store, dir / "auto" / "Опыт_Ch_2.vdf");
    ASSERT_TRUE(read) << read.message();
    const StepRecord &st = store.block(1).step(1, 1);
    // The text holds fewer digits than the double, hence a tolerance relative to the value;
    // DBL_MAX must also not be rounded up past the range when it is read.
    EXPECT_NEAR(st.OcpBefore, DBL_MAX, DBL_MAX * 1e-14);
    EXPECT_NEAR(st.OcpAfter, -DBL_MAX, DBL_MAX * 1e-14);
    EXPECT_NEAR(st.WorkTime, -DBL_MAX, DBL_MAX * 1e-14);
    EXPECT_EQ(st.SettlingCurrent, 0.0); // fourteen decimals
    // Single-precision points are written as doubles, within the double's range.
    EXPECT_NEAR(st.E[1], static_cast<double>(FLT_MAX), 1e25);
    EXPECT_NEAR(st.I[1], -static_cast<double>(FLT_MAX), 1e25);
}
