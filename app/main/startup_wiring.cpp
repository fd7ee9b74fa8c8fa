// The executable's wiring: the start-up hooks, the window's device and shell
// hooks and the script host's file hooks, filled from the subsystems that own
// them.
#include "app/main/startup_wiring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/core_shell.h"
#include "app/disguise.h"
#include "app/display_settings.h"
#include "app/emergency_dialog.h"
#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/launcher.h"
#include "app/loop_flags.h"
#include "app/main/frame_device_glue.h"
#include "app/main/settings_devices_glue.h"
#include "app/main_window.h"
#include "app/message_font.h"
#include "app/message_loop.h"
#include "app/mouse_cursor.h"
#include "app/older_menus.h"
#include "app/pad_in_use.h"
#include "app/pad_settings.h"
#include "app/screen_mode.h"
#include "app/screenshot.h"
#include "app/settings_devices.h"
#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "app/shell_sound.h"
#include "app/startup.h"
#include "app/update_check.h"
#include "app/volume_sample.h"
#include "audio_input/di_application.h"
#include "audio_input/direct_sound.h"
#include "audio_input/input_device_adapter.h"
#include "audio_input/input_startup.h"
#include "audio_input/model_sounds_player.h"
#include "audio_input/music_stream.h"
#include "audio_input/overlay_sounds.h"
#include "audio_input/shell_sound_player.h"
#include "audio_input/sprite_sounds.h"
#include "audio_input/voice_sources.h"
#include "audio_input/volume_sample_player.h"
#include "battle/acts/footer_status_mark.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/effect_evaluators.h"
#include "battle/driver/camp_facility.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/system/battle_services.h"
#include "battle/system/lifecycle.h"
#include "battle/system/save_services.h"
#include "battle/units/status_mark.h"
#include "camp/core/camp_services.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/facilities/battle_facility.h"
#include "core/debug_overlay.h"
#include "core/draw_device.h"
#include "core/environment_report.h"
#include "core/input_device.h"
#include "core/input_info.h"
#include "core/log.h"
#include "core/product.h"
#include "core/registry_values.h"
#include "core/script_requests.h"
#include "core/shell.h"
#include "data/camp_switch.h"
#include "data/data_io.h"
#include "data/keys/key_config.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "dungeon/field_reset.h"
#include "effect/engine/effect_engine.h"
#include "effect/engine/figure_effect_engine.h"
#include "effect/fire/figure_smoke_puffs.h"
#include "figure/figure_services.h"
#include "graphics/device/core_draw_device.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/model_sounds.h"
#include "graphics/sprites/balloon.h"
#include "graphics/sprites/balloon_device.h"
#include "graphics/sprites/cursor_graphics.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/sprites/sprite_file.h"
#include "graphics/sprites/sprite_player.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "graphics/text/overlay_font.h"
#include "interface/actors/interface_reset.h"
#include "interface/boxes/message_boxes.h"
#include "interface/boxes/operation_guide.h"
#include "interface/commands/scene_music.h"
#include "platform/gpu/device.h"
#include "platform/input/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/win/code_page.h"
#include "platform/win/event.h"
#include "platform/win/folders.h"
#include "platform/win/format.h"
#include "platform/win/instance_lock.h"
#include "platform/win/local_alloc.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_window.h"
#include "scenario/messages/music_functions.h"
#include "scenario/messages/page_functions.h"
#include "scenario/player/message_box.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_neighbours.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/toplevel_services.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/save_snapshot.h"
#include "script/api/script_api.h"
#include "script/core_script_host.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"
#include "ui/frame_menu.h"
#include "ui/widgets.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace app {
namespace {

std::chrono::steady_clock::time_point g_process_start;
bool g_first_frame_reported = false;
bool g_font_callback_registered = false;

void WaitForPacks() {
    const std::vector<win::Event*> events = pack_events();
    if (events.empty()) return;
    win::WaitForMultipleObjects(events, /*wait_all=*/true, win::kInfinite);
}

std::uint32_t CursorTableBytes() {
    const std::optional<std::vector<std::uint8_t>> bytes =
        LoadWholeFile(CPathTable::Get(path_category::kData, "mainCursor"));
    if (!bytes) return 0;
    cursor_table() = ParseCursorTable(*bytes);
    return static_cast<std::uint32_t>(bytes->size());
}

// The 2D scale and the content rectangle centred in the base size.
void ComputeContentRect() {
    const screen_size_t size = base_screen_size();
    const double scale = std::min(size.width / 1280.0, size.height / 720.0);
    screen_scale() = scale;
    const int width = static_cast<int>(scale * 1280);
    const int height = static_cast<int>(scale * 720);
    content_rect_t& rect = content_rect();
    rect.left = (size.width - width) / 2;
    rect.top = (size.height - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

bool CreateDevice() {
    log_printf("\r\n[Direct3D]");
    if (d3d_app == nullptr) return false;
    ComposePresentParameters();
    if (gpu::Failed(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal))) return false;
    set_frame_device(&d3d_frame_device());
    vessik::graphic::register_core_draw_device();
    vessik::graphic::register_cursor_graphics();
    // Mip-mapped pictures only where the device can sample mip levels.
    gpu::Caps caps;
    if (gpu::Succeeded(d3d_app->device->GetDeviceCaps(&caps)) &&
        !(caps.texture_caps & gpu::kPTextureCapsMipMap))
        settings_values().MipMap = 0;
    D3D_DispInfo();
    d3d_frame_device().Clear(0xFF000000u);
    ComputeContentRect();
    return true;
}

void StartSound() {
    log_printf("\r\n[DirectSound]");
    DirectSound::Initialize(main_window());
    bgm_destroy_window();
    bgm_create_window();
    // Sprite sound items and the overlay's confirmations play through the
    // device from here on.
    InstallSpriteSounds();
    InstallModelSounds();
    sound::register_overlay_sound_player();
    sound::register_shell_sound();
    sound::register_volume_samples();
}

void ReleaseSound() {
    sound::unregister_volume_samples();
    sound::unregister_shell_sound();
    sound::unregister_overlay_sound_player();
    RemoveSpriteSounds();
    RemoveModelSounds();
    bgm_destroy_window();
    DirectSound::Shutdown();
}

void StartInput() {
    log_printf("\r\n[Input]");
    const settings_values_t& settings = settings_values();
    const pad_choice_t chosen = stored_pad_choice();
    input_pad_settings_t pads;
    pads.pad_enable = chosen.enabled;
    pads.pad_state = chosen.state;
    pads.pad_user_index = chosen.port;
    pads.pad_guid = chosen.instance;
    // Kept for the camp's key configuration, which asks for the device
    // only when a pad is in use.
    app::set_pad_in_use(
        start_input_devices(main_window(), pads, input::SdlHost(), app::pad_devices()));
    vessik::input_info::set_wheel_enable(settings.WheelEnable != 0);
    static vessik::di_input_device_t device;
    vessik::core::set_input_device(&device);
}

// The text layer, the fonts' device-loss callback and the default font
// preset at the base font size; the cursor starts hidden.
bool StartFonts() {
    if (!InitGdiplus() || d3d_app == nullptr || d3d_app->device == nullptr) return false;
    if (!g_font_callback_registered) {
        RegisterDeviceLostCallback(&D3DFont::RestoreAll, nullptr);
        g_font_callback_registered = true;
    }
    CMenu::SetDefaultFrame(CPathTable::Get(path_category::kPicture, "frame.png"));
    FontPreset preset = DefaultFontPreset();
    for (FontDescription* description :
         {&preset.regular, &preset.bold, &preset.regular_plain, &preset.bold_plain}) {
        description->log_font.height = base_font_size();
    }
    SetDefaultFontPreset(preset);
    // The scenario's text sizes (and the scripts' font scales) start from it.
    script_hooks::text_settings().base_font_size = base_font_size();
    InstallDeviceBalloons(CPathTable::Get(path_category::kPicture, "balloon"));
    SetCursorState(0);
    return true;
}

void ReleaseFonts() {
    CMenu::ReleaseDefaultFrame();
    RemoveDeviceBalloons();
    ReleaseOverlayFont();
    ReleaseAllFonts();
    if (g_font_callback_registered) {
        UnregisterDeviceLostCallback(&D3DFont::RestoreAll, nullptr);
        g_font_callback_registered = false;
    }
}

void StartEntryScript() {
    PrepareScript();
    vessik::script::register_core_script_host();
    if (DIApplication* input = DIApplication::Instance())
        scenario().set_wheel_value(input->wheel_restart());
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return;
    const std::string path = CPathTable::Get(path_category::kScript, "trial");
    if (!path.empty()) {
        host->ExecScript(path, "top");
    } else if (const char* last = host->GetCallFrameScript(0)) {
        host->ExecScript(last, "top");
    }
}

// The frame function, reporting the first presented frame when asked.
void Frame(bool advance) {
    RunFrame(advance);
    if (g_first_frame_reported || frame_state().draw_count == 0) return;
    g_first_frame_reported = true;
    if (std::getenv("SOLVENK_REPORT_FIRST_FRAME") != nullptr) {
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  g_process_start)
                            .count();
        std::fprintf(stderr, "first frame presented after %.1f ms\n", ms);
    }
}

void ComputeScreenSize() {
    base_screen_size() = GetDefaultScreenSize();
    d3d_present_parameters.back_buffer_width = static_cast<std::uint32_t>(base_screen_size().width);
    d3d_present_parameters.back_buffer_height =
        static_cast<std::uint32_t>(base_screen_size().height);
}

int RunLoop() {
    const int result = run_main_loop();
    if (std::getenv("SOLVENK_RUN_SECONDS") != nullptr) {
        std::wstring name;
        SaveScreenshot(&name);
    }
    return result;
}

// The display loader's view of the device layer: the Direct3D object and
// the present parameters the device is created with.
class display_device_t final : public display_device_i {
public:
    const gpu::Direct3D* direct3d() override { return d3d_app != nullptr ? d3d_app->d3d : nullptr; }
    std::optional<device_abilities_t> check_device(std::uint32_t device_type) override {
        if (d3d_app == nullptr) return std::nullopt;
        d3d_app->mode_flags = 0;
        const bool known = gpu::Succeeded(D3DApp::CheckDeviceCaps(0, device_type));
        if (!known && (d3d_app->mode_flags & 1) == 0) return std::nullopt;
        return device_abilities_t{(d3d_app->mode_flags & 2) != 0, (d3d_app->mode_flags & 1) != 0};
    }
    void take_present_choice(const present_choice_t& choice) override {
        gpu::PresentParameters& pp = d3d_present_parameters;
        pp.windowed = choice.windowed ? 1 : 0;
        pp.back_buffer_format = choice.back_buffer_format;
        pp.presentation_interval = choice.presentation_interval;
        pp.fullscreen_refresh_rate = choice.fullscreen_refresh_rate;
        if (d3d_app != nullptr) d3d_app->adapter = choice.adapter;
    }
};

// The layers the frame advances and draws outside the process list.
class sprite_layer_t final : public frame_layer_i {
public:
    void advance(double dt) override { UpdateAllSprites(dt); }
    void draw() override { DrawAllSprites(); }
};

class plane_layer_t final : public frame_layer_i {
public:
    void advance(double dt) override { UpdatePlanesForFrame(dt); }
    void draw() override {
        std::lock_guard lock(D3DLock);
        if (frame_device() != nullptr) frame_device()->SetAlphaBlend();
        DrawPlanesAfterScene();
    }
};

// The two menu systems: the older text menus and the menu widgets, their
// inputs and advancables, then their drawing after the scene, which closes
// the widget registry's frame.
class menu_layer_t final : public frame_layer_i {
public:
    void advance(double dt) override {
        CMenu::UpdateAll(dt);
        menu2::CWidgets::GetInstance().Update(dt);
    }
    void draw() override {
        std::lock_guard lock(D3DLock);
        CMenu::DrawLayer();
        menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
        widgets.Draw();
        widgets.AdvanceFrameStamp();
    }
};

// What the main window and the scripts ask of the older text menus.
class older_menus_t final : public older_menus_i, public script_hooks::menus_i {
public:
    void on_window_message(win::Uint message) override { CMenu::OnWindowMessage(message); }
    bool all_idle() override { return CMenu::AllIdle(); }
    void set_default_frame(const std::string& path) override { CMenu::SetDefaultFrame(path); }
};

class balloon_layer_t final : public frame_layer_i {
public:
    void advance(double) override { ClearBalloonDrawnFlags(); }
    void draw() override { DrawAllBalloons(); }
};

// What the shell asks of the script host.
class shell_script_host_t final : public script_host_i {
public:
    bool has_call_frame() override {
        const CLuaScript* host = GetScriptHost();
        return host != nullptr && !host->frames().empty();
    }
};

sprite_layer_t sprite_layer;
plane_layer_t plane_layer;
menu_layer_t menu_layer;
older_menus_t older_menus_instance;
balloon_layer_t balloon_layer;
shell_script_host_t shell_script_host;
display_device_t display_device_instance;

// Every seam the program fills, in one table; a seam listed here and left
// empty after start-up is named in the log.
std::vector<const vessik::core::seam_base_t*> ProgramSeams() {
    return {
        // The game core's reach upward.
        &vessik::core::shell_seam(),
        &vessik::core::input_device_seam(),
        &vessik::core::draw_device_seam(),
        &vessik::core::script_host_seam(),
        &vessik::core::scenario_scripts_seam(),
        &vessik::debugdraw::sound_player_seam(),
        // The file layer's.
        &data_save_writer_seam(),
        // The shell's.
        &startup_steps_seam(),
        &frame_device_seam(),
        &frame_layer_seam(frame_layer_kind::sprites),
        &frame_layer_seam(frame_layer_kind::planes),
        &frame_layer_seam(frame_layer_kind::menus),
        &frame_layer_seam(frame_layer_kind::balloons),
        &script_host_seam(),
        &scenario_seam(),
        &title_menus_seam(),
        &shell_sound_seam(),
        &volume_sample_seam(),
        &settings_devices_seam(),
        &cursor_graphics_seam(),
        &older_menus_seam(),
        &display_device_seam(),
        // The device layer's.
        &SpriteSoundSourceSeam(),
        &graphics::model_sounds_seam(),
        &vessik::core::scene_effects_seam(),
        // The sound layer's.
        &sound::speaker_volumes_seam(),
        // The script host's and the script API's.
        &script_hooks::script_processes_seam(),
        &script_hooks::menus_seam(),
        &script_hooks::scenario_seam(),
        &script_hooks::battle_script_api_seam(),
        &script_hooks::save_slots_seam(),
        // The game data's.
        &vessik::data::running_battle_seam(),
        &vessik::data::data_io_seam(),
        // The camp's.
        &vessik::camp::scenario_links_seam(),
        &vessik::camp::notice_box_seam(),
        // The battle's.
        &vessik::data::camp_switch_seam(),
        &vessik::battle::status_mark_seam(),
        &vessik::battle::camp_facility_seam(),
        &vessik::battle::skill_resolver_seam(),
        &vessik::battle::ai_evaluators_seam(),
        &vessik::battle::save_services_seam(),
        // The scenario player's.
        &scenario::interface_items_seam(),
        &scenario::slot_menus_seam(),
        &vessik::data::battle_reset_seam(),
        &vessik::data::camp_reset_seam(),
        &vessik::data::interface_reset_seam(),
        &vessik::data::field_reset_seam(),
        // The figures'.
        &vessik::puppet::effect_engine_seam(),
        &vessik::puppet::smoke_puffs_seam(),
    };
}

void LogEmptySeams() {
    for (const std::string& name : EmptySeams())
        log_printf("Seam not registered: %s", name.c_str());
}

// The camp reads the scenario's system flags and resets its wheel
// reference before the scenario takes over again.
class camp_scenario_links_t final : public vessik::camp::scenario_links_i {
public:
    bool system_flag(int flag) override { return _GetSystemFlag(flag); }
    void reset_wheel_reference() override { ResetWheelAccumulator(); }
};

// The camp's notices and questions are the screen interface's boxes, owned
// by the running camp's core. Without a camp a notice is dismissed at once
// and no question is asked.
class camp_notice_box_t final : public vessik::camp::notice_box_i {
public:
    void notice(const char* text, std::function<void()> closed) override {
        const std::shared_ptr<vessik::camp::system_t> camp = vessik::camp::current_system().lock();
        if (!camp) {
            if (closed) closed();
            return;
        }
        vessik::Interface::open_notice_msgbox(
            *camp, text != nullptr ? std::optional<std::string>(text) : std::nullopt,
            std::move(closed));
    }
    bool query(const char* first, const char* second,
               std::function<void(bool yes)> answer) override {
        const std::shared_ptr<vessik::camp::system_t> camp = vessik::camp::current_system().lock();
        if (!camp) return false;
        // The second text, when given, words the yes row.
        const std::optional<std::string> yes_text = second != nullptr && *second != '\0'
                                                        ? std::optional<std::string>(second)
                                                        : std::nullopt;
        vessik::Interface::open_query_msgbox(*camp, first, yes_text, std::move(answer),
                                             /*default_yes=*/true);
        return true;
    }
};

// The battle's presentation reaches the scenario's music: the number the
// script variable "MusicNo" keeps, and the music functions the scripts call.
class scenario_music_t final : public vessik::Interface::scene_music_i {
public:
    std::int32_t playing() override { return GetScriptVar("MusicNo"); }
    void play(std::int32_t number, std::int32_t mode, std::int32_t volume) override {
        _playmusic(number, mode, volume);
    }
    void stop() override { _stopmusic(); }
    void fade(std::int32_t volume, double seconds) override { _volume(volume, seconds); }
};

// The scene drawing steps the screen interface's operation guides once a
// frame: each fades on and draws, and the finished ones leave the list.
class interface_items_t final : public scenario::interface_items_i {
public:
    void prune_interface_items() override {
        vessik::Interface::step_operation_guides(app::frame_state().previous_time);
    }
};

// The program's start-up and shut-down steps, each a direct call into the
// subsystem that owns it.
// The battle's saves go through the scenario's save writer.
class battle_saves_t final : public vessik::battle::save_services_i {
public:
    std::int32_t save_game(const char* caption, const char* label, bool write_now,
                           bool overwrite_allowed, bool interrupt) override {
        return SaveGame(caption, label, write_now, overwrite_allowed, interrupt);
    }
    void request_snapshot_for_save() override { RequestSnapshotForSave(); }
    bool saving_allowed_outside_battle() override { return _GetSystemFlag(1); }
    std::string auto_save_label() override { return main_save_data().header.label; }
};

class program_steps_t final : public startup_steps_i {
public:
    bool claim_single_instance() override { return win::ClaimSingleInstance(); }
    void init_path_tables() override { CPathTable::Init(product::kKeyPathW); }
    int emergency_dialog() override { return EmergencyDialog(); }
    void start_fresh_log() override {
        // An empty log lost in a crash costs nothing: it is replaced without
        // waiting for the disk.
        SaveFileBuffer(log_file_path(), nullptr, 0, /*flush=*/false);
        // The settings store's problems go to the log from here on.
        report_registry_store_to_log();
    }
    void mount_packs() override { MountPacks((GetBaseFolder(0) + L"*.pak").c_str()); }
    void compute_screen_size() override { ComputeScreenSize(); }
    void environment_report() override { ::environment_report(); }
    void log_header() override { WriteLogHeader(); }
    // There is no Direct3D-9-on-12 layer on this system.
    bool nine_on_twelve_available() override { return false; }
    bool load_direct3d(bool use_9on12) override { return LoadDirect3D9Ex(use_9on12); }
    void read_settings() override { read_settings_values(settings_values()); }
    int message_box(const char* caption, const char* text, win::Uint style) override {
        return win::ShowMessageBox(caption, text, style);
    }
    // "UserAccount" came in with the other settings (read_settings).
    void read_user_account() override {}
    // Downloads of a found update are kept, never run; 1 ends start-up.
    bool check_for_update() override { return app::CheckForUpdate(nullptr) == 1; }
    int launcher() override { return RunLauncher(); }
    void wait_for_packs() override { WaitForPacks(); }
    std::uint32_t cursor_table_bytes() override { return CursorTableBytes(); }
    void set_cursor_image(std::int32_t image) override { cursor_image() = image; }
    void load_message_font() override {
        // The presets choose among installed faces, which the text layer
        // knows once it runs; the later text-layer step finds it running.
        InitGdiplus();
        BuildFontPresets();
        const FontDescription& regular = GetFontPresets().default_gothic.regular;
        // The message font reaches the text renderer through the scenario.
        set_default_message_font({regular.log_font, regular.baseline_shift_ratio, regular.flags});
        ::load_message_font();
    }
    bool create_main_window() override {
        if (CreateMainWindow() == nullptr) return false;
        d3d_present_parameters.device_window = win::SystemWindowHandle(main_system_window());
        return true;
    }
    void apply_screen_mode() override {
        ApplyScreenMode(d3d_present_parameters.windowed != 0 ? 0 : 1);
        KeepWindowOnMonitor();
    }
    void start_sound() override { StartSound(); }
    bool create_device() override { return CreateDevice(); }
    void start_input() override { StartInput(); }
    bool start_gdiplus() override { return StartFonts(); }
    void place_full_screen_window() override { PlaceFullScreenWindow(); }
    void prepare_scenario() override {
        title_menus().prepare_save_files();
        // The key configuration comes from its file in the user folder, or
        // is the defaults; the battle and the camp read it from here on.
        vessik::data::KEYCFG::instance();
        // The variable reset creates the script host: the API goes in first.
        RegisterScriptApi();
        scenario().init_var(false);
    }
    void start_entry_script() override { StartEntryScript(); }
    int run_loop() override {
        LogEmptySeams();
        return RunLoop();
    }

