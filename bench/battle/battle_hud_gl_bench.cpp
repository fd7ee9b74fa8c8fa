// The battle HUD drawn for a frame on the OpenGL back end at 1280 x 720: the
// program starts in-process on the sample content, the title's "dungeon"
// opens the sample cave, and once the driver waits for the player the HUD
// is filled out: the corner radar with the floor's markers, six lines in the
// scrolling log and the history view opened over them, the party panels
// (the hero's HP, the MP pips, TP, the floor number), two valet panels with
// the DP panel stacked above them, and a caption on each drawer. Each timed
// iteration draws the scene core's HUD layers alone (the draw orders from
// the scrolling log's to the history view's) into the back buffer and waits
// for the renderer; the whole battle frame (advance, 3-D floor, HUD,
// present) is timed beside it for scale. The log lines are pushed again
// every second so that the log never fades out. Reported: the medians and
// 90th percentiles of both, and the HUD nodes the draw walk visits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "bench/support/frame_times.h"
#include "bench/support/program_run.h"
#include "core/draw_device.h"
#include "core/draw_state.h"
#include "core/scene_core.h"
#include "graphics/device/d3d_application.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"
#include "interface/message/dynamic_log.h"
#include "interface/message/stable_log.h"
#include "platform/gpu/gl_baseline.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "scenario/title/title_screen.h"

namespace {

namespace Interface = vessik::Interface;

constexpr int kLogLines = 6;
// Frames between two pushes of the log lines (one second at 60 fps).
constexpr int kRepushFrames = 60;
constexpr std::int32_t kDungeonButton = 4;

// A left click on the middle of the title's button of `result`, as the main
// window gets it; false without the title or the button.
bool ClickTitleButton(std::int32_t result) {
    const TitleScreen* screen = title_screen();
    if (screen == nullptr) return false;
    for (const auto& item : screen->items) {
        if (item->left_result != result) continue;
        win::Rect window;
        win::GetWindowRect(app::main_window(), &window);
        win::SetCursorPos(window.left + (item->hit.left + item->hit.right) / 2,
                          window.top + (item->hit.top + item->hit.bottom) / 2);
        for (const win::Uint message : {win::kWmLButtonDown, win::kWmLButtonUp}) {
            win::PostMessage(app::main_window(), message, 0, 0);
            win::Msg msg;
            while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove))
                win::DispatchMessage(&msg);
        }
        return true;
    }
    return false;
}

// The running battle once its driver waits for the player, or null.
vessik::battle::system_t* PlayerPhase() {
    vessik::battle::system_t* system = vessik::battle::current_system();
    const auto driver = system != nullptr ? system->driver.lock() : nullptr;
    return driver && driver->player_phase() ? system : nullptr;
}

void PushLogLines(Interface::cockpit_t& cockpit, std::uint64_t& stamp) {
    for (int line = 0; line < kLogLines; ++line)
        cockpit.add_log_line(
            ++stamp, basic_string_t<char>("The slime attacks the hero for 12 damage.", -1), {});
}

// Fills out the HUD the battle set up; empty when done, else what is
// missing.
std::string FillHud(Interface::cockpit_t& cockpit, std::uint64_t& stamp,
                    std::shared_ptr<int>& caption_owner) {
    if (cockpit.radar_object() == nullptr || cockpit.player_panel() == nullptr)
        return "the battle set up no radar or party panels";
    PushLogLines(cockpit, stamp);
    if (cockpit.show_log_history(/*initial_row=*/0, {}).expired())
        return "the history view did not open";
    const std::int32_t hero = cockpit.hud_values().record_id;
    cockpit.add_valet_cockpit(hero, /*level=*/3, /*immediate=*/true, /*hp=*/30, /*max_hp=*/40);
    cockpit.add_valet_cockpit(hero + 1, /*level=*/5, /*immediate=*/true, /*hp=*/12, /*max_hp=*/50);
    cockpit.show_dp(150, /*immediate=*/true);
    caption_owner = std::make_shared<int>(0);
    cockpit.show_caption("Cave of Trials", "The slime's lair", caption_owner, /*drawer=*/0);
    cockpit.show_caption("Floor cleared", std::nullopt, caption_owner, /*drawer=*/1);
    return {};
}

