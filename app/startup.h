// The order in which the program comes up before the message loop, the
// conditions under which it stops early, and the order of the shut-down.
// Each step that belongs to another subsystem is a hook that the executable's
// wiring fills in (tests fill them with recording fakes); the decisions this
// sequence takes itself (crash check, network question, cursor table size,
// device failure message, "SafetyQuit") live here.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "platform/win/types.h"

namespace app {

// Message box answers and styles the sequence uses (the system's values).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr win::Uint kMbOk = 0x0;
inline constexpr win::Uint kMbYesNo = 0x4;
inline constexpr win::Uint kMbIconError = 0x10;
inline constexpr win::Uint kMbIconExclamation = 0x30;
inline constexpr win::Uint kMbIconInformation = 0x40;
inline constexpr win::Uint kMbDefButton2 = 0x100;

// Bytes of one record of the cursor table.
inline constexpr std::uint32_t kCursorRecordBytes = 360;

// The caption and text of the message box shown when the device cannot be
// created.
extern const char* const kDeviceFailureCaption;
extern const char* const kDeviceFailureText;
// The network question asked once, at the first start.
extern const char* const kNetworkQuestionCaption;
extern const char* const kNetworkQuestionText;

// The steps of other subsystems, in the order they run. An empty hook is
// skipped; a hook answering false ends start-up and goes to the shut-down.
struct startup_hooks_t {
    // Before anything else: false when another copy of the program runs
    // (the program then ends silently, touching neither the log nor the
    // crash state).
    std::function<bool()> claim_single_instance;
    std::function<void()> init_path_tables;
    // The emergency dialog after a crash: kIdCancel leaves the program.
    std::function<int()> emergency_dialog;
    std::function<void()> start_fresh_log;
    std::function<void()> mount_packs;
    std::function<void()> compute_screen_size;
    std::function<void()> environment_report;
    std::function<void()> log_header;
    // Whether the Direct3D-9-on-12 entry point exists (empty: it does not).
    std::function<bool()> nine_on_twelve_available;
    // Creates the Direct3D object, on 9-on-12 when asked; false on failure.
    std::function<bool(bool use_9on12)> load_direct3d;
    std::function<void()> read_settings;
    // A message box without owner (network question) or on the main window
    // (device failure): caption, text, style; the answer.
    std::function<int(const char* caption, const char* text, win::Uint style)> message_box;
    std::function<void()> read_user_account;
    // The update check (only with ConnectNetwork and AutoUpdate): true when
    // an installer was started.
    std::function<bool()> check_for_update;
    // The launcher dialog: kIdCancel when the player left.
    std::function<int()> launcher;
    // Waits for every pack event; runs before the first file lookup whatever
    // the launcher did.
    std::function<void()> wait_for_packs;
    // The bytes of the cursor table file; 0 when it cannot be read.
    std::function<std::uint32_t()> cursor_table_bytes;
    // Sets the current cursor image (the clamped "CursorImage").
    std::function<void(std::int32_t image)> set_cursor_image;
    // Loads the message font; the base font size is known by then.
    std::function<void()> load_message_font;
    std::function<bool()> create_main_window;
    std::function<void()> apply_screen_mode;
    std::function<void()> start_sound;
    std::function<bool()> create_device;
    std::function<void()> start_input;
    // The text layer, the fonts' device-loss callback, the menu frame, the
    // default font preset at the base font size and the cursor state.
    std::function<bool()> start_gdiplus;
    std::function<void()> place_full_screen_window;
    // The scenario layers' device-loss callback, the save files and the
    // script variables.
    std::function<void()> prepare_scenario;
    // Prepares the script host, hands the wheel value to the scenario player
    // and starts the script "trial" at "top".
    std::function<void()> start_entry_script;
    // The message loop; it writes "SafetyQuit" 0 itself when it ends normally.
    std::function<int()> run_loop;

    // Shut-down, in order.
    std::function<void()> reset_scenario;
    std::function<void()> close_script_state;
    std::function<void()> set_quitting;
    std::function<void()> release_cursor;
    std::function<void()> release_fonts;
    std::function<void()> shutdown_gdiplus;
    std::function<void()> raw_input_off;
    std::function<void()> release_direct3d;
    std::function<void()> release_sound;
};

// The base font size: the integer part of 25 x min(width / 1280,
// height / 720) of a base screen size.
int BaseFontSize(int width, int height);
// The base font size of this run, set before the message font is loaded.
int& base_font_size();

// The hooks WinMain runs with; the executable fills them in before WinMain.
startup_hooks_t& program_hooks();

// Runs start-up, the loop and the shut-down; the value WinMain returns (0).
int RunProgram(const startup_hooks_t& hooks);

// The shut-down sequence alone.
void RunShutdown(const startup_hooks_t& hooks);

// "CursorImage" limited to a table of `records` records (unchanged when the
// table is empty).
std::int32_t ClampCursorImage(std::int32_t image, std::uint32_t records);

// The "Product:" line: description, version a.b and the letter for c (a
// space for 0, 0x60 + c otherwise).
std::string ProductLine(const char* description, int major, int minor, int third);

// The "Time:" line for the local time `local` at `gmt_offset_seconds` east
// of UTC: the sign once, then the absolute hours and minutes.
std::string TimeLine(const std::tm& local, long gmt_offset_seconds);
// The same without time-zone information: the UTC time with "Z".
std::string TimeLineUtc(const std::tm& utc);

// Writes the log header: product, locale, time, paths.
void WriteLogHeader();

}  // namespace app
