// The AI controllers of a battle's units through a save and a load: 100
// controllers, each with a full trail and visited-exit list, a held item, a
// condition engine, target cells and ten used skills, written as the arrays
// of one document, then read back (the document parsed and every controller
// rebuilt and stirred). The parse alone is measured beside the load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/units/unit_controllers.h"
#include "data/save/save_packer.h"
#include "vlib/doc_reader.h"

namespace {

namespace logic = vessik::battle::logic;

// Builds controllers with fixed, repeatable contents and times them in both directions.
// MakeControllers fills them and SaveAll packs them into one document, one child array per
// controller in list order. The save benchmark repeats that packing, while the parse and load
// benchmarks pack once before the loop and reread the same bytes. A load pass includes a parse, so
// the difference between those two figures is the cost of rebuilding the controllers.
constexpr int kControllers = 100;

// Contents depend only on k, so each run saves the same data. Seeds, cells and the held item's id
// shift with k, which keeps the controllers from being identical.
std::vector<std::unique_ptr<logic::ai_t>> MakeControllers() {
    std::vector<std::unique_ptr<logic::ai_t>> controllers;
    for (int k = 0; k < kControllers; ++k) {
        auto ai = std::make_unique<logic::ai_t>(logic::engine_of(0x9E3779B97F4A7C15ull + k),
                                                k % 2 == 0 ? 0x02u : 0x0100u);
        for (std::int32_t cell = 0; cell < 8; ++cell) ai->trail.push_back(k * 64 + cell);
        for (std::int32_t cell = 0; cell < 5; ++cell) ai->visited_exits.push_back(k * 32 + cell);
        ai->target_cells = {k, k + 1, k + 2};
        ai->held_item = std::make_unique<logic::held_item_t>(
            logic::held_item_t{logic::engine_of(0x1234567800000000ull + k), 0x21000010 + k});
        ai->condition_engine = std::make_unique<vessik::battle::engine64_t>(ai->ai_engine);
        ai->tracking_used_skills = true;
        // Ten different ids, 0x10000100 to 0x10000109, so none is lost as a duplicate.
        for (std::int32_t skill = 0; skill < 10; ++skill)
            ai->used_skills.insert(0x10000100 + skill);
        ai->remembered_turn = 500 + k;
        ai->struck_by = 0x0101;
        controllers.push_back(std::move(ai));
    }
    return controllers;
}

std::vector<std::uint8_t> SaveAll(const std::vector<std::unique_ptr<logic::ai_t>>& controllers) {
    vessik::data::packer_t root;
    for (const auto& ai : controllers) {
        // Opened on the root and destroyed at the end of each turn, so one controller's array is
        // closed before the next one opens, and the last before finish is called.
        vessik::data::packer_t array(root);
        ai->save(array);
    }
    return root.finish();
}

void BM_SaveAiControllers(benchmark::State& state) {
    const auto controllers = MakeControllers();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The document is created and freed within the pass, so its allocations are part of the
        // figure.
        const std::vector<std::uint8_t> document = SaveAll(controllers);
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // Counts controllers rather than documents: 100 items a pass, the same as in the other two
    // benchmarks.
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_SaveAiControllers);

void BM_ParseAiControllerArrays(benchmark::State& state) {
    const std::vector<std::uint8_t> document = SaveAll(MakeControllers());
    for (auto _ : state) {
        // Set back to the document's first byte on each pass, since the bytes are parsed afresh.
        const std::uint8_t* pos = document.data();
        const doc_node_t root = doc_open(pos, document.data() + document.size(), false);
        benchmark::DoNotOptimize(root.size());
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_ParseAiControllerArrays);

void BM_LoadAiControllers(benchmark::State& state) {
    const std::vector<std::uint8_t> document = SaveAll(MakeControllers());
    for (auto _ : state) {
        const std::uint8_t* pos = document.data();
        const doc_node_t root = doc_open(pos, document.data() + document.size(), false);
        std::vector<std::unique_ptr<logic::ai_t>> loaded;
        // Sized from the parsed root, so the vector does not regrow while the controllers are
        // added.
        loaded.reserve(root.size());
        // Index k reads back the array SaveAll wrote k-th.
        for (std::size_t k = 0; k < root.size(); ++k)
            loaded.push_back(std::make_unique<logic::ai_t>(root.at(k)));
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetItemsProcessed(state.iterations() * kControllers);
}
BENCHMARK(BM_LoadAiControllers);

}  // namespace
