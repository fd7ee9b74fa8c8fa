// The delivery counter's take-all of 100 delivery entries into a storage of
// 500 entries two short of its limit, half of them partial stacks of the
// delivered kinds: the trial on copies of both lists (whether the row is
// enabled and everything fits) and the move itself, with the allocations
// each makes. The bare baseline copies both vectors and appends the
// delivered entries to the stored ones.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/support/allocation_count.h"
#include "data/items/item_list.h"
#include "platform/win/byte_order.h"

namespace {

using vessik::data::item_list_t;
using vessik::data::item_list_value_t;
using vessik::data::item_t;

constexpr int kStored = 500;
constexpr int kDelivered = 100;
constexpr int kKinds = 20;

struct masters_t {
    std::array<std::array<std::uint8_t, 76>, kKinds * 2> records{};
    masters_t() {
        for (int k = 0; k < kKinds * 2; ++k) {
            std::uint8_t* record = records[k].data();
            const bool equipment = k >= kKinds;
            win::WriteLe32(record, static_cast<std::uint32_t>(0x21000100 + k));
            win::WriteLe32(record + 12, equipment ? 7u : 6u);
            win::WriteLe32(record + 24, equipment ? 1u : 99u);
            record[68] = 0x01;
        }
    }
};

// The lists: the storage holds stacks of 50 of each ordinary kind and
// equipment; the box half ordinary stacks of 10, half equipment.
struct lists_t {
    item_list_value_t storage;
    item_list_value_t delivery;
    explicit lists_t(const masters_t& masters) {
        for (int n = 0; n < kStored; ++n) {
            const int k = n % (kKinds * 2);
            item_t item = item_t::make(masters.records[k].data(), 2);
            if (!item.is_equipment()) item.count_or_owner = 50;
            storage.items.push_back(item);
        }
        storage.limit = kStored + 2;
        for (int n = 0; n < kDelivered; ++n) {
            const int k = n % (kKinds * 2);
            item_t item = item_t::make(masters.records[k].data(), 2);
            if (!item.is_equipment()) item.count_or_owner = 10;
            delivery.items.push_back(item);
        }
        delivery.limit = 0xFFFFFFFFu;
    }
};

template <typename Body>
void Measure(benchmark::State& state, Body body) {
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = BenchAllocationCount();
        body();
        allocations += BenchAllocationCount() - before;
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kDelivered);
}

void BM_TakeAllTrial(benchmark::State& state) {
    const masters_t masters;
    lists_t lists(masters);
    const item_list_t storage(lists.storage);
    const item_list_t delivery(lists.delivery);
    Measure(state, [&] {
        std::size_t moved = 0;
        benchmark::DoNotOptimize(storage.can_move_all(delivery, &moved));
        benchmark::DoNotOptimize(moved);
    });
}
BENCHMARK(BM_TakeAllTrial);

void BM_TakeAllMove(benchmark::State& state) {
    const masters_t masters;
    const lists_t lists(masters);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lists_t fresh = lists;
        state.ResumeTiming();
        const std::uint64_t before = BenchAllocationCount();
        item_list_t storage(fresh.storage);
        item_list_t delivery(fresh.delivery);
        benchmark::DoNotOptimize(storage.move_all(delivery));
        allocations += BenchAllocationCount() - before;
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kDelivered);
}
BENCHMARK(BM_TakeAllMove);

void BM_TakeAllBareBaseline(benchmark::State& state) {
    const masters_t masters;
    const lists_t lists(masters);
    Measure(state, [&] {
        std::vector<item_t> storage = lists.storage.items;
        std::vector<item_t> delivery = lists.delivery.items;
        storage.insert(storage.end(), delivery.begin(), delivery.end());
        benchmark::DoNotOptimize(storage.data());
    });
}
BENCHMARK(BM_TakeAllBareBaseline);

}  // namespace
