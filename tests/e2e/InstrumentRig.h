#pragma once

#include "Instrument.h"
#include "core/device/DeviceCommands.h"
#include "core/device/Retries.h"
#include "support/WaitUntil.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace ovalis::test {

/// The program's link, commands and retries connected to a simulated instrument, with the link
/// up as after a connection. The instrument is the last member, so it stops serving first.
class InstrumentRig
{
public:
    explicit InstrumentRig(sim::InstrumentSetup setup = {}) : instrument(setup)
    {
        config.ChassisTypeCode = setup.ChassisTypeCode;
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        const bool eight = instrument.channelCount() == 8;
        config.BaudMultiplier = 8;
        config.ChannelCount = instrument.channelCount();
        config.InstrumentFamily = eight ? 1 : 2;
        config.CurrentRangeCount = 9;
        // The connection's record of which instrument it connected, which only that instrument
        // matches when the link is restored.
        config.SerialNumber = static_cast<std::int32_t>(instrument.constantsWord(1, 0));
        config.SerialText = instrument::serialText(
                setup.ChassisTypeCode, state.ChannelBoardType[1].load(), config.SerialNumber);
        link.OpenPort(1);
        state.LinkUp = 1;
        state.ConnectionReady = 1;
    }

    ~InstrumentRig() { ::unsetenv("OVALIS_PORTS"); }

    sim::Simulator &sim() { return instrument.simulator(); }

    /// The bytes the instrument received since the last call.
    std::vector<std::uint8_t> takeReceived()
    {
        auto bytes = sim().received();
        sim().clearReceived();
        return bytes;
    }

    /// The log lines waiting, each followed by its show flag, e.g. "text|1".
    std::vector<std::string> takeLog()
    {
        std::vector<std::string> out;
        for (auto &line : state.Log.drain())
            out.push_back(line.Text + "|" + std::to_string(line.ShowInMemo));
        return out;
    }

    /// The link's state, the commands the instrument served and the log lines waiting: the
    /// message of a check that failed.
    std::string seen()
    {
        std::string text = "LinkUp " + std::to_string(state.LinkUp.load()) + ", Reconnecting "
                + std::to_string(state.Reconnecting.load()) + ", LinkLost "
                + std::to_string(state.Signals.LinkLost.load()) + "; commands served:";
        for (const auto &served : instrument.served())
            text += " " + std::to_string(served.command);
        text += "; log:";
        for (const std::string &line : takeLog())
            text += "\n  " + line;
        return text;
    }

    device::SharedState state;
    instrument::DeviceConfig config;
    instrument::DeviceConstants constants;
    device::Link link{state, config};
    device::DeviceCommands commands{link, state, config, constants};
    device::LinkRetries retries{link, state, config, commands};
    sim::Instrument instrument;
};

/// Bytes followed by their checksum, as a frame travels.
inline std::vector<std::uint8_t> framed(std::vector<std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (auto b : bytes)
        sum += b;
    bytes.push_back(static_cast<std::uint8_t>(sum & 0xFFu));
    return bytes;
}

/// Concatenation, for writing the expected bytes of a command piece by piece.
inline std::vector<std::uint8_t> operator+(
        std::vector<std::uint8_t> a, const std::vector<std::uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace ovalis::test
