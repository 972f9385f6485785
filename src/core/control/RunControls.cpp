/*
 * Turns a snapshot of device state into decisions about which controls and menus may be used, and
 * what closing the program would cut short. The two read functions copy the shared values into
 * plain views, and the remaining functions work on those copies alone, sending nothing to the
 * instrument. PlanRunControls lets its helpers fill one plan in turn, a later entry for a control
 * replacing an earlier one. A control that gets no entry keeps the state it had, so a missing
 * entry differs from a disabling one.
 */
#include "core/control/RunControls.h"

#include "core/catalogue/ModelCatalogue.h"
#include "core/device/SharedState.h"

namespace ovalis::control {

ChannelView readChannelView(const device::SharedState &state, int ch)
{
    // The slot is read before the download mark: the device thread marks a run's download before
    // it frees the slot and frees a load's slot only after the mark is gone, so a free slot read
    // first and an unmarked channel read after it mean that no download is under way.
    device::ChannelRequest request = state.Requests.get(ch);
    // The values are loaded one after another, so the view can mix moments; the braces fix the
    // order left to right, which leaves Downloading for last.
    return {state.ChannelBoardType[ch].load(), state.ChannelEnabled[ch].load(),
            state.ChannelWorkState[ch].load(), state.ChannelOverheat[ch].load(), request.Action,
            request.Taken, state.LinkCutOff[ch].load(), state.Downloading[ch].load()};
}

LinkView readLinkView(const device::SharedState &state)
{
    return {state.LinkUp.load() == 1, state.ConnectionReady.load() == 1,
            state.Reconnecting.load() == 1};
}

namespace {

    void set(RunControlPlan &plan, RunControl control, bool enabled)
    {
        plan.Enabled[static_cast<std::size_t>(control)] = enabled;
    }

    // Writes entries for the selected channel from its WorkState and Action. A pair that fits no
    // branch, such as WorkState 2 with Action 1, writes none, so the controls stay as they were.
    void setActiveChannelControls(RunControlPlan &plan, const RunControlInputs &in)
    {
        const int a = in.ActiveChannel;
        // The range test comes first because ActiveChannel is used as an index just below. With
        // the link down or not ready, PlanRunControls has already set DisableAllFirst.
        if (!instrument::isChannel(a) || !in.LinkUp || !in.ConnectionReady)
            return;
        const ChannelView &c = in.Channels[a];
        if (!c.present())
            return;
        // Must stay ahead of the next branch, whose test also holds during a download and would
        // enable Load and Monitor.
        if (c.WorkState == 1 && c.Action == 0 && c.Overheat == 0 && c.Downloading != 0) {
            // The run has ended and its data are being read: nothing may start on them.
            for (RunControl off : {RunControl::Start, RunControl::Stop, RunControl::Load,
                         RunControl::Next, RunControl::Pause, RunControl::Monitor})
                set(plan, off, false);
            return;
        }
        if (c.WorkState == 1 && c.Action == 0 && c.Overheat == 0) {
            // Without a job the start buttons keep what they had.
            if (in.WorkProgramPresent)
                set(plan, RunControl::Start, true);
            set(plan, RunControl::Stop, false);
            set(plan, RunControl::Load, true);
            set(plan, RunControl::Next, false);
            set(plan, RunControl::Pause, false);
            set(plan, RunControl::Monitor, true);
        }
        if (c.WorkState == 1 && c.Action == 1) {
            set(plan, RunControl::Start, false);
            set(plan, RunControl::Stop, true);
            for (RunControl off :
                    {RunControl::Load, RunControl::Next, RunControl::Pause, RunControl::Monitor})
                set(plan, off, false);
        }
        if (c.WorkState > 1 && c.Action == 2) {
            set(plan, RunControl::Start, false);
            set(plan, RunControl::Stop, true);
            set(plan, RunControl::Load, false);
            set(plan, RunControl::Next, true);
            set(plan, RunControl::Pause, true);
            set(plan, RunControl::Monitor, false);
            set(plan, RunControl::FinishCycle, true);
            // Only switched on here; the next all-off switches them off again.
            if (in.RunningModeKind == 1 || in.RunningModeKind == 2)
                set(plan, RunControl::SetValue, true);
            if (in.RunningModeKind == 3 || in.RunningModeKind == 4 || in.RunningModeKind == 9)
                set(plan, RunControl::Reverse, true);
        }
    }

