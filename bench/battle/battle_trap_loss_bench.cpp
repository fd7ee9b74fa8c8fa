// Traps spread over a 64 x 64 floor's rooms (kind 63: a tenth of the room
// cells, then a twentieth shown at once) and 40 carried items scattered
// around a struck party member (kind 32). The laid traps, the floor items
// and the belongings are put back between iterations, so every iteration
// starts from the same floor.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/actions/item_loss_actions.h"
#include "battle/actions/trap_actions.h"
#include "battle/acts/act_action.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;

// Times two effects called directly on a prepared floor: one lays traps before targets are
// computed, the other makes a unit drop its belongings. One fixture serves both; it places a
// single unit and writes the kind, parameters and reals into a raw effect record, so the
// constructor arguments decide which effect the record describes. Laid traps and dropped items
// both end up in the system's lowers, which are counted and cleared with the timer stopped.
constexpr std::int32_t kTrap = 0x01000090;
constexpr std::int32_t kFirstItem = 0x21000090;
constexpr int kItems = 40;

// The last four ids are the ones that kFirstItem + k % 4 reaches, and 0x01000090 is kTrap;
// changing either constant needs the same change here.
const std::vector<std::string> kTables = {
    "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
    "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
    "record\nid 0x01000090\nkind 3\nsize 1\nflags71 1\n"
    "record\nid 0x21000090\nkind 6\nsize 1\n"
    "record\nid 0x21000091\nkind 6\nsize 1\n"
    "record\nid 0x21000092\nkind 6\nsize 1\n"
    "record\nid 0x21000093\nkind 6\nsize 1\n"};

struct fixture_t {
    bench_battle_floor_t floor{64, 64, false, kTables};
    // Stays null when there is no floor to stand on, which both benchmarks take as their signal to
    // stop.
    std::shared_ptr<unit::unit_t> unit;
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> row{};

    // A unit of `record` with `flags` at the floor's centre and the effect
    // row of `kind` with its integer parameters and two reals.
    fixture_t(std::int32_t record, std::uint32_t flags, std::int32_t kind,
              const std::array<std::int32_t, 3>& params, float a, float b) {
        battle::system_t* system = floor.system;
        if (system == nullptr || floor.cells.empty()) return;
        const vessik::stratum::point_t centre = floor.centre();
        auto made = std::make_shared<bench_npc_t>(
            unit::unit_t::args_new(system, system->serial_counter, info::find_unitinf(record),
                                   {centre.x, centre.y}, 4, system->seed, flags));
        system->units[made->id()] = made;
        unit = made;
        std::memcpy(row.data() + 28, &kind, 4);
        // The three parameters take bytes 32 to 43 and the two reals bytes 52 to 59; the gap
        // between them stays zero.
        std::memcpy(row.data() + 32, params.data(), sizeof params);
        const float reals[2] = {a, b};
        std::memcpy(row.data() + 52, reals, sizeof reals);
    }
};

void BM_AddTrapFrOn64x64(benchmark::State& state) {
    fixture_t fixture(300, 0x0100u, 63, {kTrap, 0, 0}, 0.1f, 0.05f);
    if (!fixture.unit) return state.SkipWithError("no floor");
    battle::system_t& system = *fixture.floor.system;
    std::size_t laid = 0;
    for (auto _ : state) {
        battle::act::action_t act(&system, {}, 0, 0,
                                  battle::act::user_t(*fixture.unit, false, false), false);
        battle::use_context_t use(info::skillinf_t{}, 0, 0, {}, false);
        logic::participant_t user(fixture.unit);
        logic::add_trap_fr_t traps(&act, &user, nullptr, &use, info::skillinf_t(fixture.row.data()),
                                   {});
        logic::target_list_t targets;
        // The traps are laid in this step, before there are targets, so an empty list is enough
        // and apply is not called.
        benchmark::DoNotOptimize(traps.global_before_compute(targets));
        state.PauseTiming();
        laid = system.lowers.size();
        // Without the clearing, the next count would include the earlier traps, and those would
        // still lie on the floor.
        system.lowers.clear();
        state.ResumeTiming();
    }
    state.counters["traps"] = static_cast<double>(laid);
}
BENCHMARK(BM_AddTrapFrOn64x64)->Unit(benchmark::kMicrosecond);

void BM_DropFortyItems(benchmark::State& state) {
    fixture_t fixture(10, 0x01u, 32, {0, 0, 1}, 0.0f, 0.0f);
    if (!fixture.unit) return state.SkipWithError("no floor");
    battle::system_t& system = *fixture.floor.system;
    std::vector<data::item_t> belongings;
    for (int k = 0; k < kItems; ++k) {
        data::item_t item;
        // Four ids in turn give ten items of each, every one with a count of 1.
        item.id = kFirstItem + k % 4;
        item.master = info::find_unitinf(item.id).bytes();
        item.count_or_owner = 1;
        belongings.push_back(item);
    }
    std::size_t dropped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The belongings live in the saved item section, so it is refilled from the kept list
        // before each iteration; otherwise a later drop would start with what the earlier one
        // left.
        data::sections().items.change() = {belongings, 99};
        state.ResumeTiming();
        battle::act::action_t act(&system, {}, 0, 0,
                                  battle::act::user_t(*fixture.unit, false, false), false);
        act.subjects.emplace_back(*fixture.unit);
        // No hit decision runs before apply here, so the result is filled in by hand.
        act.subjects.back().hit_result = 2;
        battle::use_context_t use(info::skillinf_t{}, 0, 0, {}, false);
        logic::participant_t user(fixture.unit);
        // The same unit is user and target, so it scatters its own side's belongings.
        logic::participant_t target(fixture.unit);
        logic::drop_items_t drop(&act, &user, nullptr, &use, info::skillinf_t(fixture.row.data()),
                                 {});
        benchmark::DoNotOptimize(drop.apply(act.subjects.front(), target));
        state.PauseTiming();
        dropped = system.lowers.size();
        system.lowers.clear();
        state.ResumeTiming();
    }
    state.counters["dropped"] = static_cast<double>(dropped);
    // The rate assumes 40 items per iteration; the dropped counter gives the number found on the
    // floor after the last one.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DropFortyItems)->Unit(benchmark::kMicrosecond);

}  // namespace
