/*
 * Checks the record that remembers which instrument memories were read to their end and saved, so
 * that the same run can be recognised later. A read is first noted in SharedState, then held by
 * holdMemoryRead, marked once its run is saved, and only then written to the file by
 * rememberSaved. The file has one text line per instrument and channel, with marks of the first
 * and last block read. memoryRememberedAsSaved compares those marks with what is read now, and
 * unreadBytes tells how much of a memory is still to be loaded.
 */
#include "core/device/ReadMemoryRecord.h"

#include "core/common/AtomicFile.h"
#include "core/common/Result.h"
#include "core/device/DeviceCommands.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace ovalis;
using device::ReadMemory;
using device::ReadMemoryRecord;

namespace {

using device::DeviceCommands;
using device::MemoryBlockMark;

// The last block ends exactly at the write pointer, 1400 + 100 = 1500, so its requested and its
// compared lengths are equal.
const ReadMemory StreamEnd{25, 7, 1, 1500,
        MemoryBlockMark{DeviceCommands::PendingDataCommand, 0, 450, 450, 0x1122334455667788ULL},
        MemoryBlockMark{DeviceCommands::PendingDataCommand, 1400, 100, 100, 0x0123456789abcdefULL}};
// The last request runs past the end of the memory: 900 bytes from 1800 would reach 2700, but only
// 200 lie before the write pointer at 2000, and those alone are compared.
const ReadMemory BlockEnd{8, 7, 3, 2000,
        MemoryBlockMark{DeviceCommands::DataBlockCommand, 0, 900, 900, 0x8877665544332211ULL},
        MemoryBlockMark{DeviceCommands::DataBlockCommand, 1800, 900, 200, 0xfedcba9876543210ULL}};

} // namespace

TEST(ReadMemoryRecord, KeepsOneLinePerInstrumentAndChannel)
{
    const test::TempFolder folder("read-memory");
    const std::string base = folder.path().string();
    ReadMemoryRecord record;
    // No file: nothing read, and forgetting writes none.
    ASSERT_TRUE(record.load(base).ok());
    EXPECT_TRUE(record.load(base)->empty());
    EXPECT_TRUE(record.forget(base, 25, 7, 1).ok());
    EXPECT_FALSE(std::filesystem::exists(ReadMemoryRecord::path(base)));

    // Type code and channel are the same as in StreamEnd, so only the serial number keeps the two
    // lines apart.
    ReadMemory otherSerial = StreamEnd;
    otherSerial.SerialNumber = 8;
    for (const ReadMemory &m : {StreamEnd, BlockEnd, otherSerial})
        ASSERT_TRUE(record.remember(base, m).ok());
    // The same key with a shorter memory has to replace the old line. The last block moves with
    // the write pointer, 1350 + 100 = 1450, or the line would not be sound.
    ReadMemory again = StreamEnd;
    again.WritePointer = 1450;
    again.Last.Address = 1350;
    ASSERT_TRUE(record.remember(base, again).ok());
    // A new object reads the file, so the result shows what was written and not something kept in
    // memory. The replaced line has moved to the end of the order.
    EXPECT_EQ(*ReadMemoryRecord().load(base),
            (std::vector<ReadMemory>{BlockEnd, otherSerial, again}));

    ASSERT_TRUE(record.forget(base, 25, 7, 1).ok());
    EXPECT_EQ(*record.load(base), (std::vector<ReadMemory>{BlockEnd, otherSerial}));
}

