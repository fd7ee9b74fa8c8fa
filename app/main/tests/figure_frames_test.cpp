// The sample figure through the program's own wiring, off-screen on the
// OpenGL back end: the program starts as it does for a player, a top process
// loads the sample field into a scene's 3D layer and makes the sample runner
// figure there from the sample figure data, and the frames show it running
// at its projected place.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/main/startup_wiring.h"
#include "app/main/tests/test_output_files.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/process.h"
#include "core/registry_values.h"
#include "figure/figure.h"
#include "graphics/d3d_application.h"
#include "graphics/field_environment.h"
#include "graphics/field_map.h"
#include "graphics/field_model.h"
#include "graphics/scene_3d_layer.h"
#include "graphics/x_file_extend.h"
#include "platform/win/folders.h"
#include "platform/win/instance_lock.h"
#include "platform/win/sdl_event_feed.h"
#include "scenario/save_slot_file.h"
#include "scenario/slot_table.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace {

namespace fs = std::filesystem;
namespace puppet = vessik::puppet;

// The program's steps with the message loop replaced by the test's body.
class figure_run_steps_t final : public app::startup_steps_i {
public:
    figure_run_steps_t(app::startup_steps_i& program, std::function<void()> body)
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
    void read_settings() override { program_.read_settings(); }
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

    bool started() const { return started_; }

private:
    app::startup_steps_i& program_;
    std::function<void()> body_;
    bool started_ = false;
};

// A scene's 3D layer with the sample field, and the sample runner running in
// it at the camera's look-at point; the process advances the figure as the
// scene core would.
class RunnerProcess final : public CProcess {
public:
    RunnerProcess() : CProcess("Runner") {
        loaded = layer.load_field([](vessik::core::scene_record_t& scene,
                                     vessik::core::scene_field_t& field, auto& models) {
            const char* model = CPathTable::Get(path_category::kMapMesh, "sample");
            const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(model);
            CModel* loaded_model = field.map->Load(model, extend.get(), nullptr, nullptr, false, 0);
            if (loaded_model == nullptr) return false;
            models.push_back(gpu::Ref<CModel>::Share(loaded_model));
            return LoadFieldEnvironment(&scene.loaded, "mesh\\map\\sample_env.txt");
        });
        layer.scene().working.camera_smoothing.fill(1.0f);
        // A sprite pixel is a screen pixel at one unit from the camera: the
        // scale makes the runner about five units tall.
        runner = vessik::puppet_t::make(&layer, puppet::kKindSprite, "runner", 100.0f, 0, false);
        // On the ground between the camera and the pillar it looks at.
        const auto& camera = layer.scene().working.camera;
        const gpu::Vector3 eye = GetFieldCameraEye(camera);
        runner->raw->base = {camera[0] + (eye.x - camera[0]) * 0.35f, 0.0f,
                             camera[2] + (eye.z - camera[2]) * 0.35f};
        runner->raw->event_callback = [this](vessik::puppet_t&, std::int32_t id, double) {
            events += id;
        };
        played = runner->play("RUN").played;
    }
    int Update(double dt) override {
        layer.update_camera(dt);
        vessik::advance_info_t info;
        info.advancing = true;
        info.dt = dt;
        runner->raw->advance(info);
        return 0;
    }
    int Draw() override {
        layer.draw({}, {});
        return 0;
    }

    vessik::core::scene_3d_t layer;
    std::shared_ptr<vessik::puppet_t> runner;
    bool loaded = false;
    bool played = false;
    int events = 0;
};

class FigureFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        setenv("SDL_VIDEODRIVER", "offscreen", /*overwrite=*/1);
        setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/1);
        const fs::path program = solvenk::testing::TempHome() / "program";
        fs::create_directories(program);
        fs::copy_file(SOLVENK_CONTENT_PAK, program / "content.pak");
        win::OverrideProgramFolder(program);
        reset_path_tables_for_testing();
        win::StartEventFeed();
        app::WireProgram(std::chrono::steady_clock::now());
        app::program_steps().init_path_tables();
        app::set_frame_clock([this] { return now_; });
    }
    void TearDown() override {
        app::set_frame_clock(nullptr);
        app::set_startup_steps(nullptr);
        win::StopEventFeed();
        app::reset_main_window_for_testing();
        reset_log_for_testing();
        win::ReleaseSingleInstance();
        win::OverrideProgramFolder({});
        reset_path_tables_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        reset_save_slots_for_testing();
        reset_slot_table_for_testing();
        vessik::render::shared_view_record() = {};
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }

    void RunProgram(const std::function<void()>& body) {
        figure_run_steps_t steps(app::program_steps(), body);
        app::RunProgram(steps);
        ASSERT_TRUE(steps.started()) << "the program did not start:\n"
                                     << solvenk::testing::ProgramLogText();
    }

    app::captured_picture_t FrameAt(double at) {
        now_ = at;
        app::RunFrame(true);
        app::captured_picture_t picture;
        app::frame_device()->CaptureRenderTarget(app::content_rect(), picture);
        return picture;
    }

private:
    double now_ = 0.0;
};

// The runner's red coat (the sample picture's #d04030) within `radius`
// pixels of (cx, cy).
std::size_t CoatPixels(const app::captured_picture_t& picture, int cx, int cy, int radius) {
    std::size_t count = 0;
    for (int y = std::max(0, cy - radius); y < std::min(picture.height, cy + radius); ++y)
        for (int x = std::max(0, cx - radius); x < std::min(picture.width, cx + radius); ++x) {
            const std::uint32_t c = picture.pixels[std::size_t(y) * picture.width + x];
            const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
            count += r > 150 && g < 110 && b < 100 ? 1 : 0;
        }
    return count;
}

TEST_F(FigureFramesTest, TheSampleRunnerRunsAtItsProjectedPlace) {
    RunProgram([&] {
        RunnerProcess process;
        ASSERT_TRUE(process.loaded) << solvenk::testing::ProgramLogText();
        EXPECT_TRUE(process.played);
        app::captured_picture_t picture;
        for (int frame = 0; frame < 12; ++frame) picture = FrameAt(10.0 + frame / 20.0);
        ASSERT_FALSE(picture.pixels.empty());
        solvenk::testing::SaveTestPng(picture.pixels.data(), picture.width, picture.height,
                                      "figure_runner.png");
        // The callback event of the sample's RUN motion fired on its way.
        EXPECT_GE(process.events, 1);
        // The runner stands on its projected feet: its coat lies just above.
        const puppet::implement_t& figure = *process.runner->raw;
        EXPECT_GT(figure.draw_alpha, 0u);
        const gpu::Matrix identity = gpu::MatrixIdentity();
        const gpu::Vector3 feet = gpu::Vec3Project(figure.place_position, d3d_app->viewport,
                                                   d3d_app->projection, d3d_app->view, identity);
        const int x = static_cast<int>(feet.x), y = static_cast<int>(feet.y);
        EXPECT_GT(CoatPixels(picture, x, y - 40, 60), 50u) << x << "," << y;
        // Nothing of it far to the side.
        EXPECT_EQ(CoatPixels(picture, x + 400, y - 40, 60), 0u);
    });
}

}  // namespace
