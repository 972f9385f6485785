/*
 * Checks which channel commands are accepted in which state of the channel and the connection.
 * Each case spreads a ChannelView over a fresh SharedState, posts one command to channel 3 and
 * looks at the request slot afterwards. An accepted command replaces the slot, while a refused one
 * must leave it exactly as it was.
 */
#include "core/control/ChannelCommands.h"

#include "core/device/SharedState.h"

#include <gtest/gtest.h>

namespace ovalis::control {
namespace {

    TEST(ChannelCommands, EachCommandWritesOnlyInTheStatesItAllows)
    {
        struct Case
        {
            const char *name;
            ChannelCommand command;
            ChannelView view;
            bool linkUp, ready;
            bool written;
        };

        // A channel that would accept a start; the variants below each change one field of it, so
        // a refusal can be traced to that field.
        const ChannelView idle{1, 1, 1, 0, 0, 1};
        ChannelView untaken = idle;
        untaken.Taken = 0;
        ChannelView working = idle;
        working.Action = 2;
        ChannelView paused = idle;
        paused.WorkState = 7;
        ChannelView hot = idle;
        hot.Overheat = 1;
        ChannelView absent = idle;
        absent.BoardType = 0;
        ChannelView off = idle;
        off.Enabled = 0;
        // Start depends on the link and not on readiness, while Monitor is written with the link
        // down as long as the connection is ready. Stop needs readiness and an action under way.
        // An untaken slot refuses a new start, which would otherwise overwrite a request nobody
        // has picked up yet.
        const Case cases[] = {
                {"start on an idle channel", ChannelCommand::Start, idle, true, false, true},
                {"start without the link", ChannelCommand::Start, idle, false, true, false},
                {"start on an untaken slot", ChannelCommand::Start, untaken, true, true, false},
                {"start while overheated", ChannelCommand::Start, hot, true, true, false},
                {"start on a paused channel", ChannelCommand::Start, paused, true, true, false},
                {"start without a board", ChannelCommand::Start, absent, true, true, false},
                {"stop on an idle slot", ChannelCommand::Stop, idle, true, true, false},
                {"stop a working channel", ChannelCommand::Stop, working, true, true, true},
                {"stop without a connection", ChannelCommand::Stop, working, true, false, false},
                {"stop a switched-off channel", ChannelCommand::Stop, off, true, true, false},
                {"monitor an idle channel", ChannelCommand::Monitor, idle, false, true, true},
                {"monitor a paused channel", ChannelCommand::Monitor, paused, true, true, false},
                {"pause a working channel", ChannelCommand::Pause, working, true, true, true},
                {"load an idle channel", ChannelCommand::Load, idle, true, true, true},
                {"finish an idle channel", ChannelCommand::FinishCycle, idle, true, true, false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            device::SharedState state;
            // All entries are set for channel 3, the one the command is posted to.
            state.ChannelBoardType[3] = c.view.BoardType;
            state.ChannelEnabled[3] = c.view.Enabled;
            state.ChannelWorkState[3] = c.view.WorkState;
            state.ChannelOverheat[3] = c.view.Overheat;
            state.Requests.set(3, {c.view.Action, c.view.Taken});
            state.LinkUp = c.linkUp ? 1 : 0;
            state.ConnectionReady = c.ready ? 1 : 0;
            EXPECT_EQ(postChannelCommand(state, 3, c.command), c.written);
            // An accepted command is written with Taken at 0, marking it as waiting to be picked
            // up.
            const device::ChannelRequest expected = c.written
                    ? device::ChannelRequest{commandAction(c.command), 0}
                    : device::ChannelRequest{c.view.Action, c.view.Taken};
            EXPECT_EQ(state.Requests.get(3), expected);
        }
    }

} // namespace
} // namespace ovalis::control