TEST(ReadMemoryRecord, ALineReadsOnlyWhenEveryFieldIsSound)
{
    const std::string good = ReadMemoryRecord::lineOf(StreamEnd);
    // The order is type code, serial number, channel, write pointer, then for each block the
    // command, address, requested length, compared length and fingerprint. The fingerprint is
    // padded to 16 hex digits, as the leading 0 of the second one shows.
    EXPECT_EQ(good, "25 7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef");
    EXPECT_EQ(ReadMemoryRecord::parseLine(good), StreamEnd);
    // A memory that one read holds whole: its first block is its last.
    EXPECT_TRUE(ReadMemoryRecord::parseLine(
            "25 7 1 605 5 0 900 605 0000000000000001 5 0 900 605 0000000000000001"));
    // Each line differs from the good one in one field.
    const char *bad[] = {
            "",
            "25 7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100",
            "25 7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef 1",
            "25 7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcde",
            "25 7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdeg",
            "25 7 1 1500 40 0 450 450 112233445566778 40 1400 100 100 0123456789abcdef",
            "0 7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "256 7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 -7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 9 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 0 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 x 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25  7 1 1500 40 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            // the first block
            "25 7 1 1500 41 0 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 1500 40 10 450 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 1500 40 0 1001 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 1500 5 0 901 450 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 1500 40 0 450 451 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 1500 40 0 450 0 1122334455667788 40 1400 100 100 0123456789abcdef",
            "25 7 1 300 40 0 450 450 1122334455667788 40 200 100 100 0123456789abcdef",
            // the last block
            "25 7 1 1500 40 0 450 450 1122334455667788 41 1400 100 100 0123456789abcdef",
            "25 7 1 1500 40 0 450 450 1122334455667788 40 1401 100 100 0123456789abcdef",
            "25 7 1 1500 40 0 450 450 1122334455667788 40 1300 100 200 0123456789abcdef",
            "25 7 1 1500 40 0 450 450 1122334455667788 5 0 1500 1500 0123456789abcdef",
            // numbers whose sum overflows
            "25 7 1 300 40 0 300 300 1122334455667788 40 2147483647 300 1 0123456789abcdef",
            "25 7 1 300 40 0 300 300 1122334455667788 40 -2147483647 300 300 0123456789abcdef",
            "25 7 1 2147483647 5 0 900 900 1122334455667788 5 2147482747 900 900 0123456789abcdef",
    };
    // The block numbers must agree with each other. The first block starts at 0, and its compared
    // length is neither 0, nor above the requested one, nor beyond the write pointer. The last one
    // must end at the write pointer: 1401 + 100 = 1501 misses 1500, and 1300 + 200 = 1500 hits it
    // but compares more than the 100 requested. The request limit depends on the command: 1001 is
    // too much for 40, 901 for 5.
    for (const char *line : bad) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ReadMemoryRecord::parseLine(line), std::nullopt);
        // A bad line must not pass for the earlier form either, because the two are reported with
        // different messages.
        EXPECT_FALSE(ReadMemoryRecord::earlierFormLine(line));
    }
    // The earlier form, the last block alone, is told apart; an overflowing one is no line.
    EXPECT_TRUE(ReadMemoryRecord::earlierFormLine("25 7 1 1500 40 1400 100 100 0123456789abcdef"));
    // 2147483647 + 1 does not fit in 32 bits, so the end of the block has to be worked out without
    // wrapping before it is compared with the write pointer.
    EXPECT_FALSE(
            ReadMemoryRecord::earlierFormLine("25 7 1 300 40 2147483647 300 1 0000000000000000"));
    EXPECT_EQ(ReadMemoryRecord::parseLine("25 7 1 300 40 2147483647 300 1 0000000000000000"),
            std::nullopt);
}

