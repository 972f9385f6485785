/*
 * Checks the record that remembers, for each instrument, which of its eight channels were seen and
 * which ticks are kept. Instruments are keyed by type and serial number, one text line each, and
 * load() reports a damaged line apart from a file that cannot be read at all. Each test works in a
 * temporary folder of its own, either writing through write() or placing a file by hand at path()
 * before loading it.
 */
#include "core/control/FoundChannelsRecord.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

using namespace ovalis;
using control::FoundChannelsRecord;
using control::InstrumentKey;
using control::KnownChannels;

namespace {

// Takes the two flag groups in the form they have in the file, where the leftmost digit is channel
// 1. Both texts must have at least eight characters, because indexing a string_view is not
// checked.
KnownChannels known(std::string_view seen, std::string_view kept)
{
    KnownChannels k;
    for (std::size_t ch = 1; ch <= 8; ++ch) {
        k.Seen[ch] = seen[ch - 1] == '1';
        k.TickKept[ch] = kept[ch - 1] == '1';
    }
    return k;
}

} // namespace

TEST(FoundChannelsRecord, KeepsEachInstrumentsChannelsByItsSerialNumber)
{
    const test::TempFolder folder("found-channels");
    const std::string base = folder.path().string();
    // No file: nothing known, and nothing to name.
    const auto none = FoundChannelsRecord::load(base);
    EXPECT_TRUE(none.Instruments.empty());
    EXPECT_FALSE(none.Damage);

    // The keys overlap on purpose: two instruments share the type and two share the serial number,
    // so a record that used one half of the key would mix them up.
    const std::map<InstrumentKey, KnownChannels> instruments{
            {{8, 1001}, known("11111110", "00100001")}, {{8, 1002}, known("11011111", "00000000")},
            {{25, 1001}, known("10000000", "00000000")}};
    // This test makes no CfgFiles folder itself, unlike those below that put a file in place by
    // hand.
    ASSERT_TRUE(FoundChannelsRecord::write(base, instruments).ok());
    std::ifstream file(FoundChannelsRecord::path(base));
    std::string first;
    // The map is ordered by key, so the instrument with the lowest type and serial number is on
    // the first line.
    std::getline(file, first);
    EXPECT_EQ(first, "8 1001 11111110 00100001");
    const auto loaded = FoundChannelsRecord::load(base);
    EXPECT_FALSE(loaded.Damage);
    EXPECT_EQ(loaded.Instruments, instruments);
}

