/*
 * Chooses which model is presented while no instrument is connected, once at start-up and then
 * again on each caption click. Both paths work from ModelCode in the shared config, let the
 * catalogue fill in the chosen entry's capabilities, and only then have the sink apply them. A
 * click also writes the new position back to ModelCode, which is where the next click picks up.
 */
#include "core/catalogue/VirtualInstruments.h"

#include "core/catalogue/ModelCatalogue.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"

#include <array>

namespace ovalis::catalogue {

namespace {

    // Positions 1..11. Cedar stamps ModelCode 4, so the click after it goes on at position 5.
    constexpr std::array<EntryId, VirtualInstruments::ListLength> VirtualList{
            EntryId::PoplarBoard16,
            EntryId::Maple4,
            EntryId::Willow15,
            EntryId::Hazel14,
            EntryId::Larch9,
            EntryId::Birch10,
            EntryId::Alder11,
            EntryId::Rowan12,
            EntryId::Spruce24,
            EntryId::JuniperBoard28,
            EntryId::Cedar32,
    };

} // namespace

std::optional<EntryId> VirtualInstruments::entryAt(int position)
{
    if (position < 1 || position > ListLength)
        return std::nullopt;
    return VirtualList[static_cast<std::size_t>(position - 1)];
}

// Does not consult VirtualList: a saved 0 or 1 gives PoplarBoard3, which the list lacks, while 2
// and 9 both give Maple4.
EntryId VirtualInstruments::LoadStartupVirtualModel()
{
    const EntryId id =
            m_catalogue.config().ModelCode <= 1 ? EntryId::PoplarBoard3 : EntryId::Maple4;
    m_catalogue.FillModelCapabilities(id);
    m_catalogue.sink().ApplyDeviceConfig();
    return id;
}

std::optional<EntryId> VirtualInstruments::CycleVirtualInstrument()
{
    ModelLoadSink &sink = m_catalogue.sink();
    if (m_catalogue.state().LinkUp.load()) {
        sink.showCapabilitiesWindow();
        return std::nullopt;
    }
    instrument::DeviceConfig &config = m_catalogue.config();
    // A negative number (only a hand-edited window-state file holds one) counts as 0.
    int position = config.ModelCode < 0 ? 1 : config.ModelCode + 1;
    // The list wraps: 10 moves on to 11, but 11 becomes 12 and so starts again at 1.
    if (position > ListLength)
        position = 1;
    // Must precede the fill, because an entry can stamp its own ModelCode, as Cedar does; storing
    // afterwards would overwrite that stamp.
    config.ModelCode = position;
    const std::optional<EntryId> id = entryAt(position);
    if (id) {
        m_catalogue.FillModelCapabilities(*id);
        sink.ApplyDeviceConfig();
    }
    sink.closeJobEditors();
    sink.setInstrumentCaptionColour(CaptionColour::Black);
    return id;
}

} // namespace ovalis::catalogue
