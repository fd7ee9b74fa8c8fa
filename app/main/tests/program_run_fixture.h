// Running the program's own start-up wiring in-process, off-screen on the
// OpenGL back end: the program starts as it does for a player (packs, window,
// sound, device, input, script host, entry script), a test's body runs in
// place of the message loop, reading frames at clock times of its choosing
// and feeding input through the main window's message queue, and the program
// shuts down.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/main/startup_wiring.h"
#include "app/main/tests/fixed_random_seeds.h"
#include "app/main/tests/loop_body_steps.h"
#include "app/main/tests/test_output_files.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "data/save/data_store.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/input/raw_input.h"
#include "platform/win/folders.h"
#include "platform/win/instance_lock.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/text_input.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "scenario/player/read_flags.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"
#include "scenario/title/title_screen.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace solvenk::testing {

// A fixture whose tests run the program: the sample content pack in a fresh
// program folder, the program's wiring, and a test clock; every process-wide
// setting a run changes is put back afterwards.
class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_folder_ = TempHome() / "program";
        PrepareRun(program_folder_);
        app::set_frame_clock([this] { return now_; });
    }
    void TearDown() override { EndRun(); }

    // The process-wide state a run of the program starts from: the sample
    // content pack in `program_folder` as the executable's folder, the
    // window system's event feed and the program's wiring.
    static void PrepareRun(const std::filesystem::path& program_folder) {
        // The game data and the random engines as a new process has them:
        // nothing decoded, nothing seeded yet, so that a run draws from the
        // seeding source as it does alone (an earlier run's game data reset
        // seeded the drop rolls, and its engines were seeded or advanced).
        vessik::data::clear_data_store_for_testing();
        ForgetRandomEngines();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        setenv("SDL_VIDEODRIVER", "offscreen", /*overwrite=*/1);
        setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/1);
        std::filesystem::create_directories(program_folder);
        std::filesystem::copy_file(solvenk::testing::content_pak_path(),
                                   program_folder / "content.pak");
        win::OverrideProgramFolder(program_folder);
        reset_path_tables_for_testing();
        win::StartEventFeed();
        app::WireProgram(std::chrono::steady_clock::now());
        // The fixtures name their files through the path tables.
        app::program_steps().init_path_tables();
    }
    // Puts back every process-wide setting a run changed, the frame clock
    // included.
    static void EndRun() {
        app::set_frame_clock(nullptr);
        app::set_startup_steps(nullptr);
        win::StopEventFeed();
        // The test's body stands in for the message loop, which ends only
        // once the main window is gone: the next run makes its own.
        app::reset_main_window_for_testing();
        reset_log_for_testing();
        win::ReleaseSingleInstance();
        win::OverrideProgramFolder({});
        reset_path_tables_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        // The slot table the run read stays with the run's user folder.
        reset_save_slots_for_testing();
        reset_slot_table_for_testing();
        // The read pages and the choices taken load once from the run's user
        // folder and would otherwise be written into the next run's.
        reset_read_flags_for_testing();
        vessik::render::shared_view_record() = {};
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
    }

    // Runs the program with `body` in place of the message loop.
    void RunProgram(const std::function<void()>& body) {
        loop_body_steps_t steps(app::program_steps(), body);
        app::RunProgram(steps);
        ASSERT_TRUE(steps.started()) << "the program did not start:\n" << LogText();
    }

    // The program's log (ASCII lines only), "(no log)" before there is one.
    static std::string LogText() {
        const std::string text = ProgramLogText();
        return text.empty() ? "(no log)" : text;
    }
    // Whether the log holds `line`.
    static bool Logged(const std::string& line) {
        return LogText().find(line) != std::string::npos;
    }

    // One advancing frame at clock time `at` (seconds), without its picture:
    // reading the picture back waits for the renderer and copies the whole
    // target, which on a CPU renderer costs about half as much as the frame.
    void RunFrameAt(double at) {
        now_ = at;
        app::RunFrame(true);
    }
    // One advancing frame at clock time `at` (seconds), then the game picture.
    app::captured_picture_t FrameAt(double at) {
        RunFrameAt(at);
        app::captured_picture_t picture;
        app::frame_device()->CaptureRenderTarget(app::content_rect(), picture);
        return picture;
    }

    // `count` (at least 1) advancing frames `step` seconds apart after clock
    // time `at`, which ends at the last one; then the last frame's picture.
    app::captured_picture_t FramesAt(double& at, int count, double step) {
        for (int frame = 1; frame < count; ++frame) RunFrameAt(at += step);
        return FrameAt(at += step);
    }

    // Handles every message waiting in the queue.
    static void DispatchPending() {
        win::Msg msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    }
    // Puts the pointer at client position (x, y) of the main window.
    static void PointerTo(int x, int y) {
        win::Rect window;
        win::GetWindowRect(app::main_window(), &window);
        win::SetCursorPos(window.left + x, window.top + y);
    }
    // Mouse messages at client position (x, y), as the main window gets
    // them, each handled at once.
    static void MouseAt(int x, int y, std::initializer_list<win::Uint> messages) {
        PointerTo(x, y);
        for (const win::Uint message : messages) {
            win::PostMessage(app::main_window(), message, 0, 0);
            DispatchPending();
        }
    }
    // A left click at client position (x, y), as the main window gets it.
    static void ClickAt(int x, int y) { MouseAt(x, y, {win::kWmLButtonDown, win::kWmLButtonUp}); }
    // Clicks the middle of the shown title's button whose left click gives
    // `result` (1 start, 4 dungeon, 5 effect test, 6 camp); false when the
    // title is not shown or has no such button.
    static bool ClickTitleButton(std::int32_t result) {
        const TitleScreen* screen = title_screen();
        if (screen == nullptr) return false;
        for (const auto& item : screen->items) {
            if (item->left_result != result) continue;
            ClickAt((item->hit.left + item->hit.right) / 2, (item->hit.top + item->hit.bottom) / 2);
            return true;
        }
        return false;
    }
    // Runs two seconds of frames from clock time `at` on, clicks the title's
    // "dungeon" and runs a second more; whether the button was there.
    bool OpenSampleCave(double& at) {
        for (int frame = 0; frame < 20; ++frame) RunFrameAt(at += 0.1);
        if (title_process() == nullptr || !ClickTitleButton(4)) return false;
        for (int frame = 0; frame < 30; ++frame) RunFrameAt(at += 1.0 / 30);
        return true;
    }
    // Runs frames from clock time `at` on, ten seconds at most, until the
    // running battle's driver waits for the player's input; that battle, or
    // null when it did not get there.
    vessik::battle::system_t* RunToPlayerPhase(double& at) {
        const auto ready = [] {
            vessik::battle::system_t* system = vessik::battle::current_system();
            const auto driver = system != nullptr ? system->driver.lock() : nullptr;
            return driver && driver->player_phase() ? system : nullptr;
        };
        for (int frame = 0; frame < 300 && ready() == nullptr; ++frame) RunFrameAt(at += 1.0 / 30);
        return ready();
    }
    // A raw input report as the device sends it, handled at once.
    static void PostRaw(const input::RawInput& report) {
        win::PostMessage(app::main_window(), input::kWmInput, 0, input::StoreRawInput(report));
        DispatchPending();
    }
    // A key pressed or released as the keyboard reports it, handled at once.
    static void RawKey(std::uint16_t make_code, std::uint16_t virtual_key, bool released) {
        input::RawInput report;
        report.type = input::kRimTypeKeyboard;
        report.size = input::kRawKeyboardSize;
        report.keyboard.make_code = make_code;
        report.keyboard.virtual_key = virtual_key;
        report.keyboard.flags = released ? input::kRiKeyBreak : 0;
        PostRaw(report);
    }
    // The Applications key pressed or released as the keyboard reports it:
    // while it is held, words typed into the main window reach the battle's
    // diagnostic commands.
    static void AppsKey(bool released) {
        input::RawInput report;
        report.type = input::kRimTypeKeyboard;
        report.size = input::kRawKeyboardSize;
        report.keyboard.make_code = 0x5D;
        report.keyboard.virtual_key = 0x5D;
        report.keyboard.flags =
            static_cast<std::uint16_t>(input::kRiKeyE0 | (released ? input::kRiKeyBreak : 0));
        PostRaw(report);
    }
    // Text typed into the main window, handled at once.
    static void TypeText(const char* text) {
        win::PostTextInput(app::main_window(), text);
        DispatchPending();
    }
    // Mouse button `button` (0 left, 1 right) pressed or released as the
    // mouse reports it, handled at once.
    static void RawButton(int button, bool released) {
        input::RawInput report;
        report.size = input::kRawMouseSize;
        report.mouse.button_flags =
            released ? input::kRiMouseButtonUp[button] : input::kRiMouseButtonDown[button];
        PostRaw(report);
    }

    // The program folder: the executable's folder as the run sees it.
    std::filesystem::path program_folder_;
    // The frame clock's time (seconds), what the program reads as now.
    double now_ = 10.0;
};

