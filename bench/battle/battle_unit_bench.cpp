// The questions a battle asks a unit in nearly every step: whether it has a
// passive of a kind (asked first of its static table of 40 entries in 20
// kinds, then its conditions (8 entries), then the floor's appended
// conditions), found and not found, with allocations per question; and its
// computed stats with the base stats cached.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "battle/units/unit_object.h"
#include "bench/support/allocation_count.h"
#include "platform/win/byte_order.h"

namespace {

namespace unit = vessik::battle::unit;
namespace data = vessik::data;

// With 40 entries over 20 kinds each static kind appears twice, so the static table has duplicate
// keys to walk.
constexpr int kStaticEntries = 40;
constexpr int kStaticKinds = 20;
constexpr int kConditionEntries = 8;
// The constructor gives the conditions kinds 100 to 107, so this is the last of the eight. The
// static kinds stop at 20, so the static table can't answer for it.
constexpr info::passive kHit = 107;   // a condition kind
constexpr info::passive kMiss = 999;  // in no table

// Owns the raw bytes of the unit's record and of the passives' records. The unit is built from
// pointers into these arrays, so a bytes_t is declared before the unit and goes after it.
struct bytes_t {
    std::array<std::uint8_t, 76> unit{};
    // Entries 0 to 39 back the static passives and entries 40 to 47 the conditions.
    std::array<std::array<std::uint8_t, 48>, kStaticEntries + kConditionEntries> passives{};
    bytes_t() {
        win::WriteLe32(unit.data(), 0x2100F000);
        win::WriteLe32(unit.data() + 12, 1);  // a unit
        const float hp = 120.0f;
        // The float goes in as its four bytes, since the array holds plain bytes and no float
        // object to assign to.
        std::memcpy(unit.data() + 44, &hp, 4);
        // Gives each record a number of its own, from 0x2C000000 to 0x2C00002F.
        for (std::size_t n = 0; n < passives.size(); ++n)
            win::WriteLe32(passives[n].data(), static_cast<std::uint32_t>(0x2C000000 + n));
    }
};

class bench_unit_t final : public unit::unit_t {
public:
    explicit bench_unit_t(bytes_t& bytes) : unit_t(args_of(bytes)) {
        // The kind wraps every 20 entries: entries 0 and 20 are both of kind 1, entries 19 and 39
        // both of kind 20.
        for (int n = 0; n < kStaticEntries; ++n)
            statics_.emplace(
                n % kStaticKinds + 1,
                std::pair{data::passive_t{0, 0, info::passiveinf_t(bytes.passives[n].data())}, 1u});
        // Takes up the record bytes where the static entries end, so the condition of kind 100
        // uses passives[40] and that of kind 107 uses passives[47].
        for (int n = 0; n < kConditionEntries; ++n) {
            data::timed_passive_t entry;
            entry.record = info::passiveinf_t(bytes.passives[kStaticEntries + n].data());
            entry.remaining = 3.0;
            conditions_.emplace(100 + n, entry);
        }
    }
    // The answers from here to the sight radius are constants and the setters change nothing, so a
    // pass of a benchmark can't alter the unit through them.
    double hp() const override { return 100.0; }
    bool set_hp(double /*value*/, bool /*raise_only*/, double /*max*/) override { return false; }
    bool set_hp_direct(double /*value*/, bool /*raise_only*/) override { return false; }
    std::int32_t level() const override { return 30; }
    std::int32_t level_cap() const override { return 99; }
    data::level_t::change_t set_level(std::int32_t /*level*/) override { return {}; }
    data::level_t::change_t gain_exp(std::int32_t /*amount*/) override { return {}; }
    void normalise_exp(std::int32_t /*reset*/) override {}
    unit::sight_t sight_radius() const override { return {2, false}; }
    // The three accessors give the addresses of the unit's own tables, valid only as long as the
    // unit is.
    const data::unordered_multimap_ex* static_passives() const override { return &statics_; }
    const data::timed_passives_t* conditions() const override { return &conditions_; }
    data::timed_passives_t* conditions_mutable() override { return &conditions_; }

private:
    // Static because it runs to feed the base class constructor, before the members of this class
    // exist.
    static unit::unit_args_t args_of(bytes_t& bytes) {
        unit::unit_args_t args;
        args.id = 0x20000001;
        args.record = info::unitinf_t(bytes.unit.data());
        return args;
    }
    data::unordered_multimap_ex statics_;
    data::timed_passives_t conditions_;
};

// Tests the answer once before the timing, so a wrong result ends the benchmark with an error
// instead of a figure. That first query also comes before the allocation count is read, so it
// isn't counted.
void HasPassive(benchmark::State& state, info::passive kind) {
    bytes_t bytes;
    const bench_unit_t unit(bytes);
    const bool expected = kind == kHit;
    if (unit.has_passive(kind) != expected) state.SkipWithError("wrong answer");
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(unit.has_passive(kind));
    state.counters["allocations/query"] = static_cast<double>(BenchAllocationCount() - before) /
                                          static_cast<double>(state.iterations());
    unit::append_conditions_reset();
}

void BM_UnitHasPassiveHit(benchmark::State& state) {
    HasPassive(state, kHit);
}
BENCHMARK(BM_UnitHasPassiveHit);

void BM_UnitHasPassiveMiss(benchmark::State& state) {
    HasPassive(state, kMiss);
}
BENCHMARK(BM_UnitHasPassiveMiss);

void BM_UnitComputedStatsCached(benchmark::State& state) {
    bytes_t bytes;
    const bench_unit_t unit(bytes);
    benchmark::DoNotOptimize(unit.computed_stats());  // fills the base-stat cache
    // Read after the first computed_stats call, so what filling the cache allocates stays out of
    // the figure.
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(unit.computed_stats());
    state.counters["allocations/query"] = static_cast<double>(BenchAllocationCount() - before) /
                                          static_cast<double>(state.iterations());
    unit::append_conditions_reset();
}
BENCHMARK(BM_UnitComputedStatsCached);

}  // namespace
