#pragma once

#include "core/catalogue/CatalogueEntry.h"

#include <optional>

namespace ovalis::catalogue {

class ModelCatalogue;

/// The models offered while no instrument is connected. The position in the list of eleven
/// is the record's ModelCode itself, so a saved ModelCode brings the user back to that model.
class VirtualInstruments
{
public:
    static constexpr int ListLength = 11;

    explicit VirtualInstruments(ModelCatalogue &catalogue) : m_catalogue(catalogue) { }

    /// The entry at list position 1..11; empty for any other position.
    static std::optional<EntryId> entryAt(int position);

    /// At start-up, after the window state restored ModelCode: the eight-channel Poplar for a
    /// saved ModelCode of 1 or less (a negative one from a hand-edited file included), else the
    /// single-channel Maple.
    EntryId LoadStartupVirtualModel();

    /// A click on the instrument caption: while connected it shows the capabilities window and
    /// changes nothing; otherwise it loads the next model of the list and returns it.
    std::optional<EntryId> CycleVirtualInstrument();

private:
    ModelCatalogue &m_catalogue;
};

} // namespace ovalis::catalogue
