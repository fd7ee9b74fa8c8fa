// The silent replay over fake script steps.
#include "scenario/player/scenario_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/process.h"
#include "scenario/layers/layer_command.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"

namespace {

// What one fake script step does.
struct step_t {
    std::uint32_t pages = 1;  // `_page` calls
    double durations = 0;     // seconds of layer commands started
    // Raises the shared signal that ends a replay before its page target is reached.
    bool interaction = false;
};

// Answers the replay's calls from plain fields, with each entry of `steps` acting as one script
// step. Page counts, durations and the interaction signal go into the real shared replay state, so
// the logic under test reads them as it would after a script step.
class FakeReplay final : public scenario_replay_i {
public:
    bool host_ready() override { return host; }
    bool script_running() override { return steps_run < steps.size(); }
    void run_script_step() override {
        // Recorded before the step does its work, so the list shows whether silence was already in
        // place when the step began.
        levels.push_back(level);
        // There is no bounds check here, so the replay must ask `script_running` before each step;
        // that turns false once `steps_run` reaches the size of `steps`.
        const step_t& step = steps[steps_run++];
        replay_state().page_counter += step.pages;
        if (step.pages > 0) {
            // A step with pages leaves an unread line and a pending backlog entry. The entry uses
            // the counter after the addition, so the third one-page step counted from zero writes
            // "page 3".
            message_window(current_message_window()).pending_lines = 1;
            GetBacklog().pending().lines.push_back("page " +
                                                   std::to_string(replay_state().page_counter));
        }
        command_duration_total() += step.durations;
        if (step.interaction) replay_state().interaction_reached = true;
        // Opens the advance count of this step. `advance_layers` adds to the last entry, so it
        // must not be called before a first step has run.
        advances.push_back(0);
    }
    void advance_layers(double seconds) override {
        EXPECT_DOUBLE_EQ(seconds, 0.1);
        ++advances.back();
    }
    std::int32_t master_sound_level() override { return level; }
    void store_master_sound_level(std::int32_t value) override { level = value; }
    void restore_master_sound_level(std::int32_t value) override { level = value; }
    void replay_music_and_sounds() override { ++music_replays; }
    bool menu_open() override { return menu; }
    bool choice_active() override { return choice; }
    bool links_active() override { return links; }
    bool next_stop_blocked() override { return blocked; }

    // `host` starts true and the other switches false, the combination in which a replay may run.
    bool host = true, menu = false, choice = false, links = false, blocked = false;
    std::vector<step_t> steps;
    std::size_t steps_run = 0;
    std::int32_t level = -500;
    std::vector<std::int32_t> levels;  // the master level at each step
    std::vector<int> advances;         // layer advances after each step
    int music_replays = 0;
};

class ScenarioReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_scenario_host_for_testing();
        set_scenario_replay(&fake_);
    }
    void TearDown() override {
        // `fake_` dies with the fixture, so the shared pointer to it is cleared before anything
        // else is torn down.
        set_scenario_replay(nullptr);
        while (!ProcessList().empty()) ReleaseProcess(ProcessList().back());
        reset_scenario_host_for_testing();
        command_duration_total() = 0;
        GetBacklog().ClearBacklog();
        message_window(current_message_window()).pending_lines = 0;
        reset_system_flags_for_testing();
    }
    FakeReplay fake_;
};

