/*
 * Looks up a channel's run choices by its 1-based number and answers a number that is no channel
 * with a neutral value instead of indexing the arrays.
 */
#include "core/settings/RunSettings.h"

namespace ovalis::settings {

std::string RunSettings::experimentName(int channel) const
{
    return instrument::isChannel(channel) ? ExperimentNames[channel] : std::string();
}

std::int32_t RunSettings::colourIndex(int channel) const
{
    return instrument::isChannel(channel) ? ChannelColours[channel] : -1;
}

PaletteEntry RunSettings::colour(int channel) const
{
    const std::int32_t index = colourIndex(channel);
    // A position equal to the palette's size is already outside, as positions count from 0.
    if (index < 0 || static_cast<std::size_t>(index) >= ColourPalette.size())
        return PaletteEntry{};
    return ColourPalette[static_cast<std::size_t>(index)];
}

instrument::PerChannel<std::int32_t> RunSettings::firstStartColours()
{
    instrument::PerChannel<std::int32_t> colours;
    // Channels count from 1 and the table from 0, so channel 1 takes entry 0.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        colours[ch] = FirstStartColour::Channels[static_cast<std::size_t>(ch - 1)];
    return colours;
}

} // namespace ovalis::settings
