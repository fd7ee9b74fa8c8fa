// The program's own start-up steps with the message loop replaced by a body,
// for tests and benchmarks that run the program in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "app/settings_values.h"
#include "app/startup.h"
#include "core/registry_values.h"
#include "platform/win/types.h"

namespace solvenk::testing {

// The program's steps with the message loop replaced by a body.
class loop_body_steps_t : public app::startup_steps_i {
public:
    loop_body_steps_t(app::startup_steps_i& program, std::function<void()> body)
        : program_(program), body_(std::move(body)) {}

    bool claim_single_instance() override { return program_.claim_single_instance(); }
    void init_path_tables() override { program_.init_path_tables(); }
    int emergency_dialog() override { return program_.emergency_dialog(); }
    void start_fresh_log() override { program_.start_fresh_log(); }
    void mount_packs() override { program_.mount_packs(); }
    void compute_screen_size() override { program_.compute_screen_size(); }
    void environment_report() override { program_.environment_report(); }
    void log_header() override { program_.log_header(); }
    bool nine_on_twelve_available() override { return program_.nine_on_twelve_available(); }
    bool load_direct3d(bool use_9on12) override { return program_.load_direct3d(use_9on12); }
    // The pointer stays where the test puts it: menus do not glide it to
    // their items, whose glide runs on the frames' real time.
    void read_settings() override {
        program_.read_settings();
        settings_values().CursorAutoMove = 0;
    }
    int message_box(const char* caption, const char* text, win::Uint style) override {
        return program_.message_box(caption, text, style);
    }
    void read_user_account() override { program_.read_user_account(); }
    bool check_for_update() override { return program_.check_for_update(); }
    int launcher() override { return program_.launcher(); }
    void wait_for_packs() override { program_.wait_for_packs(); }
    std::uint32_t cursor_table_bytes() override { return program_.cursor_table_bytes(); }
    void set_cursor_image(std::int32_t image) override { program_.set_cursor_image(image); }
    void load_message_font() override { program_.load_message_font(); }
    bool create_main_window() override { return program_.create_main_window(); }
    void apply_screen_mode() override { program_.apply_screen_mode(); }
    void start_sound() override { program_.start_sound(); }
    bool create_device() override { return program_.create_device(); }
    void start_input() override { program_.start_input(); }
    bool start_gdiplus() override { return program_.start_gdiplus(); }
    void place_full_screen_window() override { program_.place_full_screen_window(); }
    void prepare_scenario() override { program_.prepare_scenario(); }
    void start_entry_script() override {
        program_.start_entry_script();
        started_ = true;
    }
    // The loop's normal end records the clean end, as the message loop does.
    int run_loop() override {
        body_();
        write_registry_dword(0, L"main", "SafetyQuit");
        return 0;
    }
    void reset_scenario() override { program_.reset_scenario(); }
    void close_script_state() override { program_.close_script_state(); }
    void set_quitting() override { program_.set_quitting(); }
    void release_cursor() override { program_.release_cursor(); }
    void release_fonts() override { program_.release_fonts(); }
    void shutdown_gdiplus() override { program_.shutdown_gdiplus(); }
    void raw_input_off() override { program_.raw_input_off(); }
    void release_direct3d() override { program_.release_direct3d(); }
    void release_sound() override { program_.release_sound(); }

    // Whether start-up came as far as the entry script.
    bool started() const { return started_; }

private:
    app::startup_steps_i& program_;
    std::function<void()> body_;
    bool started_ = false;
};

}  // namespace solvenk::testing
