// The scripts' item operations over full lists: the whole bag of 200
// entries moved into storage (beside its bare baseline, the same entries
// moved from one vector into another), 100 item labels, and DAT_FindItem
// and DAT_CanAllStorage called from Lua with 200 belongings and 1,000
// stored entries.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/support/lua_chunk.h"
#include "data/items/item_labels.h"
#include "data/items/item_ops.h"
#include "data/items/item_selection.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"

namespace {

using vessik::data::item_t;

constexpr int kKinds = 20;
constexpr int kBag = 200;
constexpr int kStored = 1000;

// Master records of 20 potion kinds (stacks of 99) and 20 equipment kinds.
struct masters_t {
    std::array<std::array<std::uint8_t, 76>, kKinds * 2> records{};
    masters_t() {
        for (int k = 0; k < kKinds * 2; ++k) {
            std::uint8_t* record = records[k].data();
            win::WriteLe32(record, static_cast<std::uint32_t>(0x21000100 + k));
            win::WriteLe32(record + 8, 0x21FFFFFFu);
            win::WriteLe32(record + 12, k >= kKinds ? 9u : 6u);
            win::WriteLe32(record + 24, 99);
        }
    }
};

std::vector<item_t> Items(const masters_t& masters, int count, int offset) {
    std::vector<item_t> items;
    for (int n = 0; n < count; ++n) {
        const int k = ((n + offset) % 2 == 0) ? (n / 2) % kKinds : kKinds + (n / 2) % kKinds;
        item_t item = item_t::make(masters.records[k].data(), 2);
        if (!item.is_equipment()) item.count_or_owner = 1 + n % 3;
        items.push_back(item);
    }
    return items;
}

void FillLists(const masters_t& masters, int stored) {
    vessik::data::clear_data_store_for_testing();
    vessik::data::sections().items.change() = {Items(masters, kBag, 0), vessik::data::kNoItemLimit};
    vessik::data::sections().strage.change() = {Items(masters, stored, 1),
                                                vessik::data::kNoItemLimit};
}

void BM_AllStorage200(benchmark::State& state) {
    const masters_t masters;
    for (auto _ : state) {
        state.PauseTiming();
        FillLists(masters, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(vessik::data::DAT_AllStorage(3));
    }
    vessik::data::clear_data_store_for_testing();
    state.SetItemsProcessed(state.iterations() * kBag);
}
BENCHMARK(BM_AllStorage200);

void BM_AllStorageBareBaseline(benchmark::State& state) {
    const masters_t masters;
    const std::vector<item_t> bag = Items(masters, kBag, 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<item_t> from = bag;
        std::vector<item_t> to;
        state.ResumeTiming();
        while (!from.empty()) {
            to.push_back(from.back());
            from.pop_back();
        }
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * kBag);
}
BENCHMARK(BM_AllStorageBareBaseline);

// Without a text table the names are empty: the label's own work remains.
void BM_ItemLabels100(benchmark::State& state) {
    const masters_t masters;
    std::vector<item_t> items = Items(masters, 100, 0);
    for (std::size_t n = 0; n < items.size(); n += 2) items[n].append = {4, 0};
    const vessik::data::item_label_options_t options{0, 5, 10, 3, 8, true, true, false};
    for (auto _ : state)
        for (const item_t& item : items)
            benchmark::DoNotOptimize(vessik::data::item_label_text(item, options));
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ItemLabels100);

// One chunk compiled once and called per iteration, over the filled lists.
void RunChunk(benchmark::State& state, const char* chunk) {
    const masters_t masters;
    FillLists(masters, kStored);
    RunLuaChunk(state, chunk);
    vessik::data::clear_data_store_for_testing();
}

void BM_FindItemFromLua(benchmark::State& state) {
    // The last stored entry's kind, looked for in the bag.
    RunChunk(state, "DAT_SelectStorage(-1) return DAT_FindItem()");
}
BENCHMARK(BM_FindItemFromLua);

void BM_CanAllStorageFromLua(benchmark::State& state) {
    RunChunk(state, "return DAT_CanAllStorage(3)");
}
BENCHMARK(BM_CanAllStorageFromLua);

}  // namespace
