/*
 * Checks how the virtual instrument is picked at startup and how each click moves on to another
 * one. Both calls are judged by the entry they return, by what they leave in config, and by the
 * calls recorded in sink, where order matters. The recorder keeps growing, so a test that inspects
 * it clears it just before the call of interest.
 */
#include "core/catalogue/VirtualInstruments.h"

#include "CatalogueFixture.h"

#include <gtest/gtest.h>

using namespace ovalis;
using catalogue::EntryId;

namespace {

// Before :: the name catalogue finds the namespace, while in the braces it is the fixture's
// object. The base class is constructed first, so that object exists when this member is built on
// it.
class VirtualInstrumentsTest : public CatalogueTest
{
protected:
    catalogue::VirtualInstruments virtualInstruments{catalogue};
};

} // namespace

TEST_F(VirtualInstrumentsTest, StartupChoosesFromTheSavedModelCode)
{
    struct Case
    {
        std::int32_t saved;
        EntryId entry;
        std::int32_t modelCode;
    };

    // Codes of 1 and below start as PoplarBoard3 and are stored as 1; the higher ones start as
    // Maple4 and are stored as 2, so a saved 101 comes back as 2.
    const Case cases[] = {
            {-5, EntryId::PoplarBoard3, 1}, // only a hand-edited file holds one
            {0, EntryId::PoplarBoard3, 1},
            {1, EntryId::PoplarBoard3, 1},
            {2, EntryId::Maple4, 2},
            {3, EntryId::Maple4, 2},
            {11, EntryId::Maple4, 2},
            {101, EntryId::Maple4, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saved);
        config.ModelCode = c.saved;
        sink.Calls.clear();
        EXPECT_EQ(virtualInstruments.LoadStartupVirtualModel(), c.entry);
        EXPECT_EQ(config.ModelCode, c.modelCode);
        EXPECT_TRUE(config.DisplayName.ends_with(", ВИРТУАЛЬНО"));
        // Calling back() on an empty vector is undefined, so an empty record has to end the test
        // here.
        ASSERT_FALSE(sink.Calls.empty());
        EXPECT_EQ(sink.Calls.back(), "ApplyDeviceConfig");
    }
}

TEST_F(VirtualInstrumentsTest, ClicksStepThroughTheListAndCedarLeadsBackToLarch)
{
    config.ModelCode = 0;
    ASSERT_EQ(virtualInstruments.LoadStartupVirtualModel(), EntryId::PoplarBoard3);
    // The eleventh click wraps from Cedar32 to Larch9, so the entries before Larch9 are passed
    // only once.
    const EntryId order[] = {EntryId::Maple4, EntryId::Willow15, EntryId::Hazel14, EntryId::Larch9,
            EntryId::Birch10, EntryId::Alder11, EntryId::Rowan12, EntryId::Spruce24,
            EntryId::JuniperBoard28, EntryId::Cedar32, EntryId::Larch9};
    for (EntryId expected : order) {
        SCOPED_TRACE(std::string(catalogue::catalogueEntry(expected).Name));
        sink.Calls.clear();
        EXPECT_EQ(virtualInstruments.CycleVirtualInstrument(), expected);
        EXPECT_EQ(config.ModelName, catalogue::catalogueEntry(expected).ModelName);
        const std::vector<std::string> tail{
                "ShowDeviceConfig", "ApplyDeviceConfig", "closeJobEditors", "caption black"};
        ASSERT_GE(sink.Calls.size(), tail.size());
        // Comparing from the back pins the last four calls and their order but lets other calls
        // come earlier. The size check above keeps the reversed range inside sink.Calls.
        EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), sink.Calls.rbegin()));
    }
}

TEST_F(VirtualInstrumentsTest, ClickAfterAModelBeyondTheListStartsAtPoplar)
{
    struct Case
    {
        std::int32_t modelCode;
        EntryId entry;
    };

    const Case cases[] = {
            {100, EntryId::PoplarBoard16}, // a disconnected noise meter
            {101, EntryId::PoplarBoard16},
            {11, EntryId::PoplarBoard16},
            {10, EntryId::Cedar32},
            {-3, EntryId::PoplarBoard16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modelCode);
        config.ModelCode = c.modelCode;
        EXPECT_EQ(virtualInstruments.CycleVirtualInstrument(), c.entry);
    }
}

TEST_F(VirtualInstrumentsTest, ClickWhileConnectedOnlyShowsTheCapabilities)
{
    // Filling the capabilities leaves ModelCode at 2, the value the click must not change. The
    // record is cleared afterwards so that only the click's own calls count.
    catalogue.FillModelCapabilities(EntryId::Maple18);
    state.LinkUp = 1;
    sink.Calls.clear();
    const std::string name = config.DisplayName;
    EXPECT_EQ(virtualInstruments.CycleVirtualInstrument(), std::nullopt);
    EXPECT_EQ(config.ModelCode, 2);
    EXPECT_EQ(config.DisplayName, name);
    EXPECT_EQ(sink.Calls, std::vector<std::string>{"showCapabilitiesWindow"});
}
