/*
 * Sends work programs built from mode files on disk to a simulated instrument, then compares the
 * bytes that arrived, the image the store keeps and the log lines. The expected image comes from
 * the same build function as the sent one, so framing, order, acknowledgement and storage are
 * under test here, not the encoding of the file's lines. A test writes its mode files, builds the
 * expected image with a separate log, sends, and then reads the rig's log, which taking it also
 * empties.
 */
#include "InstrumentRig.h"
#include "core/common/AtomicFile.h"
#include "core/device/WorkProgramTransmission.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ovalis;
using namespace ovalis::device;
using test::framed;
using test::InstrumentRig;
using test::operator+;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters one to one with no terminator, so a string of 24 characters gives exactly
// 24 bytes.
Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

/// Where two byte strings first part, empty when they are equal. A vector printer shows only the
/// first 32 bytes, too few for a frame of 361.
std::string firstDifference(const Bytes &actual, const Bytes &expected)
{
    // The empty result lets a test compare with "" and have the message itself printed on a
    // mismatch.
    if (actual == expected)
        return {};
    std::size_t i = 0;
    // Stops at the end of the shorter string, so a missing tail is reported as well: {1, 2}
    // against {1, 2, 3} gives "byte 2: none, expected 3 (2 bytes, expected 3)".
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    auto at = [](const Bytes &bytes, std::size_t index) {
        return index < bytes.size() ? std::to_string(bytes[index]) : std::string("none");
    };
    return "byte " + std::to_string(i) + ": " + at(actual, i) + ", expected " + at(expected, i)
            + " (" + std::to_string(actual.size()) + " bytes, expected "
            + std::to_string(expected.size()) + ")";
}

/// A program folder of this process with its "CfgFiles".
class ProgramFolder
{
public:
    // modeFile writes straight into "CfgFiles", so the folder has to exist before the first call.
    ProgramFolder() { fs::create_directories(m_folder / "CfgFiles"); }

    const fs::path &path() const { return m_folder.path(); }

    /// A mode file of `kind` whose lines 31 on are `block`: potentiostat, the first ranges,
    /// 10 points/s, every other header line 0.
    fs::path modeFile(const std::string &name, int kind, const std::vector<std::string> &block)
    {
        std::string lines = std::to_string(kind) + "\r\n1\r\n1\r\n0\r\n1\r\n0\r\n10\r\n";
        for (int line = 8; line <= 30; ++line)
            lines += "0\r\n";
        for (const auto &value : block)
            lines += value + "\r\n";
        for (int line = 31 + static_cast<int>(block.size()); line <= 113; ++line)
            lines += "0\r\n";
        fs::path path = m_folder / "CfgFiles" / name;
        // An ASSERT macro cannot be used here, because it returns without a value and this
        // function returns a path.
        EXPECT_TRUE(common::writeFileAtomically(path, lines));
        return path;
    }

private:
    test::TempFolder m_folder{"e2e-work-program"};
};

/// Fits the rig's model to the mode files: four potential ranges, constants read.
void prepare(InstrumentRig &rig, const ProgramFolder &folder)
{
    // imageOf hands these settings, the constants and the base folder to the build, so prepare has
    // to run before the first image is made.
    rig.config.SchedulerOption = 1;
    rig.config.MinRegistrationPeriod = 1.0;
    rig.config.PotentialRangeCount = 4;
    rig.constants.Channel[1].PotentialDacGain[1] = 100000;
    rig.state.setBaseFolder(folder.path().string());
}

/// The image of `file` as the build makes it, without touching the rig's log.
Bytes imageOf(InstrumentRig &rig, const fs::path &file, std::uint8_t step)
{
    // The build writes its lines to this scratch log, so rig.takeLog() later holds the lines of
    // the send alone.
    std::atomic<std::int32_t> waiting{0};
    DeviceEventLog scratch(waiting);
    auto image = BuildWorkProgramImage(
            file, step, rig.config, rig.constants, rig.state.baseFolder(), scratch);
    EXPECT_TRUE(image) << image.message();
    // A failed build is recorded as a test failure and gives empty bytes, so the image is not
    // dereferenced without a value.
    return image ? Bytes(image->begin(), image->end()) : Bytes{};
}

/// The log lines of a build of `file`, with their show flag.
std::vector<std::string> buildLog(const fs::path &file)
{
    // The order matters, since the tests compare the whole list; they append the lines of the send
    // after these five.
    return {"Открываю файл планировщика: " + file.string() + "|0",
            ">> Открыл файл планировщика: " + file.string() + "|0", "Этап сортировки данных 1|0",
            "Этап сортировки данных 2|0", "Этап сортировки данных 3|0"};
}