// The scene core's HUD layers drawn from the root as its frame draws them.
void DrawHud(vessik::core::core_t& core) {
    gpu::Device* device = d3d_app->device;
    device->BeginScene();
    {
        const auto state = vessik::core::draw_device().open_2d_state();
        vessik::draw::context_t context;
        context.transform = vessik::core::scene_base_transform();
        context.filter = vessik::graphic::filter_2d();
        context.pixel_aligned = context.filter < 2;
        context.blend = 1;
        vessik::filter_guard filter({0, context.filter});
        vessik::blend_guard blend(-1, context.blend);
        core.draw_tree().call_each_ranged(context, Interface::kLogDrawOrder,
                                          Interface::kStableLogDrawOrder);
    }
    device->EndScene();
    gpu::FinishCurrentGlWork();
}

// How many nodes the HUD's draw walk visits.
int HudNodes(vessik::core::core_t& core) {
    int count = 0;
    core.draw_tree().walk([&count](vessik::draw::node_t& node) {
        if (node.priority_id() >= Interface::kLogDrawOrder &&
            node.priority_id() <= Interface::kStableLogDrawOrder)
            ++count;
    });
    return count;
}

void BM_BattleHudDraw_OpenGl(benchmark::State& state) {
    std::string error;
    std::vector<double> hud_frames, whole_frames;
    int hud_nodes = 0;
    double now = 20.0;
    const auto frame = [&](double step) {
        now += step;
        app::RunFrame(true);
        gpu::FinishCurrentGlWork();
    };
    TimedProgramSteps::Times startup;
    const bool started = RunProgramInProcess(
        [&] {
            for (int i = 0; i < 20; ++i) frame(0.1);
            if (!ClickTitleButton(kDungeonButton)) {
                error = "the title has no dungeon button";
                return;
            }
            for (int i = 0; i < 300 && PlayerPhase() == nullptr; ++i) frame(1.0 / 30);
            vessik::battle::system_t* system = PlayerPhase();
            if (system == nullptr) {
                error = "the sample cave did not reach the player's phase";
                return;
            }
            Interface::implement_t& implement = system->ui().implement();
            Interface::cockpit_t& cockpit = implement.cockpit();
            vessik::core::core_t* core = implement.core();
            std::uint64_t stamp = 0;
            std::shared_ptr<int> caption_owner;
            error = core == nullptr ? "the interface has no scene core"
                                    : FillHud(cockpit, stamp, caption_owner);
            if (!error.empty()) return;
            // The panels slide and fade in.
            for (int i = 0; i < 60; ++i) frame(1.0 / 60);
            hud_nodes = HudNodes(*core);
            int since_push = 0;
            for (auto _ : state) {
                if (++since_push == kRepushFrames) {
                    PushLogLines(cockpit, stamp);
                    since_push = 0;
                }
                const double ms = Milliseconds([&] { DrawHud(*core); });
                hud_frames.push_back(ms);
                state.SetIterationTime(ms / 1e3);
                whole_frames.push_back(Milliseconds([&] { frame(1.0 / 60); }));
            }
        },
        startup, now);
    if (!started) error = "the program did not start";
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["hud_median_ms"] = Percentile(hud_frames, 0.5);
    state.counters["hud_p90_ms"] = Percentile(hud_frames, 0.9);
    state.counters["frame_median_ms"] = Percentile(whole_frames, 0.5);
    state.counters["frame_p90_ms"] = Percentile(whole_frames, 0.9);
    state.counters["hud_nodes"] = hud_nodes;
}
BENCHMARK(BM_BattleHudDraw_OpenGl)->UseManualTime()->Iterations(150)->Unit(benchmark::kMillisecond);

}  // namespace