    void setAllChannelControls(RunControlPlan &plan, const RunControlInputs &in)
    {
        // Needs a full pass of its own, since what the channel list means depends on whether some
        // channel is busy.
        bool busy = false;
        bool loadPending = false;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            const ChannelView &c = in.Channels[ch];
            if (in.LinkUp && c.present() && c.WorkState > 0 && c.Action > 0)
                busy = true;
            if (c.Action == 3)
                loadPending = true;
        }
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            const ChannelView &c = in.Channels[ch];
            // While busy the list names enabled channels with a request, otherwise those ready for
            // a new one. With channel 1 at WorkState 2, Action 2 and channel 2 at WorkState 1,
            // Action 0, both enabled, it is " 1"; with 1 and 2 both ready it is " 1 2", leading
            // space included.
            bool listed = busy ? c.present() && c.Enabled == 1 && c.Action > 0
                               : in.LinkUp && c.present() && c.Enabled == 1 && c.WorkState == 1
                            && c.Action == 0 && c.Taken == 1 && c.Downloading == 0;
            if (listed)
                plan.ChannelList += ' ' + std::to_string(ch);
        }
        if (busy) {
            // One channel with Action 3 is enough to hold the timer flag off, even while others
            // run.
            plan.StartStopAllTimer = !loadPending;
            set(plan, RunControl::LoadAll, false);
        } else {
            set(plan, RunControl::StopAll, false);
            if (!plan.ChannelList.empty())
                set(plan, RunControl::LoadAll, true);
        }
    }

} // namespace

RunControlPlan PlanRunControls(const RunControlInputs &in)
{
    RunControlPlan plan;
    plan.DisableAllFirst = !in.LinkUp || !in.ConnectionReady;
    setActiveChannelControls(plan, in);
    setAllChannelControls(plan, in);
    // Comes after both helpers so that its entries override whatever they enabled.
    if (in.ServiceWindowShown) {
        for (RunControl off : {RunControl::Start, RunControl::Stop, RunControl::Load,
                     RunControl::Monitor, RunControl::Pause, RunControl::Next, RunControl::StopAll,
                     RunControl::LoadAll})
            set(plan, off, false);
        plan.StartStopAllTimer = false;
    }
    bool idle = in.LinkUp && in.ConnectionReady;
    // Absent channels are not skipped, so a request left in the slot of one also keeps Service and
    // Calibrations off.
    for (const ChannelView &c : in.Channels)
        idle = idle && c.Action == 0 && c.Downloading == 0;
    set(plan, RunControl::Service, idle);
    set(plan, RunControl::Calibrations, idle && in.AccessCode == catalogue::ServiceAccessCode);
    return plan;
}

// Stricter than the idle test in PlanRunControls: it also wants at least one board and no
// WorkState above 1, so a run without a pending request still blocks both menus.
ServiceMenus EnableServiceMenus(const instrument::PerChannel<ChannelView> &channels, bool linkUp,
        std::string_view accessCode)
{
    bool present = false;
    bool quiet = true;
    for (const ChannelView &c : channels) {
        present = present || c.BoardType > 0;
        // The service window takes the port over, and a download needs it to its end.
        quiet = quiet && c.Action == 0 && c.WorkState <= 1 && c.Downloading == 0;
    }
    bool service = present && quiet && linkUp;
    return {service, service && accessCode == catalogue::ServiceAccessCode};
}

// Goes by WorkState alone, not by Action or Enabled, so a run with no request in its slot is
// reported too. Channels come out in ascending order.
std::vector<int> ChannelsAtWork(const instrument::PerChannel<ChannelView> &channels, bool linkUp)
{
    std::vector<int> working;
    if (!linkUp)
        return working;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        const ChannelView &c = channels[ch];
        if (c.present() && c.CutOff == 0 && c.WorkState >= 2)
            working.push_back(ch);
    }
    return working;
}

// Sorts channels into those still running and those whose data are not yet read. With the link
// down the result is empty, as nothing can be lost by closing.
UnfinishedWork WorkCutShortByClosing(
        const instrument::PerChannel<ChannelView> &channels, const LinkView &link)
{
    UnfinishedWork work;
    if (!link.LinkUp)
        return work;
    work.Working = ChannelsAtWork(channels, link.LinkUp);
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        const ChannelView &c = channels[ch];
        // Running channels are already in Working, so skipping them keeps a channel out of both
        // lists at once; one that is cut off appears in neither.
        if (!c.present() || c.CutOff != 0 || c.WorkState >= 2)
            continue;
        // Covers a load the device thread has not taken yet; once taken, it counts through its
        // Downloading mark instead.
        const bool loadAsked = c.Action == device::Action::LoadData && c.Taken == 0 && c.Enabled;
        // The instrument reports the run over, and the thread has yet to read what it recorded.
        const bool runJustEnded =
                c.Action == device::Action::StartWork && c.Taken == 1 && c.WorkState == 1;
        // A run that ended a moment ago shows StartWork, Taken 1, WorkState 1 and Downloading 0,
        // and is listed through runJustEnded. The slot is freed after the mark is set, so one of
        // the two conditions holds until reading is over.
        if (c.Downloading != 0 || loadAsked || runJustEnded)
            work.Downloading.push_back(ch);
    }
    // A reconnection that gave up leaves the connection, and the poll disconnects.
    work.Reconnecting = link.Reconnecting && link.ConnectionReady;
    return work;
}

} // namespace ovalis::control