/// A one-channel instrument of family 2 with the link up, and mode files to load.
class WorkProgramLoad : public ::testing::Test
{
protected:
    void SetUp() override { prepare(rig, folder); }

    sim::WorkProgramStore &store() { return rig.instrument.workPrograms(); }

    // Declared first, so it is destroyed last and the mode files outlast the rig. The transmission
    // is built from the rig's members and must therefore stay below the rig.
    ProgramFolder folder;
    InstrumentRig rig;
    WorkProgramTransmission transmission{rig.link, rig.state, rig.config, rig.constants};
};

} // namespace

// Checks the plain form of the load: command 11, three confirmation bytes and one framed image,
// kept by the store for channel 1, step 1 without a scheduler header.
TEST_F(WorkProgramLoad, OneProgramGoesOutWithCommand11)
{
    fs::path file = folder.modeFile("Stationary.txt", 1, {"0.25", "60", "0"});
    Bytes image = imageOf(rig, file, 1);
    // What an earlier reply left in the shared buffer must not reach the instrument.
    rig.link.FrameBuffer.fill(0xAA);

    Result<std::int32_t> result = transmission.SendWorkProgram(file, 1);
    ASSERT_TRUE(result) << result.message();
    // The Result tells whether the program could be sent at all; its value tells the outcome of
    // the acknowledgement, 0 when the right one came and 1 when not.
    ASSERT_EQ(*result, 0);
    EXPECT_EQ(firstDifference(rig.sim().received(), Bytes{11, 19, 199, 218} + framed(image)), "");
    auto loaded = store().program(1, 1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(firstDifference(loaded->Image, image), "");
    EXPECT_FALSE(loaded->Scheduler);
    // The shared buffer was filled with 0xAA, so a position the encoder skips without clearing it
    // would show 170 here instead of 0.
    for (std::size_t unused : {13u, 14u, 351u, 352u, 357u, 359u, 360u})
        EXPECT_EQ(loaded->Image[unused], 0) << "byte " << unused;

    auto expectedLog = buildLog(file);
    expectedLog.push_back("Перешел к отправкам байт данных|0");
    EXPECT_EQ(rig.takeLog(), expectedLog);
}

TEST_F(WorkProgramLoad, ASchedulerRowSendsItsHeaderBeforeEachStep)
{
    // A programmer-file row: every step carries the row's name and counts; only the step byte
    // and the image differ.
    SchedulerHeader row{2, 5, 1, "/lab/WorkSetupFiles/test_01.vpf"};
    fs::path first = folder.modeFile("steppl1.txt", 2, {"0.1", "0.5", "4", "2", "0", "0"});
    fs::path second = folder.modeFile("steppl2.txt", 1, {"-0.3", "10", "0"});
    // The name field is 24 bytes, right-aligned: 17 spaces and the 7 characters of the file name
    // without folder or extension.
    const Bytes name = text(std::string(17, ' ') + "test_01");
    // Two big-endian 32-bit numbers, the 5 cycles and then the skip of 1 from the row above.
    const Bytes counts{0, 0, 0, 5, 0, 0, 0, 1};

    for (auto [file, step] :
            {std::pair{first, std::uint8_t{1}}, std::pair{second, std::uint8_t{2}}}) {
        SCOPED_TRACE(file.string());
        // Drops the previous step's bytes, so the comparison below covers one send.
        rig.sim().clearReceived();
        Bytes image = imageOf(rig, file, step);
        Result<std::int32_t> result = transmission.SendWorkProgram(file, step, row);
        ASSERT_TRUE(result) << result.message();
        // Without the acknowledgement the instrument may still be reading what was sent.
        ASSERT_EQ(*result, 0);
        // The order is command 60, the confirmation, row 2 and the step as bare bytes, then the
        // counts, the name and the image as separate frames.
        EXPECT_EQ(firstDifference(rig.sim().received(),
                          Bytes{60, 19, 199, 218, 2, step} + framed(counts) + framed(name)
                                  + framed(image)),
                "");
        auto loaded = store().schedulerProgram(1, 2, step);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(firstDifference(loaded->Image, image), "");
        ASSERT_TRUE(loaded->Scheduler);
        EXPECT_EQ(loaded->Scheduler->Cycles, 5u);
        EXPECT_EQ(loaded->Scheduler->Skip, 1u);
        EXPECT_EQ(Bytes(loaded->Scheduler->Name.begin(), loaded->Scheduler->Name.end()), name);

        auto expectedLog = buildLog(file);
        expectedLog.insert(expectedLog.end(),
                {"Перешел к отправкам байт данных|0", "Вошел в режим отправки планировщика|0",
                        "Отправил байт команды 60 0|0", "Отправил подтверждение 0|0",
                        "Отправил номер файла планировщика 2|0",
                        "Отправил номер шага планировщика " + std::to_string(step) + "|0",
                        "Отправил 8 байт кол-ва и пропусков циклов0|0",
                        "Отправил 24 байт заголовка планировщика0|0",
                        "Отправил 360 байт программы 0|0",
                        "Получил подтверждение приема 361 байт 0|0"});
        EXPECT_EQ(rig.takeLog(), expectedLog);
    }
    // Both steps stay stored side by side; the second did not replace the first, though they share
    // a row.
    EXPECT_EQ(store().count(), 2u);
}

TEST_F(WorkProgramLoad, AMissingOrWrongAcknowledgementIsAnError)
{
    fs::path file = folder.modeFile("Stationary.txt", 1, {"0.25", "60", "0"});
    // The right acknowledgement is 1, 2, 3, 6, where 6 is the sum of the first three; here the
    // last byte alone is wrong.
    store().setAcknowledgement({1, 2, 3, 7});
    Result<std::int32_t> plain = transmission.SendWorkProgram(file, 1);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, 1);

    // Empties the log of the first send, so that back() below belongs to the scheduler send.
    rig.takeLog();
    Result<std::int32_t> scheduled =
            transmission.SendWorkProgram(file, 1, SchedulerHeader{1, 1, 0, "/lab/a.vwf"});
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(*scheduled, 1);
    EXPECT_EQ(rig.takeLog().back(), "Получил подтверждение приема 361 байт 1|0");

    // The right acknowledgement is restored first, so the silence is the sole cause of the third
    // failure.
    store().setAcknowledgement({1, 2, 3, 6});
    rig.sim().injectFault(sim::Fault::Silence);
    Result<std::int32_t> silent = transmission.SendWorkProgram(file, 1);
    ASSERT_TRUE(silent);
    EXPECT_EQ(*silent, 1);
}

