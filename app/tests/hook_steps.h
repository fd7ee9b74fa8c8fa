// The program's start-up steps as replaceable functions, for tests of the
// sequence and of WinMain: an empty function does nothing and gives the answer
// that lets start-up go on.
#pragma once

#include <cstdint>
#include <functional>

#include "app/startup.h"

namespace app_testing {

// Lets a test replace single start-up steps while the rest do nothing. The test fills the function
// fields it cares about and hands the struct to the adapter below, which implements the start-up
// interface by forwarding each step to the field of the same name. A step whose field is empty
// returns a fixed answer, or just returns when it has none to give. The adapter refers to the
// test's struct and does not copy it, so both share one set of functions.
struct startup_hooks_t {
    std::function<bool()> claim_single_instance;
    std::function<void()> init_path_tables;
    std::function<int()> emergency_dialog;
    std::function<void()> start_fresh_log;
    std::function<void()> mount_packs;
    std::function<void()> compute_screen_size;
    std::function<void()> environment_report;
    std::function<void()> log_header;
    std::function<bool()> nine_on_twelve_available;
    std::function<bool(bool use_9on12)> load_direct3d;
    std::function<void()> read_settings;
    // The hook gets the caller's own pointers, and nothing here keeps the text alive; a test that
    // records it for later should copy it into a string.
    std::function<int(const char* caption, const char* text, win::Uint style)> message_box;
    std::function<void()> read_user_account;
    std::function<bool()> check_for_update;
    std::function<int()> launcher;
    std::function<void()> wait_for_packs;
    std::function<std::uint32_t()> cursor_table_bytes;
    std::function<void(std::int32_t image)> set_cursor_image;
    std::function<void()> load_message_font;
    std::function<bool()> create_main_window;
    std::function<void()> apply_screen_mode;
    std::function<void()> start_sound;
    std::function<bool()> create_device;
    std::function<void()> start_input;
    std::function<bool()> start_gdiplus;
    std::function<void()> place_full_screen_window;
    std::function<void()> prepare_scenario;
    std::function<void()> start_entry_script;
    std::function<int()> run_loop;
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

// Each override tests its function before the call, because calling an empty std::function throws
// std::bad_function_call. An empty step leaves no trace, so a test of the order has to fill every
// step it wants to see. A new step needs a field above and an override here with its own default
// answer; "override" makes the compiler reject a signature that no longer matches the interface.
class hook_steps_t final : public app::startup_steps_i {
public:
    // Only binds the reference; no function is called or checked here.
    explicit hook_steps_t(const startup_hooks_t& hooks) : hooks_(hooks) {}
    bool claim_single_instance() override {
        // True by default: the test's process counts as the only instance.
        return hooks_.claim_single_instance ? hooks_.claim_single_instance() : true;
    }
    void init_path_tables() override {
        if (hooks_.init_path_tables) hooks_.init_path_tables();
    }
    int emergency_dialog() override {
        // Answers as if OK had been pressed, so no test has to wait for a dialog.
        return hooks_.emergency_dialog ? hooks_.emergency_dialog() : app::kIdOk;
    }
    void start_fresh_log() override {
        if (hooks_.start_fresh_log) hooks_.start_fresh_log();
    }
    void mount_packs() override {
        if (hooks_.mount_packs) hooks_.mount_packs();
    }
    void compute_screen_size() override {
        if (hooks_.compute_screen_size) hooks_.compute_screen_size();
    }
    void environment_report() override {
        if (hooks_.environment_report) hooks_.environment_report();
    }
    void log_header() override {
        if (hooks_.log_header) hooks_.log_header();
    }
    bool nine_on_twelve_available() override {
        // False by default, so a test that wants the 9on12 path has to fill this hook itself.
        return hooks_.nine_on_twelve_available ? hooks_.nine_on_twelve_available() : false;
    }
    bool load_direct3d(bool use_9on12) override {
        // The default reports success for either value of the flag and drops it; to learn which
        // one start-up chose, a test must fill the hook.
        return hooks_.load_direct3d ? hooks_.load_direct3d(use_9on12) : true;
    }
    void read_settings() override {
        if (hooks_.read_settings) hooks_.read_settings();
    }
    int message_box(const char* caption, const char* text, win::Uint style) override {
        // The default answer to each message is No, whatever buttons the style asks for. A test
        // that needs another answer for one message has to tell it apart by caption, text or style
        // inside its hook.
        return hooks_.message_box ? hooks_.message_box(caption, text, style) : app::kIdNo;
    }
    void read_user_account() override {
        if (hooks_.read_user_account) hooks_.read_user_account();
    }
    bool check_for_update() override {
        // False by default, unlike the steps where true means success.
        return hooks_.check_for_update ? hooks_.check_for_update() : false;
    }
    // Like the emergency dialog, an unset launcher answers OK.
    int launcher() override { return hooks_.launcher ? hooks_.launcher() : app::kIdOk; }
    void wait_for_packs() override {
        if (hooks_.wait_for_packs) hooks_.wait_for_packs();
    }
    std::uint32_t cursor_table_bytes() override {
        // Zero bytes by default, the size of an empty table; a test that depends on the table's
        // size must supply a number.
        return hooks_.cursor_table_bytes ? hooks_.cursor_table_bytes() : 0;
    }
    void set_cursor_image(std::int32_t image) override {
        if (hooks_.set_cursor_image) hooks_.set_cursor_image(image);
    }
    void load_message_font() override {
        if (hooks_.load_message_font) hooks_.load_message_font();
    }
    bool create_main_window() override {
        // True stands for a created window, though none exists; hooks of later steps cannot count
        // on a real one.
        return hooks_.create_main_window ? hooks_.create_main_window() : true;
    }
    void apply_screen_mode() override {
        if (hooks_.apply_screen_mode) hooks_.apply_screen_mode();
    }
    void start_sound() override {
        if (hooks_.start_sound) hooks_.start_sound();
    }
    // Reports success without making a device.
    bool create_device() override { return hooks_.create_device ? hooks_.create_device() : true; }
    void start_input() override {
        if (hooks_.start_input) hooks_.start_input();
    }
    bool start_gdiplus() override { return hooks_.start_gdiplus ? hooks_.start_gdiplus() : true; }
    void place_full_screen_window() override {
        if (hooks_.place_full_screen_window) hooks_.place_full_screen_window();
    }
    void prepare_scenario() override {
        if (hooks_.prepare_scenario) hooks_.prepare_scenario();
    }
    void start_entry_script() override {
        if (hooks_.start_entry_script) hooks_.start_entry_script();
    }
    // An unset loop ends at once with the result 0, so start-up goes straight on to what follows
    // the loop.
    int run_loop() override { return hooks_.run_loop ? hooks_.run_loop() : 0; }
    void reset_scenario() override {
        if (hooks_.reset_scenario) hooks_.reset_scenario();
    }
    void close_script_state() override {
        if (hooks_.close_script_state) hooks_.close_script_state();
    }
    void set_quitting() override {
        if (hooks_.set_quitting) hooks_.set_quitting();
    }
    void release_cursor() override {
        if (hooks_.release_cursor) hooks_.release_cursor();
    }
    void release_fonts() override {
        if (hooks_.release_fonts) hooks_.release_fonts();
    }
    void shutdown_gdiplus() override {
        if (hooks_.shutdown_gdiplus) hooks_.shutdown_gdiplus();
    }
    void raw_input_off() override {
        if (hooks_.raw_input_off) hooks_.raw_input_off();
    }
    void release_direct3d() override {
        if (hooks_.release_direct3d) hooks_.release_direct3d();
    }
    void release_sound() override {
        if (hooks_.release_sound) hooks_.release_sound();
    }

private:
    // The struct must outlive this object, so a temporary passed to the constructor would be left
    // dangling. As it is a reference, a function the test sets or replaces after construction is
    // used from the next call on.
    const startup_hooks_t& hooks_;
};

}  // namespace app_testing
