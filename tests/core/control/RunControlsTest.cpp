/*
 * Checks which run controls are enabled for a given state of the channels and the link, and what
 * closing the program would cut short. PlanRunControls returns a plan with three possible states
 * for each control, which describe() flattens into one text so that a whole plan is compared at
 * once. The other tests pass a table of channels straight to EnableServiceMenus, ChannelsAtWork
 * and WorkCutShortByClosing. Channels are numbered from 1, and a zeroed entry counts as absent.
 */
#include "core/control/RunControls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ovalis::control;

namespace {

// The link is up and channel 1 is active, present, switched on and idle; the other channels are
// absent. The access code is left unset, which is why the calibrations are off in the plans built
// on this.
RunControlInputs connectedIdle()
{
    RunControlInputs in;
    in.ActiveChannel = 1;
    in.LinkUp = true;
    in.ConnectionReady = true;
    in.Channels[1] = {1, 1, 1, 0, 0, 1};
    in.WorkProgramPresent = true;
    return in;
}

// The position of a letter is the position of the control in Enabled, so reordering the controls
// shifts the expected texts in the tests below.
std::string describe(const RunControlPlan &plan)
{
    // One letter per control: + on, - off, . left as it is.
    std::string text;
    for (const std::optional<bool> &state : plan.Enabled)
        text += state ? (*state ? '+' : '-') : '.';
    return text;
}

} // namespace