TEST(FoundChannelsRecord, ALineThatDoesNotReadIsNamedAndCostsOnlyItself)
{
    const std::string sound = "8 1001 11111110 00100001\n";

    const struct
    {
        const char *name;
        // A std::string rather than a C string, because one case holds a zero byte: its 21
        // characters are 9 up to and including the zero plus 12 after it. The literal is split
        // there since "\0" followed by digits would be read as one longer octal escape.
        std::string line;
    } cases[] = {
            {"a serial number that is no number", "8 x1 11111111 00000000"},
            {"seven channels", "8 7 1111111 00000000"},
            {"a digit other than 0 or 1", "8 7 11111121 00000000"},
            {"no kept ticks", "8 7 11111111"},
            {"a field more", "8 7 11111111 00000000 1"},
            {"a cut line", "8 7 1111"},
            {"type 0", "0 7 11111111 00000000"},
            {"type 256", "256 7 11111111 00000000"},
            {"a negative serial number", "8 -7 11111111 00000000"},
            {"a binary byte",
                    std::string("8 7 1111\0"
                                "111 00000000",
                            21)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder("found-channels");
        const std::string base = folder.path().string();
        std::filesystem::create_directories(folder.path() / "CfgFiles");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // load() opens the file.
        std::ofstream(FoundChannelsRecord::path(base)) << sound << c.line << "\n";
        const auto loaded = FoundChannelsRecord::load(base);
        ASSERT_TRUE(loaded.Damage);
        // Finding the prefix at position 0 with rfind means "starts with"; the wording after the
        // line number is left open.
        EXPECT_EQ(loaded.Damage->rfind("Ошибка в файле " + FoundChannelsRecord::path(base).string()
                                  + ", строка 2: ",
                          0),
                0U)
                << *loaded.Damage;
        EXPECT_EQ(loaded.Instruments,
                (std::map<InstrumentKey, KnownChannels>{
                        {{8, 1001}, known("11111110", "00100001")}}));
    }
    // Two lines of one instrument: which holds cannot be told, so neither does.
    const test::TempFolder folder("found-channels");
    const std::string base = folder.path().string();
    std::filesystem::create_directories(folder.path() / "CfgFiles");
    std::ofstream(FoundChannelsRecord::path(base))
            << sound << "25 4 10000000 00000000\n8 1001 11111111 00000000\n";
    const auto loaded = FoundChannelsRecord::load(base);
    ASSERT_TRUE(loaded.Damage);
    EXPECT_NE(loaded.Damage->find(", строка 3: "), std::string::npos) << *loaded.Damage;
    EXPECT_EQ(loaded.Instruments,
            (std::map<InstrumentKey, KnownChannels>{{{25, 4}, known("10000000", "00000000")}}));

    // Blank lines, as an editor leaves them, are no damage.
    std::ofstream(FoundChannelsRecord::path(base)) << "\n"
                                                   << sound << "\r\n  \n25 4 10000000 00000000\n\n";
    // Opening the stream again emptied the file, so the duplicate from above is gone. A line with
    // just a carriage return or spaces counts as blank too.
    const auto blank = FoundChannelsRecord::load(base);
    EXPECT_FALSE(blank.Damage) << *blank.Damage;
    EXPECT_EQ(blank.Instruments.size(), 2U);
}

TEST(FoundChannelsRecord, AFileThatIsThereButCannotBeReadIsToldApartFromADamagedOne)
{
    // Kinds of file that refuse reading also to a superuser.
    const struct
    {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing. The ASSERT
        // inside one of them leaves that lambda, not the test.
        void (*make)(const std::filesystem::path &);
        const char *why;
    } cases[] = {
            {"a folder",
                    [](const std::filesystem::path &p) { std::filesystem::create_directory(p); },
                    ": это папка, а не файл: "},
            {"a pipe",
                    [](const std::filesystem::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                    ": это не обычный файл: "},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder("found-channels");
        const std::string base = folder.path().string();
        std::filesystem::create_directories(folder.path() / "CfgFiles");
        c.make(FoundChannelsRecord::path(base));
        // Opening a pipe for reading normally blocks until a writer appears, so load() has to
        // recognise the kind of file without waiting on it; otherwise this test would hang.
        const auto loaded = FoundChannelsRecord::load(base);
        EXPECT_FALSE(loaded.Damage);
        EXPECT_TRUE(loaded.Instruments.empty());
        // The reason is in Unreadable while Damage stays unset, so a caller can tell this from a
        // file with bad lines and from one that does not exist.
        ASSERT_TRUE(loaded.Unreadable);
        EXPECT_EQ(loaded.Unreadable->rfind("Не удалось открыть файл "
                                  + FoundChannelsRecord::path(base).string() + c.why,
                          0),
                0U)
                << *loaded.Unreadable;
    }
}

TEST(FoundChannelsRecord, AFileThatCannotBeWrittenLeavesThePreviousOneAndIsNamed)
{
    const test::TempFolder folder("found-channels");
    const std::string base = folder.path().string();
    // A folder where the file goes: the rename cannot put it in place.
    std::filesystem::create_directories(FoundChannelsRecord::path(base));
    const Status written =
            FoundChannelsRecord::write(base, {{{8, 1001}, known("11111111", "00000000")}});
    ASSERT_FALSE(written.ok());
    // The message must name the file.
    EXPECT_NE(written.message().find(FoundChannelsRecord::path(base).string()), std::string::npos)
            << written.message();
    EXPECT_TRUE(std::filesystem::is_directory(FoundChannelsRecord::path(base)));
}
