// The scenario player's answers to the shell and to the script API.
#include "scenario/player/scenario_services.h"

#include <array>

#include "app/game_services.h"
#include "app/settings_values.h"
#include "audio_input/voice_sources.h"
#include "core/registry_values.h"
#include "core/script_requests.h"
#include "graphics/text/font_preset.h"
#include "platform/win/window_keys.h"
#include "scenario/layers/links.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_menu.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/player/global_words.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_dump.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/script_process.h"
#include "scenario/player/script_utility_functions.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/save_snapshot.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"

namespace {

constexpr int kLoadAllowedFlag = 0;
constexpr int kSaveAllowedFlag = 1;
constexpr int kTitleAllowedFlag = 2;
constexpr int kUploadAllowedFlag = 13;
constexpr int kDisableSkipFlag = 4;
constexpr int kDisableInputFlag = 8;

// The keys a player has until the key customiser stores "KeyCustom", by
// action: up, down, left, right, decide, cancel, skip; the last five
// actions have no key of their own.
constexpr std::array<win::Dword, kKeyCustomCount> kBuiltinKeyTable = {
    win::kVkUp,
    win::kVkDown,
    win::kVkLeft,
    win::kVkRight,
    /*decide=*/win::kVkReturn,
    /*cancel=*/win::kVkEscape,
    /*skip=*/win::kVkControl,
    0,
    0,
    0,
    0,
    0,
};

class shell_scenario_t final : public app::scenario_i {
public:
    app::scenario_flags_t flags() override {
        const scenario_frame_state_t& frame = scenario_frame_state();
        app::scenario_flags_t flags;
        flags.skip_mode = frame.skip_mode;
        flags.skip_running = frame.skipping;
        flags.auto_mode = frame.auto_mode;
        flags.load_allowed = _GetSystemFlag(kLoadAllowedFlag);
        flags.save_allowed = _GetSystemFlag(kSaveAllowedFlag);
        flags.upload_allowed = _GetSystemFlag(kUploadAllowedFlag);
        flags.title_allowed = _GetSystemFlag(kTitleAllowedFlag);
        flags.skip_blocked = _GetSystemFlag(kDisableSkipFlag);
        // An offered choice or active links hold skip, auto and the backlog.
        flags.state_flag_1 = choice_state().active;
        flags.state_flag_2 = link_state().active;
        flags.backlog_entries = static_cast<int>(GetBacklog().history().size());
        flags.backlog_open = GetBacklog().IsBacklogWindowOpen();
        return flags;
    }
    void toggle_skip_mode() override { UpdateSkipMode(); }
    void toggle_auto_mode() override { ToggleAutoMode(); }
    void open_backlog() override { ToggleBacklogByCommand(); }
    void restart() override { RestartScenario(); }
    void init_var(bool reset) override { InitVar(reset, /*keep_game_data=*/false); }
    void reset() override { ResetScenario(); }
    void snapshot_for_save() override {
        if (snapshot_request().pending) SnapshotForSave();
    }
    // The windows' text fonts are made again in the new font; a window
    // without one makes it on first use.
    void set_message_font(const message_font_t& font) override {
        SetMessageFontDescription({font.log_font, font.offset_factor, font.face_class});
        for (int window = 0; window < 2; ++window) RebuildMessageWindowFont(window);
    }
    void set_message_frame_alpha() override { SetMessageFrameAlpha(); }
    std::string last_voice(std::size_t speaker) override {
        const std::map<std::size_t, std::string>& last = GetLastVoiceNames();
        const auto found = last.find(speaker);
        return found != last.end() ? found->second : std::string();
    }
    void set_wheel_value(std::int32_t value) override {
        scenario_frame_state().wheel_rest = value;
        ResetWheelAccumulator();
    }
    void dump_state() override { DumpScenarioState(); }
};

class script_scenario_t final : public script_hooks::scenario_i {
public:
    void init_var(bool new_game) override { InitVar(new_game, /*keep_game_data=*/false); }
    void backlog_add_entry(const char* text, const char* name, const char* voice,
                           const char* face) override {
        GetBacklog().RecordMessage(text, name, voice, face);
    }
    bool backlog_window_exists() override { return BacklogWindow() != nullptr; }
    std::string expand_message_tags(const char* text) override {
        return MessageLengthText(text != nullptr ? text : "");
    }
    void show_frame_text_message(const std::string& text, bool flag, std::int32_t x) override {
        ShowFrameTextMessage(text, flag, x);
    }
    void disp_debug_msg(const char* text) override { _DispDebugMsg(text); }
    void request_snapshot_for_save(bool force) override { RequestSnapshotForSave(force); }
    void register_lua_functions(lua_State* state) override { RegisterScenarioLuaFunctions(state); }
};

// The game core's script calls.
class core_scenario_scripts_t final : public vessik::core::scenario_scripts_i {
public:
    // Entered as a sub-call: the script does not return to the caller now.
    int call_scenario_script(const std::string& file, const std::string& label) override {
        return CallScenarioScript(file.empty() ? nullptr : file.c_str(), label.c_str()) ? 1 : 0;
    }
    // The skip mode is recomputed here only when the player asked for it
    // before a call; no part of the player built so far asks.
    void update_skip_mode() override {}
};

// The sound layer's voices take the speakers' volumes and switches.
class speaker_volumes_t final : public sound::speaker_volumes_i {
public:
    int speaker_volume(const char* name, bool remember) override {
        return GetVoiceVolume(name, remember);
    }
};

shell_scenario_t g_shell_scenario;
speaker_volumes_t g_speaker_volumes;
core_scenario_scripts_t g_core_scenario_scripts;
script_scenario_t g_script_scenario;

}  // namespace

void UpdateSkipMode() {
    scenario_frame_state_t& frame = scenario_frame_state();
    const bool may_skip = settings_values().MsgSkipUnseen != 0 || CurrentPageRead();
    frame.skip_mode = may_skip && CMenu::AllIdle() && !frame.skip_mode;
    frame.auto_mode = false;
    frame.skipping =
        frame.skip_mode && !_GetSystemFlag(kDisableInputFlag) && !_GetSystemFlag(kDisableSkipFlag);
    RefreshFrameButtons();
    UpdateModeIndicator();
}

void ToggleAutoMode() {
    scenario_frame_state_t& frame = scenario_frame_state();
    const bool was_on = frame.auto_mode;
    frame.auto_mode = !was_on && CMenu::AllIdle();
    if (was_on) {
        // The page auto mode had ended waits for the player again.
        frame.click_wait = frame.saved_click_wait;
        if (frame.saved_auto_wait) frame.auto_wait = 0;
    }
    frame.skip_mode = false;
    if (frame.auto_mode && GetBacklog().IsBacklogWindowOpen()) CloseBacklogWindow();
    RefreshFrameButtons();
    UpdateModeIndicator();
}

void register_scenario_services() {
    app::set_scenario(&g_shell_scenario);
    script_hooks::set_scenario(&g_script_scenario);
    vessik::core::set_scenario_scripts(&g_core_scenario_scripts);
    register_script_processes();
    sound::set_speaker_volumes(&g_speaker_volumes);
    set_builtin_key_table(kBuiltinKeyTable);
}

void unregister_scenario_services() {
    set_builtin_key_table({});
    sound::set_speaker_volumes(nullptr);
    unregister_script_processes();
    vessik::core::set_scenario_scripts(nullptr);
    script_hooks::set_scenario(nullptr);
    app::set_scenario(nullptr);
}
