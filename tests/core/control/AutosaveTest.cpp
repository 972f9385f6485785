#include "core/control/Autosave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace ovalis;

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