    void reset_scenario() override { scenario().reset(); }
    void close_script_state() override {
        // The battle hands its resources to the script when it goes: it
        // goes while the state is still open.
        vessik::battle::_BTL_Release();
        // The scripts' operation guides hold fonts and textures, which go
        // before the device; no script can show one from here on.
        vessik::Interface::release_operation_guides();
        vessik::script::unregister_core_script_host();
        DestroyScriptHost();
    }
    void set_quitting() override { main_window_state().quitting = true; }
    void release_cursor() override { ReleaseCursor(); }
    void release_fonts() override { ReleaseFonts(); }
    void shutdown_gdiplus() override { ShutdownGdiplus(); }
    void raw_input_off() override {
        vessik::core::set_input_device(nullptr);
        DIApplication::Shutdown();
    }
    void release_direct3d() override {
        vessik::graphic::unregister_cursor_graphics();
        vessik::graphic::unregister_core_draw_device();
        set_frame_device(nullptr);
        // The save snapshot keeps its pictures across scenario resets; they
        // go before the device that owns them.
        release_save_snapshot();
        if (d3d_app != nullptr) d3d_app->Release();
        DestroyMainSystemWindow();
    }
    void release_sound() override { ReleaseSound(); }
};

program_steps_t program_steps_instance;

}  // namespace

