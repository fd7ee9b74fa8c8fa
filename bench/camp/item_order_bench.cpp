// Organising an item list of 500 entries (merging stacks, then the stable
// sort), with the allocations one organising makes; the bare baseline is
// std::stable_sort over the same records by id.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "bench/support/allocation_count.h"
#include "camp/lists/item_order.h"
#include "data/items/item_list.h"

namespace {

using namespace vessik;

constexpr std::size_t kEntries = 500;
constexpr std::size_t kMasters = 40;

// Master records in memory: kinds 6 to 9, a list order, stacks of 10.
std::vector<std::array<std::uint8_t, 76>> make_masters() {
    std::vector<std::array<std::uint8_t, 76>> masters(kMasters);
    for (std::size_t k = 0; k < kMasters; ++k) {
        auto& record = masters[k];
        record.fill(0);
        const auto id = static_cast<std::int32_t>(0x02000000 + k);
        const auto kind = static_cast<std::int32_t>(6 + k % 4);
        const std::int32_t stack = 10;
        // Order runs against the id: record 0 gets 40 and record 39 gets 1.
        const auto order = static_cast<std::uint32_t>(kMasters - k);
        std::memcpy(record.data(), &id, 4);
        std::memcpy(record.data() + 12, &kind, 4);
        std::memcpy(record.data() + 24, &stack, 4);
        std::memcpy(record.data() + 64, &order, 4);
        record[68] = 0x01;
    }
    return masters;
}

std::vector<data::item_t> make_items(const std::vector<std::array<std::uint8_t, 76>>& masters) {
    std::vector<data::item_t> items(kEntries);
    for (std::size_t k = 0; k < kEntries; ++k) {
        // 7 and 40 share no factor, so 40 entries in a row meet every master once (0, 7, 14, 21,
        // 28, 35, 2 and so on). Over 500 entries each master comes up 12 or 13 times, scattered
        // through the list.
        const std::size_t m = (k * 7) % kMasters;
        data::item_t& item = items[k];
        item.id = static_cast<std::int32_t>(0x02000000 + m);
        // Points into the masters' storage, so that vector must outlive the items and their
        // copies.
        item.master = masters[m].data();
        // Remainders 1 and 2 are the masters of kinds 7 and 8.
        const bool equipment = m % 4 == 1 || m % 4 == 2;
        item.flags = 0x10 | (equipment ? data::kItemEquipment : 0u);
        // An owner for equipment, a count for the rest, which start at the full stack of 10. Entry
        // 18 (m = 6) is equipment with the owner id later passed to organise_items.
        item.count_or_owner = equipment ? (k % 9 == 0 ? 0x01000001 : 0) : 10;
        item.extra = static_cast<std::uint32_t>(k % 5);
    }
    return items;
}

void BM_OrganiseItems(benchmark::State& state) {
    const auto masters = make_masters();
    const auto items = make_items(masters);
    data::item_list_value_t value;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // Each iteration starts again from the unorganised list. This copy is timed, but its
        // allocations fall before the first count and are left out.
        value.items = items;
        data::item_list_t list(value);
        const std::uint64_t before = BenchAllocationCount();
        camp::organise_items(list, 0x01000001, {10.0, 10.0, 10.0, 10.0});
        allocations += BenchAllocationCount() - before;
        benchmark::DoNotOptimize(value.items.data());
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OrganiseItems);

void BM_OrganiseBaselineStableSortById(benchmark::State& state) {
    const auto masters = make_masters();
    const auto items = make_items(masters);
    std::vector<data::item_t> sorted;
    for (auto _ : state) {
        // The copy is timed here as well, as in the benchmark above.
        sorted = items;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const data::item_t& a, const data::item_t& b) { return a.id < b.id; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_OrganiseBaselineStableSortById);

}  // namespace
