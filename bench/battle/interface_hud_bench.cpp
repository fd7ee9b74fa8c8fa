// The battle HUD's per-frame work on the recording device: the radar's frame
// (advance and the one indexed draw of its markers and pings) with 300
// actors on a 30 x 20 room beside the same frame without actors (the floor
// picture alone), and 10,000 lines pushed into the message log (trim, pool,
// history and the scrolling log's line widgets) followed by the history's
// sort and dump.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "bench/battle/bench_unit_figure.h"
#include "bench/support/recording_device_folder.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "dungeon/grid.h"
#include "dungeon/layout_holder.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/radar.h"
#include "interface/message/dynamic_log.h"
#include "platform/gpu/image.h"

namespace {

namespace Interface = vessik::Interface;
namespace stratum = vessik::stratum;

// The 30 x 20 room has 600 cells, so the 300 actors of the larger run each get a cell of their own
// and fill the first ten rows. With more than 600, the row index wraps round and actors begin to
// share cells.
constexpr int kRoomWidth = 30;
constexpr int kRoomDepth = 20;
constexpr int kLogLines = 10000;

// Owns the process-wide state that a radar frame reads, as well as the floor, registry and radar
// built on one another in that order. The destructor undoes all of it, so two of these scenes must
// not overlap: the second would save the first one's screen values as if they were the original
// ones.
struct radar_scene_t {
    RecordingDeviceFolder folder{"hud_radar"};
    stratum::floor_seed_t seed{1, 2, 3, 4};
    std::unique_ptr<stratum::layout_holder_t> floor;
    std::unique_ptr<Interface::actor_registry_t> actors;
    std::unique_ptr<Interface::radar_t> radar;
    std::vector<std::shared_ptr<Interface::actor_t>> held;
    // Both copies are taken by member initialisers, which run before the constructor body
    // overwrites the screen rectangle and scale. Moving the assignments into an earlier member's
    // initialiser would save the wrong values.
    app::content_rect_t saved_rect = app::content_rect();
    double saved_scale = app::screen_scale();

    explicit radar_scene_t(int count) {
        app::content_rect() = {0, 0, 1280, 720};
        app::screen_scale() = 1.0;
        write_bench_unit_figure(folder.folder());
        // Sixteen opaque white pixels, encoded below as the 4 x 4 floor picture.
        const std::vector<std::uint32_t> white(16, 0xFFFFFFFFu);
        std::vector<std::uint8_t> picture;
        gpu::EncodeImage(gpu::ImageFileFormat::kPng, white.data(), 4, 4, /*alpha=*/true, &picture);
        write_bench_file(folder.folder() / "bmp" / "battle" / "radar.png", picture);
        // An actor table left loaded by an earlier scene is dropped before the first actor is made
        // here.
        Interface::unload_actor_table();
        floor = std::make_unique<stratum::layout_holder_t>();
        // The floor is given the address of the member seed, which is declared before the floor
        // and so outlives it.
        floor->create(&seed, nullptr, nullptr, stratum::fixed_room_builder{kRoomWidth, kRoomDepth});
        actors = std::make_unique<Interface::actor_registry_t>(nullptr, nullptr, floor.get());
        radar = std::make_unique<Interface::radar_t>(*actors, floor.get());
        radar->set_mode(2);
        for (int k = 0; k < count; ++k) {
            auto init = std::make_shared<Interface::unit_actor_init_t>();
            // Unit numbers start at 1, while every unit shares record 1.
            init->unit = static_cast<std::uint32_t>(k + 1);
            init->record_id = 1;
            // Inside the walls: the room starts two cells in.
            init->cell = {2 + k % kRoomWidth, 2 + (k / kRoomWidth) % kRoomDepth};
            // An actor that could not be made is left out, so the scene may hold fewer than
            // `count`.
            auto actor = actors->add_actor(init);
            if (!actor) continue;
            // Every kind of marker, the pinging ones among them.
            actor->marker().type = k % Interface::kRadarKinds;
            actor->marker().shown = true;
            held.push_back(std::move(actor));
        }
    }
    // Takes the scene down from user to used: the radar refers to the registry and the floor, and
    // the registry to the floor. The table and the grid are reset only once no object of the scene
    // is left.
    ~radar_scene_t() {
        radar.reset();
        held.clear();
        actors.reset();
        floor.reset();
        Interface::unload_actor_table();
        stratum::reset_grid_for_testing();
        app::content_rect() = saved_rect;
        app::screen_scale() = saved_scale;
    }

