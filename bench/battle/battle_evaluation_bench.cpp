// The computer units' evaluation of effects through the cached call: one
// pass over 32 candidates (a fresh cache each pass, the prior handed on as
// the turn logic does), the same questions answered from a full cache, and
// the bare evaluator calls as the baseline. Items are candidates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/ai/ai_evaluation.h"
#include "battle/ai/effect_evaluators.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "bench/battle/bench_npc_unit.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/rules/param_store.h"
#include "data/save/data_store.h"
#include "dungeon/layout.h"
#include "tools/doc_json_reader.h"
#include "tools/record_recipe.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr int kCandidates = 32;
constexpr std::int32_t kAlert = 0x10800901;      // kind 31
constexpr std::int32_t kUsageRate = 0x10800902;  // kind 65, its table under 0x10000902

// Holds one evaluating unit and 32 candidates around it on a generated floor. Every early return
// in the constructor leaves the user null, which is what the benchmarks test before they run.
struct evaluation_fixture_t {
    DataFolder folder;
    battle::system_t* system = nullptr;
    std::shared_ptr<unit::unit_t> user;
    std::vector<std::shared_ptr<unit::unit_t>> candidates;

    evaluation_fixture_t() {
        std::string error;
        for (const std::string recipe : {"table btSkill\nrecord\nid 0x10800901\neffect_kind 31\n"
                                         "record\nid 0x10800902\neffect_kind 65\n",
                                         "table btUnit\nrecord\nid 300\nkind 1\nsize 1\n"}) {
            const auto bytes = tools::WriteRecordRecipe(recipe, error);
            if (!bytes) return;
            // The table's name is cut from the recipe's first line: "table " takes 6 characters
            // and the newline of "table btSkill" stands at 13, so 7 characters remain, "btSkill".
            folder.Write(recipe.substr(6, recipe.find('\n') - 6), *bytes);
        }
        std::vector<std::uint8_t> params;
        // The key is 0x10000902 written in decimal, the id under which the usage-rate effect has
        // its table.
        if (!json_to_doc(R"({"268437762": {"usage-rate": {"distance": [0, 0.1, 0.2, 0.4],
                               "friendly-unit": [0.5, "x", 0.25], "trap": 0.5,
                               "ignited-trap": 1}}})",
                         {}, params, error))
            return;
        // All the tables have to be in the folder by now, because the battle start and the lookup
        // of unit 300 below come after it.
        folder.Write("btParam", params);
        battle::_BTL_Initialize(false, false);
        system = battle::current_system();
        if (system == nullptr ||
            !system->load_stratum_by_size(40, 30, basic_string_t<char>("room", 4), 0, false))
            return;
        const auto* layout = system->floor_holder().layout();
        const vessik::stratum::point_t centre{layout->width() / 2, layout->height() / 2};
        // Gathers the cells with a floor in the 9 x 9 square about the centre, the centre left out
        // for the user, so 80 at most. They come row by row from y = -4: on fully open ground the
        // first 32 are three whole rows (27) and five cells of the row y = -1.
        std::vector<vessik::stratum::point_t> cells;
        for (int y = -4; y <= 4; ++y)
            for (int x = -4; x <= 4; ++x)
                if (const vessik::stratum::point_t cell{centre.x + x, centre.y + y};
                    (x != 0 || y != 0) && layout->cell_at(cell).floor != 0)
                    cells.push_back(cell);
        if (cells.size() < kCandidates) return;
        const auto make = [&](vessik::stratum::point_t cell, std::uint32_t flags) {
            auto made = std::make_shared<bench_npc_t>(
                unit::unit_t::args_new(system, system->serial_counter, info::find_unitinf(300),
                                       {cell.x, cell.y}, 4, system->seed, flags));
            system->units[made->id()] = made;
            return made;
        };
        // Made only once enough cells are known, so a user that isn't null comes with the full set
        // of candidates. Its flags differ from theirs.
        user = make(centre, 0x0100u);
        for (int k = 0; k < kCandidates; ++k) candidates.push_back(make(cells[k], 0x02u));
    }
    // The fixture's own references to the units go first, then the battle that also holds them in
    // its unit table, and last the parameter, save and scene stores, so that the next benchmark
    // starts from a clean state.
    ~evaluation_fixture_t() {
        candidates.clear();
        user.reset();
        battle::_BTL_Release();
        info::release_param_store();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
};

