#pragma once

#include "core/instrument/PerChannel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::device {
class SharedState;
}

namespace ovalis::control {

/// What the main window knows of one channel when it decides its controls.
struct ChannelView
{
    std::uint8_t BoardType = 0; ///< 0 = absent
    std::uint8_t Enabled = 0; ///< switched on
    std::uint8_t WorkState = 0;
    std::uint8_t Overheat = 0;
    std::int32_t Action = 0; ///< request action of the channel's slot
    std::int32_t Taken = 1;
    std::uint8_t CutOff = 0; ///< the link was lost for good during the channel's run
    std::uint8_t Downloading = 0; ///< the device thread reads the channel's recorded data

    bool present() const { return BoardType != 0; }
};

/// The channel's view as the shared state holds it now.
ChannelView readChannelView(const device::SharedState &state, int ch);

/// The run controls of the main window and their twins in the measurement window.
enum class RunControl {
    Start, ///< BitBtn11 and the measurement window's start
    Stop, ///< BitBtn15 and the measurement window's stop
    Load, ///< BitBtn12
    Monitor, ///< BitBtn43 and the measurement window's monitoring
    Pause, ///< BitBtn14
    Next, ///< BitBtn13
    StopAll, ///< BitBtn6
    LoadAll, ///< BitBtn7
    Calibrations, ///< menu N12
    Service, ///< menu N22
    Reverse, ///< BitBtn19
    SetValue, ///< BitBtn42, Edit12, Label49, Label45
    FinishCycle, ///< BitBtn20
};

constexpr std::size_t RunControlCount = 13;

/// Everything the enabling of the run controls depends on.
struct RunControlInputs
{
    std::int32_t ActiveChannel = 0; ///< 0 = none
    bool LinkUp = false;
    bool ConnectionReady = false;
    instrument::PerChannel<ChannelView> Channels{};
    std::int32_t RunningModeKind = 0; ///< of the active channel's status
    bool WorkProgramPresent = false; ///< a job exists for the work type
    bool ServiceWindowShown = false; ///< the service or the calibration window
    std::string AccessCode; ///< the settings window's access-code field as typed
};

/// What a tick of the run controls does: first all off (when asked), then each control set
/// where it has a value; a control without one keeps its state.
struct RunControlPlan
{
    bool DisableAllFirst = false;
    std::array<std::optional<bool>, RunControlCount> Enabled{};
    bool StartStopAllTimer = false; ///< Timer6: stop all comes on 2 s later
    std::string ChannelList; ///< Label29: " 1 3 8"

    std::optional<bool> enabled(RunControl control) const
    {
        return Enabled[static_cast<std::size_t>(control)];
    }
};

/// Which run controls the state allows, for the active channel, all channels and the service
/// menus.
RunControlPlan PlanRunControls(const RunControlInputs &in);

/// What the connection and the measurement view switch on of the service menus; they never
/// switch anything off.
struct ServiceMenus
{
    bool Service = false; ///< "Обслуживание прибора"
    bool Calibrations = false; ///< "Калибровки"
};

/// Some channel present, none requested, working or having its data read, the link up; the
/// calibrations also need the access code.
ServiceMenus EnableServiceMenus(const instrument::PerChannel<ChannelView> &channels, bool linkUp,
        std::string_view accessCode);

/// The channels whose run goes on in the instrument when the program ends: present on a link
/// that is up, not cut off from it, and working, waiting for or measuring the open-circuit
/// potential, paused or settling. Channel numbers 1..8, upwards.
std::vector<int> ChannelsAtWork(const instrument::PerChannel<ChannelView> &channels, bool linkUp);

/// The link as closing the program sees it.
struct LinkView
{
    bool LinkUp = false;
    bool ConnectionReady = false;
    bool Reconnecting = false; ///< a reconnection began and has not succeeded
};

LinkView readLinkView(const device::SharedState &state);

/// What closing the program now would cut short; closing asks first unless it is nothing.
struct UnfinishedWork
{
    std::vector<int> Working; ///< runs that go on in the instrument (ChannelsAtWork)
    /// Channels whose recorded data are being read, or are to be read by a load already asked
    /// or a run the instrument has just ended; they stay in the instrument.
    std::vector<int> Downloading;
    bool Reconnecting = false; ///< a reconnection under way on a connection still held

    bool empty() const { return Working.empty() && Downloading.empty() && !Reconnecting; }
};

UnfinishedWork WorkCutShortByClosing(
        const instrument::PerChannel<ChannelView> &channels, const LinkView &link);

} // namespace ovalis::control
