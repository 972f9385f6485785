/*
 * Tests how a model is chosen from the chassis code and channel board, and what a load leaves in
 * the capability record, the log and the window calls. Loads are cumulative: an entry writes only
 * the fields it defines, so several tests load two or more entries in a row and check which values
 * survive. Where leftovers would blur the result, a case builds its own record and sink.
 */
#include "CatalogueFixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace ovalis;
using catalogue::EntryId;

TEST(ModelCatalogue, ChassisCodeAndChannelOneBoardSelectTheEntry)
{
    const std::map<int, EntryId> byCode{{4, EntryId::Maple4}, {18, EntryId::Maple18},
            {25, EntryId::Maple25}, {9, EntryId::Larch9}, {19, EntryId::Larch19},
            {27, EntryId::Larch27}, {30, EntryId::Larch30}, {12, EntryId::Rowan12},
            {10, EntryId::Birch10}, {20, EntryId::Birch20}, {5, EntryId::Willow5},
            {15, EntryId::Willow15}, {6, EntryId::Hazel6}, {14, EntryId::Hazel14},
            {11, EntryId::Alder11}, {24, EntryId::Spruce24}, {32, EntryId::Cedar32},
            {22, EntryId::Catalpa22}, {23, EntryId::Magnolia23}, {26, EntryId::Sumac26}};
    // Chassis codes 8 and 17 share this table and are absent from the one above, since their entry
    // depends on the board in channel 1.
    const std::map<int, EntryId> eightChannelByBoard{{3, EntryId::PoplarBoard3},
            {16, EntryId::PoplarBoard16}, {28, EntryId::JuniperBoard28}};
    // Runs one step past both ends of the byte range, so codes such as -1 and 256 must also give
    // no entry.
    for (int code = -1; code <= 256; ++code) {
        // Boards 3, 16 and 28 have entries; 0, 1 and 255 have none.
        for (int board : {0, 1, 3, 16, 28, 255}) {
            SCOPED_TRACE("code " + std::to_string(code) + ", board " + std::to_string(board));
            // Code 8 with board 16 expects PoplarBoard16 and with board 0 nothing, while code 25
            // expects Maple25 whatever the board is.
            const auto &table = code == 8 || code == 17 ? eightChannelByBoard : byCode;
            const auto it = table.find(code == 8 || code == 17 ? board : code);
            const std::optional<EntryId> expected =
                    it == table.end() ? std::nullopt : std::optional(it->second);
            EXPECT_EQ(catalogue::entryForChassis(code, static_cast<std::uint8_t>(board)), expected);
        }
    }
}

TEST_F(CatalogueTest, ConnectedInstrumentLoadsItsModelAndTurnsTheCaptionBlue)
{
    struct Case
    {
        std::int32_t code;
        std::uint8_t board;
        EntryId entry;
        std::int32_t cyclicMultiSweep; // technique 9
        std::int32_t channels;
    };

    const Case cases[] = {
            {8, 16, EntryId::PoplarBoard16, 1, 8}, {8, 3, EntryId::PoplarBoard3, 0, 8},
            {17, 28, EntryId::JuniperBoard28, 1, 8}, {25, 0, EntryId::Maple25, 1, 1},
            {5, 3, EntryId::Willow5, 0, 1}, // a board type matters only to the 8-channel chassis
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        state.LinkUp = 1;
        // The selection takes its inputs from the record and the shared state, not from arguments,
        // so both must be filled in before the call.
        config.ChassisTypeCode = c.code;
        // For the first case this gives 8-16-7, and the display name must then be the entry's
        // description followed by \", SN 8-16-7\".
        config.SerialText = std::to_string(c.code) + "-" + std::to_string(c.board) + "-7";
        state.ChannelBoardType[1] = c.board;
        // The sink is shared by all the cases, so the calls of the case before have to go.
        sink.Calls.clear();
        EXPECT_EQ(catalogue.SelectModelByChassisCode(), c.entry);
        EXPECT_EQ(config.TechniqueAvailable[9], c.cyclicMultiSweep);
        EXPECT_EQ(config.ChannelCount, c.channels);
        EXPECT_EQ(config.DisplayName,
                std::string(catalogue::catalogueEntry(c.entry).Description) + ", SN "
                        + config.SerialText);
        // Without this check a list of fewer than three calls would make the unsigned index below
        // wrap around.
        ASSERT_GE(sink.Calls.size(), 3u);
        EXPECT_EQ(sink.Calls[sink.Calls.size() - 3], "ShowDeviceConfig");
        EXPECT_EQ(sink.Calls[sink.Calls.size() - 2], "ArrangeMainLayout");
        EXPECT_EQ(sink.Calls.back(), "caption blue");
        // A load that succeeds writes nothing to the log; the line about an unknown instrument
        // belongs to the failing path.
        EXPECT_TRUE(state.Log.drain().empty());
    }
}

