// Filling an item list of 200 entries through can_add and add (each a walk
// over the entries for stacks of the same kind), beside its bare baseline:
// the same 200 items pushed into a vector after a linear scan for an equal
// id. Half the items are stackable potions of 20 kinds, half equipment.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/items/item_list.h"
#include "platform/win/byte_order.h"

namespace {

using vessik::data::item_list_t;
using vessik::data::item_list_value_t;
using vessik::data::item_t;

constexpr int kEntries = 200;
constexpr int kKinds = 20;

struct masters_t {
    std::array<std::array<std::uint8_t, 76>, kKinds * 2> records{};
    masters_t() {
        for (int k = 0; k < kKinds * 2; ++k) {
            std::uint8_t* record = records[k].data();
            const bool equipment = k >= kKinds;
            win::WriteLe32(record, static_cast<std::uint32_t>(0x21000100 + k));
            win::WriteLe32(record + 12, equipment ? 9u : 6u);
            win::WriteLe32(record + 24, 99);
        }
    }
};

std::vector<item_t> Items(const masters_t& masters) {
    std::vector<item_t> items;
    for (int n = 0; n < kEntries; ++n) {
        const int k = (n % 2 == 0) ? (n / 2) % kKinds : kKinds + (n / 2) % kKinds;
        item_t item = item_t::make(masters.records[k].data(), 2);
        if (!item.is_equipment()) item.count_or_owner = 3;
        items.push_back(item);
    }
    return items;
}

void BM_ItemListCanAddAndAdd(benchmark::State& state) {
    const masters_t masters;
    const std::vector<item_t> items = Items(masters);
    for (auto _ : state) {
        item_list_value_t value{{}, kEntries};
        item_list_t list(value);
        for (const item_t& item : items)
            if (list.can_add(item) == 0) list.add(item);
        benchmark::DoNotOptimize(value.items.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ItemListCanAddAndAdd);

void BM_ItemListBareBaseline(benchmark::State& state) {
    const masters_t masters;
    const std::vector<item_t> items = Items(masters);
    for (auto _ : state) {
        std::vector<item_t> list;
        for (const item_t& item : items) {
            bool found = false;
            for (const item_t& entry : list) found = found || entry.id == item.id;
            benchmark::DoNotOptimize(found);
            list.push_back(item);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ItemListBareBaseline);

}  // namespace