// Controls in order: start stop load monitor pause next stopall loadall calib service reverse
// setvalue finish.
TEST(RunControls, EnablingByChannelState)
{
    struct Case
    {
        const char *name;
        std::uint8_t workState;
        std::int32_t action;
        std::int32_t runningKind;
        bool program;
        const char *expected;
        bool disableFirst;
        bool stopAllTimer;
        std::uint8_t downloading;
    };

    // The texts differ where the state does. While a run works, stop, pause, next and finish are
    // on. A stationary run (kind 1) also gets setvalue, and the sweeps (3 and 4) get reverse
    // instead. Without a job the start is left as it is, not switched off, and a pending load
    // leaves the first seven controls alone.
    const Case cases[] = {
            {"idle with a job", 1, 0, 0, true, "+-++---+-+...", false, false, 0},
            {"idle without a job keeps the start", 1, 0, 0, false, ".-++---+-+...", false, false,
                    0},
            {"monitoring", 1, 1, 0, true, "-+----.---...", false, true, 0},
            {"working, stationary", 2, 2, 1, true, "-+--++.---.++", false, true, 0},
            {"working, linear sweep", 2, 2, 3, true, "-+--++.---+.+", false, true, 0},
            {"working, cyclic sweep", 2, 2, 4, true, "-+--++.---+.+", false, true, 0},
            {"load pending", 2, 3, 0, true, ".......---...", false, false, 0},
            // Idle to the instrument, its slot free, while the run that ended is read.
            {"run read after its end", 1, 0, 0, true, "-------.--...", false, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunControlInputs in = connectedIdle();
        in.Channels[1].WorkState = c.workState;
        in.Channels[1].Action = c.action;
        // Work state and action both say idle in the last case, so this flag alone turns the plan
        // from the first case into one with the run buttons off.
        in.Channels[1].Downloading = c.downloading;
        in.RunningModeKind = c.runningKind;
        in.WorkProgramPresent = c.program;
        RunControlPlan plan = PlanRunControls(in);
        EXPECT_EQ(plan.DisableAllFirst, c.disableFirst);
        EXPECT_EQ(plan.StartStopAllTimer, c.stopAllTimer);
        EXPECT_EQ(describe(plan), c.expected);
    }
}

TEST(RunControls, NotConnectedSwitchesEverythingOff)
{
    RunControlInputs in = connectedIdle();
    in.ConnectionReady = false;
    RunControlPlan plan = PlanRunControls(in);
    // The dots in the text below are not enabled controls: the plan counts on everything being
    // switched off first and then names the exceptions.
    EXPECT_TRUE(plan.DisableAllFirst);
    // While the link is up the idle channels stay listed for loading.
    EXPECT_EQ(describe(plan), "......-+--...");
    // With the link down too, loadall loses its plus and the channel list becomes empty.
    in.LinkUp = false;
    plan = PlanRunControls(in);
    EXPECT_TRUE(plan.DisableAllFirst);
    EXPECT_EQ(describe(plan), "......-.--...");
    EXPECT_EQ(plan.ChannelList, "");
}

TEST(RunControls, ServiceWindowHoldsTheInstrument)
{
    RunControlInputs in = connectedIdle();
    in.ServiceWindowShown = true;
    // The first nine controls go off, the service control stays on, and the last three are not
    // touched.
    EXPECT_EQ(describe(PlanRunControls(in)), "---------+...");
}

TEST(RunControls, ChannelListOfTheAllChannelsPanel)
{
    // Channel 1 is already in the list. To be listed for loading a channel must be present,
    // switched on and idle with no request outstanding, so 5 and 6 drop out. Each number is
    // preceded by a space.
    RunControlInputs in = connectedIdle();
    in.Channels[3] = {1, 1, 1, 0, 0, 1};
    in.Channels[8] = {1, 1, 1, 0, 0, 1};
    in.Channels[5] = {1, 0, 1, 0, 0, 1}; // switched off
    in.Channels[6] = {1, 1, 1, 0, 0, 0}; // a request not yet taken
    EXPECT_EQ(PlanRunControls(in).ChannelList, " 1 3 8");

    // One working channel changes the meaning of the list: it now names the channel at work, 3,
    // and leaves out the idle 1 and 8. Loading all is off at the same time.
    in.Channels[3].Action = 2;
    in.Channels[3].WorkState = 2;
    RunControlPlan busy = PlanRunControls(in);
    EXPECT_EQ(busy.ChannelList, " 3");
    EXPECT_EQ(busy.enabled(RunControl::LoadAll), false);
    EXPECT_TRUE(busy.StartStopAllTimer);
}

TEST(RunControls, CalibrationsNeedTheExactAccessCode)
{
    RunControlInputs in = connectedIdle();
    // Empty, a trailing space, a digit short and a leading space: the text is compared whole,
    // without trimming.
    for (const char *code : {"", "40718 ", "4071", " 40718"}) {
        SCOPED_TRACE(code);
        in.AccessCode = code;
        EXPECT_EQ(PlanRunControls(in).enabled(RunControl::Calibrations), false);
    }
    in.AccessCode = "40718";
    EXPECT_EQ(PlanRunControls(in).enabled(RunControl::Calibrations), true);
}

TEST(RunControls, NoActiveChannelEnablesNoRunButton)
{
    RunControlInputs in = connectedIdle();
    in.ActiveChannel = 0;
    RunControlPlan plan = PlanRunControls(in);
    // Unset rather than false: with no active channel the plan leaves these buttons as they are.
    for (RunControl c :
            {RunControl::Start, RunControl::Stop, RunControl::Load, RunControl::Monitor})
        EXPECT_FALSE(plan.enabled(c).has_value());
}

TEST(RunControls, ServiceMenusOnlySwitchOn)
{
    struct Case
    {
        const char *name;
        bool linkUp;
        std::uint8_t board;
        std::int32_t action;
        std::uint8_t workState;
        std::uint8_t downloading;
        const char *code;
        bool service;
        bool calibrations;
    };

    // The service menu needs the link, at least one channel present, and no channel monitored,
    // working or being read. The calibrations need the code on top of that, as the first two rows
    // show.
    const Case cases[] = {
            {"connected, idle, code", true, 1, 0, 1, 0, "40718", true, true},
            {"connected, idle, no code", true, 1, 0, 1, 0, "", true, false},
            {"not connected", false, 1, 0, 1, 0, "40718", false, false},
            {"no channel present", true, 0, 0, 0, 0, "40718", false, false},
            {"a channel monitored", true, 1, 1, 1, 0, "40718", false, false},
            {"a channel working", true, 1, 0, 2, 0, "40718", false, false},
            {"a channel's data read after its run", true, 1, 0, 1, 1, "40718", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ovalis::instrument::PerChannel<ChannelView> channels{};
        // Channel 2 is the one filled in and the rest are absent, so the result cannot depend on
        // channel 1 alone.
        channels[2] = {c.board, 1, c.workState, 0, c.action, 1, 0, c.downloading};
        ServiceMenus menus = EnableServiceMenus(channels, c.linkUp, c.code);
        EXPECT_EQ(menus.Service, c.service);
        EXPECT_EQ(menus.Calibrations, c.calibrations);
    }
}

TEST(RunControls, ChannelsWhoseRunGoesOnInTheInstrument)
{
    ovalis::instrument::PerChannel<ChannelView> channels{};
    channels[1] = {1, 1, 1, 0, 0, 1}; // idle
    channels[2] = {1, 1, 2, 0, 2, 1}; // working
    channels[3] = {1, 1, 1, 0, 1, 1}; // monitored
    channels[4] = {1, 1, 3, 0, 2, 1}; // waiting for the open-circuit potential
    channels[5] = {1, 1, 7, 0, 4, 1}; // paused
    channels[6] = {1, 1, 2, 0, 2, 1, 1}; // cut off from the link
    channels[7] = {0, 1, 2, 0, 2, 1}; // absent
    channels[8] = {1, 1, 8, 0, 2, 1}; // settling
    // Waiting, paused and settling channels count as at work. Channels 6 and 7 also have work
    // state 2, but one is cut off and the other absent, and monitoring is not a run.
    EXPECT_EQ(ChannelsAtWork(channels, true), (std::vector<int>{2, 4, 5, 8}));
    // With the link down nothing is reported, whatever the channel states say.
    EXPECT_TRUE(ChannelsAtWork(channels, false).empty());
}

TEST(RunControls, ClosingCutsShortRunsDownloadsAndAReconnection)
{
    // Channel 2 works throughout; channel 1 is the one each case puts in another state.
    struct Case
    {
        const char *name;
        // The last three values are request taken, cut off and data being read. When left out, the
        // final two are zero.
        ChannelView channel1;
        LinkView link;
        std::vector<int> working;
        std::vector<int> downloading;
        bool reconnecting;
    };

    const LinkView up{true, true, false};
    // A load (action 3) counts as a download while its request is not yet taken, and the channel
    // must be switched on. A run (action 2) in work state 1 is the reverse: with the request taken
    // it has ended and its data is still to be read, without that it has not started. A working
    // channel is listed as working even if a load was asked. The reconnection counts when all
    // three link values are true.
    const Case cases[] = {
            {"idle", {1, 1, 1, 0, 0, 1}, up, {2}, {}, false},
            {"its data being read", {1, 1, 1, 0, 0, 1, 0, 1}, up, {2}, {1}, false},
            {"a load asked", {1, 1, 1, 0, 3, 0}, up, {2}, {1}, false},
            {"a load asked of a switched-off channel", {1, 0, 1, 0, 3, 0}, up, {2}, {}, false},
            {"a load done", {1, 1, 1, 0, 3, 1}, up, {2}, {}, false},
            {"a run the instrument has just ended", {1, 1, 1, 0, 2, 1}, up, {2}, {1}, false},
            {"a run asked, not yet started", {1, 1, 1, 0, 2, 0}, up, {2}, {}, false},
            {"a load of a working channel", {1, 1, 2, 0, 3, 0}, up, {1, 2}, {}, false},
            {"cut off while reading", {1, 1, 1, 0, 0, 1, 1, 1}, up, {2}, {}, false},
            {"absent", {0, 1, 1, 0, 3, 0, 0, 1}, up, {2}, {}, false},
            {"a reconnection under way", {1, 1, 1, 0, 0, 1}, {true, true, true}, {2}, {}, true},
            {"a reconnection that gave up", {1, 1, 1, 0, 0, 1}, {true, false, true}, {2}, {},
                    false},
            {"no link", {1, 1, 1, 0, 0, 1, 0, 1}, {false, false, true}, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ovalis::instrument::PerChannel<ChannelView> channels{};
        channels[1] = c.channel1;
        channels[2] = {1, 1, 2, 0, 2, 1};
        // Channel 2 is in Working in each row with the link up, which shows that the state of
        // channel 1 does not hide it.
        const UnfinishedWork work = WorkCutShortByClosing(channels, c.link);
        EXPECT_EQ(work.Working, c.working);
        EXPECT_EQ(work.Downloading, c.downloading);
        EXPECT_EQ(work.Reconnecting, c.reconnecting);
    }
    // With nothing of that the program closes without a question.
    ovalis::instrument::PerChannel<ChannelView> idle{};
    idle[1] = {1, 1, 1, 0, 0, 1};
    // An idle channel with a good link yields an empty result.
    EXPECT_TRUE(WorkCutShortByClosing(idle, up).empty());
}
