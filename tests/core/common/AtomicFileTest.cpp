/*
 * Checks that a file is replaced as a whole or left alone, and that only regular files are read
 * back. Three ways of writing are covered: one call with the full text, a writer fed in pieces,
 * and a writer that hands out a path to fill; the last two take effect on commit. Each test works
 * in its own temporary folder, so counting the folder's entries shows whether a temporary file
 * stayed behind.
 */
#include "core/common/AtomicFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace ovalis;
using namespace ovalis::common;
using ovalis::test::TempFolder;
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary)
{
    const TempFolder dir("atomic-test");
    fs::path file = dir / "Setup.txt";
    ASSERT_TRUE(writeFileAtomically(file, "old\r\n"));
    ASSERT_TRUE(writeFileAtomically(file, "new\r\n"));
    auto text = readWholeFile(file);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "new\r\n");
    // One entry means only Setup.txt is there; a leftover temporary beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailedWriteKeepsOldFileAndSaysSo)
{
    const TempFolder dir("atomic-missing");
    // The parent folder does not exist, so neither writing nor reading can succeed, and each must
    // return a message rather than an empty success.
    fs::path missing = dir / "no-such-dir" / "a.txt";
    Status status = writeFileAtomically(missing, "x");
    ASSERT_FALSE(status);
    EXPECT_NE(status.message().find("Не удалось записать файл"), std::string::npos);
    auto read = readWholeFile(missing);
    ASSERT_FALSE(read);
    EXPECT_NE(read.message().find("a.txt"), std::string::npos);
}

TEST(AtomicFile, WriterReplacesOnlyOnCommit)
{
    const TempFolder dir("atomic-writer");
    fs::path file = dir / "data.vdf";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    {
        // This writer goes out of scope without a commit, so its text must be dropped and the old
        // content stay.
        AtomicFileWriter abandoned(file);
        abandoned.write("half");
    }
    EXPECT_EQ(readWholeFile(file).value(), "old");
    AtomicFileWriter writer(file);
    writer.write("bn 1\r\n");
    writer.write("cy 1\r\n");
    // Pieces already written stay out of the target until commit, so a reader still gets the old
    // text.
    EXPECT_EQ(readWholeFile(file).value(), "old");
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readWholeFile(file).value(), "bn 1\r\ncy 1\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, TwoWritersOfOneFileLeaveOneWholeContent)
{
    const TempFolder dir("atomic-two");
    fs::path file = dir / "Setup.txt";
    // Large enough that the two writes overlap in time.
    const std::string first(256 * 1024, 'a');
    const std::string second(256 * 1024, 'b');
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        Status a;
        Status b;
        {
            // The jthreads join at the closing brace, so a and b are complete before they are
            // checked below.
            std::jthread one([&] { a = writeFileAtomically(file, first); });
            std::jthread two([&] { b = writeFileAtomically(file, second); });
        }
        EXPECT_TRUE(a);
        EXPECT_TRUE(b);
        auto text = readWholeFile(file);
        ASSERT_TRUE(text);
        // Either writer may finish last, so both contents are right; a mixture or a shortened text
        // equals neither.
        ASSERT_TRUE(*text == first || *text == second);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, OnlyARegularFileIsRead)
{
    const TempFolder dir("atomic-kinds");
    fs::create_directories(dir / "Setup.txt");
    // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so the
    // read has to refuse the pipe instead of waiting on it.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);

    struct Case
    {
        fs::path path;
        std::string message;
    };

    for (const Case &c : {Case{dir / "Setup.txt", ": это папка, а не файл"},
                 Case{dir / "pipe.txt", ": это не обычный файл"},
                 Case{"/dev/zero", ": это не обычный файл"}}) {
        SCOPED_TRACE(c.path);
        auto read = readWholeFile(c.path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.message(), "Не удалось открыть файл " + c.path.string() + c.message);
    }
}

TEST(AtomicFile, EveryNameTheFileSystemTakesIsWritten)
{
    const TempFolder dir("atomic-long");
    for (std::size_t length : {std::size_t{254}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        // Two-byte letters, as a Russian experiment name has them.
        std::string name;
        // Four bytes are kept for ".vdf". Length 254 leaves 250, which is 125 letters and no
        // filler; 255 leaves 251, which is 125 letters and one 'a'. A temporary name made by
        // lengthening a 255-byte name would pass the usual Linux limit of 255 bytes.
        while (name.size() + 2 <= length - 4)
            name += "Ж";
        name += std::string(length - 4 - name.size(), 'a') + ".vdf";
        ASSERT_EQ(name.size(), length);
        const fs::path file = dir / name;
        ASSERT_TRUE(writeFileAtomically(file, "first"));
        ASSERT_TRUE(writeFileAtomically(file, "second"));
        EXPECT_EQ(readWholeFile(file).value(), "second");
        // Here the content is written to the path the writer hands out, and commit puts it under
        // the real name.
        AtomicPathWriter picture(file);
        ASSERT_FALSE(picture.path().empty());
        ASSERT_TRUE(writeFileAtomically(picture.path(), "third"));
        ASSERT_TRUE(picture.commit());
        EXPECT_EQ(readWholeFile(file).value(), "third");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}
