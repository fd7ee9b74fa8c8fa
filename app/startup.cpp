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
#include "platform/win/registry.h"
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
vessik::core::seam_t<startup_steps_i> g_steps{"start-up steps"};

bool ReadMain(const char* name, std::int32_t* value) {
    return read_setting_dword(name, value);
}

// The crash check: false when the player left through the emergency dialog.
bool CrashCheck(startup_steps_i& steps) {
    std::int32_t running = 0;
    if (!ReadMain("SafetyQuit", &running) || running == 0) return true;
    std::int32_t paused = 0;
    if (ReadMain("SafetyPause", &paused) && paused != 0) {
        settings_values().PauseInactive = 1;
        write_registry_dword(1, L"main", "PauseInactive");
    }
    return steps.emergency_dialog() != kIdCancel;
}

void NetworkQuestion(startup_steps_i& steps) {
    settings_values_t& settings = settings_values();
    if (registry_value_exists(L"main", "ConnectNetwork") == 0) {
        const int answer = steps.message_box(kNetworkQuestionCaption, kNetworkQuestionText,
                                             kMbYesNo | kMbIconInformation);
        settings.ConnectNetwork = answer == kIdYes ? 1 : 0;
        write_registry_dword(static_cast<win::Dword>(settings.ConnectNetwork), L"main",
                             "ConnectNetwork");
    }
    if (registry_value_exists(L"main", "AutoUpdate") == 0) {
        settings.AutoUpdate = settings.ConnectNetwork;
        write_registry_dword(static_cast<win::Dword>(settings.AutoUpdate), L"main", "AutoUpdate");
    }
}

// Everything from the fresh log to the entry script; false when start-up
// stopped early.
bool StartUp(startup_steps_i& steps) {
    steps.start_fresh_log();
    steps.mount_packs();
    steps.compute_screen_size();
    steps.environment_report();
    steps.log_header();
    settings_values_t& settings = settings_values();
    read_setting_dword("D3D9On12", &settings.D3D9On12);
    if (!steps.nine_on_twelve_available()) settings.D3D9On12 = 0;
    if (!steps.load_direct3d(settings.D3D9On12 != 0)) return false;
    steps.read_settings();
    effective_volumes() = compute_effective_volumes(settings);
    NetworkQuestion(steps);
    steps.read_user_account();
    if (settings.ConnectNetwork != 0 && settings.AutoUpdate != 0 && steps.check_for_update())
        return false;
    if (steps.launcher() == kIdCancel) return false;
    // The launcher enables its start button only once the packs are indexed,
    // but when it could not be shown the workers may still run: every later
    // lookup waits for them here.
    steps.wait_for_packs();
    const std::uint32_t bytes = steps.cursor_table_bytes();
    settings.CursorImage = ClampCursorImage(settings.CursorImage, bytes / kCursorRecordBytes);
    steps.set_cursor_image(settings.CursorImage);
    const screen_size_t size = base_screen_size();
    g_base_font_size = BaseFontSize(size.width, size.height);
    steps.load_message_font();
    // The crash mark reaches the disk before the window and the device are
    // made, so that a crash there brings up the emergency dialog next time.
    write_registry_dword(1, L"main", "SafetyQuit");
    win::FlushRegistryStore();
    if (!steps.create_main_window()) return false;
    steps.apply_screen_mode();
    steps.start_sound();
    if (!steps.create_device()) {
        steps.message_box(kDeviceFailureCaption, kDeviceFailureText, kMbOk | kMbIconError);
        return false;
    }
    steps.start_input();
    log_printf("");
    if (!steps.start_gdiplus()) return false;
    read_texture_filters(settings);
    steps.place_full_screen_window();
    steps.prepare_scenario();
    read_voice_group_switches(settings);
    load_speaker_words();
    steps.start_entry_script();
    return true;
}

// Start-up, then the loop. The settings that start-up writes reach the store
// file together: once at the crash mark and once at the end of start-up.
void StartAndRun(startup_steps_i& steps) {
    bool started = false;
    {
        const win::RegistryWriteBatch settings_batch;
        started = StartUp(steps);
    }
    if (started) steps.run_loop();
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

void set_startup_steps(startup_steps_i* steps) {
    g_steps.set(steps);
}
startup_steps_i* startup_steps() {
    return g_steps.get();
}
const vessik::core::seam_base_t& startup_steps_seam() {
    return g_steps;
}

int RunProgram(startup_steps_i& steps) {
    // A second copy ends here, before it could empty the running copy's log
    // or mistake the running copy's "SafetyQuit" for a crash.
    if (!steps.claim_single_instance()) return 0;
    steps.init_path_tables();
    if (!CrashCheck(steps)) return 0;
    StartAndRun(steps);
    RunShutdown(steps);
    return 0;
}

void RunShutdown(startup_steps_i& steps) {
    // What the releases write is saved once, when they are done.
    const win::RegistryWriteBatch settings_batch;
    steps.reset_scenario();
    steps.close_script_state();
    steps.set_quitting();
    steps.release_cursor();
    steps.release_fonts();
    steps.shutdown_gdiplus();
    steps.raw_input_off();
    steps.release_direct3d();
    steps.release_sound();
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
