#include "core/device/ReadMemoryRecord.h"

#include "core/common/AtomicFile.h"
#include "core/device/DeviceCommands.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ovalis;
using device::ReadMemory;
using device::ReadMemoryRecord;

namespace {

const ReadMemory StreamEnd{25, 7, 1, 1500, device::DeviceCommands::PendingDataCommand, 1400, 100,
        100, 0x0123456789abcdefULL};
const ReadMemory BlockEnd{8, 7, 3, 2000, device::DeviceCommands::DataBlockCommand, 1800, 900, 200,
        0xfedcba9876543210ULL};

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

    ReadMemory otherSerial = StreamEnd;
    otherSerial.SerialNumber = 8;
    for (const ReadMemory &m : {StreamEnd, BlockEnd, otherSerial})
        ASSERT_TRUE(record.remember(base, m).ok());
    ReadMemory again = StreamEnd;
    again.WritePointer = 1450;
    again.Address = 1350;
    ASSERT_TRUE(record.remember(base, again).ok());
    EXPECT_EQ(*ReadMemoryRecord().load(base),
            (std::vector<ReadMemory>{BlockEnd, otherSerial, again}));

    ASSERT_TRUE(record.forget(base, 25, 7, 1).ok());
    EXPECT_EQ(*record.load(base), (std::vector<ReadMemory>{BlockEnd, otherSerial}));
}

TEST(ReadMemoryRecord, ADamagedRecordCountsAsNothingReadAndSaysWhere)
{
    const std::string good = ReadMemoryRecord::lineOf(StreamEnd);
    EXPECT_EQ(good, "25 7 1 1500 40 1400 100 100 0123456789abcdef");
    const std::vector<std::string> bad = {
            "", "25 7 1 1500 40 1400 100 100", "25 7 1 1500 40 1400 100 100 0123456789abcdef 1",
            "25 7 1 1500 40 1400 100 100 0123456789abcde",
            "25 7 1 1500 40 1400 100 100 0123456789abcdeg",
            "25 7 9 1500 40 1400 100 100 0123456789abcdef",
            "25 -7 1 1500 40 1400 100 100 0123456789abcdef",
            "25 7 1 1500 41 1400 100 100 0123456789abcdef",
            "25 7 1 1500 40 1401 100 100 0123456789abcdef",
            "25 7 1 1500 40 1300 100 200 0123456789abcdef",
            "25 7 1 1500 5 0 1500 1500 0123456789abcdef",
            "25 7 1 x 40 1400 100 100 0123456789abcdef",
            "25  7 1 1500 40 1400 100 100 0123456789abcdef",
            good, // the same instrument and channel twice
    };
    const test::TempFolder folder("read-memory");
    const std::string base = folder.path().string();
    const auto file = ReadMemoryRecord::path(base);
    std::filesystem::create_directories(file.parent_path());
    for (const std::string &line : bad) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(common::writeFileAtomically(file, good + "\r\n" + line + "\n").ok());
        const auto loaded = ReadMemoryRecord().load(base);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.message(),
                "Ошибка в файле " + file.string()
                        + ", строка 2: данные в памяти каналов прибора считаются не загруженными "
                          "в компьютер");
    }
    ASSERT_TRUE(common::writeFileAtomically(file, good + "\r\n").ok());
    EXPECT_EQ(*ReadMemoryRecord().load(base), std::vector<ReadMemory>{StreamEnd});

    // The next memory read to its end replaces a damaged record.
    ASSERT_TRUE(common::writeFileAtomically(file, "damaged\n").ok());
    ReadMemoryRecord record;
    ASSERT_TRUE(record.remember(base, BlockEnd).ok());
    EXPECT_EQ(*record.load(base), std::vector<ReadMemory>{BlockEnd});
}

TEST(ReadMemoryRecord, OnlyAReadThatHoldsTheDataEndOfAKnownInstrumentIsRemembered)
{
    struct Case
    {
        const char *name;
        std::int32_t address;
        std::size_t bytes;
        std::int32_t readPointer;
        bool serialRead;
        bool remembered;
    };

    // The memory holds 1000 bytes.
    const Case cases[] = {
            {"a stream read up to the end", 900, 100, 1000, true, true},
            {"a read whose bytes reach past the end", 500, 900, 1400, true, true},
            {"a read that ends before the end", 800, 100, 900, true, false},
            {"a read that starts at the end", 1000, 100, 1100, true, false},
            {"no serial number read", 900, 100, 1000, false, false},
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
        std::vector<std::uint8_t> bytes(c.bytes);
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<std::uint8_t>(k);
        state.setLastMemoryRead(1,
                {device::DeviceCommands::PendingDataCommand, c.address,
                        static_cast<std::int32_t>(c.bytes), bytes});
        state.DataReadPointer[1] = c.readPointer;
        device::rememberMemoryRead(state, config, 1, 1000);
        const auto loaded = state.ReadMemories.load(state.baseFolder());
        ASSERT_TRUE(loaded.ok());
        ASSERT_EQ(loaded->size(), c.remembered ? 1U : 0U);
        if (c.remembered) {
            const std::size_t compared = static_cast<std::size_t>(1000 - c.address);
            EXPECT_EQ(loaded->front().Compared, static_cast<std::int32_t>(compared));
            EXPECT_EQ(loaded->front().Fingerprint,
                    device::memoryFingerprint(std::span(bytes.data(), compared)));
        }
    }
}

TEST(ReadMemoryRecord, WhatWasReadBeforeCountsOnlyWhileTheMemoryHasThatLength)
{
    device::SharedState state;
    EXPECT_EQ(state.unreadBytes(2), std::nullopt);
    device::ChannelStatus status;
    status.WorkState = 1;
    status.WritePointer = 5000;
    state.setChannelStatus(2, status);
    EXPECT_EQ(state.unreadBytes(2), 5000);
    state.MemoryReadBefore[2] = 5000;
    EXPECT_EQ(state.unreadBytes(2), 0);
    status.WritePointer = 5200;
    state.setChannelStatus(2, status);
    EXPECT_EQ(state.unreadBytes(2), 5200);
    state.DataReadPointer[2] = 5100;
    EXPECT_EQ(state.unreadBytes(2), 100);
    state.clearMemoryReads();
    EXPECT_EQ(state.MemoryReadBefore[2].load(), 0);
}