// The saved counter is the target, and the replay counts up to it again from zero. With a target
// of 2 and steps of 1, 0 and 1 pages the counter goes 1, 1, 2, so three steps run. The last two
// cases stop short of 5 pages and still return true.
TEST_F(ScenarioReplayTest, SavedPageReplayStopsAtTheTargetAnInteractionOrTheScriptsEnd) {
    const struct {
        const char* what;
        std::uint32_t saved_pages;
        std::vector<step_t> steps;
        std::size_t steps_run;
    } cases[] = {
        {"no pages", 0, {{}}, 0},
        {"target", 3, {{}, {}, {}, {}}, 3},
        {"a step of no page", 2, {{}, {.pages = 0}, {}, {}}, 3},
        {"interaction", 5, {{}, {.interaction = true}, {}, {}}, 2},
        {"script ends", 5, {{}, {}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scenario_host_for_testing();
        fake_.steps = c.steps;
        fake_.steps_run = 0;
        fake_.levels.clear();
        fake_.level = -500;
        replay_state().page_counter = c.saved_pages;
        EXPECT_TRUE(ReplayToSavedPage());
        EXPECT_EQ(fake_.steps_run, c.steps_run);
        // Expects one silent level per step run; for zero steps that is an empty list.
        EXPECT_EQ(fake_.levels, std::vector<std::int32_t>(c.steps_run, kSilentSoundLevel));
        EXPECT_EQ(fake_.level, -500) << "the level comes back";
        EXPECT_FALSE(replay_state().replaying);
    }
    fake_.host = false;
    // The replays in the loop have changed the counter, so a target is set again; the refusal then
    // comes from the host and not from a target of zero.
    replay_state().page_counter = 3;
    EXPECT_FALSE(ReplayToSavedPage());
}

// Flag 6 switches backlog recording off. A replay to page 3 passes pages 1 and 2, which must leave
// no record, and the flag must end as it began even if it was already set.
TEST_F(ScenarioReplayTest, OnlyTheSavedPageEntersTheBacklogAndRecordingComesBackAsItWas) {
    for (const bool disabled_before : {false, true}) {
        SCOPED_TRACE(disabled_before);
        reset_scenario_host_for_testing();
        GetBacklog().ClearBacklog();
        _SetSystemFlag(6, disabled_before);
        fake_.steps = {{}, {}, {}, {}};
        fake_.steps_run = 0;
        replay_state().page_counter = 3;
        EXPECT_TRUE(ReplayToSavedPage());
        std::vector<std::string> recorded;
        for (const BacklogRecord& record : GetBacklog().history())
            recorded.insert(recorded.end(), record.lines.begin(), record.lines.end());
        EXPECT_EQ(recorded, disabled_before ? std::vector<std::string>{}
                                            : std::vector<std::string>{"page 3"});
        EXPECT_TRUE(GetBacklog().pending().lines.empty()) << "passed pages are still cleared";
        EXPECT_EQ(_GetSystemFlag(6), disabled_before);
    }
}

// The expected count is the number of whole tenths in the duration plus one: 0 gives 1, 0.25 gives
// 2 + 1 and 1.0 gives 10 + 1. The third count is 11 and not 13, which 1.25 seconds would give, so
// the duration total has to start over for each step.
TEST_F(ScenarioReplayTest, EachStepPlaysTheLayerCommandsItStartedToTheirEnd) {
    fake_.steps = {{.durations = 0}, {.durations = 0.25}, {.durations = 1.0}};
    replay_state().page_counter = 3;
    ASSERT_TRUE(ReplayToSavedPage());
    EXPECT_EQ(fake_.advances, (std::vector<int>{1, 3, 11}));
    EXPECT_EQ(fake_.music_replays, 1);
}

TEST_F(ScenarioReplayTest, AStepEndsTheReadPageOfTheOtherWindowWhenBothStayShown) {
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "both windows kept shown" : "one window");
        // Set before the windows are filled, because a change of flag 19 resets both windows and
        // would wipe the values written below.
        _SetSystemFlag(19, both);
        // A step without pages keeps the fake from writing `pending_lines` itself, so the values
        // checked afterwards come from `ReplayStep` alone.
        fake_.steps = {{.pages = 0}};
        fake_.steps_run = 0;
        for (int index : {0, 1}) {
            message_window(index).state = 2;
            message_window(index).pending_lines = 3;
        }
        scenario_frame_state().click_wait = true;
        ReplayStep();
        EXPECT_FALSE(scenario_frame_state().click_wait);
        // With one window the page of window 0 ends, its unread lines go from 3 to -1 and its
        // state drops from 2 to 1. With both kept shown, window 1 loses its page instead and
        // window 0 is left alone.
        EXPECT_EQ(message_window(0).pending_lines, both ? 3 : -1);
        EXPECT_EQ(message_window(1).pending_lines, both ? -1 : 3);
        EXPECT_EQ(message_window(0).state, both ? 2 : 1) << "only one window hides";
    }
    // The shared teardown clears the unread lines of the current window only, so the other window
    // is put back here.
    message_window(1) = {};
}

TEST_F(ScenarioReplayTest, NextStopRunsOnlyUnderAScriptWithNothingElseAsking) {
    fake_.steps = {{}, {}, {.interaction = true}, {}};
    EXPECT_FALSE(ReplayToNextStop()) << "no script process";
    CProcess script("Script");
    // Pointers to members let one loop flip each condition in turn. `host` is flipped from true to
    // false and the others from false to true, so a plain negation gives the refusing value for
    // all five.
    bool FakeReplay::*const blockers[] = {&FakeReplay::menu, &FakeReplay::choice,
                                          &FakeReplay::links, &FakeReplay::blocked,
                                          &FakeReplay::host};
    for (bool FakeReplay::*blocker : blockers) {
        const bool was = fake_.*blocker;
        fake_.*blocker = !was;
        EXPECT_FALSE(ReplayToNextStop());
        fake_.*blocker = was;
    }
    // The refusals must not have consumed a step, or the count of 3 below would be wrong.
    EXPECT_EQ(fake_.steps_run, 0u);
    {
        // Lives only inside this block; once it is destroyed, the script process is the last one
        // again and the replay may run.
        CProcess menu("Menu");
        EXPECT_FALSE(ReplayToNextStop()) << "another process on top";
    }
    EXPECT_TRUE(ReplayToNextStop());
    // The third step raises the interaction signal, so the fourth is left for normal play.
    EXPECT_EQ(fake_.steps_run, 3u);
    EXPECT_FALSE(replay_state().to_interaction);
}

}  // namespace
