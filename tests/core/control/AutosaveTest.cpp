/*
 * Checks how a channel's run is saved without the user. One AutoSaveChannel call writes a data
 * file named after the experiment and a numbered reserve copy, and its outcome says which of them
 * holds the run and what became of an earlier file of that name. The AutosaveRun fixture supplies
 * a folder and a two-point run in channel 1; tests alter the header, points, settings or files,
 * call save and compare messages and files. The counter and the files of earlier saves steer the
 * next one, so the order of saves matters and the table tests clear them before each case. Two
 * tests cover a lost link.
 */
#include "core/control/Autosave.h"

#include "core/common/AtomicFile.h"
#include "core/control/ChannelTableRules.h"
#include "core/control/RunControls.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/device/DeviceEventLog.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/settings/RunSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace ovalis;

// A missing counter file reads as 1, the number of the first reserve copy, while a file that
// exists without a usable number is an error. The two results must stay apart: starting again from
// 1 over an unreadable counter could land on the names of copies already made.
TEST(Autosave, ReserveCopyNumberStartsAtOneAndRefusesNonsense)
{
    const test::TempFolder temp("autosave-number");
    const std::filesystem::path &folder = temp.path();
    // An ofstream creates a file but not the folder it stands in, so the folder has to exist
    // before the counter texts are written below.
    std::filesystem::create_directories(folder / "CfgFiles");
    auto number = control::ReadReserveCopyNumber(folder);
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(*number, 1);
    // The unnamed stream is closed at the end of the statement, so the text is written out before
    // the next read. Opening the file again truncates it, so no digits of the previous text are
    // left over.
    std::ofstream(control::autosaveNumberPath(folder), std::ios::binary) << "17";
    number = control::ReadReserveCopyNumber(folder);
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(*number, 17);
    // The highest number accepted, one below the largest signed 32-bit value: counting up from it
    // gives 2147483647, which still fits but is itself refused below.
    std::ofstream(control::autosaveNumberPath(folder), std::ios::binary) << "2147483646";
    number = control::ReadReserveCopyNumber(folder);
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(*number, 2147483646);
    // The last number could not be counted up; nothing below 1 is a reserve copy's number.
    for (const char *text : {"17a", "2147483647", "0", "-5", "99999999999", ""}) {
        SCOPED_TRACE(text);
        // "17a" must fail as a whole instead of being read as 17, and 99999999999 does not fit 32
        // bits. The empty text leaves a file of zero length, which is refused, unlike the missing
        // file at the start of the test.
        std::ofstream(control::autosaveNumberPath(folder), std::ios::binary) << text;
        number = control::ReadReserveCopyNumber(folder);
        ASSERT_FALSE(number.ok());
        EXPECT_NE(number.message().find("Autosavenumber.txt"), std::string::npos);
    }
}

namespace {

/// A program folder with an autosave folder, and channel 1 of a live store holding one step.
class AutosaveRun : public ::testing::Test
{
protected:
    // Also called directly by the table test of the outcomes, once per case after TearDown, so it
    // must work repeatedly on the same fixture. create_directories makes the program folder itself
    // again along with WorkFiles.
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "WorkFiles");
        auto ch = live.channel(1);
        // Cycle 1 is both the current cycle and marked as used, and its step 1 gets two points,
        // numbered from 1. Tests that compare point counts rely on this 2: a file with one point
        // then counts as a smaller part of the run, and one with three as a larger.
        ch->CurrentCycle = 1;
        ch->setCycleUsed(1);
        device::StepData &step = *ch->step(1, 1);
        step.setDcPointCount(2);
        step.setDcPoint(1, {0.1F, 1e-6F, 0.5F});
        step.setDcPoint(2, {0.2F, 2e-6F, 1.0F});
        config.ChannelCount = 1;
    }

    // Removes everything the saves left, counter included, so the next save starts from reserve
    // copy 1 unless a test writes a counter first.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // wholeOf points to the record of an earlier partial save of this same run, or is null when
    // there is none. The pointer is handed on as it is, so the record must outlive the call.
    control::AutosaveOutcome save(const control::PartlySavedRun *wholeOf = nullptr)
    {
        control::RunToSave known;
        known.WholeOf = wholeOf;
        return save(known);
    }

    // With this request the data file is WorkFiles/Опыт.vdf and the reserve copy
    // AutoReservedFiles/N_Опыт.vdf, where N comes from the counter file. The store and the log are
    // the fixture's own and carry over from one call to the next.
    control::AutosaveOutcome save(const control::RunToSave &known)
    {
        data::ChannelSaveRequest request;
        request.ProgramFolder = folder.string();
        request.AutosaveFolder = (folder / "WorkFiles").string();
        request.ExperimentName = "Опыт";
        return control::AutoSaveChannel(1, request, folder, live, nullptr, config, log, known);
    }

    std::string file(const std::string &below) const { return (folder / below).string(); }

    // Members are initialised in the order they are declared: folder is copied from temp, and log
    // is built on waiting, an atomic that cannot be copied. Both pairs must keep this order.
    const test::TempFolder temp{"autosave-run"};
    const std::filesystem::path folder = temp.path();
    device::LiveDataStore live;
    instrument::DeviceConfig config;
    std::atomic<std::int32_t> waiting{0};
    device::DeviceEventLog log{waiting};
};

} // namespace

