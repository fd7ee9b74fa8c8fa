// One frame of 100 actors gliding over the floor at once: the cost of each
// actor's advance (its figure's step, which steps the glide attached to it:
// the actor's lookup, the new place and the figure's placement), beside the
// bare advance of the same figures standing still. Footers and condition
// icons are not on the actors yet.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/data_folder.h"
#include "core/advance_info.h"
#include "core/node.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "tools/record_recipe.h"

namespace {

namespace Interface = vessik::Interface;

constexpr int kActors = 100;

struct moving_actors_t {
    DataFolder folder;
    vessik::advancer::container_t advancers;
    std::unique_ptr<Interface::interface_t> ui;
    std::vector<std::shared_ptr<Interface::actor_t>> actors;

    moving_actors_t() {
        std::string error;
        const auto table = tools::WriteRecordRecipe(
            "table btActor\nrecord\nid 1\nkind_letter 83\nnumber 7\nscale 1\n", error);
        if (table) folder.Write("btActor", *table);
        Interface::unload_actor_table();
        ui = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &advancers});
        for (int k = 0; k < kActors; ++k) {
            auto init = std::make_shared<Interface::unit_actor_init_t>();
            init->unit = static_cast<std::uint32_t>(k + 1);
            init->record_id = 1;
            init->cell = {k % 10, k / 10};
            Interface::command_t add =
                Interface::actor_command(Interface::command_kind_t::add_actor, init->unit);
            add.data = init;
            ui->push(Interface::role_t::setup, std::move(add));
            actors.push_back(ui->implement().actors().find_actor(init->unit));
            // The figure advances in the scene, as its 3-D host has it.
            if (actors.back() && actors.back()->figure() != nullptr)
                vessik::ptr_container::push_weak(advancers, actors.back()->figure()->implement);
        }
    }
    ~moving_actors_t() {
        actors.clear();
        ui.reset();
        Interface::unload_actor_table();
    }
    // Each actor starts a glide to the far side of the floor that outlasts
    // the run.
    void start_moves() {
        for (int k = 0; k < kActors; ++k)
            ui->driver_a().push(ui->fly(static_cast<std::uint32_t>(k + 1), {k % 10, 1000}, 1e9));
    }
    static vessik::advance_info_t frame() {
        vessik::advance_info_t info;
        info.dt = 1.0 / 60;
        info.running = info.advancing = info.is_top = true;
        return info;
    }
};

void BM_HundredMovingActorsAdvance(benchmark::State& state) {
    moving_actors_t scene;
    scene.start_moves();
    const vessik::advance_info_t info = moving_actors_t::frame();
    for (auto _ : state) scene.advancers.call_each_sorted(info);
    state.counters["per_actor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kActors,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HundredMovingActorsAdvance)->Unit(benchmark::kMicrosecond);

// The baseline: the same figures advancing without a glide.
void BM_HundredStandingActorsAdvance(benchmark::State& state) {
    moving_actors_t scene;
    const vessik::advance_info_t info = moving_actors_t::frame();
    for (auto _ : state) scene.advancers.call_each_sorted(info);
    state.counters["per_actor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kActors,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HundredStandingActorsAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace
