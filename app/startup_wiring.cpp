// The executable's wiring: the start-up hooks, the window's device and shell
// hooks and the script host's file hooks, filled from the subsystems that own
// them. Pieces still missing (the launcher dialog) are stood in for here and
// named as such.
#include "app/startup_wiring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include <lua.hpp>

#include "app/core_shell.h"
#include "app/disguise.h"
#include "app/emergency_dialog.h"
#include "app/frame_device_glue.h"
#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/input_hook.h"
#include "app/loop_flags.h"
#include "app/main_window.h"
#include "app/message_font.h"
#include "app/message_loop.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/screenshot.h"
#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "app/shell_services.h"
#include "app/startup.h"
#include "audio_input/di_application.h"
#include "audio_input/direct_sound.h"
#include "audio_input/input_device_adapter.h"
#include "audio_input/input_startup.h"
#include "audio_input/music_stream.h"
#include "audio_input/sound_by_name.h"
#include "audio_input/sprite_sounds.h"
#include "core/debug_overlay.h"
#include "core/environment_report.h"
#include "core/input_device.h"
#include "core/input_info.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "core/script_requests.h"
#include "graphics/core_draw_device.h"
#include "graphics/d3d_application.h"
#include "graphics/d3d_font.h"
#include "graphics/d3d_plane.h"
#include "graphics/font_preset.h"
#include "graphics/gdiplus_resources.h"
#include "graphics/overlay_font.h"
#include "graphics/sprite_file.h"
#include "platform/gpu/device.h"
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
#include "script/api/script_api.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"
#include "script/script_hooks.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace app {
namespace {

constexpr int kCategoryData = 4;
constexpr int kCategoryScript = 6;

// Non-owning. StartInput points it at a function-local static, so the object outlives that call
// and must not be deleted through this pointer.
vessik::di_input_device_t* g_input_device = nullptr;
// Set once by WireProgram and read by Frame. Taking it from the steady clock keeps a change of the
// system time from skewing the reported milliseconds.
std::chrono::steady_clock::time_point g_process_start;
bool g_first_frame_reported = false;
// Pairs the registration in StartFonts with the removal in ReleaseFonts: a repeated start does not
// register the callback twice, and a release without a start removes nothing.
bool g_font_callback_registered = false;

// Copies the loaded block into a vector and frees the block, so callers never handle the LocalFree
// ownership. A null block gives nullopt, which stays distinct from a loaded file of zero bytes:
// that one gives an empty vector.
std::optional<std::vector<char>> LoadWhole(const std::string& path) {
    win::Dword size = 0;
    const std::wstring wide = win::ToWide(win::kCodePageAnsi, path);
    void* block = LoadFile(wide.c_str(), &size, 0);
    if (block == nullptr) return std::nullopt;
    const char* bytes = static_cast<const char*>(block);
    std::vector<char> out(bytes, bytes + size);
    win::LocalFree(block);
    return out;
}

// StartEntryScript runs this before PrepareScript, so the file and window hooks are in place when
// the script host is prepared. The lambdas look up the main window and the settings on each call,
// so later changes to either are seen.
void WireScriptFiles() {
    script_hooks::files().path = [](int category, const std::string& name) {
        return std::string(CPathTable::Get(category, name.c_str()));
    };
    script_hooks::files().load = LoadWhole;
    script_hooks::app_t& shell = script_hooks::app();
    shell.login_param = &_GetLoginParam;
    // Posting queues the message and returns at once, so whatever lparam refers to must still be
    // valid when the loop gets to it. The send variant below returns only after the window
    // procedure has handled the message.
    shell.post_message = [](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
        win::PostMessage(main_window(), message, wparam, lparam);
    };
    shell.send_message = [](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
        win::SendMessage(main_window(), message, wparam, lparam);
    };
    shell.adv_effect_enable = [] { return settings_values().AdvEffectEnable != 0; };
    shell.hscene_skip = [] { return settings_values().HSceneSkip != 0; };
    shell.full_screen = [] { return windowed_flag() == 0; };
}

// Blocks until every pack event is signalled. There is no timeout, so each event must be signalled
// eventually or start-up stops here. Both the launcher hook and the wait_for_packs hook come
// through this function.
void WaitForPacks() {
    const std::vector<win::Event*> events = pack_events();
    // A wait needs at least one handle, so an empty list counts as already finished.
    if (events.empty()) return;
    win::WaitForMultipleObjects(events, /*wait_all=*/true, win::kInfinite);
}

// Loads and parses the cursor table and returns the file's size in bytes. If the file cannot be
// loaded the result is 0 and the current table stays as it was.
std::uint32_t CursorTableBytes() {
    win::Dword size = 0;
    const std::wstring path =
        win::ToWide(win::kCodePageAnsi, CPathTable::Get(kCategoryData, "mainCursor"));
    void* block = LoadFile(path.c_str(), &size, 0);
    if (block == nullptr) return 0;
    // The parser is handed a view into the block, not a copy, so it has to run before the block is
    // freed.
    cursor_table() = ParseCursorTable({static_cast<const std::uint8_t*>(block), size});
    win::LocalFree(block);
    return size;
}

// The 2D scale and the content rectangle centred in the base size.
void ComputeContentRect() {
    // The smaller of the two ratios keeps the 16:9 content inside the base size. For 1600x1200 the
    // ratios are 1.25 and about 1.67, so the scale is 1.25 and the content 1600x900; left is 0,
    // top is (1200 - 900) / 2 = 150 and bottom is 1050.
    const screen_size_t size = base_screen_size();
    const double scale = std::min(size.width / 1280.0, size.height / 720.0);
    const int width = static_cast<int>(scale * 1280);
    const int height = static_cast<int>(scale * 720);
    content_rect_t& rect = content_rect();
    rect.left = (size.width - width) / 2;
    rect.top = (size.height - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// Returns false before anything is published if the Direct3D object is missing or the device
// cannot be made, so the frame device and the core's draw device are set only over a working
// device. It needs the base screen size from ComputeScreenSize, which ComputeContentRect reads at
// the end.
bool CreateDevice() {
    log_printf("\r\n[Direct3D]");
    if (d3d_app == nullptr) return false;
    // The present parameters must be complete before SetDevice receives their address.
    ComposePresentParameters();
    if (gpu::Failed(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal))) return false;
    set_frame_device(&d3d_frame_device());
    vessik::graphic::register_core_draw_device();
    // Mip-mapped pictures only where the device can sample mip levels.
    gpu::Caps caps;
    // This can only switch mip-mapping off. If the caps query fails, the && stops before the caps
    // are read and the player's setting is kept.
    if (gpu::Succeeded(d3d_app->device->GetDeviceCaps(&caps)) &&
        !(caps.texture_caps & gpu::kPTextureCapsMipMap))
        settings_values().MipMap = 0;
    D3D_DispInfo();
    d3d_frame_device().Clear(0xFF000000u);
    ComputeContentRect();
    return true;
}

// Needs the main window, whose handle goes to DirectSound. The music window is destroyed before it
// is created, so a second start begins with a fresh one instead of keeping the old.
void StartSound() {
    log_printf("\r\n[DirectSound]");
    DirectSound::Initialize(main_window());
    bgm_destroy_window();
    bgm_create_window();
    // Sprite sound items and the overlay's confirmations play through the
    // device from here on.
    InstallSpriteSounds();
    vessik::debugdraw::set_sound_player([](const char* name) { PlaySoundByName(name); });
}

// Takes the pieces down from the users to the device: first the overlay's player and the sprite
// loader's sound factory are cleared, so neither can ask for a sound any more, then the music
// window goes, and DirectSound last.
void ReleaseSound() {
    vessik::debugdraw::set_sound_player(nullptr);
    // Works on a copy of the whole service set and writes it back, so only create_sound is cleared
    // and the loader's other services survive.
    SpriteLoaderServices sprites = GetSpriteLoaderServices();
    sprites.create_sound = nullptr;
    SetSpriteLoaderServices(std::move(sprites));
    bgm_destroy_window();
    DirectSound::Shutdown();
}

// Reads the pad and wheel settings once, at this call, so read_settings has to run earlier for
// stored values to count.
void StartInput() {
    log_printf("\r\n[Input]");
    const settings_values_t& settings = settings_values();
    input_pad_settings_t pads;
    pads.pad_enable = settings.PadEnable != 0;
    pads.pad_state = settings.PadState;
    start_input_devices(main_window(), pads);
    vessik::input_info::set_wheel_enable(settings.WheelEnable != 0);
    // Static because the core keeps using the pointer after this function returns. It is
    // constructed on the first call, after the input devices were started, and reused on later
    // calls.
    static vessik::di_input_device_t device;
    g_input_device = &device;
    vessik::core::set_input_device(g_input_device);
}

// The text layer, the fonts' device-loss callback and the default font
// preset at the base font size; the cursor starts hidden.
bool StartFonts() {
    if (!InitGdiplus() || d3d_app == nullptr || d3d_app->device == nullptr) return false;
    if (!g_font_callback_registered) {
        RegisterDeviceLostCallback(&D3DFont::RestoreAll, nullptr);
        g_font_callback_registered = true;
    }
    // Changes a copy of the default preset and stores it afterwards. All four faces get the same
    // height, so switching between regular and bold does not change the text size.
    FontPreset preset = DefaultFontPreset();
    for (FontDescription* description :
         {&preset.regular, &preset.bold, &preset.regular_plain, &preset.bold_plain}) {
        description->log_font.height = base_font_size();
    }
    SetDefaultFontPreset(preset);
    SetCursorState(0);
    return true;
}

// The message font comes from the presets' default gothic face and goes to
// the text renderer's message-font description.
void WireMessageFont() {
    message_font_hooks_t& hooks = message_font_hooks();
    // The record is read when the hook is called, not when it is wired. That is why the
    // load_message_font hook builds the font presets before it loads the message font.
    hooks.default_record = [] {
        const FontDescription& regular = GetFontPresets().default_gothic.regular;
        // Filled by position, not by name: the baseline shift and the flags must stand in the
        // order in which message_font_t declares its members. The apply hook below depends on
        // order in the same way.
        return message_font_t{regular.log_font, regular.baseline_shift_ratio, regular.flags};
    };
    hooks.apply = [](const message_font_t& font) {
        SetMessageFontDescription({font.log_font, font.offset_factor, font.face_class});
    };
}

// Unregistering has to name the same function and context pointer that StartFonts registered.
// Clearing the flag afterwards lets a later StartFonts register the callback again.
void ReleaseFonts() {
    ReleaseOverlayFont();
    ReleaseAllFonts();
    if (g_font_callback_registered) {
        UnregisterDeviceLostCallback(&D3DFont::RestoreAll, nullptr);
        g_font_callback_registered = false;
    }
}

// The lock covers both the blend state and the drawing, so another thread that takes D3DLock
// cannot change device state between them. Without a frame device only the blend call is skipped.
void DrawPlaneLayer() {
    std::lock_guard lock(D3DLock);
    if (frame_device() != nullptr) frame_device()->SetAlphaBlend();
    DrawPlanesAfterScene();
}

// The save files and script variables belong to the scenario player.
void PrepareScenario() {
    // Each service is optional, and a step whose service has not been installed is skipped. The
    // save files are prepared before the variables are initialised.
    if (game_services().prepare_save_files) game_services().prepare_save_files();
    if (game_services().init_var) game_services().init_var(false);
}

// What the battle scenes' script request queue needs of the script host; the
// scenario player adds its own services (calling a scenario script, skip
// mode) when it starts.
void WireScriptRequests() {
    // The lambdas fetch the script host on each call instead of capturing it, so they hold no
    // pointer to a destroyed host. Without a host, call_frames gives an empty list and
    // collect_garbage does nothing.
    vessik::core::script_request_services_t& services = vessik::core::script_request_services();
    services.call_frames = [] {
        std::vector<std::string> frames;
        if (CLuaScript* host = GetScriptHost()) {
            for (const ScriptCallFrame& frame : host->frames()) frames.push_back(frame.path);
        }
        return frames;
    };
    services.resolve_script = [](const std::string& file) {
        return std::string(CPathTable::Get(kCategoryScript, file.c_str()));
    };
    services.collect_garbage = [] {
        CLuaScript* host = GetScriptHost();
        // Runs a full collection cycle. A host may exist without a Lua state, so both are checked
        // before lua_gc is reached.
        if (host != nullptr && host->state() != nullptr) lua_gc(host->state(), LUA_GCCOLLECT, 0);
    };
}

// Clears just the three services set by WireScriptRequests and leaves those the scenario player
// added. The close_script_state hook calls it before it destroys the host.
void UnwireScriptRequests() {
    vessik::core::script_request_services_t& services = vessik::core::script_request_services();
    services.call_frames = nullptr;
    services.resolve_script = nullptr;
    services.collect_garbage = nullptr;
}

// The order matters: file hooks first, then the script API, then PrepareScript, and only then is
// the host fetched and a script run. If there is no host after that, nothing is executed.
void StartEntryScript() {
    WireScriptFiles();
    RegisterScriptApi();
    PrepareScript();
    WireScriptRequests();
    if (DIApplication* input = DIApplication::Instance())
        game_services().wheel_value = input->wheel_restart();
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return;
    // An empty path means the table has no such script. The script named by call frame 0 is then
    // run instead, and if that is null too, no script starts. Both routes enter at the label
    // "top".
    const std::string path = CPathTable::Get(kCategoryScript, "trial");
    if (!path.empty()) {
        host->ExecScript(path, "top");
    } else if (const char* last = host->GetCallFrameScript(0)) {
        host->ExecScript(last, "top");
    }
}

// The frame function, reporting the first presented frame when asked.
void Frame(bool advance) {
    // The frame runs before the check, so its own draw counts. While draw_count is still 0 the
    // function returns early and tries again on the next frame. After that the flag is set whether
    // or not a report was asked for, so the environment is looked at once.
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

// Gives the back buffer the same size as the base screen. It must run before CreateDevice, which
// uses the present parameters and derives the content rectangle from the base size.
void ComputeScreenSize() {
    base_screen_size() = GetDefaultScreenSize();
    d3d_present_parameters.back_buffer_width = static_cast<std::uint32_t>(base_screen_size().width);
    d3d_present_parameters.back_buffer_height =
        static_cast<std::uint32_t>(base_screen_size().height);
}

int RunLoop() {
    const int result = run_main_loop();
    // Only the variable's presence matters here; its value is not read. The screenshot is taken
    // before this function returns, and whether it succeeds does not change the loop's result.
    if (std::getenv("SOLVENK_RUN_SECONDS") != nullptr) {
        std::wstring name;
        SaveScreenshot(&name);
    }
    return result;
}

void WireShellServices() {
    // Nullopt stands for "no device yet", so a caller can tell that apart from real version
    // numbers.
    set_shader_versions_source([]() -> std::optional<shader_versions_t> {
        if (d3d_app == nullptr || d3d_app->device == nullptr) return std::nullopt;
        return shader_versions_t{d3d_app->caps.vertex_shader_version,
                                 d3d_app->caps.pixel_shader_version};
    });
    shell_services_t& shell = shell_services();
    shell.device_exists = [] { return d3d_app != nullptr && d3d_app->device != nullptr; };
    shell.input_exists = [] { return input_object() != nullptr; };
    // Without an input object this returns false and leaves lparam untouched. Since lparam is a
    // reference, ProcessMessage is able to replace the message's result.
    shell.input_message = [](win::Hwnd window, win::Uint message, std::uintptr_t wparam,
                             std::intptr_t& lparam) {
        DIApplication* input = DIApplication::Instance();
        return input != nullptr && input->ProcessMessage(window, message, wparam, lparam);
    };
    shell.disguise_active = [] { return active_disguise() != nullptr; };
    shell.can_toggle_disguise = [] { return DisguiseAvailable(); };
    shell.toggle_disguise = [] { ToggleDisguise(); };
    shell.disguise_filter = [](win::Hwnd window, win::Uint message, win::WParam wparam,
                               win::LParam lparam) {
        TDISGUISE* disguise = active_disguise();
        return disguise != nullptr ? disguise->FilterMessage(window, message, wparam, lparam) : 1;
    };
    shell.disguise_layout_changed = [] {
        if (TDISGUISE* disguise = active_disguise()) disguise->OnLayoutChanged();
    };
    // A show command can arrive while a disguise is still being built and not yet active, so the
    // one under construction is asked next. With neither, the command comes back unchanged.
    shell.disguise_show_command = [](int command) {
        TDISGUISE* disguise = active_disguise();
        if (disguise == nullptr) disguise = disguise_under_construction();
        return disguise != nullptr ? disguise->ShowCommand(command) : command;
    };
    shell.disguise_confirm_quit = [] {
        TDISGUISE* disguise = active_disguise();
        return disguise != nullptr ? disguise->ConfirmQuit(nullptr, nullptr, 0) : 0;
    };
    shell.full_screen = [] { return windowed_flag() == 0; };
    shell.save_window_rect = &SaveWindowRect;
    shell.toggle_screen_mode = [] { ToggleScreenMode(); };
    shell.change_to_windowed = [] { _ChangeScreen(0); };
    shell.toggle_overlay = [] { frame_info_enabled() = !frame_info_enabled(); };
    shell.set_clock_running = [](bool running) { frame_state().clock_running = running ? 1 : 0; };
    shell.pause_game = [] { loop_flags().pause = 1; };
    shell.resume_game = [] { loop_flags().pause = 0; };
    shell.music_pause = [](bool paused) { bgm_pause(paused ? 1 : 0); };
    // Passes the pause flag as it stands at the call, so a caller that pauses or resumes must do
    // that before refreshing the input.
    shell.refresh_input = [] { input_refresh(loop_flags().pause); };
    shell.message_box = [](const char* caption, const char* text, win::Uint style) {
        return win::ShowMessageBox(caption, text, style);
    };
    shell.shell_open = [](const std::string& target) { win::ShellOpen(target); };
    shell.support_mail = &SendSupportMail;
    shell.save_screenshot = [] {
        std::wstring name;
        return SaveScreenshot(&name);
    };
    // The state dump reads the script host's call frames.
    game_services().script_frames = [] {
        std::vector<script_frame_t> frames;
        if (const CLuaScript* host = GetScriptHost()) {
            for (const ScriptCallFrame& frame : host->frames())
                frames.push_back({frame.base_name, frame.label});
        }
        return frames;
    };
}

}  // namespace

// Mostly fills tables of callbacks: apart from registering the core shell, the subsystems are
// started later, when the hooks are called. It therefore has to run before the start-up sequence,
// and each hook may rely only on what the hooks called before it have set up.
void WireProgram(std::chrono::steady_clock::time_point process_start) {
    g_process_start = process_start;
    WireShellServices();
    register_core_shell();
    set_frame_function(&Frame);
    frame_layers().update_planes = &UpdatePlanesForFrame;
    frame_layers().draw_after_scene_planes = &DrawPlaneLayer;
    // Screenshots go to "ss" in the user folder.
    set_screenshot_folder(
        [] { return std::wstring(CPathTable::GetW(/*user category=*/0, L"ss")); });
    startup_hooks_t& hooks = program_hooks();
    hooks.claim_single_instance = &win::ClaimSingleInstance;
    hooks.init_path_tables = [] { CPathTable::Init(L"TarnwickWorks\\solvenk_1_trial"); };
    hooks.emergency_dialog = &EmergencyDialog;
    // Writing a null buffer of length 0 empties the log. The registry report must follow, or it
    // would be wiped with the old contents.
    hooks.start_fresh_log = [] {
        SaveFileBuffer(log_file_path(), nullptr, 0, true);
        report_registry_store_to_log();
    };
    // The pattern is appended directly, so the base folder has to end in a path separator.
    hooks.mount_packs = [] { MountPacks((GetBaseFolder(0) + L"*.pak").c_str()); };
    hooks.compute_screen_size = &ComputeScreenSize;
    hooks.environment_report = [] { environment_report(); };
    hooks.log_header = &WriteLogHeader;
    // No 9-on-12 device here: nine_on_twelve_available stays empty.
    hooks.load_direct3d = [](bool use_9on12) { return LoadDirect3D9Ex(use_9on12); };
    hooks.read_settings = [] { read_settings_values(settings_values()); };
    hooks.message_box = [](const char* caption, const char* text, win::Uint style) {
        return win::ShowMessageBox(caption, text, style);
    };
    // The launcher dialog is not built yet: it starts the game once every
    // pack is indexed, as its start button would.
    hooks.launcher = [] {
        WaitForPacks();
        return kIdOk;
    };
    hooks.wait_for_packs = &WaitForPacks;
    hooks.cursor_table_bytes = &CursorTableBytes;
    hooks.set_cursor_image = [](std::int32_t image) { cursor_image() = image; };
    WireMessageFont();
    hooks.load_message_font = [] {
        // The presets choose among installed faces, which the text layer
        // knows once it runs; the later text-layer step finds it running.
        InitGdiplus();
        BuildFontPresets();
        load_message_font();
    };
    hooks.create_main_window = [] {
        if (CreateMainWindow() == nullptr) return false;
        // The device presents into this window, so the handle has to be stored before CreateDevice
        // runs. If the window cannot be created, the parameters are left alone and the hook
        // returns false.
        d3d_present_parameters.device_window = win::SystemWindowHandle(main_system_window());
        return true;
    };
    hooks.apply_screen_mode = [] {
        // Turns the flag round: a non-zero windowed parameter asks for mode 0, and zero asks for
        // mode 1, full screen.
        ApplyScreenMode(d3d_present_parameters.windowed != 0 ? 0 : 1);
        KeepWindowOnMonitor();
    };
    hooks.start_sound = &StartSound;
    hooks.create_device = &CreateDevice;
    hooks.start_input = &StartInput;
    hooks.start_gdiplus = &StartFonts;
    hooks.place_full_screen_window = &PlaceFullScreenWindow;
    hooks.prepare_scenario = &PrepareScenario;
    hooks.start_entry_script = &StartEntryScript;
    hooks.run_loop = &RunLoop;
    hooks.reset_scenario = [] {
        if (game_services().reset_scenario) game_services().reset_scenario();
    };
    // The request services are cleared first, so no queued request can reach for the host while it
    // is being destroyed.
    hooks.close_script_state = [] {
        UnwireScriptRequests();
        DestroyScriptHost();
    };
    hooks.set_quitting = [] { main_window_state().quitting = true; };
    hooks.release_cursor = &ReleaseCursor;
    hooks.release_fonts = &ReleaseFonts;
    hooks.shutdown_gdiplus = &ShutdownGdiplus;
    hooks.raw_input_off = [] {
        // The core lets go of its input device before the input application behind it is shut
        // down.
        vessik::core::set_input_device(nullptr);
        DIApplication::Shutdown();
    };
    // Both draw interfaces are withdrawn before the Direct3D object is released, so no drawing
    // code finds a pointer to a dead device. The window goes last because the device presents into
    // it.
    hooks.release_direct3d = [] {
        vessik::graphic::unregister_core_draw_device();
        set_frame_device(nullptr);
        if (d3d_app != nullptr) d3d_app->Release();
        DestroyMainSystemWindow();
    };
    hooks.release_sound = &ReleaseSound;
}

}  // namespace app