TEST(ReadMemoryRecord, ADamagedRecordCountsAsNothingReadAndSaysWhere)
{
    const std::string good = ReadMemoryRecord::lineOf(StreamEnd);
    ReadMemory otherChannel = StreamEnd;
    otherChannel.Channel = 2;
    const test::TempFolder folder("read-memory");
    const std::string base = folder.path().string();
    const auto file = ReadMemoryRecord::path(base);
    // The file is written here directly and not through remember, so its folder has to exist
    // first.
    std::filesystem::create_directories(file.parent_path());
    const std::string damaged = "Ошибка в файле " + file.string()
            + ", строка 2: данные в памяти каналов прибора считаются не загруженными в компьютер";
    const std::string earlier = "Файл " + file.string()
            + " записан прежней версией программы: данные в памяти каналов прибора считаются не "
              "загруженными в компьютер";

    struct Case
    {
        std::string second;
        std::string message;
    };

    // The nine-field line with the overflowing address looks like the earlier form but is reported
    // as damage, since its numbers do not hold together. The last case is sound in that form and
    // gets the message about the earlier version.
    const Case cases[] = {
            {"25 7 1 1500 40 0 450 450", damaged},
            {"25 7 1 300 40 2147483647 300 1 0000000000000000", damaged},
            {good, damaged}, // the same instrument and channel twice
            {"25 7 2 1500 40 1400 100 100 0123456789abcdef", earlier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second);
        ASSERT_TRUE(common::writeFileAtomically(file, good + "\r\n" + c.second + "\n").ok());
        const auto loaded = ReadMemoryRecord().load(base);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.message(), c.message);
    }
    ASSERT_TRUE(common::writeFileAtomically(
            file, good + "\r\n" + ReadMemoryRecord::lineOf(otherChannel) + "\n")
                        .ok());
    // Lines that differ in the channel alone are no duplicates, and they come back in file order.
    EXPECT_EQ(*ReadMemoryRecord().load(base), (std::vector<ReadMemory>{StreamEnd, otherChannel}));

    // The next memory read to its end replaces a damaged record.
    ASSERT_TRUE(common::writeFileAtomically(file, "damaged\n").ok());
    ReadMemoryRecord record;
    // The unreadable content is dropped and not treated as a reason to refuse, so the file holds
    // just the new line afterwards.
    ASSERT_TRUE(record.remember(base, BlockEnd).ok());
    EXPECT_EQ(*record.load(base), std::vector<ReadMemory>{BlockEnd});
}

// A record of many instruments, as years of use leave it, is read at every connection on the
// window's thread: each line is checked against the others in one look, not against every line
// before it (80 000 lines took seconds so). The looks are counted, not timed, so that a busy
// machine moves nothing: a reader that compares each line with those before it looks 10 000
// times a line at this length.
TEST(ReadMemoryRecord, ALargeRecordIsReadInOnePass)
{
    constexpr int Lines = 20000;
    const test::TempFolder folder("read-memory");
    const auto file = ReadMemoryRecord::path(folder.path().string());
    std::filesystem::create_directories(file.parent_path());
    ReadMemory last = BlockEnd;
    std::string text;
    for (int k = 0; k < Lines; ++k) {
        last.SerialNumber = k / 8;
        last.Channel = k % 8 + 1;
        text += ReadMemoryRecord::lineOf(last) + "\n";
    }
    ASSERT_TRUE(common::writeFileAtomically(file, text).ok());
    const ReadMemoryRecord record;
    const auto loaded = record.load(folder.path().string());
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_EQ(loaded->size(), std::size_t{Lines});
    EXPECT_EQ(loaded->back(), last);
    // The bound leaves a few looks per line, 80000 in all, where comparing each line with those
    // before it would take about 200 million.
    EXPECT_LE(record.keyLooks(), 4U * Lines) << "looks for " << Lines << " lines";
}

TEST(ReadMemoryRecord, AMemoryHeldIsRememberedOnlyOnceItsRunIsSaved)
{
    // What happens between holding a memory and saving its run. Drop, Forget and NewConnection
    // each discard the held memory, and NotSaved leaves out the mark.
    enum class Between : std::uint8_t { Nothing, Drop, Forget, NewConnection, NotSaved };

    struct Case
    {
        const char *name;
        Between between;
        bool remembered;
    };

    const Case cases[] = {
            {"saved", Between::Nothing, true},
            {"never saved", Between::NotSaved, false},
            {"a new download before the save", Between::Drop, false},
            {"a start before the save", Between::Forget, false},
            {"a new connection before the save", Between::NewConnection, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder("read-memory");
        const std::string base = folder.path().string();
        ReadMemoryRecord record;
        // Holding keeps the memory in the object only; the file is untouched until the run is
        // marked as saved.
        record.hold(StreamEnd);
        // Calling this too early is no error: it succeeds and writes nothing, and the held memory
        // is still there for the later call.
        ASSERT_TRUE(record.rememberSaved(base, 1).ok());
        ASSERT_TRUE(record.load(base)->empty()) << "remembered before its save";
        switch (c.between) {
        case Between::Drop:
            record.drop(1);
            break;
        case Between::Forget:
            ASSERT_TRUE(record.forget(base, 25, 7, 1).ok());
            break;
        case Between::NewConnection:
            record.newConnection();
            break;
        default:
            break;
        }
        // The mark is set even after the memory was discarded. It must then find nothing to mark,
        // or a later save would vouch for a memory that is no longer the one held.
        if (c.between != Between::NotSaved)
            record.markSaved(1);
        ASSERT_TRUE(record.rememberSaved(base, 1).ok());
        EXPECT_EQ(*record.load(base),
                c.remembered ? std::vector<ReadMemory>{StreamEnd} : std::vector<ReadMemory>{});
        // Remembered once: a start forgets it for good.
        ASSERT_TRUE(record.forget(base, 25, 7, 1).ok());
        // The mark was set before, so this call would write the line back if the memory were still
        // held after it had been remembered and forgotten.
        ASSERT_TRUE(record.rememberSaved(base, 1).ok());
        EXPECT_TRUE(record.load(base)->empty());
    }

    // A record that cannot be written is an error that names it.
    const test::TempFolder folder("read-memory");
    const std::string base = folder.path().string();
    // A folder standing where the file should be makes the write fail on any platform, without
    // touching permissions.
    std::filesystem::create_directories(ReadMemoryRecord::path(base));
    ReadMemoryRecord record;
    record.hold(StreamEnd);
    record.markSaved(1);
    const Status written = record.rememberSaved(base, 1);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.message().find(ReadMemoryRecord::path(base).string()), std::string::npos)
            << written.message();
}

