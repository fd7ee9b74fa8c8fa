// Running the program's own start-up in-process for a benchmark: off-screen
// on the OpenGL back end with dummy audio, the sample content pack in a fresh
// program folder, a fresh user folder, the frame clock in the benchmark's
// hands. Each start-up step is timed; a body runs in place of the message
// loop, and the program shuts down after it.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/frame_function.h"
#include "app/main/startup_wiring.h"
#include "app/main/tests/loop_body_steps.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "bench/support/temp_home.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/text/gdiplus.h"
#include "platform/win/folders.h"
#include "platform/win/instance_lock.h"
#include "platform/win/sdl_event_feed.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"
#include "vlib/path_table.h"

#include "tests/support/build_paths.h"

// The program's steps, each timed into `times` (milliseconds by step name),
// with the message loop replaced by a body.
class TimedProgramSteps final : public solvenk::testing::loop_body_steps_t {
public:
    using Times = std::map<std::string, double>;

private:
    // Runs `step`, adding its milliseconds to the time of `name`. Defined
    // first: the steps below deduce their results from it.
    template <typename Step>
    auto Timed(const char* name, Step&& step) {
        const auto since = std::chrono::steady_clock::now();
        struct Booking {
            Times& times;
            const char* name;
            std::chrono::steady_clock::time_point since;
            ~Booking() {
                times[name] += std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - since)
                                   .count();
            }
        } booking{times_, name, since};
        return step();
    }

public:
    TimedProgramSteps(app::startup_steps_i& program, std::function<void()> body, Times& times)
        : loop_body_steps_t(program, std::move(body)), times_(times) {}

    bool claim_single_instance() override {
        return Timed("claim_single_instance",
                     [&] { return loop_body_steps_t::claim_single_instance(); });
    }
    void init_path_tables() override {
        Timed("init_path_tables", [&] { loop_body_steps_t::init_path_tables(); });
    }
    int emergency_dialog() override {
        return Timed("emergency_dialog", [&] { return loop_body_steps_t::emergency_dialog(); });
    }
    void start_fresh_log() override {
        Timed("start_fresh_log", [&] { loop_body_steps_t::start_fresh_log(); });
    }
    void mount_packs() override {
        Timed("mount_packs", [&] { loop_body_steps_t::mount_packs(); });
    }
    void compute_screen_size() override {
        Timed("compute_screen_size", [&] { loop_body_steps_t::compute_screen_size(); });
    }
    void environment_report() override {
        Timed("environment_report", [&] { loop_body_steps_t::environment_report(); });
    }
    void log_header() override {
        Timed("log_header", [&] { loop_body_steps_t::log_header(); });
    }
    bool nine_on_twelve_available() override {
        return Timed("nine_on_twelve_available",
                     [&] { return loop_body_steps_t::nine_on_twelve_available(); });
    }
    bool load_direct3d(bool use_9on12) override {
        return Timed("load_direct3d", [&] { return loop_body_steps_t::load_direct3d(use_9on12); });
    }
    void read_settings() override {
        Timed("read_settings", [&] { loop_body_steps_t::read_settings(); });
    }
    void read_user_account() override {
        Timed("read_user_account", [&] { loop_body_steps_t::read_user_account(); });
    }
    bool check_for_update() override {
        return Timed("check_for_update", [&] { return loop_body_steps_t::check_for_update(); });
    }
    int launcher() override {
        return Timed("launcher", [&] { return loop_body_steps_t::launcher(); });
    }
    void wait_for_packs() override {
        Timed("wait_for_packs", [&] { loop_body_steps_t::wait_for_packs(); });
    }
    std::uint32_t cursor_table_bytes() override {
        return Timed("cursor_table_bytes", [&] { return loop_body_steps_t::cursor_table_bytes(); });
    }
    void set_cursor_image(std::int32_t image) override {
        Timed("set_cursor_image", [&] { loop_body_steps_t::set_cursor_image(image); });
    }
    void load_message_font() override {
        Timed("load_message_font", [&] { loop_body_steps_t::load_message_font(); });
    }
    bool create_main_window() override {
        return Timed("create_main_window", [&] { return loop_body_steps_t::create_main_window(); });
    }
    void apply_screen_mode() override {
        Timed("apply_screen_mode", [&] { loop_body_steps_t::apply_screen_mode(); });
    }
    void start_sound() override {
        Timed("start_sound", [&] { loop_body_steps_t::start_sound(); });
    }
    bool create_device() override {
        return Timed("create_device", [&] { return loop_body_steps_t::create_device(); });
    }
    void start_input() override {
        Timed("start_input", [&] { loop_body_steps_t::start_input(); });
    }
    bool start_gdiplus() override {
        return Timed("start_gdiplus", [&] { return loop_body_steps_t::start_gdiplus(); });
    }
    void place_full_screen_window() override {
        Timed("place_full_screen_window", [&] { loop_body_steps_t::place_full_screen_window(); });
    }
    void prepare_scenario() override {
        Timed("prepare_scenario", [&] { loop_body_steps_t::prepare_scenario(); });
    }
    void start_entry_script() override {
        Timed("start_entry_script", [&] { loop_body_steps_t::start_entry_script(); });
    }

private:
    Times& times_;
};

// One run of the program with `body` in place of the loop, on the sample
// content; `times` gets each start-up step's milliseconds. The frame clock
// reads `now` (seconds), which the body moves. Whether start-up reached the
// entry script.
inline bool RunProgramInProcess(const std::function<void()>& body, TimedProgramSteps::Times& times,
                                double& now) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    reset_registry_values_for_testing();
    reset_settings_values_for_testing();
    TempHome home;
    TempFolder program("program");
    std::filesystem::copy_file(solvenk::testing::content_pak_path(),
                               program.path() / "content.pak");
    win::OverrideProgramFolder(program.path());
    reset_path_tables_for_testing();
    // As the program's main does: the font configuration is read ahead
    // (only the first run's call starts anything), then the event feed.
    text::ReadFontConfigurationAhead();
    win::StartEventFeed();
    app::WireProgram(std::chrono::steady_clock::now());
    // Each run counts its frames from 0, on the benchmark's clock.
    app::reset_frame_function_for_testing();
    app::set_frame_clock([&now] { return now; });
    TimedProgramSteps steps(app::program_steps(), body, times);
    app::RunProgram(steps);
    app::reset_frame_function_for_testing();
    app::set_startup_steps(nullptr);
    win::StopEventFeed();
    app::reset_main_window_for_testing();
    // What a run leaves behind in the process, so that the next run starts
    // as a launch does.
    reset_log_for_testing();
    win::ReleaseSingleInstance();
    win::OverrideProgramFolder({});
    reset_path_tables_for_testing();
    reset_registry_values_for_testing();
    reset_settings_values_for_testing();
    reset_save_slots_for_testing();
    reset_slot_table_for_testing();
    vessik::render::shared_view_record() = {};
    return steps.started();
}
