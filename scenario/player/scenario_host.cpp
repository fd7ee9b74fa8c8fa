// The scenario reset, restart, sub-calls and variable reset.
#include "scenario/player/scenario_host.h"

#include <lua.hpp>

#include "audio_input/music_stream.h"
#include "audio_input/scenario_voices.h"
#include "core/process.h"
#include "data/save/game_data_reset.h"
#include "effect/engine/scene_manager.h"
#include "graphics/device/file_data_cache.h"
#include "graphics/device/object_workers.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "scenario/layers/links.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/back_voices.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_fonts.h"
#include "scenario/messages/channel_sounds.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_menu.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/music_functions.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_neighbours.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_snapshot.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"
#include "script/script_hooks.h"
#include "script/script_value_list.h"
#include "script/script_variables.h"
#include "vlib/path_table.h"

namespace {

// Holds the player's shared frame and replay state and takes the scenario through reset, restart
// and calls into other scripts. ResetScenario tears everything down, then InitVar fills the
// variables anew; RestartScenario builds on it and starts a script at its restart label. Functions
// that need a script host call PrepareScript first and then ask for the host, which may still be
// null.
replay_state_t g_replay;
scenario_frame_state_t g_frame;

void CollectGarbage() {
    if (CLuaScript* host = GetScriptHost(); host != nullptr && host->state() != nullptr)
        lua_gc(host->state(), LUA_GCCOLLECT, 0);
}

// Pops every process from the top, each told first and released once.
void PopAllProcesses() {
    while (!ProcessList().empty()) {
        CProcess* top = ProcessList().back();
        top->Reserved();
        if (top->reference_count > 1) {
            // Someone else still holds it: it leaves the list all the same.
            --top->reference_count;
            ProcessList().pop_back();
        } else {
            // This call must also take the process off the list, since the loop ends only when the
            // list is empty.
            ReleaseProcess(top);
        }
    }
}

// The top frame's script as it was entered, or null without a frame.
const char* TopFramePath(const CLuaScript& host) {
    // The result points into the frame's own string and is good only while that frame stands.
    return host.frames().empty() ? nullptr : host.frames().back().path.c_str();
}

void ResetFrameState() {
    const std::int32_t rest = g_frame.wheel_rest;
    // A voice wait in progress is carried over as -1, cut short, instead of vanishing; 0 stays 0.
    // The wheel's rest value is kept as well, because the accumulator returns to it.
    const std::int32_t voice_wait = g_frame.voice_wait_state != 0 ? -1 : 0;
    g_frame = {};
    g_frame.wheel_rest = rest;
    g_frame.wheel_accumulator = rest;
    g_frame.voice_wait_state = voice_wait;
}

}  // namespace

replay_state_t& replay_state() {
    return g_replay;
}

scenario_frame_state_t& scenario_frame_state() {
    return g_frame;
}

void ResetWheelAccumulator() {
    g_frame.wheel_accumulator = g_frame.wheel_rest;
}

void InitVar(bool new_game, bool keep_game_data) {
    PrepareScript();
    script_variables().clear();
    // Must follow the clear, which would otherwise wipe the values just loaded.
    LoadMemoryVariables();
    CollectGarbage();
    // ResetScenario asks to keep the data because it has already reset it by the time it calls
    // here.
    if (new_game && !keep_game_data) vessik::data::reset_game_data();
    if (CLuaScript* host = GetScriptHost()) {
        ScriptValueList args;
        args.AddBoolean(new_game);
        host->CallGlobalFunction("initialized", nullptr, 0, &args);
    }
    CollectGarbage();
}

void ResetScenario() {
    vessik::close_all_toplevel_menus();
    FlushObjectWorkers();
    g_frame.restart_requested = false;
    // The old host goes before the things its script shows and uses; InitVar prepares the script
    // again near the end.
    DestroyScriptHost();
    // What the scenario shows, the links with their whole state (a reset
    // during a link wait must not leave its count behind) and the touch
    // areas. The windows' planes and fonts go with the device at shut-down;
    // they are made again when the next page is laid out.
    ResetPresentation(/*full=*/true);
    ResetLinks();
    ResetSaveSnapshot();
    GetBacklog().ClearBacklog();
    ClearTypingQueue();
    script_hooks::reset_text_settings();
    PopAllProcesses();
    if (vessik::core::scene_effects_i* effects = vessik::core::scene_effects())
        effects->clear_all_effects();
    SceneRelease();
    vessik::data::reset_game_data();
    // Not a repeat of the earlier call: when the keep-layers flag was set, ResetPresentation left
    // the layers standing, and a full reset must remove them.
    RemoveLayers(nullptr);
    // Replaces the state in place, so references to it held by the frame code stay valid.
    ResetFrameState();
    ClearBackVoiceChannels();
    bgm_stop();
    StopAllVoices();
    ResetChoiceMenus();
    ResetMessageMenus();
    ResetPageFunctions();
    scene_curtain() = {};
    StopChannelSounds();
    recorded_music_request() = {};
    // Runs after the teardown because it calls the script's `initialized` function, whose effects
    // the steps above would otherwise undo.
    InitVar(/*new_game=*/true, /*keep_game_data=*/true);
    ResetReadFlagMarks();
    ClearFileDataCache();
    g_replay = {};
}

bool RestartScenario() {
    ResetScenario();
    const std::string path = CPathTable::Get(path_category::kScript, "trial");
    PrepareScript();
    ResetWheelAccumulator();
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return false;
    if (!path.empty()) return host->ExecScript(path, "restart");
    // Without a path the script of the top call frame is started; with no frame either, the
    // restart reports false.
    const char* top = TopFramePath(*host);
    return top != nullptr && host->ExecScript(top, "restart");
}

bool CallScenarioScript(const char* script, const char* label) {
    PrepareScript();
    ResetWheelAccumulator();
    CLuaScript* host = GetScriptHost();
    if (host == nullptr || label == nullptr) return false;
    // A null script means the label lies in the script of the top frame, so such a call fails when
    // no frame is open.
    if (script == nullptr) script = TopFramePath(*host);
    if (script == nullptr) return false;
    return host->EnterScript(script, label, ": CallScript:");
}

const char* GetFrameScriptName(int n) {
    const CLuaScript* host = GetScriptHost();
    return host != nullptr ? host->GetCallFrameScript(n) : nullptr;
}

const char* GetTopFrameLabel() {
    const CLuaScript* host = GetScriptHost();
    return host != nullptr ? host->GetCallFrameLabel(0) : nullptr;
}

void reset_scenario_host_for_testing() {
    g_replay = {};
    // Unlike ResetFrameState this drops the wheel's rest value and any voice wait as well.
    g_frame = {};
}