// With the data file refused, the reserve copy must still be written, and the message window must
// say first what failed and then where the data is. A user who saw the failure alone would take
// the run for lost.
TEST_F(AutosaveRun, TheSummaryNamesTheFailedFileThenTheReserveCopyThatHoldsTheRun)
{
    // A folder standing where the data file belongs: the data file cannot be written.
    std::filesystem::create_directories(folder / "WorkFiles" / "Опыт.vdf");
    control::AutosaveOutcome outcome = save();
    EXPECT_EQ(outcome.Code, control::AutosaveCode::DataFileFailed);
    EXPECT_EQ(outcome.MessageWindowLines,
            (std::vector<std::string>{"Автоматически сохранить данные в файл "
                            + file("WorkFiles/Опыт.vdf") + " не удалось",
                    "Данные сохранены только в резервной копии "
                            + file("AutoReservedFiles/1_Опыт.vdf")}));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "AutoReservedFiles" / "1_Опыт.vdf"));
    // The log reports no save of the working file, only the failure; the one line that says where
    // the run is names both files.
    std::vector<std::string> lines;
    // The drained lines are gathered once so that the three counts below look at the same set.
    for (const device::LogLine &line : log.drain())
        lines.push_back(line.Text);
    EXPECT_EQ(
            std::count(lines.begin(), lines.end(), "Данные сохранены в рабочем файле (файлах)"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Не удалось сохранить данные!"), 1);
    EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                    [](const std::string &l) { return l.starts_with("Данные сохранены только"); }),
            0);
    // This sentence names the file that holds the run and the one that failed. It comes back in
    // the outcome and is not logged by the save, which is why the count above is 0; a caller that
    // logs it then does so without a duplicate.
    EXPECT_EQ(outcome.OneFileLine,
            "Данные сохранены только в резервной копии " + file("AutoReservedFiles/1_Опыт.vdf")
                    + ": записать файл " + file("WorkFiles/Опыт.vdf") + " не удалось");
}

// No header is set in the store, so the second save cannot be recognised as the same run and is
// reported as a new experiment replacing an earlier one. The first save used number 1 and the
// second uses 2, so the replaced data is found in copy 1.
TEST_F(AutosaveRun, ASecondRunOfTheSameNameSaysItReplacedTheFileAndNamesTheEarlierReserveCopy)
{
    control::AutosaveOutcome outcome = save();
    ASSERT_EQ(outcome.Code, control::AutosaveCode::Saved);
    EXPECT_EQ(outcome.MessageWindowLines,
            std::vector<std::string>{
                    "Данные автоматически сохранены в файл " + file("WorkFiles/Опыт.vdf")});
    outcome = save();
    ASSERT_EQ(outcome.Code, control::AutosaveCode::Saved);
    EXPECT_EQ(outcome.MessageWindowLines,
            (std::vector<std::string>{
                    "Данные автоматически сохранены в файл " + file("WorkFiles/Опыт.vdf"),
                    "Файл " + file("WorkFiles/Опыт.vdf")
                            + " прежнего эксперимента с тем же названием заменен; его данные "
                              "хранит резервная копия "
                            + file("AutoReservedFiles/1_Опыт.vdf")}));
    EXPECT_TRUE(std::filesystem::exists(folder / "AutoReservedFiles" / "2_Опыт.vdf"));
}