TEST_F(CatalogueTest, UnknownInstrumentLoadsNothingAndSaysSo)
{
    struct Case
    {
        std::int32_t code;
        std::uint8_t board;
        const char *logLine;
    };

    // For chassis 8 and 17 the message names the board type, not the chassis code, because the
    // chassis is known and the board is what has no entry.
    const Case cases[] = {
            {7, 0, "Неизвестный тип прибора: 7. Параметры прибора не загружены"},
            {2, 0, "Неизвестный тип прибора: 2. Параметры прибора не загружены"},
            {0, 0, "Неизвестный тип прибора: 0. Параметры прибора не загружены"},
            {8, 5, "Неизвестный тип платы канала 1: 5. Параметры прибора не загружены"},
            {17, 0, "Неизвестный тип платы канала 1: 0. Параметры прибора не загружены"},
    };
    // A model is loaded first so that there is something to lose: its name, its model code 4 and
    // its 8 current ranges must survive every failed selection below.
    catalogue.FillModelCapabilities(EntryId::Hazel14);
    const std::string before = config.DisplayName;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        config.ChassisTypeCode = c.code;
        state.ChannelBoardType[1] = c.board;
        sink.Calls.clear();
        EXPECT_EQ(catalogue.SelectModelByChassisCode(), std::nullopt);
        EXPECT_EQ(config.DisplayName, before);
        EXPECT_EQ(config.ModelCode, 4);
        EXPECT_EQ(config.CurrentRangeCount, 8);
        // The exact list also shows that ShowDeviceConfig is not called when nothing was loaded,
        // although the layout and the caption are still updated.
        EXPECT_EQ(sink.Calls, (std::vector<std::string>{"ArrangeMainLayout", "caption blue"}));
        // Draining empties the log, so each case sees only its own line.
        const std::vector<device::LogLine> lines = state.Log.drain();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Text, c.logLine);
        EXPECT_EQ(lines[0].ShowInMemo, 1);
    }
}

TEST_F(CatalogueTest, ImpedanceWithOptionalAnalyserFollowsTheMarkAtLoadTime)
{
    struct Case
    {
        EntryId entry;
        std::uint8_t markBefore;
        std::int32_t impedanceOffered;
        std::uint8_t markAfter;
    };

    // For Maple4, Larch30 and Rowan12 the mark decides whether impedance is offered, and the load
    // leaves it as it was. Birch10 sets the mark itself and Willow5 clears it, so the value before
    // does not matter to them. Sumac26 keeps the mark but offers no impedance even when it is 1.
    const Case cases[] = {
            {EntryId::Maple4, 0, 0, 0},
            {EntryId::Maple4, 1, 1, 1},
            {EntryId::Larch30, 0, 0, 0},
            {EntryId::Rowan12, 1, 1, 1},
            {EntryId::Sumac26, 1, 0, 1},
            {EntryId::Birch10, 0, 1, 1}, // its analyser is always fitted
            {EntryId::Willow5, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(catalogue::catalogueEntry(c.entry).Name));
        // Must be set before the load, because the load reads the mark to decide on technique 8;
        // changing it later would not alter the techniques already filled in.
        config.ImpedanceModulePresent = c.markBefore;
        catalogue.FillModelCapabilities(c.entry);
        EXPECT_EQ(config.TechniqueAvailable[8], c.impedanceOffered);
        EXPECT_EQ(config.TechniqueAvailable[10], 0);
        EXPECT_EQ(config.ImpedanceModulePresent, c.markAfter);
    }
    // A virtual Maple after a Birch offers impedance: the mark the Birch left still stands.
    catalogue.FillModelCapabilities(EntryId::Birch10);
    catalogue.FillModelCapabilities(EntryId::Maple4);
    EXPECT_EQ(config.TechniqueAvailable[8], 1);
}