    // One timed frame: the radar advances by a sixtieth of a second, then draws between BeginScene
    // and EndScene.
    void frame() {
        vessik::advance_info_t info;
        info.dt = 1.0 / 60;
        info.advancing = true;
        radar->advance(info);
        // Without this the device's records would pile up over the iterations and their growth
        // would be measured too.
        folder.backend().ClearRecords();
        d3d_app->device->BeginScene();
        vessik::draw::context_t context;
        radar->draw(context);
        d3d_app->device->EndScene();
    }
};

// The scene is built before the loop, so writing files and creating actors stay out of the timing.
void run_radar(benchmark::State& state, int count) {
    radar_scene_t scene(count);
    if (!scene.folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    for (auto _ : state) scene.frame();
    // Counts in groups of four vertices, taken from what the last frame left behind; 1,200
    // vertices give 300.
    state.counters["markers"] = static_cast<double>(scene.radar->vertices().size() / 4);
}

void BM_RadarFrameOf300Actors(benchmark::State& state) {
    run_radar(state, 300);
}
BENCHMARK(BM_RadarFrameOf300Actors)->Unit(benchmark::kMicrosecond);

// The baseline: the floor picture of the same room without markers.
void BM_RadarFrameWithoutActors(benchmark::State& state) {
    run_radar(state, 0);
}
BENCHMARK(BM_RadarFrameWithoutActors)->Unit(benchmark::kMicrosecond);

void BM_MessageLogOf10000Lines(benchmark::State& state) {
    // Made ahead of the timing. The number runs modulo 1,250, so the 10,000 lines hold 1,250
    // different texts, each occurring eight times at a distance of 1,250 lines.
    std::vector<basic_string_t<char>> texts;
    for (int k = 0; k < kLogLines; ++k) {
        // One text in eight repeats, as the battle's lines do.
        const std::string text =
            "  The hero hits the slime for " + std::to_string(k % 1250) + " damage.\x81\x40 ";
        texts.emplace_back(text.c_str(), -1);
    }
    std::size_t dumped = 0;
    for (auto _ : state) {
        // Each iteration starts with an empty log. Building and destroying the core and the
        // interface is therefore part of the measured time. The core is declared first because the
        // interface holds pointers into it and must be destroyed before it.
        auto core = vessik::pre_shared::make<vessik::core::core_t>();
        Interface::interface_t ui(
            Interface::services_t{.advancers = &core->advancers(), .core = core.get()});
        Interface::cockpit_t& cockpit = ui.implement().cockpit();
        // The first argument falls from 3333 to 0, with up to three lines sharing a value: k = 0
        // and 1 give 3333, k = 2 to 4 give 3332. The history thus arrives in descending order with
        // ties.
        for (int k = 0; k < kLogLines; ++k)
            cockpit.add_log_line(static_cast<std::uint64_t>(kLogLines - k) / 3, texts[k], {});
        std::ostringstream out;
        cockpit.write_log_history(out);
        dumped = out.str().size();
    }
    // Runs after the loop, when the last interface and core are already gone.
    Interface::narrow_layout_token().reset();
    vessik::core::reset_scene_core_for_testing();
    state.SetItemsProcessed(state.iterations() * kLogLines);
    state.counters["dump_bytes"] = static_cast<double>(dumped);
}
BENCHMARK(BM_MessageLogOf10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
