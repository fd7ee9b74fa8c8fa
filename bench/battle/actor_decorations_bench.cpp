// One frame of 100 actors gliding over the floor with their HP footers and
// condition icons, on the recording device: the scene's advance (glides,
// figures, gauges, icon flips) and its 2-D draw (each footer and icon set
// projects its actor and draws its widgets). Beside it the same frame of the
// bare actors without decorations, and the bare projections the decorations
// make, so that the figures split into the decorations' own cost and their
// projections.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/battle/bench_unit_figure.h"
#include "bench/support/recording_device_folder.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "figure/figure.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/screen_point.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "platform/gpu/math.h"

namespace {

namespace Interface = vessik::Interface;

constexpr int kActors = 100;
// A footer projects the actor's feet; an icon set its feet, head and two
// points of its size.
constexpr int kProjectionsPerActor = 1 + 4;

// A camera over the 10 x 10 cells the actors start on.
void Aim() {
    vessik::render::view_record_t& view = vessik::render::shared_view_record();
    view.viewport = {0, 0, 1280, 720, 0, 1};
    const gpu::Matrix look = gpu::MatrixLookAtLH({25, 80, -40}, {25, 0, 25}, {0, 1, 0});
    const gpu::Matrix projection =
        gpu::MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 1280.0f / 720.0f, 1, 1000);
    view.view_projection = gpu::MatrixMultiply(look, projection);
    if (++view.version == 0) view.version = 1;
}

struct decorated_actors_t {
    RecordingDeviceFolder folder{"actor_decorations"};
    std::shared_ptr<vessik::core::core_t> core = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::interface_t> ui;
    std::vector<std::shared_ptr<Interface::actor_t>> actors;

    explicit decorated_actors_t(bool decorated) {
        write_bench_unit_figure(folder.folder());
        Interface::unload_actor_table();
        ui = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &core->advancers(), .core = core.get()});
        for (int k = 0; k < kActors; ++k) {
            auto init = std::make_shared<Interface::unit_actor_init_t>();
            init->unit = static_cast<std::uint32_t>(k + 1);
            init->record_id = 1;
            init->kind = 8;
            init->cell = {k % 10, k / 10};
            Interface::command_t add =
                Interface::actor_command(Interface::command_kind_t::add_actor, init->unit);
            add.data = init;
            ui->push(Interface::role_t::setup, std::move(add));
            const auto actor = ui->implement().actors().find_actor(init->unit);
            actors.push_back(actor);
            if (!actor) continue;
            if (actor->figure() != nullptr)
                vessik::ptr_container::push_weak(core->advancers(), actor->figure()->implement);
            if (decorated) {
                actor->set_footer_text_hp("unit", 0, 40.0 + k % 20, 60.0);
                actor->set_conditions({1100, 1101}, {});
            }
        }
        for (int k = 0; k < kActors; ++k)
            ui->driver_a().push(ui->fly(static_cast<std::uint32_t>(k + 1), {k % 10, 1000}, 1e9));
        Aim();
    }
    ~decorated_actors_t() {
        actors.clear();
        ui.reset();
        core.reset();
        vessik::core::reset_scene_core_for_testing();
        Interface::unload_actor_table();
        vessik::render::shared_view_record() = {};
    }
    void frame() {
        vessik::advance_info_t info;
        info.dt = 1.0 / 60;
        info.running = info.advancing = info.is_top = true;
        core->advancers().call_each_sorted(info);
        vessik::draw_state_t context;
        core->draw_tree().call_each_prepare(context);
        gpu::Device& device = *d3d_app->device;
        device.BeginScene();
        core->draw_tree().call_each(context);
        device.EndScene();
        folder.backend().ClearRecords();
    }
};

void Frames(benchmark::State& state, bool decorated) {
    decorated_actors_t scene(decorated);
    if (!scene.folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    for (auto _ : state) scene.frame();
    state.counters["per_actor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kActors,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["projections_per_frame"] = decorated ? kActors * kProjectionsPerActor : 0;
}

void BM_HundredDecoratedActorsFrame(benchmark::State& state) {
    Frames(state, /*decorated=*/true);
}
BENCHMARK(BM_HundredDecoratedActorsFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same gliding actors without footers or icons.
void BM_HundredBareActorsFrame(benchmark::State& state) {
    Frames(state, /*decorated=*/false);
}
BENCHMARK(BM_HundredBareActorsFrame)->Unit(benchmark::kMicrosecond);

// The projections alone: as many as the decorations make in one frame.
void BM_DecorationProjections(benchmark::State& state) {
    Aim();
    std::vector<gpu::Vector3> points;
    for (int k = 0; k < kActors * kProjectionsPerActor; ++k)
        points.push_back({static_cast<float>(k % 50), static_cast<float>(k % 7), 25.0f});
    for (auto _ : state)
        for (const gpu::Vector3& point : points)
            benchmark::DoNotOptimize(Interface::screen_point(point));
    state.counters["per_projection"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(points.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    vessik::render::shared_view_record() = {};
}
BENCHMARK(BM_DecorationProjections)->Unit(benchmark::kMicrosecond);

}  // namespace
