#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace ovalis;
using namespace ovalis::common;
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary)
{
    fs::path dir = fs::temp_directory_path() / ("ovalis-atomic-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "Setup.txt";
    ASSERT_TRUE(writeFileAtomically(file, "old\r\n"));
    ASSERT_TRUE(writeFileAtomically(file, "new\r\n"));
    auto text = readWholeFile(file);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "new\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(AtomicFile, FailedWriteKeepsOldFileAndSaysSo)
{
    fs::path missing = fs::temp_directory_path() / "ovalis-no-such-dir" / "a.txt";
    Status status = writeFileAtomically(missing, "x");
    ASSERT_FALSE(status);
    EXPECT_NE(status.message().find("Не удалось записать файл"), std::string::npos);
    auto read = readWholeFile(missing);
    ASSERT_FALSE(read);
    EXPECT_NE(read.message().find("a.txt"), std::string::npos);
}

TEST(AtomicFile, WriterReplacesOnlyOnCommit)
{
    fs::path dir =
            fs::temp_directory_path() / ("ovalis-atomic-writer-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "data.vdf";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    {
        AtomicFileWriter abandoned(file);
        abandoned.write("half");
    }
    EXPECT_EQ(readWholeFile(file).value(), "old");
    AtomicFileWriter writer(file);
    writer.write("bn 1\r\n");
    writer.write("cy 1\r\n");
    EXPECT_EQ(readWholeFile(file).value(), "old");
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readWholeFile(file).value(), "bn 1\r\ncy 1\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}
