/*
 * Turns a run command into the action code a channel's slot takes, and decides whether it may be
 * written. A post reads the channel's view once, judges the command on it together with the link
 * and connection flags, and hands the same view's Action and Taken to the conditional write.
 * Judgement and write thus rest on one snapshot.
 */
#include "core/control/ChannelCommands.h"

#include "core/device/SharedState.h"

namespace ovalis::control {

std::int32_t commandAction(ChannelCommand command)
{
    switch (command) {
    case ChannelCommand::Start:
        return device::Action::StartWork;
    case ChannelCommand::Stop:
        return device::Action::Stop;
    case ChannelCommand::Load:
        return device::Action::LoadData;
    case ChannelCommand::Monitor:
        return device::Action::Monitor;
    case ChannelCommand::Pause:
        return device::Action::Pause;
    case ChannelCommand::Next:
        return device::Action::NextStep;
    case ChannelCommand::Reverse:
        return device::Action::ReverseSweep;
    case ChannelCommand::SetValue:
        return device::Action::SetValue;
    case ChannelCommand::FinishCycle:
        return device::Action::FinishCycle;
    }
    // Reached only with a value outside the enumerators, which then maps to Stop.
    return device::Action::Stop;
}

bool commandAllowed(
        ChannelCommand command, const ChannelView &view, bool linkUp, bool connectionReady)
{
    if (!view.present() || view.Enabled != 1)
        return false;
    // A channel whose run has ended is idle to the instrument while its data are still being
    // read: a start would erase them, a load would clear the store under the download.
    const bool idle = view.Action == 0 && view.Downloading == 0;
    switch (command) {
    case ChannelCommand::Start:
        return linkUp && view.WorkState == 1 && idle && view.Overheat == 0 && view.Taken == 1;
    case ChannelCommand::Load:
        return linkUp && view.WorkState == 1 && idle && view.Taken == 1 && connectionReady;
    case ChannelCommand::Monitor:
        return view.WorkState == 1 && idle && view.Overheat == 0 && connectionReady;
    case ChannelCommand::Pause:
    case ChannelCommand::Next:
        // Pause and Next need a slot that holds StartWork itself, while the group below takes a
        // nonzero positive action: with Monitor in the slot, Stop passes and Pause is refused.
        return view.Action == device::Action::StartWork && connectionReady;
    case ChannelCommand::Stop:
    case ChannelCommand::Reverse:
    case ChannelCommand::SetValue:
    case ChannelCommand::FinishCycle:
        return view.Action > 0 && connectionReady;
    }
    return false;
}

bool postChannelCommand(device::SharedState &state, int ch, ChannelCommand command)
{
    const ChannelView view = readChannelView(state, ch);
    if (!commandAllowed(command, view, state.LinkUp.load() == 1, state.ConnectionReady.load() == 1))
        return false;
    // The pair is the one judged above; a fresh read here would let a change in between go
    // unnoticed.
    return state.Requests.postIf(ch, {view.Action, view.Taken}, commandAction(command));
}

} // namespace ovalis::control