startup_steps_i& program_steps() {
    return program_steps_instance;
}

std::vector<std::string> EmptySeams() {
    std::vector<std::string> names;
    for (const vessik::core::seam_base_t* seam : ProgramSeams())
        if (!seam->registered()) names.emplace_back(seam->name());
    return names;
}

void WireProgram(std::chrono::steady_clock::time_point process_start) {
    g_process_start = process_start;
    register_core_shell();
    set_frame_function(&Frame);
    // The layers answer from their own lists and draw only inside a frame,
    // which runs only while the device exists.
    set_frame_layer(frame_layer_kind::sprites, &sprite_layer);
    set_frame_layer(frame_layer_kind::planes, &plane_layer);
    set_frame_layer(frame_layer_kind::menus, &menu_layer);
    set_older_menus(&older_menus_instance);
    script_hooks::set_menus(&older_menus_instance);
    set_frame_layer(frame_layer_kind::balloons, &balloon_layer);
    set_script_host(&shell_script_host);
    set_display_device(&display_device_instance);
    register_scenario_services();
    // The top-level menus (system menu, message boxes, save and load menus).
    static vessik::toplevel_services_t toplevel_services;
    set_title_menus(&toplevel_services);
    script_hooks::set_save_slots(&toplevel_services);
    scenario::set_slot_menus(&toplevel_services);
    static interface_items_t interface_items;
    scenario::set_interface_items(&interface_items);
    // The battle fades, stops and brings back the floor's music.
    static scenario_music_t scenario_music;
    vessik::Interface::set_scene_music(&scenario_music);
    script_hooks::set_battle_script_api(&battle_functions());
    set_startup_steps(&program_steps_instance);
    set_data_save_writer(&vessik::data::data_store_save_writer());
    // The game data reset releases the room and field tables.
    static vessik::stratum::field_reset_t field_reset;
    vessik::data::set_field_reset(&field_reset);
    // The game data reset releases the actor table.
    static vessik::Interface::interface_reset_t interface_reset;
    vessik::data::set_interface_reset(&interface_reset);
    // The battle: what the game data asks of it, and its release by the
    // game data reset.
    vessik::data::set_running_battle(&vessik::battle::running_battle_service());
    vessik::data::set_battle_reset(&vessik::battle::battle_reset_service());
    static battle_saves_t battle_saves;
    vessik::battle::set_save_services(&battle_saves);
    // The computer units weigh skills through the battle actions'
    // evaluators.
    vessik::battle::set_ai_evaluators(&vessik::battle::effect_evaluators());
    // An enemy holding an item shows its footer as its status mark.
    vessik::battle::set_status_mark(&vessik::battle::act::footer_status_mark());
    // Skill uses resolve through the battle actions' effect resolution.
    static vessik::battle::logic::effect_resolver_t effect_resolver;
    vessik::battle::set_skill_resolver(&effect_resolver);
    register_settings_devices();
    // The 3D scene layers update and draw the effects through the engine.
    vessik::core::set_scene_effects(&effect_engine());
    // The figures' effect parts start and hold their effects in the engine.
    vessik::puppet::set_effect_engine(&figure_effect_engine());
    // Their smoke events throw the battle effects' smoke.
    vessik::puppet::set_smoke_puffs(&figure_smoke_puffs());
    // The camp: its interface for the passive scans, its body for the game
    // data's reset, its menus for the character switch; and what it asks of
    // the scenario player.
    vessik::data::set_data_io(&vessik::camp::camp_data_io_service());
    vessik::data::set_camp_reset(&vessik::camp::camp_reset_service());
    vessik::data::set_camp_switch(&vessik::camp::camp_switch_service());
    static camp_scenario_links_t camp_scenario_links;
    vessik::camp::set_scenario_links(&camp_scenario_links);
    static camp_notice_box_t camp_notice_box;
    vessik::camp::set_notice_box(&camp_notice_box);
    // The battle driver's menu and shortcut inputs open the camp over the
    // floor.
    vessik::battle::set_camp_facility(&vessik::camp::battle_facility_service());
}

}  // namespace app