TEST_F(CatalogueTest, ModelWithoutImpedanceColumnsKeepsThoseOfTheModelBefore)
{
    catalogue.FillModelCapabilities(EntryId::Maple18);
    config.ImpedanceModulePresent = 1; // the next instrument's constants mark the analyser
    // Forgets the variant reported by the first load, so that the check below speaks only of the
    // second.
    sink.AnalyserVariant.reset();
    catalogue.FillModelCapabilities(EntryId::Maple4);

    // The technique list is rewritten by every load, unlike the impedance fields checked next,
    // which still hold the values of Maple18.
    EXPECT_EQ(config.TechniqueAvailable[8], 1);
    EXPECT_EQ(config.TechniqueAvailable[9], 0);
    EXPECT_EQ(config.ImpedanceRangeCount, 6);
    EXPECT_EQ(config.currentRange(1).AcAmplitudeMax, 1.3);
    EXPECT_EQ(config.currentRange(6).FrequencyMax, 500000);
    EXPECT_EQ(config.currentRange(6).ImpedanceLabel, "- 50 КОм");
    EXPECT_EQ(config.potentialRange(1).AcAmplitudeMax, 3.5);
    EXPECT_EQ(config.potentialRange(1).FrequencyMax, 100000);
    EXPECT_EQ(config.MinImpedanceFrequency, 0.001);
    EXPECT_EQ(config.MaxFrequencyWithIr, 50000);
    EXPECT_FALSE(sink.AnalyserVariant);
    // What Maple (4) does set is its own.
    EXPECT_EQ(config.currentRange(1).TestCurrent, 1);
    EXPECT_EQ(config.ReferenceResistorCount, 3);
    EXPECT_EQ(config.referenceResistor(3).Label, "5 МОм");
    EXPECT_EQ(config.AmplifierModeSelectable, 1);
    // Maple18 leaves 1 here, so the 0 shows that Maple4 writes this option itself.
    EXPECT_EQ(config.IrCompensationAvailable, 0);
}

TEST_F(CatalogueTest, ModelWithFewerRangesLeavesTheRestBehindItsCounts)
{
    catalogue.FillModelCapabilities(EntryId::Maple18);
    catalogue.FillModelCapabilities(EntryId::Rowan12);
    EXPECT_EQ(config.CurrentRangeCount, 8);
    // The data of range 9 is still in the record, as the next check shows, but the count of 8
    // rules it out. Code that reads ranges must go by the count, not by whether a label is filled
    // in.
    EXPECT_FALSE(config.hasCurrentRange(9));
    // The trailing spaces are part of the label and the comparison is exact.
    EXPECT_EQ(config.currentRange(9).Label, "20 нА        ");
    EXPECT_EQ(config.IrCompensationAvailable, 1); // Rowan leaves the iR option as it was
    // The indicators count from 0 and the ranges from 1, so index 7 shows range 8.
    EXPECT_EQ(sink.Indicators[7], "100 нА");
    EXPECT_EQ(sink.Indicators[8], ""); // Label59 no longer shows Maple's ninth range

    // Catalpa has no current ranges: no indicator shows the range 1 that Rowan left behind.
    catalogue.FillModelCapabilities(EntryId::Catalpa22);
    EXPECT_EQ(config.CurrentRangeCount, 0);
    EXPECT_EQ(config.currentRange(1).Label, "1000 мА");
    EXPECT_EQ(sink.Indicators, catalogue::RangeIndicatorTexts{});
    // Magnolia's one range labels its one indicator.
    catalogue.FillModelCapabilities(EntryId::Magnolia23);
    EXPECT_EQ(sink.Indicators[0], "2 В");
    EXPECT_EQ(sink.Indicators[1], "");

    // Sumac leaves the indicators alone; its self-test range lies beyond its one range.
    catalogue.FillModelCapabilities(EntryId::Willow15);
    catalogue.FillModelCapabilities(EntryId::Hazel6);
    // A copy, since the next load could overwrite the sink's own texts.
    const catalogue::RangeIndicatorTexts hazel = sink.Indicators;
    catalogue.FillModelCapabilities(EntryId::Sumac26);
    EXPECT_EQ(sink.Indicators, hazel);
    // Code that uses this number as an index cannot assume that it lies within CurrentRangeCount.
    EXPECT_EQ(config.SelfTestCurrentRange, 2);
    EXPECT_EQ(config.CurrentRangeCount, 1);
}

TEST_F(CatalogueTest, SerialNumberAdjustsTheAnalyserOfSomeInstruments)
{
    struct Case
    {
        EntryId entry;
        std::int32_t serial;
        double scale;
        double potentialAcMax;
        double potentialAcMin;
        double potentialFrequencyMax;
        double current1FrequencyMax;
        double current6FrequencyMax; // 0: Birch's range 6 has no impedance columns of its own
    };

    // Serial 23 changes the scale to 0.993 for Maple18 and Larch27, but not for Larch30 or
    // Maple25. For Birch20, serials 3, 8, 9, 20 and 21 halve the potential amplitudes from 1 and
    // 0.001 to 0.5 and 0.0005, while 0, 2 and 19 keep them. Serial 20 also raises the frequency
    // limits to 2000000, and Birch10 with the same serial is unaffected.
    const Case cases[] = {
            {EntryId::Maple18, 23, 0.993, 3.5, 0.0035, 100000, 50000, 500000},
            {EntryId::Maple18, 22, 1, 3.5, 0.0035, 100000, 50000, 500000},
            {EntryId::Larch27, 23, 0.993, 1, 0.001, 500000, 50000, 500000},
            {EntryId::Larch30, 23, 1, 0.4, 0.0005, 500000, 50000, 500000},
            {EntryId::Maple25, 23, 1, 0.8, 0.0005, 300000, 50000, 300000},
            {EntryId::Birch20, 0, 1, 1, 0.001, 500000, 500000, 0},
            {EntryId::Birch20, 2, 1, 1, 0.001, 500000, 500000, 0},
            {EntryId::Birch20, 3, 1, 0.5, 0.0005, 500000, 500000, 0},
            {EntryId::Birch20, 8, 1, 0.5, 0.0005, 500000, 500000, 0},
            {EntryId::Birch20, 9, 1, 0.5, 0.0005, 500000, 500000, 0},
            {EntryId::Birch20, 19, 1, 1, 0.001, 500000, 500000, 0},
            {EntryId::Birch20, 20, 1, 0.5, 0.0005, 2000000, 2000000, 2000000},
            {EntryId::Birch20, 21, 1, 0.5, 0.0005, 500000, 500000, 0},
            {EntryId::Birch10, 20, 1, 1, 0.001, 500000, 500000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(catalogue::catalogueEntry(c.entry).Name) + ", serial "
                + std::to_string(c.serial));
        // A new record for every case: the 0 expected for range 6 of most Birch20 cases would
        // otherwise be the value of an entry loaded earlier.
        instrument::DeviceConfig fresh;
        RecordingSink freshSink{fresh};
        freshSink.SerialNumber = c.serial;
        // The catalogue is a temporary that ends with this statement; its results stay in fresh.
        catalogue::ModelCatalogue(fresh, state, freshSink).FillModelCapabilities(c.entry);
        EXPECT_EQ(fresh.ImpedanceScaleFactor, c.scale);
        EXPECT_DOUBLE_EQ(fresh.potentialRange(1).AcAmplitudeMax, c.potentialAcMax);
        EXPECT_DOUBLE_EQ(fresh.potentialRange(1).AcAmplitudeMin, c.potentialAcMin);
        EXPECT_EQ(fresh.potentialRange(1).FrequencyMax, c.potentialFrequencyMax);
        EXPECT_EQ(fresh.currentRange(1).FrequencyMax, c.current1FrequencyMax);
        EXPECT_EQ(fresh.currentRange(6).FrequencyMax, c.current6FrequencyMax);
    }
}

TEST_F(CatalogueTest, ServiceAccessCodeLowersTheImpedanceFrequencyAtEveryLoad)
{
    struct Case
    {
        const char *password;
        EntryId entry;
        double minFrequency;
        double seenByCapabilityText;
    };

    // The text must match as a whole: a leading space or a missing last digit leaves the frequency
    // at 0.001. Maple25 reaches 2e-5 without the code, but only after ShowDeviceConfig, so the
    // capability text still sees the 0.0 of the new record.
    const Case cases[] = {
            {"40718", EntryId::Maple18, 2e-5, 2e-5},
            {"40718", EntryId::Willow5, 2e-5, 2e-5}, // even without an analyser
            {"", EntryId::Maple18, 0.001, 0.001}, {" 40718", EntryId::Maple18, 0.001, 0.001},
            {"4071", EntryId::Maple18, 0.001, 0.001},
            {"", EntryId::Maple25, 2e-5, 0.0}, // its own value comes after the text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.password) + " "
                + std::string(catalogue::catalogueEntry(c.entry).Name));
        instrument::DeviceConfig fresh;
        RecordingSink freshSink{fresh};
        freshSink.Password = c.password;
        catalogue::ModelCatalogue(fresh, state, freshSink).FillModelCapabilities(c.entry);
        // The first check reads the record after the load, the second the value caught during it;
        // they differ when an entry writes the frequency after the text is shown.
        EXPECT_EQ(fresh.MinImpedanceFrequency, c.minFrequency);
        EXPECT_EQ(freshSink.MinImpedanceFrequencyAtText, c.seenByCapabilityText);
    }
}