TEST(ReadMemoryRecord, OnlyReadsFromTheStartToTheDataEndOfAKnownInstrumentAreHeld)
{
    struct Case
    {
        const char *name;
        // Address and bytes describe the last read, and readPointer is where the download stands
        // after it. The memory is held only if the pointer has reached the 1000 bytes and the read
        // began before them.
        std::int32_t address;
        std::size_t bytes;
        std::int32_t readPointer;
        bool serialRead;
        bool fromTheStart;
        bool held;
    };

    // The memory holds 1000 bytes; its first read took 450 of them.
    const Case cases[] = {
            {"a stream read up to the end", 900, 100, 1000, true, true, true},
            {"a read whose bytes reach past the end", 500, 900, 1400, true, true, true},
            {"a read that ends before the end", 800, 100, 900, true, true, false},
            {"a read that starts at the end", 1000, 100, 1100, true, true, false},
            {"no serial number read", 900, 100, 1000, false, true, false},
            {"no read from the start in this connection", 900, 100, 1000, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder("read-memory");
        device::SharedState state;
        state.setBaseFolder(folder.path().string());
        instrument::DeviceConfig config;
        config.ChassisTypeCode = 25;
        if (c.serialRead)
            config.SerialNumber = 7;
        // The first block has a constant content unlike that of the last read, so mixing up the
        // two fingerprints would show.
        std::vector<std::uint8_t> first(450, 0x33);
        if (c.fromTheStart)
            state.setLastMemoryRead(1, {DeviceCommands::PendingDataCommand, 0, 450, first});
        // The content changes from byte to byte, so a fingerprint over the whole read differs from
        // one over the part before the data end.
        std::vector<std::uint8_t> bytes(c.bytes);
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<std::uint8_t>(k);
        // For a case with an earlier read from the start, this one becomes the last read and
        // leaves the first in place; both marks are built from these two.
        state.setLastMemoryRead(1,
                {DeviceCommands::PendingDataCommand, c.address, static_cast<std::int32_t>(c.bytes),
                        bytes});
        state.DataReadPointer[1] = c.readPointer;
        device::holdMemoryRead(state, config, 1, 1000);
        // What is held cannot be seen from outside, so it is marked and written, and the file then
        // shows whether there was anything to write.
        state.ReadMemories.markSaved(1);
        ASSERT_TRUE(state.ReadMemories.rememberSaved(state.baseFolder(), 1).ok());
        const auto loaded = state.ReadMemories.load(state.baseFolder());
        ASSERT_TRUE(loaded.ok());
        ASSERT_EQ(loaded->size(), c.held ? 1U : 0U);
        if (c.held) {
            // Bytes past the data end are left out of the comparison. For the read at 500 with 900
            // bytes this gives 1000 - 500 = 500, and for the one at 900 all 100 bytes count.
            const std::size_t compared = static_cast<std::size_t>(1000 - c.address);
            EXPECT_EQ(loaded->front().Last,
                    (MemoryBlockMark{DeviceCommands::PendingDataCommand, c.address,
                            static_cast<std::int32_t>(c.bytes), static_cast<std::int32_t>(compared),
                            device::memoryFingerprint(std::span(bytes.data(), compared))}));
            EXPECT_EQ(loaded->front().First,
                    (MemoryBlockMark{DeviceCommands::PendingDataCommand, 0, 450, 450,
                            device::memoryFingerprint(first)}));
        }
    }
}

// A first read shorter than the run header grows with the reads that continue it, up to the
// header and no further, so that its mark holds the run's start date and time; a read that does
// not continue it leaves it, and a new read from the start replaces it.
TEST(ReadMemoryRecord, AShortFirstReadGrowsToHoldTheRunHeader)
{
    device::SharedState state;
    std::vector<std::uint8_t> memory(1000);
    // The factor 7 makes neighbouring bytes differ, so a piece joined at the wrong place changes
    // the content and not only the length.
    for (std::size_t k = 0; k < memory.size(); ++k)
        memory[k] = static_cast<std::uint8_t>(k * 7);
    const auto at = [&](std::int32_t address) {
        return memory.begin() + static_cast<std::ptrdiff_t>(address);
    };

    struct Read
    {
        std::int32_t address;
        std::int32_t count;
        std::size_t firstHolds; ///< the bytes of the first read after it
    };

    // One state goes through all the reads, so their order matters. The first holds 12 bytes; the
    // read at 100 leaves a gap and adds nothing; the one at 12 continues it to 42. The read at 42
    // adds 23 of its 450 bytes, up to the limit of 65, and the next finds it full. The new read at
    // 0 starts over with 20, and the last fills it to 65 again.
    const Read reads[] = {{0, 12, 12}, {100, 50, 12}, {12, 30, 42}, {42, 450, 65}, {492, 450, 65},
            {0, 20, 20}, {20, 900, 65}};
    for (const Read &r : reads) {
        SCOPED_TRACE(std::to_string(r.address) + " " + std::to_string(r.count));
        state.setLastMemoryRead(1,
                {DeviceCommands::PendingDataCommand, r.address, r.count,
                        {at(r.address), at(std::min(r.address + r.count, 1000))}});
        // Count has to grow together with the bytes, since it becomes the requested length in the
        // mark of the first block.
        const device::MemoryRead first = state.firstMemoryRead(1);
        EXPECT_EQ(first.Address, 0);
        EXPECT_EQ(first.Count, static_cast<std::int32_t>(r.firstHolds));
        EXPECT_EQ(first.Bytes,
                std::vector<std::uint8_t>(
                        memory.begin(), at(static_cast<std::int32_t>(r.firstHolds))));
    }
}

// The memory read again in this connection is the run remembered as read and saved only on the
// same instrument and channel, with the same length and the same first block; its last block
// counts where the last read holds it.
TEST(ReadMemoryRecord, ARunRememberedAsSavedIsKnownByItsInstrumentLengthAndBlocks)
{
    std::vector<std::uint8_t> memory(2000);
    for (std::size_t k = 0; k < memory.size(); ++k)
        memory[k] = static_cast<std::uint8_t>(k * 13);
    const auto bytes = [&](std::int32_t from, std::int32_t count) {
        return std::vector<std::uint8_t>(memory.begin() + from, memory.begin() + from + count);
    };
    // The second fingerprint covers the 200 bytes that exist and not the 900 requested, in the
    // same way as holdMemoryRead makes it.
    const ReadMemory remembered{8, 7, 3, 2000,
            MemoryBlockMark{DeviceCommands::DataBlockCommand, 0, 900, 900,
                    device::memoryFingerprint(bytes(0, 900))},
            MemoryBlockMark{DeviceCommands::DataBlockCommand, 1800, 900, 200,
                    device::memoryFingerprint(bytes(1800, 200))}};

    struct Case
    {
        const char *name;
        std::optional<std::int32_t> serial;
        std::int32_t writePointer;
        std::size_t changedByte; ///< of the memory read now; 0 for none
        std::int32_t lastAddress; ///< of the last read now, 900 bytes or up to the end
        bool same;
    };

    // In the first case the last read is at 900 while the remembered last block is at 1800, so
    // that block cannot be compared and the first one decides. Byte 40 lies in the first block and
    // byte 1990 in the last, so each change spoils one fingerprint. In the last case the read at
    // 1800 is needed for the change to be noticed at all.
    const Case cases[] = {
            {"cut short after two blocks", 7, 2000, 0, 900, true},
            {"read whole again", 7, 2000, 0, 1800, true},
            {"another instrument", 8, 2000, 0, 900, false},
            {"no serial number read", std::nullopt, 2000, 0, 900, false},
            {"another length", 7, 2005, 0, 900, false},
            {"another start date", 7, 2000, 40, 900, false},
            {"another end", 7, 2000, 1990, 1800, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder("read-memory");
        device::SharedState state;
        state.setBaseFolder(folder.path().string());
        ASSERT_TRUE(state.ReadMemories.remember(state.baseFolder(), remembered).ok());
        instrument::DeviceConfig config;
        config.ChassisTypeCode = 8;
        config.SerialNumber = c.serial;
        // The byte is flipped before the reads take their copies and flipped back after them, so
        // the next case starts from the remembered content again. With 0 the exclusive or changes
        // nothing.
        memory[c.changedByte] ^= c.changedByte == 0 ? 0 : 0xff;
        // A read near the end brings fewer bytes than requested: from 1800 it is 200, from 900 the
        // full 900.
        const std::int32_t lastCount = std::min(900, 2000 - c.lastAddress);
        // The read from the start has to come first: the next one is then kept as the last read,
        // and this one stays as the first.
        state.setLastMemoryRead(3, {DeviceCommands::DataBlockCommand, 0, 900, bytes(0, 900)});
        state.setLastMemoryRead(3,
                {DeviceCommands::DataBlockCommand, c.lastAddress, 900,
                        bytes(c.lastAddress, lastCount)});
        memory[c.changedByte] ^= c.changedByte == 0 ? 0 : 0xff;
        EXPECT_EQ(device::memoryRememberedAsSaved(state, config, 3, c.writePointer), c.same);
    }
    // Nothing read from the start in this connection tells nothing.
    device::SharedState state;
    instrument::DeviceConfig config;
    config.ChassisTypeCode = 8;
    config.SerialNumber = 7;
    const test::TempFolder folder("read-memory");
    state.setBaseFolder(folder.path().string());
    ASSERT_TRUE(state.ReadMemories.remember(state.baseFolder(), remembered).ok());
    // Instrument, channel and length all match, but with no read from address 0 there is no first
    // block to compare, so the answer must be false.
    state.setLastMemoryRead(3, {DeviceCommands::DataBlockCommand, 900, 900, bytes(900, 900)});
    EXPECT_FALSE(device::memoryRememberedAsSaved(state, config, 3, 2000));
}

TEST(ReadMemoryRecord, WhatWasReadBeforeCountsOnlyWhileTheMemoryHasThatLength)
{
    device::SharedState state;
    // Without a status the length of the memory is unknown, which is not the same as having
    // nothing to read, so there is no value instead of 0.
    EXPECT_EQ(state.unreadBytes(2), std::nullopt);
    device::ChannelStatus status;
    status.WorkState = 1;
    status.WritePointer = 5000;
    state.setChannelStatus(2, status);
    EXPECT_EQ(state.unreadBytes(2), 5000);
    // The remembered length equals the write pointer, so the memory counts as read although this
    // connection has loaded nothing from it.
    state.MemoryReadBefore[2] = 5000;
    EXPECT_EQ(state.unreadBytes(2), 0);
    status.WritePointer = 5200;
    state.setChannelStatus(2, status);
    // With 5200 bytes the remembered 5000 no longer matches, so the whole memory is unread. The
    // result is not the difference of 200, because another length may mean another run.
    EXPECT_EQ(state.unreadBytes(2), 5200);
    state.DataReadPointer[2] = 5100;
    // Bytes loaded in this connection do count: 5200 - 5100 = 100 are left.
    EXPECT_EQ(state.unreadBytes(2), 100);
    // Clearing the reads must drop the remembered length as well, or it could later match by
    // chance a new memory of the same length.
    state.clearMemoryReads();
    EXPECT_EQ(state.MemoryReadBefore[2].load(), 0);
}
