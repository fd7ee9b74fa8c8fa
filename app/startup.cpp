// The start-up and shut-down sequence.
#include "app/startup.h"

#include <algorithm>
#include <cstdlib>

#include "app/message_loop.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "app/speaker_table.h"
#include "app/volume_scale.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "core/version_info.h"
#include "platform/win/format.h"
#include "vlib/path_table.h"

namespace app {

const char* const kDeviceFailureCaption = "エラー";
const char* const kDeviceFailureText =
    "Direct3Dの初期化に失敗しました。ビデオカードのドライバを更新するか、\r\n"
    "起動設定を変えてもだめな場合は動作基準を満たしていない可能性があります。";
const char* const kNetworkQuestionCaption = "確認";
const char* const kNetworkQuestionText =
    "起動時にインターネットで最新の情報を受け取ることが出来ます。\r\n"
    "インターネットに接続するように設定しますか？";

namespace {

int g_base_font_size = 0;

template <typename F, typename... A>
void Run(const F& hook, A... args) {
    if (hook) hook(args...);
}

// A step that may end start-up: an empty hook goes on.
bool Passes(const std::function<bool()>& hook) {
    return !hook || hook();
}

bool ReadMain(const char* name, std::int32_t* value) {
    return read_setting_dword(name, value);
}

// The crash check: false when the player left through the emergency dialog.
bool CrashCheck(const startup_hooks_t& hooks) {
    std::int32_t running = 0;
    if (!ReadMain("SafetyQuit", &running) || running == 0) return true;
    std::int32_t paused = 0;
    if (ReadMain("SafetyPause", &paused) && paused != 0) {
        settings_values().PauseInactive = 1;
        write_registry_dword(1, L"main", "PauseInactive");
    }
    return !hooks.emergency_dialog || hooks.emergency_dialog() != kIdCancel;
}

void NetworkQuestion(const startup_hooks_t& hooks) {
    settings_values_t& settings = settings_values();
    if (registry_value_exists(L"main", "ConnectNetwork") == 0) {
        const int answer = hooks.message_box
                               ? hooks.message_box(kNetworkQuestionCaption, kNetworkQuestionText,
                                                   kMbYesNo | kMbIconInformation)
                               : kIdNo;
        settings.ConnectNetwork = answer == kIdYes ? 1 : 0;
        write_registry_dword(static_cast<win::Dword>(settings.ConnectNetwork), L"main",
                             "ConnectNetwork");
    }
    if (registry_value_exists(L"main", "AutoUpdate") == 0) {
        settings.AutoUpdate = settings.ConnectNetwork;
        write_registry_dword(static_cast<win::Dword>(settings.AutoUpdate), L"main", "AutoUpdate");
    }
}

// Everything from the fresh log to the end of the loop; false when start-up
// stopped early (the shut-down follows either way).
void StartAndRun(const startup_hooks_t& hooks) {
    Run(hooks.start_fresh_log);
    Run(hooks.mount_packs);
    Run(hooks.compute_screen_size);
    Run(hooks.environment_report);
    Run(hooks.log_header);
    settings_values_t& settings = settings_values();
    read_setting_dword("D3D9On12", &settings.D3D9On12);
    if (!hooks.nine_on_twelve_available || !hooks.nine_on_twelve_available()) settings.D3D9On12 = 0;
    if (hooks.load_direct3d && !hooks.load_direct3d(settings.D3D9On12 != 0)) return;
    Run(hooks.read_settings);
    effective_volumes() = compute_effective_volumes(settings);
    NetworkQuestion(hooks);
    Run(hooks.read_user_account);
    if (settings.ConnectNetwork != 0 && settings.AutoUpdate != 0 && hooks.check_for_update &&
        hooks.check_for_update())
        return;
    if (hooks.launcher && hooks.launcher() == kIdCancel) return;
    // The launcher enables its start button only once the packs are indexed,
    // but when it could not be shown the workers may still run: every later
    // lookup waits for them here.
    Run(hooks.wait_for_packs);
    const std::uint32_t bytes = hooks.cursor_table_bytes ? hooks.cursor_table_bytes() : 0;
    settings.CursorImage = ClampCursorImage(settings.CursorImage, bytes / kCursorRecordBytes);
    Run(hooks.set_cursor_image, settings.CursorImage);
    const screen_size_t size = base_screen_size();
    g_base_font_size = BaseFontSize(size.width, size.height);
    Run(hooks.load_message_font);
    write_registry_dword(1, L"main", "SafetyQuit");
    if (!Passes(hooks.create_main_window)) return;
    Run(hooks.apply_screen_mode);
    Run(hooks.start_sound);
    if (!Passes(hooks.create_device)) {
        if (hooks.message_box)
            hooks.message_box(kDeviceFailureCaption, kDeviceFailureText, kMbOk | kMbIconError);
        return;
    }
    Run(hooks.start_input);
    log_printf("");
    if (!Passes(hooks.start_gdiplus)) return;
    read_texture_filters(settings);
    Run(hooks.place_full_screen_window);
    Run(hooks.prepare_scenario);
    read_voice_group_switches(settings);
    load_speaker_words();
    Run(hooks.start_entry_script);
    Run(hooks.run_loop);
}

char VersionLetter(int third) {
    return third == 0 ? ' ' : static_cast<char>(0x60 + third);
}

}  // namespace

int BaseFontSize(int width, int height) {
    return static_cast<int>(25 * std::min(width / 1280.0, height / 720.0));
}

int& base_font_size() {
    return g_base_font_size;
}

startup_hooks_t& program_hooks() {
    static startup_hooks_t hooks = [] {
        startup_hooks_t initial;
        initial.run_loop = &run_main_loop;
        return initial;
    }();
    return hooks;
}

int RunProgram(const startup_hooks_t& hooks) {
    // A second copy ends here, before it could empty the running copy's log
    // or mistake the running copy's "SafetyQuit" for a crash.
    if (!Passes(hooks.claim_single_instance)) return 0;
    Run(hooks.init_path_tables);
    if (!CrashCheck(hooks)) return 0;
    StartAndRun(hooks);
    RunShutdown(hooks);
    return 0;
}

void RunShutdown(const startup_hooks_t& hooks) {
    Run(hooks.reset_scenario);
    Run(hooks.close_script_state);
    Run(hooks.set_quitting);
    Run(hooks.release_cursor);
    Run(hooks.release_fonts);
    Run(hooks.shutdown_gdiplus);
    Run(hooks.raw_input_off);
    Run(hooks.release_direct3d);
    Run(hooks.release_sound);
}

std::int32_t ClampCursorImage(std::int32_t image, std::uint32_t records) {
    if (records == 0) return image;
    const auto last = static_cast<std::int32_t>(records - 1);
    return image >= static_cast<std::int32_t>(records) ? last : image;
}

std::string ProductLine(const char* description, int major, int minor, int third) {
    return win::Format("Product:         %s%s%s Ver.%d.%02d%c%s", description, "", "", major, minor,
                       VersionLetter(third), "");
}

std::string TimeLine(const std::tm& local, long gmt_offset_seconds) {
    const long minutes = std::labs(gmt_offset_seconds) / 60;
    return win::Format("Time:            %04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                       local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec, gmt_offset_seconds < 0 ? '-' : '+',
                       static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

std::string TimeLineUtc(const std::tm& utc) {
    return win::Format("Time:            %04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

void WriteLogHeader() {
    const about_version_info_t version = about_version_info();
    log_puts((ProductLine(app_description(), version.major, version.minor, version.build) + "\r\n")
                 .c_str());
    log_printf("Locale:          %s", "ja-JP");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        log_puts((TimeLine(local, local.tm_gmtoff) + "\r\n").c_str());
    } else {
        std::tm utc{};
        gmtime_r(&now, &utc);
        log_puts((TimeLineUtc(utc) + "\r\n").c_str());
    }
    log_wprintf(L"ExecutePath:     %s", exe_path().c_str());
    log_wprintf(L"WritePath:       %s", GetBaseFolder(1).c_str());
    log_wprintf(L"LogPath:         %s", log_file_path());
}

}  // namespace app
