// The game data store's save and load: a store of 1,000 items and 200
// valets saved with every section stale (all encoded) and again unchanged
// (every section's bytes reused), beside copying the finished document's
// bytes, the floor a save of unchanged sections can reach; and a load
// followed by decoding every section.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

using namespace vessik::data;

void FillStore() {
    clear_data_store_for_testing();
    reset_sections();
    item_list_value_t& items = sections().items.change();
    for (std::int32_t k = 0; k < 1000; ++k) {
        item_t item;
        item.id = 0x21000000 + k;
        if (k % 3 == 0) {
            item.flags = kItemEquipment | 0x10;
            item.count_or_owner = 0x22000000 + k % 7;
            item.append = {k, 0};
        } else {
            item.flags = 0x10;
            item.count_or_owner = 1 + k % 50;
        }
        items.items.push_back(item);
    }
    valet_map_t& valets = sections().dvalet.change();
    id_value_map_value_t& experience = sections().bexp.change();
    for (std::int32_t k = 0; k < 200; ++k) {
        valets[0x22000000 + k] = {k % 99 + 1, k % 99 + 1, k * 1000, {0, k, 2 * k, 3 * k}, 0};
        experience[0x22000000 + k] = k * 1000;
    }
    for (std::uint32_t k = 0; k < 300; ++k) set_ivalue(k, static_cast<std::int32_t>(k * 7));
}

void MarkAllStale() {
    data_sections_t& s = sections();
    s.ivalue.mark_changed();
    s.items.mark_changed();
    s.dvalet.mark_changed();
    s.bexp.mark_changed();
    s.pc.mark_changed();
    s.rdrp.mark_changed();
}

void BM_DataStoreFirstSave(benchmark::State& state) {
    FillStore();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        MarkAllStale();
        out.clear();
        data_save_writer(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    clear_data_store_for_testing();
}
BENCHMARK(BM_DataStoreFirstSave);

void BM_DataStoreSecondSave(benchmark::State& state) {
    FillStore();
    std::vector<std::uint8_t> out;
    data_save_writer(out);
    for (auto _ : state) {
        out.clear();
        data_save_writer(out);
        benchmark::DoNotOptimize(out.data());
    }
    clear_data_store_for_testing();
}
BENCHMARK(BM_DataStoreSecondSave);

// Baseline of the second save: the finished document copied whole.
void BM_DataStoreSecondSaveBaselineCopy(benchmark::State& state) {
    FillStore();
    std::vector<std::uint8_t> document;
    data_save_writer(document);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.assign(document.begin(), document.end());
        benchmark::DoNotOptimize(out.data());
    }
    clear_data_store_for_testing();
}
BENCHMARK(BM_DataStoreSecondSaveBaselineCopy);

void BM_DataStoreLoadAndDecodeAll(benchmark::State& state) {
    FillStore();
    std::vector<std::uint8_t> document;
    data_save_writer(document);
    for (auto _ : state) {
        data_save_reader(document.data(), document.data() + document.size());
        for_each_cached_section(sections(), [](const char*, auto& section) {
            benchmark::DoNotOptimize(&section.get());
        });
    }
    clear_data_store_for_testing();
}
BENCHMARK(BM_DataStoreLoadAndDecodeAll);

}  // namespace
