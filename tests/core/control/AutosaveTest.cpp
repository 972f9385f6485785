#include "core/control/Autosave.h"

#include "core/common/AtomicFile.h"
#include "core/device/DeviceEventLog.h"
#include "core/device/LiveDataStore.h"
#include "core/instrument/DeviceConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

using namespace ovalis;
namespace fs = std::filesystem;

TEST(Autosave, ReserveCopyNumberStartsAtOneAndRefusesNonsense)
{
    auto folder = std::filesystem::temp_directory_path()
            / ("ovalis-autosave-number-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "CfgFiles");
    auto number = control::ReadReserveCopyNumber(folder);
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(*number, 1);
    std::ofstream(control::autosaveNumberPath(folder), std::ios::binary) << "17";
    number = control::ReadReserveCopyNumber(folder);
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(*number, 17);
    std::ofstream(control::autosaveNumberPath(folder), std::ios::binary) << "17a";
    number = control::ReadReserveCopyNumber(folder);
    ASSERT_FALSE(number.ok());
    EXPECT_NE(number.message().find("Autosavenumber.txt"), std::string::npos);
    std::filesystem::remove_all(folder);
}

namespace {

/// A program folder with an autosave folder and a one-point run in channel 1.
class AutosaveCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
                / ("ovalis-autosave-"
                        + std::string(
                                ::testing::UnitTest::GetInstance()->current_test_info()->name())
                        + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "auto");
        fs::create_directories(dir / "CfgFiles");
        config.ChannelCount = 1;
        auto ch = live.channel(1);
        ch->CurrentCycle = 1;
        ch->setCycleUsed(1);
        ch->step(1, 1)->setDcPointCount(1);
        ch->step(1, 1)->setDcPoint(1, {0.1F, 1e-6F, 0.0F});
        request.ProgramFolder = dir.string();
        request.AutosaveFolder = (dir / "auto").string();
        request.ExperimentName = "Опыт";
    }

    void TearDown() override { fs::remove_all(dir); }

    control::AutosaveOutcome save()
    {
        return control::AutoSaveChannel(1, request, dir, live, nullptr, config, log);
    }

    std::optional<std::string> counter() const
    {
        auto bytes = common::readWholeFile(control::autosaveNumberPath(dir));
        return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
    }

    fs::path dir;
    instrument::DeviceConfig config;
    device::LiveDataStore live;
    std::atomic<std::int32_t> waiting{0};
    device::DeviceEventLog log{waiting};
    data::ChannelSaveRequest request;
};

} // namespace

TEST_F(AutosaveCall, EachOutcomeHasItsCodeAndOnlySuccessCountsAsSaved)
{
    const fs::path dataFile = dir / "auto" / "Опыт.vdf";
    const fs::path reserveCopy = dir / "AutoReservedFiles" / "7_Опыт.vdf";

    struct Case
    {
        const char *name;
        const char *counterBefore;
        fs::path blocked; ///< a folder standing where a file must go, so it cannot be written
        control::AutosaveCode code;
        const char *counterAfter;
        bool dataWritten;
        bool reserveWritten;
    };

    const Case cases[] = {
            {"both files written", "7", {}, control::AutosaveCode::Saved, "8", true, true},
            {"data file refused", "7", dataFile, control::AutosaveCode::DataFileFailed, "8", false,
                    true},
            {"reserve copy refused", "7", reserveCopy, control::AutosaveCode::ReserveCopyFailed,
                    "8", true, false},
            {"counter unreadable", "seven", {}, control::AutosaveCode::NumberFailed, "seven", true,
                    false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::ofstream(control::autosaveNumberPath(dir), std::ios::binary) << c.counterBefore;
        if (!c.blocked.empty())
            fs::create_directories(c.blocked);

        const control::AutosaveOutcome outcome = save();

        EXPECT_EQ(outcome.Code, c.code);
        EXPECT_EQ(outcome.Failure.empty(), c.code == control::AutosaveCode::Saved);
        EXPECT_EQ(counter(), std::optional<std::string>(c.counterAfter));
        EXPECT_EQ(fs::is_regular_file(dataFile), c.dataWritten);
        EXPECT_EQ(fs::is_regular_file(reserveCopy), c.reserveWritten);
        EXPECT_EQ(outcome.MessageWindowLine,
                c.dataWritten ? "Данные автоматически сохранены в файл " + dataFile.string()
                              : std::string());
    }
    // The counter that cannot be read is named in the message the user sees.
    EXPECT_NE(save().Failure.find("Autosavenumber.txt"), std::string::npos);
}

TEST_F(AutosaveCall, AGoneAutosaveFolderFallsBackToWorkFilesAndStillSaves)
{
    fs::remove_all(dir / "auto");
    const control::AutosaveOutcome outcome = save();
    EXPECT_EQ(outcome.Code, control::AutosaveCode::Saved);
    ASSERT_TRUE(outcome.AutosaveFolderFallback);
    EXPECT_EQ(*outcome.AutosaveFolderFallback, (dir / "WorkFiles").string());
    EXPECT_TRUE(fs::is_regular_file(dir / "WorkFiles" / "Опыт.vdf"));
    EXPECT_TRUE(fs::is_regular_file(dir / "AutoReservedFiles" / "1_Опыт.vdf"));
    EXPECT_EQ(counter(), std::optional<std::string>("2"));
}
