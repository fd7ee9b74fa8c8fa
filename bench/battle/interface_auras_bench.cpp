// Sixty frames of 50 actors carrying three auras each (the watery and red
// sprays and the twinkle's kept energy ball): the cost of a frame of the
// auras' advance together with the effect engine's update of what they
// emitted, and the particles alive at its end; beside the bare effect
// update of the same actors without auras.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/battle/bench_unit_figure.h"
#include "bench/support/data_folder.h"
#include "core/advance_info.h"
#include "core/node.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/aura/auras.h"
#include "interface/aura/presentation_tables.h"
#include "interface/commands/implement.h"
#include "tools/record_recipe.h"

namespace {

namespace Interface = vessik::Interface;

constexpr int kActors = 50;
constexpr int kFrames = 60;
constexpr std::int32_t kKinds[] = {2, 4, 5};

struct aura_scene_t {
    DataFolder folder;
    std::shared_ptr<vessik::core::core_t> core = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::implement_t> implement;
    std::vector<std::shared_ptr<Interface::actor_t>> actors;

    explicit aura_scene_t(bool with_auras) {
        write_bench_unit_figure(folder.root());
        std::string error;
        if (const auto table = tools::WriteRecordRecipe(
                "table btSingly\n"
                "record\nid 36\nheight nan\nsize nan\nbody_height nan\nbody_size 0.5\n"
                "record\nid 38\neffect 683\nheight nan\nsize nan\nbody_height nan\n"
                "body_size 0.6\n"
                "record\nid 90\nheight nan\nsize nan\nbody_height nan\nbody_size 0.5\n",
                error))
            folder.Write("btSingly", *table);
        Interface::unload_actor_table();
        Interface::unload_presentation_tables();
        reset_effect_list_for_testing();
        implement = std::make_unique<Interface::implement_t>(
            Interface::services_t{.advancers = &core->advancers(), .core = core.get()});
        for (int k = 0; k < kActors; ++k) {
            auto init = std::make_shared<Interface::unit_actor_init_t>();
            init->unit = static_cast<std::uint32_t>(k + 1);
            init->record_id = 1;
            init->cell = {k % 10, k / 10};
            init->unit_flag = 1;
            actors.push_back(implement->actors().add_actor(init));
            if (!with_auras || !actors.back()) continue;
            for (const std::int32_t kind : kKinds)
                actors.back()->set_aura(*core, {kind, 1.0f, 1.0f}, true);
        }
    }
    ~aura_scene_t() {
        actors.clear();
        implement.reset();
        reset_effect_list_for_testing();
        Interface::unload_presentation_tables();
        Interface::unload_actor_table();
    }
    void frames() {
        vessik::advance_info_t info;
        info.dt = 1.0 / 60;
        info.running = info.advancing = info.is_top = true;
        for (int frame = 0; frame < kFrames; ++frame) {
            core->advancers().call_each(info);
            UpdateAllEffects(info.dt);
        }
    }
};

// The particles alive after the run: what the sprays and the kept balls
// emitted and the engine has not retired yet.
std::size_t live_billboards() {
    std::size_t count = 0;
    for (CEffect* effect : g_effects)
        if (const auto* manager = dynamic_cast<const CVertexMgr*>(effect))
            for (const CBillboard* billboard : manager->billboards())
                if (billboard != nullptr) ++count;
    return count;
}

void run(benchmark::State& state, bool with_auras) {
    std::size_t particles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto scene = std::make_unique<aura_scene_t>(with_auras);
            state.ResumeTiming();
            scene->frames();
            state.PauseTiming();
            particles = live_billboards();
        }
        state.ResumeTiming();
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["particles_after"] = static_cast<double>(particles);
}

void BM_FiftyActorsThreeAurasSixtyFrames(benchmark::State& state) {
    run(state, true);
}
// A fixed count of runs: each builds its scene outside the timing, which
// would otherwise be repeated until the timed frames add up.
BENCHMARK(BM_FiftyActorsThreeAurasSixtyFrames)->Unit(benchmark::kMillisecond)->Iterations(20);

// The baseline: the same actors and effect updates without auras.
void BM_FiftyActorsNoAurasSixtyFrames(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_FiftyActorsNoAurasSixtyFrames)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
