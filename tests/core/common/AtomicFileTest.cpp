#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ovalis;
using namespace ovalis::common;
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary)
{
    fs::path dir = fs::temp_directory_path() / "ovalis-atomic-test";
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
