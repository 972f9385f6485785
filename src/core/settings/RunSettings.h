#pragma once

#include "core/instrument/PerChannel.h"
#include "core/settings/ColourPalette.h"

#include <cstdint>
#include <string>

namespace ovalis::settings {

/// How the autosave folder came to be; its caption tells it by colour.
enum class AutosaveFolderOrigin : std::uint8_t {
    Unchecked, ///< not checked yet: the caption's own colour
    Confirmed, ///< chosen by the user, or found where the window state said: blue
    FellBack, ///< the program's "WorkFiles" after the folder could not be opened: red
};

/// The choices a run is saved and drawn with: the autosave folder, and each channel's
/// experiment name and colour. The main window shows and edits them; the autosave, the save
/// window and the measurement windows read them here, never from the controls that show them.
struct RunSettings
{
    std::string AutosaveFolder; ///< UTF-8
    AutosaveFolderOrigin AutosaveFolderFrom = AutosaveFolderOrigin::Unchecked;
    /// UTF-8, as typed in the channel table or confirmed at the start of a run.
    instrument::PerChannel<std::string> ExperimentNames;
    /// Positions in ColourPalette; -1 for a channel without a colour chosen.
    instrument::PerChannel<std::int32_t> ChannelColours = firstStartColours();

    /// Channel `channel`'s experiment name; empty for a number outside 1..8.
    std::string experimentName(int channel) const;
    /// The position of channel `channel`'s colour; -1 for none or a number outside 1..8.
    std::int32_t colourIndex(int channel) const;
    /// Channel `channel`'s colour; black for no choice, a position outside the palette or a
    /// number outside 1..8.
    PaletteEntry colour(int channel) const;

    /// The channel colours of a start without saved window state.
    static instrument::PerChannel<std::int32_t> firstStartColours();
};

} // namespace ovalis::settings