TEST_F(WorkProgramLoad, NothingIsSentWithoutALinkOrFromAFileThatCannotBeEncoded)
{
    fs::path good = folder.modeFile("Stationary.txt", 1, {"0.25", "60", "0"});
    rig.state.LinkUp = 0;
    Result<std::int32_t> down = transmission.SendWorkProgram(good, 1);
    ASSERT_TRUE(down);
    // With the link down the value is 0 as well, so 0 alone does not prove that a program went
    // out; the empty log and the empty receive list do.
    EXPECT_EQ(*down, 0);
    EXPECT_TRUE(rig.takeLog().empty());

    rig.state.LinkUp = 1;
    fs::path stillSweep = folder.modeFile("Linear.txt", 3, {"0", "1", "1", "0", "0", "1"});
    Result<std::int32_t> refused = transmission.SendWorkProgram(stillSweep, 1, SchedulerHeader{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.message(),
            "Ошибка в файле " + stillSweep.string() + ", строка 35: скорость развертки равна нулю");

    EXPECT_TRUE(rig.sim().received().empty());
    EXPECT_EQ(store().count(), 0u);
}

TEST(WorkProgramChannels, EachChannelKeepsItsOwnProgramUntilCleared)
{
    ProgramFolder folder;
    InstrumentRig rig(sim::InstrumentSetup::eightChannel());
    prepare(rig, folder);
    WorkProgramTransmission transmission{rig.link, rig.state, rig.config, rig.constants};
    sim::WorkProgramStore &store = rig.instrument.workPrograms();
    fs::path file = folder.modeFile("step1.txt", 1, {"0.25", "60", "0"});

    // The send takes no channel: the program goes to the one selected beforehand, here 3, and
    // channel 1 stays empty.
    ASSERT_EQ(rig.commands.SelectChannel(3), 0);
    Result<std::int32_t> result = transmission.SendWorkProgram(file, 1);
    ASSERT_TRUE(result) << result.message();
    EXPECT_EQ(*result, 0);
    auto loaded = store.program(3, 1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(firstDifference(loaded->Image, imageOf(rig, file, 1)), "");
    EXPECT_FALSE(store.program(1, 1));
    EXPECT_EQ(rig.instrument.served().back(), (sim::Instrument::Served{11, 3}));

    // Clearing acts on the selected channel, which holds the single stored program, so the count
    // falls to 0.
    ASSERT_EQ(rig.commands.ClearWorkProgram(), 0);
    EXPECT_EQ(store.count(), 0u);
}