// How many pixels within `radius` of (cx, cy) differ at all between two
// pictures of one size.
inline std::size_t ChangedPixels(const app::captured_picture_t& a, const app::captured_picture_t& b,
                                 int cx, int cy, int radius) {
    std::size_t count = 0;
    for (int y = std::max(0, cy - radius); y < std::min(a.height, cy + radius); ++y)
        for (int x = std::max(0, cx - radius); x < std::min(a.width, cx + radius); ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(a.width) + std::size_t(x);
            count += a.pixels[i] != b.pixels[i] ? 1 : 0;
        }
    return count;
}

// Loads the sample field (its map mesh with its extension and environment)
// into `layer` as a scene loads it; whether it loaded.
inline bool LoadSampleField(vessik::core::scene_3d_t& layer) {
    return layer.load_field([](vessik::core::scene_record_t& scene,
                               vessik::core::scene_field_t& field,
                               std::vector<gpu::Ref<CModel>>& models) {
        const char* model = CPathTable::Get(path_category::kMapMesh, "sample");
        const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(model);
        CModel* loaded_model = field.map->Load(model, extend.get(), nullptr, nullptr, false, 0);
        if (loaded_model == nullptr) return false;
        models.push_back(gpu::Ref<CModel>::Share(loaded_model));
        return LoadFieldEnvironment(&scene.loaded, "mesh\\map\\sample_env.txt");
    });
}

}  // namespace solvenk::testing
