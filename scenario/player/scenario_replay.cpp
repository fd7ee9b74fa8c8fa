// The silent replay of the scenario.
#include "scenario/player/scenario_replay.h"

#include <cmath>
#include <cstring>

#include "audio_input/direct_sound.h"
#include "core/process.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/links.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/channel_sounds.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/message_window_draw.h"
#include "scenario/messages/music_functions.h"
#include "scenario/player/player_gates.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"

namespace {

class default_replay_t final : public scenario_replay_i {
public:
    bool host_ready() override { return GetScriptHost() != nullptr; }
    bool script_running() override { return GetFrameScriptName(0) != nullptr; }
    void run_script_step() override {
        if (CLuaScript* host = GetScriptHost()) host->RunScript();
    }
    void advance_layers(double seconds) override { AdvanceLayers(seconds); }
    std::int32_t master_sound_level() override { return GetMasterVolume(); }
    void store_master_sound_level(std::int32_t level) override { StoreMasterVolume(level); }
    void restore_master_sound_level(std::int32_t level) override { SetMasterSoundLevel(level); }
    void replay_music_and_sounds() override { ResumeSoundsAfterReplay(); }
    bool menu_open() override { return TopLevelMenuOpen() || SaveLoadMenuOpen(); }
    bool choice_active() override { return choice_state().active; }
    bool links_active() override { return link_state().active; }
    bool next_stop_blocked() override { return false; }
};

default_replay_t g_default_replay;
scenario_replay_i* g_replay = &g_default_replay;

// A page passed on the way to the saved one was in the backlog when the game
// was saved; the loaded backlog keeps only the page the player comes back to.
// Recording stays off for its commit, which still empties the pending record.
void CommitPassedPage() {
    constexpr int kDisableRecordFlag = 6;
    const bool was_disabled = _GetSystemFlag(kDisableRecordFlag);
    _SetSystemFlag(kDisableRecordFlag, true);
    GetBacklog().CommitBacklogRecord();
    _SetSystemFlag(kDisableRecordFlag, was_disabled);
}

// Steps until the interaction is reached or, with a target, the page
// counter reaches it; the pages passed on the way go to the backlog. A
// script that ends first ends the replay, which would otherwise never stop.
void ReplayPages(bool to_target) {
    replay_state_t& state = replay_state();
    while (!state.interaction_reached && !(to_target && state.page_counter >= state.target) &&
           scenario_replay().script_running()) {
        ReplayStep();
        if (message_window(current_message_window()).pending_lines <= 0) continue;
        if (!to_target) {
            GetBacklog().CommitBacklogRecord();
        } else if (state.page_counter < state.target) {
            CommitPassedPage();
        } else {
            GetBacklog().CommitBacklogRecord();
            ShowMessageWindowNow();
        }
    }
}

// Runs a replay with the sounds silent, then lets them be heard again.
void SilentReplay(bool to_target) {
    scenario_replay_i& replay = scenario_replay();
    replay_state_t& state = replay_state();
    const std::int32_t level = replay.master_sound_level();
    replay.store_master_sound_level(kSilentSoundLevel);
    state.replaying = true;
    state.interaction_reached = false;
    ReplayPages(to_target);
    state.replaying = false;
    state.to_interaction = false;
    replay.replay_music_and_sounds();
    replay.restore_master_sound_level(level);
}

}  // namespace

scenario_replay_i& scenario_replay() {
    return *g_replay;
}

void set_scenario_replay(scenario_replay_i* replay) {
    g_replay = replay != nullptr ? replay : &g_default_replay;
}

void ReplayStep() {
    scenario_frame_state_t& frame = scenario_frame_state();
    const int current = current_message_window();
    message_window_t& window = message_window(current);
    if (frame.click_wait && window.state == 2) {
        frame.click_wait = false;
        frame.auto_wait = 0;
        frame.voice_wait_end = 0;
        frame.voice_wait_state = 0;
        // With both windows kept shown, the page read is the other window's.
        if (TwoWindowMode()) {
            message_window(1 - current).pending_lines = -1;
        } else {
            window.pending_lines = -1;
            HideMessageWindows(/*immediate=*/true);
        }
        StopVoicesOnSkip();
    }
    frame.auto_mode = false;
    frame.skip_mode = false;
    ResetWheelAccumulator();
    command_duration_total() = 0;
    scenario_replay().run_script_step();
    const double steps = std::floor(command_duration_total() / kReplayLayerStep) + 1;
    for (double i = 0; i < steps; ++i) scenario_replay().advance_layers(kReplayLayerStep);
}

bool ReplayToSavedPage() {
    if (!scenario_replay().host_ready()) return false;
    replay_state_t& state = replay_state();
    if (state.page_counter == 0) return true;
    state.target = state.page_counter;
    state.page_counter = 0;
    SilentReplay(/*to_target=*/true);
    return true;
}

bool ReplayToNextStop() {
    scenario_replay_i& replay = scenario_replay();
    if (!replay.host_ready() || !ScriptProcessOnTop() || replay.menu_open() || InputBlocked() ||
        replay.next_stop_blocked() || GetBacklog().IsBacklogWindowOpen() || !CMenu::AllIdle() ||
        replay.choice_active() || replay.links_active())
        return false;
    replay_state().to_interaction = true;
    SilentReplay(/*to_target=*/false);
    return true;
}