// One pass as the turn logic makes it: a fresh cache, the first non-zero
// outcome handed on as the prior.
void Pass(evaluation_fixture_t& fixture, const info::skillinf_t& effect,
          logic::evaluator_t evaluator, logic::evaluation_cache_t& cache) {
    // Without this, passes after the first would find the earlier answers and time cache hits
    // instead of evaluations.
    cache.clear();
    std::int32_t prior = 0;
    for (const auto& candidate : fixture.candidates) {
        const std::int32_t code =
            logic::evaluate_cached(*fixture.user, candidate.get(), effect, cache, evaluator, prior);
        // Set once and then kept: after verdicts of not applicable, useful and some third kind,
        // the candidates that follow get a prior of 1. Had the third kind come before the useful
        // one, they would get 2.
        if (prior == 0 && code != logic::kVerdictNotApplicable)
            prior = code == logic::kVerdictUseful ? 1 : 2;
    }
}

void BM_EvaluateCachedPass(benchmark::State& state) {
    evaluation_fixture_t fixture;
    if (!fixture.user) return state.SkipWithError("no floor");
    // Argument 0 picks the alert effect (kind 31), argument 1 the usage rate (kind 65) that has a
    // parameter table.
    const std::int32_t id = state.range(0) == 0 ? kAlert : kUsageRate;
    const info::skillinf_t effect = info::skillinf_by_id(id);
    // Looked up once outside the timed loop, so the figures leave out the choice of evaluator.
    const logic::evaluator_t evaluator = logic::evaluator_of(effect.effect_kind());
    logic::evaluation_cache_t cache;
    for (auto _ : state) {
        Pass(fixture, effect, evaluator, cache);
        benchmark::DoNotOptimize(cache);
    }
    state.SetLabel(state.range(0) == 0 ? "alert" : "usage rate");
    // Counts 32 items a pass in all three benchmarks, which makes their item rates directly
    // comparable.
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_EvaluateCachedPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same questions again within the pass: every answer from the cache.
void BM_EvaluateCachedHits(benchmark::State& state) {
    evaluation_fixture_t fixture;
    if (!fixture.user) return state.SkipWithError("no floor");
    const info::skillinf_t effect = info::skillinf_by_id(kAlert);
    const logic::evaluator_t evaluator = logic::evaluator_of(effect.effect_kind());
    logic::evaluation_cache_t cache;
    // Fills the cache before timing starts; the loop below never clears it.
    Pass(fixture, effect, evaluator, cache);
    for (auto _ : state) {
        for (const auto& candidate : fixture.candidates)
            benchmark::DoNotOptimize(logic::evaluate_cached(*fixture.user, candidate.get(), effect,
                                                            cache, evaluator, 0));
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_EvaluateCachedHits)->Unit(benchmark::kMicrosecond);

// Baseline: the alert evaluator called bare, without mask test or cache.
void BM_AlertEvaluatorBare(benchmark::State& state) {
    evaluation_fixture_t fixture;
    if (!fixture.user) return state.SkipWithError("no floor");
    const info::skillinf_t effect = info::skillinf_by_id(kAlert);
    const logic::evaluator_t evaluator = logic::evaluator_of(effect.effect_kind());
    // Runs the alert effect only, so the cached pass to set beside it is the one with argument 0.
    // The prior stays 0 for every candidate here, while that pass may hand on 1 or 2.
    for (auto _ : state) {
        for (const auto& candidate : fixture.candidates)
            benchmark::DoNotOptimize(evaluator(*fixture.user, *candidate, effect, 0));
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_AlertEvaluatorBare)->Unit(benchmark::kMicrosecond);

}  // namespace
