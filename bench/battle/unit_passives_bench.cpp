// The passive test a battle makes per action: test_passive over a unit table
// of 200 entries in 50 kinds (4 entries of the asked kind, count 2 each),
// beside its bare baseline: a linear scan of a vector of the same
// (kind, record, count) entries.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/rules/passive_queries.h"
#include "data/rules/unit_passives.h"
#include "platform/win/byte_order.h"

namespace {

using vessik::data::passive_t;
using vessik::data::unordered_multimap_ex;

constexpr int kEntries = 200;
constexpr int kKinds = 50;
constexpr info::passive kAsked = 17;

struct records_t {
    std::array<std::array<std::uint8_t, 48>, kEntries> bytes{};
    records_t() {
        for (int n = 0; n < kEntries; ++n) {
            win::WriteLe32(bytes[n].data(), static_cast<std::uint32_t>(0x24000000 + n));
            win::WriteLe32(bytes[n].data() + 12, static_cast<std::uint32_t>(n % kKinds));
        }
    }
};

// The test never passes, so that every count of every entry is visited.
bool Never(const info::passiveinf_t& record) {
    return record.id() == 0;
}

void BM_TestPassive(benchmark::State& state) {
    const records_t records;
    unordered_multimap_ex table;
    for (int n = 0; n < kEntries; ++n) {
        const info::passiveinf_t record(records.bytes[n].data());
        table.emplace(record.kind(), std::pair{passive_t{record.id(), 0, record}, 2u});
    }
    for (auto _ : state) benchmark::DoNotOptimize(vessik::data::test_passive(kAsked, table, Never));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TestPassive);

void BM_TestPassiveBareBaseline(benchmark::State& state) {
    const records_t records;
    struct entry_t {
        info::passive kind;
        info::passiveinf_t record;
        std::uint32_t count;
    };
    std::vector<entry_t> entries;
    for (int n = 0; n < kEntries; ++n) {
        const info::passiveinf_t record(records.bytes[n].data());
        entries.push_back({record.kind(), record, 2u});
    }
    for (auto _ : state) {
        bool found = false;
        for (const entry_t& entry : entries)
            if (entry.kind == kAsked)
                for (std::uint32_t k = 0; k < entry.count && !found; ++k)
                    found = Never(entry.record);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TestPassiveBareBaseline);

}  // namespace
