// The order in which the program comes up before the message loop, the
// conditions under which it stops early, and the order of the shut-down.
// Each step that belongs to another subsystem is a call of the steps that the
// program's wiring registers (tests register recording fakes); the decisions this
// sequence takes itself (crash check, network question, cursor table size,
// device failure message, "SafetyQuit") live here.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/seam.h"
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

// The steps of other subsystems, in the order they run. The program's
// start-up wiring implements them with direct calls; a step answering false
// ends start-up and goes to the shut-down.
class startup_steps_i {
public:
    virtual ~startup_steps_i() = default;

    // Before anything else: false when another copy of the program runs
    // (the program then ends silently, touching neither the log nor the
    // crash state).
    virtual bool claim_single_instance() = 0;
    virtual void init_path_tables() = 0;
    // The emergency dialog after a crash: kIdCancel leaves the program.
    virtual int emergency_dialog() = 0;
    virtual void start_fresh_log() = 0;
    virtual void mount_packs() = 0;
    virtual void compute_screen_size() = 0;
    virtual void environment_report() = 0;
    virtual void log_header() = 0;
    // Whether the Direct3D-9-on-12 entry point exists (empty: it does not).
    virtual bool nine_on_twelve_available() = 0;
    // Creates the Direct3D object, on 9-on-12 when asked; false on failure.
    virtual bool load_direct3d(bool use_9on12) = 0;
    virtual void read_settings() = 0;
    // A message box without owner (network question) or on the main window
    // (device failure): caption, text, style; the answer.
    virtual int message_box(const char* caption, const char* text, win::Uint style) = 0;
    virtual void read_user_account() = 0;
    // The update check (only with ConnectNetwork and AutoUpdate): true when
    // an installer was started.
    virtual bool check_for_update() = 0;
    // The launcher dialog: kIdCancel when the player left.
    virtual int launcher() = 0;
    // Waits for every pack event; runs before the first file lookup whatever
    // the launcher did.
    virtual void wait_for_packs() = 0;
    // The bytes of the cursor table file; 0 when it cannot be read.
    virtual std::uint32_t cursor_table_bytes() = 0;
    // Sets the current cursor image (the clamped "CursorImage").
    virtual void set_cursor_image(std::int32_t image) = 0;
    // Loads the message font; the base font size is known by then.
    virtual void load_message_font() = 0;
    virtual bool create_main_window() = 0;
    virtual void apply_screen_mode() = 0;
    virtual void start_sound() = 0;
    virtual bool create_device() = 0;
    virtual void start_input() = 0;
    // The text layer, the fonts' device-loss callback, the menu frame, the
    // default font preset at the base font size and the cursor state.
    virtual bool start_gdiplus() = 0;
    virtual void place_full_screen_window() = 0;
    // The scenario layers' device-loss callback, the save files and the
    // script variables.
    virtual void prepare_scenario() = 0;
    // Prepares the script host, hands the wheel value to the scenario player
    // and starts the script "trial" at "top".
    virtual void start_entry_script() = 0;
    // The message loop; it writes "SafetyQuit" 0 itself when it ends normally.
    virtual int run_loop() = 0;

    // Shut-down, in order.
    virtual void reset_scenario() = 0;
    virtual void close_script_state() = 0;
    virtual void set_quitting() = 0;
    virtual void release_cursor() = 0;
    virtual void release_fonts() = 0;
    virtual void shutdown_gdiplus() = 0;
    virtual void raw_input_off() = 0;
    virtual void release_direct3d() = 0;
    virtual void release_sound() = 0;
};

// Registers the program's steps (null empties the seam).
void set_startup_steps(startup_steps_i* steps);
// The registered steps, or null.
startup_steps_i* startup_steps();
const vessik::core::seam_base_t& startup_steps_seam();

// The base font size: the integer part of 25 x min(width / 1280,
// height / 720) of a base screen size.
int BaseFontSize(int width, int height);
// The base font size of this run, set before the message font is loaded.
int& base_font_size();

// Runs start-up, the loop and the shut-down; the value WinMain returns (0).
int RunProgram(startup_steps_i& steps);

// The shut-down sequence alone.
void RunShutdown(startup_steps_i& steps);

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