// A part of a run never replaces a file of its name, whatever the file holds: the part goes to
// its reserve copy alone, the file stays byte for byte, and the line says which file is kept.
// The same run saved whole over its own file is named as such, known by the record or by the
// file's own header; with no file the part is saved as any run.
TEST_F(AutosaveRun, APartOfARunNeverReplacesAFile)
{
    const std::string working = file("WorkFiles/Опыт.vdf");
    const std::string reserve = file("AutoReservedFiles/1_Опыт.vdf");
    const std::string saved = "Данные автоматически сохранены в файл " + working;
    const std::string partKept =
            "Загруженная часть данных этой работы сохранена только в резервной копии " + reserve;
    {
        // The header text is the name "Opyt" padded with spaces to 24 characters, then a
        // 10-character date and an 8-character time with nothing between them, 42 characters in
        // all. std::copy checks no bounds, so info must be at least that long.
        device::ExperimentInfo info{};
        const std::string text = std::string("Opyt") + std::string(20, ' ') + "15.12.202610:01:02";
        std::copy(text.begin(), text.end(), info.begin());
        live.channel(1)->ExperimentInfo = info;
    }
    // Saved before by this run: its own header, and one point fewer or more than the live store.
    auto runFile = [&](std::int32_t points) {
        {
            // Point 3 is filled in while the count is 3, and then the count is set to the number
            // wanted: 1 leaves a smaller part of the run, 3 a larger one.
            auto ch = live.channel(1);
            ch->step(1, 1)->setDcPointCount(3);
            ch->step(1, 1)->setDcPoint(3, {0.3F, 3e-6F, 1.5F});
            ch->step(1, 1)->setDcPointCount(points);
        }
        // A manual save goes straight to SavePath and uses up no reserve copy number, so the
        // autosave under test still gets number 1.
        data::ChannelSaveRequest request;
        request.ProgramFolder = folder.string();
        request.SaveMode = data::SaveModes::ManualSave;
        request.SavePath = working;
        request.ExperimentName = "Опыт";
        const bool written = data::SaveChannelDataFile(1, request, live, config, log).Saved;
        // Back to two points, so that the save under test writes a run different in length from
        // the file just made; the check of the reserve copy at the end of each case expects this
        // 2.
        live.channel(1)->step(1, 1)->setDcPointCount(2);
        return written;
    };

    // What stands under the working file's name before the save. Smaller and larger are meant
    // against the two points in the live store: 1 and 3.
    enum class Before : std::uint8_t { None, OtherRun, SmallerPartOfThisRun, LargerPartOfThisRun };

    struct Case
    {
        const char *name;
        // What the session remembers of the run, as against before, which is what the disk holds.
        // The two can disagree, and the table shows which one decides.
        control::RunToSave known;
        Before before;
        std::vector<std::string> lines;
    };

    // Three records are made for the table: a part of a run, a part whose whole was saved earlier,
    // and a whole run saved whole earlier. The empty record used in the last two cases leaves the
    // file's header as the one source of knowledge.
    control::RunToSave part;
    part.Part = true;
    control::RunToSave partOfSavedWhole = part;
    partOfSavedWhole.SavedWholeBefore = true;
    control::RunToSave wholeAgain;
    wholeAgain.SavedWholeBefore = true;
    // The session's record comes before the file: with SavedWholeBefore set, even a file without
    // this run's header is described as holding the run. Without it the header decides, and for a
    // whole run the length too: a file with 1 point against 2 held a part, one with 3 held the
    // whole. For a part the length makes no difference, since the file is kept either way.
    const Case cases[] = {
            {"a part over the whole run in the record", partOfSavedWhole, Before::OtherRun,
                    {partKept,
                            "Работа целиком остается в файле " + working
                                    + ", загруженная часть его не заменяет"}},
            {"a part over a larger part of this run, by its header", part,
                    Before::LargerPartOfThisRun,
                    {partKept,
                            "Файл " + working
                                    + ", в котором уже сохранены данные этой работы, остается без "
                                      "изменений: загруженная часть его не заменяет"}},
            {"a part over a smaller part of this run, by its header", part,
                    Before::SmallerPartOfThisRun,
                    {partKept,
                            "Файл " + working
                                    + ", в котором уже сохранены данные этой работы, остается без "
                                      "изменений: загруженная часть его не заменяет"}},
            {"a part over another run's file", part, Before::OtherRun,
                    {partKept,
                            "Файл " + working
                                    + " с тем же названием остается без изменений: загруженная "
                                      "часть работы его не заменяет"}},
            {"a part whose file has gone", partOfSavedWhole, Before::None, {saved}},
            {"the whole run again, by the record", wholeAgain, Before::OtherRun,
                    {saved,
                            "Файл " + working
                                    + ", в котором уже была сохранена эта работа целиком, "
                                      "заменен ее данными, загруженными заново"}},
            {"the whole run over a part of it, by its header", {}, Before::SmallerPartOfThisRun,
                    {saved,
                            "Файл " + working
                                    + ", в котором была сохранена часть данных этой работы, "
                                      "заменен ее данными, загруженными целиком"}},
            {"the whole run again, by its header", {}, Before::LargerPartOfThisRun,
                    {saved,
                            "Файл " + working
                                    + ", в котором уже была сохранена эта работа целиком, "
                                      "заменен ее данными, загруженными заново"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Copies and counter both go, so that every case writes copy 1, the name that the expected
        // lines and the read at the end use. The working file goes too, since the None case needs
        // it absent.
        std::filesystem::remove_all(folder / "AutoReservedFiles");
        std::filesystem::remove(control::autosaveNumberPath(folder));
        std::filesystem::remove(working);
        if (c.before == Before::OtherRun) {
            // A file of the right name whose content carries no header of this run.
            ASSERT_TRUE(common::writeFileAtomically(working, "bn 1\r\n").ok());
        } else if (c.before != Before::None) {
            ASSERT_TRUE(runFile(c.before == Before::SmallerPartOfThisRun ? 1 : 3));
        }
        // The bytes are taken before the save, since afterwards a replaced file could not be told
        // from a kept one. Without a file the value is empty, which never equals the content read
        // later.
        const std::optional<std::string> before = c.before == Before::None
                ? std::nullopt
                : std::optional(*common::readWholeFile(working));
        const control::AutosaveOutcome outcome = save(c.known);
        EXPECT_EQ(outcome.Code, control::AutosaveCode::Saved);
        EXPECT_EQ(outcome.MessageWindowLines, c.lines);
        // A file is kept exactly when the run is a part and a file stood there; then its bytes are
        // unchanged and the outcome names no data file. In the other cases the bytes must differ,
        // which the different point counts ensure.
        const bool kept = c.known.Part && before;
        EXPECT_EQ(*common::readWholeFile(working) == before, kept);
        EXPECT_EQ(outcome.DataFile.empty(), kept);
        // The reserve copy must hold the two points of the live store in every case, also where
        // the working file was left alone, because for a kept file it is the one place the new
        // data went to.
        data::OpenDataStore store;
        ASSERT_TRUE(data::ReadDataFile(store, reserve));
        EXPECT_EQ(store.block(1).step(1, 1).DcCount, 2);
    }
}

// The run whose file a new run replaces is named with the reserve copy that holds it byte for
// byte, not the newest copy of that name, which may hold a part of another run; with none, the
// line says so.
TEST_F(AutosaveRun, AReplacedRunIsNamedWithTheReserveCopyThatHoldsIt)
{
    // Gives channel 1 a header with the given start and that many points, the k-th being k times
    // (0.1, 1e-6, 0.5). Runs made with other starts or counts therefore give files with different
    // bytes, which the search for a matching copy depends on.
    auto header = [&](const char *started, std::int32_t points) {
        device::ExperimentInfo info{};
        const std::string text = std::string("Opyt") + std::string(20, ' ') + started;
        std::copy(text.begin(), text.end(), info.begin());
        auto ch = live.channel(1);
        ch->ExperimentInfo = info;
        ch->step(1, 1)->setDcPointCount(points);
        for (std::int32_t k = 1; k <= points; ++k)
            ch->step(1, 1)->setDcPoint(k, {0.1F * float(k), 1e-6F * float(k), 0.5F * float(k)});
    };
    const std::string working = file("WorkFiles/Опыт.vdf");
    // The first run goes to the working file and to copy 1, with identical bytes.
    header("15.12.202610:01:02", 2);
    ASSERT_EQ(save().Code, control::AutosaveCode::Saved);
    // A part of the next run, cut short, is in copy 2 alone.
    header("15.12.202611:00:00", 1);
    // Marked as a part, this save leaves the working file with the first run and writes copy 2.
    // From here on the newest copy no longer matches the file.
    control::RunToSave part;
    part.Part = true;
    ASSERT_EQ(save(part).Code, control::AutosaveCode::Saved);
    // The whole second run becomes copy 3 and replaces the first run in the working file. The line
    // must name copy 1; taking the newest earlier copy would give copy 2, which holds one point of
    // a different run.
    header("15.12.202611:00:00", 3);
    control::AutosaveOutcome outcome = save();
    ASSERT_EQ(outcome.Code, control::AutosaveCode::Saved);
    EXPECT_EQ(outcome.MessageWindowLines,
            (std::vector<std::string>{"Данные автоматически сохранены в файл " + working,
                    "Файл " + working
                            + " прежнего эксперимента с тем же названием заменен; его данные "
                              "хранит резервная копия "
                            + file("AutoReservedFiles/1_Опыт.vdf")}));

    // The copies of the replaced run gone, no copy is named.
    std::filesystem::remove(folder / "AutoReservedFiles" / "3_Опыт.vdf");
    // The working file now holds three points of the 11:00 run. Copy 2 has the same header but one
    // point, and copy 1 belongs to the first run, so neither matches byte for byte and the message
    // must not point to either.
    header("15.12.202612:00:00", 2);
    outcome = save();
    ASSERT_EQ(outcome.Code, control::AutosaveCode::Saved);
    EXPECT_EQ(outcome.MessageWindowLines,
            (std::vector<std::string>{"Данные автоматически сохранены в файл " + working,
                    "Файл " + working
                            + " прежнего эксперимента с тем же названием заменен; его данных нет "
                              "ни в одной резервной копии"}));
}

// A run saved in part and then whole replaces its own file: that is named as such, and only for
// the same run read from the same instrument; another run of the same name is an earlier
// experiment still, whose data the reserve copy keeps.
TEST_F(AutosaveRun, ThePartOfARunReplacedByTheWholeRunIsNamedAsTheSameRun)
{
    const std::string part = "Данные автоматически сохранены в файл " + file("WorkFiles/Опыт.vdf");
    const std::string sameRun = "Файл " + file("WorkFiles/Опыт.vdf")
            + ", в котором была сохранена часть данных этой работы, заменен ее данными, "
              "загруженными целиком";
    // Changes the start in the header and leaves the points alone, so the two saves of a case have
    // the same length. The wording about a part can then come from the session's record alone, not
    // from a comparison with the file.
    auto header = [&](const char *started) {
        device::ExperimentInfo info{};
        const std::string text = std::string("Opyt") + std::string(20, ' ') + started;
        std::copy(text.begin(), text.end(), info.begin());
        live.channel(1)->ExperimentInfo = info;
    };

    struct Case
    {
        const char *name;
        const char *restartedAt; ///< the whole run's start date and time
        std::optional<std::int32_t> serial; ///< the instrument the whole run is read from
        const char *model;
        bool same;
    };

    // The file holds no serial number: another instrument's run of that name and start is told
    // by the session's record of the part, and by the model in the file.
    const Case cases[] = {
            {"the same run", "15.12.202610:01:02", 7, "P-8", true},
            {"a run started at another time", "15.12.202610:01:03", 7, "P-8", false},
            {"the same header from another model", "15.12.202610:01:02", 8, "P-1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "AutoReservedFiles");
        std::filesystem::remove(control::autosaveNumberPath(folder));
        std::filesystem::remove(folder / "WorkFiles" / "Опыт.vdf");
        // The instrument the first save is made with; it is part of what partlySavedRun remembers,
        // so it has to be set before that save.
        config.SerialNumber = 7;
        config.ModelName = "P-8";
        header("15.12.202610:01:02");
        control::AutosaveOutcome outcome = save();
        ASSERT_EQ(outcome.Code, control::AutosaveCode::Saved);
        // The record must be taken before the header and the instrument change below, since it
        // describes the run as the store and the configuration have it at this moment.
        const std::optional<control::PartlySavedRun> saved =
                control::partlySavedRun(outcome, live, 1, config);
        ASSERT_TRUE(saved.has_value());
        // The record keeps the path without the .vdf extension, so a comparison with a full file
        // name would fail.
        EXPECT_EQ(saved->DataFile, file("WorkFiles/Опыт"));

        config.SerialNumber = c.serial;
        config.ModelName = c.model;
        header(c.restartedAt);
        // sameRun compares the record with what the store and the configuration hold now: a start
        // one second later or another instrument is enough for a different run. The record is
        // passed to save only when they agree, as a caller has to do.
        EXPECT_EQ(control::sameRun(*saved, live, 1, config), c.same);
        outcome = save(c.same ? &*saved : nullptr);
        ASSERT_EQ(outcome.Code, control::AutosaveCode::Saved);
        EXPECT_EQ(outcome.MessageWindowLines,
                (std::vector<std::string>{part,
                        c.same ? sameRun
                               : "Файл " + file("WorkFiles/Опыт.vdf")
                                        + " прежнего эксперимента с тем же названием заменен; его "
                                          "данные "
                                          "хранит резервная копия "
                                        + file("AutoReservedFiles/1_Опыт.vdf")}));
    }

    // A part saved under another name is not the file this save replaces; that file's own
    // header names this run saved whole before.
    control::PartlySavedRun elsewhere{file("WorkFiles/Другой"), live.experimentInfo(1),
            config.ChassisTypeCode, config.SerialNumber};
    // The last case left its run in the working file, and the live header and model have not
    // changed since, so the file's header matches. The record differs from this save in the file
    // name alone, which is enough for it to be ignored.
    const control::AutosaveOutcome outcome = save(&elsewhere);
    ASSERT_EQ(outcome.MessageWindowLines.size(), 2U);
    EXPECT_EQ(outcome.MessageWindowLines[1],
            "Файл " + file("WorkFiles/Опыт.vdf")
                    + ", в котором уже была сохранена эта работа целиком, заменен ее данными, "
                      "загруженными заново");

    // A run whose header never arrived cannot be told from another: no part is remembered.
    live.channel(1)->ExperimentInfo = {};
    EXPECT_EQ(control::partlySavedRun(outcome, live, 1, config), std::nullopt);
}

// Of the running channels, only one with data received is marked: its last step gets the lost-link
// text as its end, the same text goes to the signals, and its number is returned so that the
// caller knows which runs to save.
TEST_F(AutosaveRun, ARunCutOffByALostLinkIsMarkedOnItsLastStep)
{
    device::SharedState state;
    state.ChannelWorkState[1] = 2;
    {
        // SetUp sets the cycle but not the step, and the mark goes on the current step of the
        // current cycle.
        auto ch = live.channel(1);
        ch->CurrentStep = 1;
    }
    state.ChannelWorkState[2] = 2; // running, but nothing arrived yet: nothing to save
    state.ChannelWorkState[3] = 1; // idle
    {
        auto ch = live.channel(3);
        ch->CurrentCycle = 1;
    }
    // Channel 2 has no current cycle and channel 3 is not running, so channel 1 is the only one of
    // the eight returned.
    EXPECT_EQ(control::MarkRunsCutOffByLostLink(state, live, 8), std::vector<int>{1});
    EXPECT_EQ(live.step(1, 1, 1).StepEndText, control::LinkLostStepEnd);
    EXPECT_EQ(state.Signals.lastStepEndText(1), control::LinkLostStepEnd);
    EXPECT_EQ(state.LinkCutOff[1].load(), 1);
    EXPECT_EQ(state.LinkCutOff[2].load(), 0);
    // Once saved, a run is not marked again.
    state.AutosaveDone[1] = 1;
    EXPECT_TRUE(control::MarkRunsCutOffByLostLink(state, live, 8).empty());
}

// Here idle channels are marked as well as the running one, unlike in the marking of cut-off runs,
// and no live store is needed. Slots without a board, channels 3 and 8 in the table, stay
// unmarked.
TEST(LostLink, EveryPresentChannelIsMarkedWithoutALink)
{
    device::SharedState state;
    const std::uint8_t boards[8] = {16, 16, 0, 16, 16, 16, 16, 0};
    for (int ch = 1; ch <= 8; ++ch) {
        // Channels count from 1 and the table from 0, hence ch - 1.
        state.ChannelBoardType[ch] = boards[ch - 1];
        state.ChannelWorkState[ch] = ch == 1 ? 2 : 1;
    }
    control::MarkChannelsWithoutLink(state, 8);
    for (int ch = 1; ch <= 8; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(state.LinkCutOff[ch].load(), boards[ch - 1] > 0 ? 1 : 0);
        // Both ways of making the state text must show the cut link, even where the text shown so
        // far is that of a working channel; otherwise the old state would stay on screen as if it
        // were current.
        const control::ChannelView view = control::readChannelView(state, ch);
        if (boards[ch - 1] > 0) {
            EXPECT_EQ(control::RefreshStateText(view, "Работаю"), control::LinkCutOffText);
            EXPECT_EQ(control::FillStateText(view), control::LinkCutOffText);
        }
    }
}

// Covers the code, the counter, the files and the one-file line together, because they do not
// follow from each other: NumberFailed, for instance, stands both for a run saved in the data file
// and for one saved nowhere.
TEST_F(AutosaveRun, EachOutcomeHasItsCodeAndEitherFileHoldingTheRunPutsItOnDisk)
{
    namespace fs = std::filesystem;
    const fs::path dataFile = folder / "WorkFiles" / "Опыт.vdf";
    const fs::path reserveCopy = folder / "AutoReservedFiles" / "7_Опыт.vdf";
    // An unreadable file gives an empty value, which differs from any counter text, so a vanished
    // counter fails the comparison.
    auto counter = [this]() -> std::optional<std::string> {
        auto bytes = common::readWholeFile(control::autosaveNumberPath(folder));
        return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
    };

    struct Case
    {
        const char *name;
        const char *counterBefore;
        fs::path blocked; ///< a folder standing where a file must go, so it cannot be written
        control::AutosaveCode code;
        const char *counterAfter;
        bool dataWritten;
        bool reserveWritten;
        std::string oneFileLine; ///< names the file that holds the run and the one not written
    };

    const std::string dataName = dataFile.string();
    const std::string reserveName = reserveCopy.string();
    // A readable counter goes from 7 to 8 even if one of the files is refused, so a number is not
    // used again after a failed copy. An unreadable one is left as it was, and the data file is
    // still attempted. The one-file line is empty when both files or neither were written.
    const Case cases[] = {
            {"both files written", "7", {}, control::AutosaveCode::Saved, "8", true, true, ""},
            {"data file refused", "7", dataFile, control::AutosaveCode::DataFileFailed, "8", false,
                    true,
                    "Данные сохранены только в резервной копии " + reserveName + ": записать файл "
                            + dataName + " не удалось"},
            {"reserve copy refused", "7", reserveCopy, control::AutosaveCode::ReserveCopyFailed,
                    "8", true, false,
                    "Данные сохранены только в файле " + dataName + ": записать резервную копию "
                            + reserveName + " не удалось"},
            {"counter unreadable", "seven", {}, control::AutosaveCode::NumberFailed, "seven", true,
                    false,
                    "Данные сохранены только в файле " + dataName
                            + ": записать резервную копию не удалось"},
            {"neither written", "seven", dataFile, control::AutosaveCode::NumberFailed, "seven",
                    false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the blocking folders and files of the previous case by rerunning the fixture's
        // own steps; the live store and the log are not rebuilt.
        TearDown();
        SetUp();
        fs::create_directories(folder / "CfgFiles");
        std::ofstream(control::autosaveNumberPath(folder), std::ios::binary) << c.counterBefore;
        // create_directories also makes the parent, so AutoReservedFiles exists even before the
        // first copy is written.
        if (!c.blocked.empty())
            fs::create_directories(c.blocked);

        const control::AutosaveOutcome outcome = save();

        EXPECT_EQ(outcome.Code, c.code);
        EXPECT_EQ(outcome.Failure.empty(), c.code == control::AutosaveCode::Saved);
        // Either file alone holding the run puts it on disk.
        EXPECT_EQ(outcome.OnDisk, c.dataWritten || c.reserveWritten);
        EXPECT_EQ(outcome.OneFileLine, c.oneFileLine);
        EXPECT_EQ(counter(), std::optional<std::string>(c.counterAfter));
        // A folder blocking the name does exist, so the check must ask for a regular file; a plain
        // test for existence would take the blocked file as written.
        EXPECT_EQ(fs::is_regular_file(dataFile), c.dataWritten);
        EXPECT_EQ(fs::is_regular_file(reserveCopy), c.reserveWritten);
    }
    // The counter that cannot be read is named in the message the user sees.
    EXPECT_NE(save().Failure.find("Autosavenumber.txt"), std::string::npos);
}

// A missing autosave folder is no failure: the save goes to WorkFiles under the program folder,
// making it if needed, and reports the folder it used.
TEST_F(AutosaveRun, AGoneAutosaveFolderFallsBackToWorkFilesAndStillSaves)
{
    std::filesystem::remove_all(folder / "WorkFiles");
    const control::AutosaveOutcome outcome = save();
    EXPECT_EQ(outcome.Code, control::AutosaveCode::Saved);
    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_TRUE(outcome.AutosaveFolderFallback);
    EXPECT_EQ(*outcome.AutosaveFolderFallback, file("WorkFiles"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "WorkFiles" / "Опыт.vdf"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "AutoReservedFiles" / "1_Опыт.vdf"));
    // No counter stood before, so copy 1 was written and the file now holds the number of the next
    // copy.
    EXPECT_EQ(common::readWholeFile(control::autosaveNumberPath(folder)).value(), "2");
}

// Follows the folder setting through a whole round: settings to request, request to save, and the
// fallback from the outcome back into the settings, so that the next request names a folder that
// exists.
TEST_F(AutosaveRun, TheRunSettingsGiveTheRequestAndTakeTheFallbackFolder)
{
    settings::RunSettings run;
    run.AutosaveFolder = file("Gone");
    run.AutosaveFolderFrom = settings::AutosaveFolderOrigin::Confirmed;
    run.ExperimentNames[1] = "Опыт";
    run.ChannelColours[1] = 12;
    const data::ChannelSaveRequest request = control::autosaveRequest(run, 1, folder);
    EXPECT_EQ(request.ProgramFolder, folder.string());
    EXPECT_EQ(request.AutosaveFolder, file("Gone"));
    EXPECT_EQ(request.ExperimentName, "Опыт");
    EXPECT_EQ(request.ColourIndex, 12);

    // The folder named Gone was never made, so this save has to fall back to the WorkFiles folder
    // from SetUp.
    const control::AutosaveOutcome outcome =
            control::AutoSaveChannel(1, request, folder, live, nullptr, config, log);
    EXPECT_EQ(outcome.Code, control::AutosaveCode::Saved);
    // True tells the caller that the settings were changed. The origin becomes FellBack, which
    // keeps a folder the program chose apart from one that was confirmed.
    EXPECT_TRUE(control::keepAutosaveFallback(run, outcome));
    EXPECT_EQ(run.AutosaveFolder, file("WorkFiles"));
    EXPECT_EQ(run.AutosaveFolderFrom, settings::AutosaveFolderOrigin::FellBack);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "WorkFiles" / "Опыт.vdf"));

    // A save into the folder as it stands changes nothing of the settings.
    run.AutosaveFolderFrom = settings::AutosaveFolderOrigin::Confirmed;
    EXPECT_FALSE(control::keepAutosaveFallback(run,
            control::AutoSaveChannel(1, control::autosaveRequest(run, 1, folder), folder, live,
                    nullptr, config, log)));
    EXPECT_EQ(run.AutosaveFolder, file("WorkFiles"));
    EXPECT_EQ(run.AutosaveFolderFrom, settings::AutosaveFolderOrigin::Confirmed);
}
