// Summoning eight enemies (kind 41) around the player on a crowded floor:
// a crowd of 40 units in a 7 x 7 square on an 80 x 50 floor, the summon
// placing its units at distance 1 and 2 from the player, most of them
// searched for around taken cells. The summoned units are taken off the
// floor between iterations, so every iteration starts from the same crowd.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "battle/actions/summon_actions.h"
#include "battle/acts/act_action.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Applies one summon effect directly to a unit on a crowded floor and times it. The fixture places
// the crowd and writes the effect into a raw record; the loop builds an action, its single subject
// and both participants around the same unit, then calls apply. Ids remembered before the loop
// tell the crowd from the newcomers, which are counted and erased with the timer stopped.
constexpr int kUnits = 40;
constexpr std::int32_t kSummoned = 8;

struct summon_fixture_t {
    bench_battle_floor_t floor{80,
                               50,
                               false,
                               {"table btUnit\nrecord\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
                                "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"}};
    std::shared_ptr<unit::unit_t> user;
    std::vector<std::shared_ptr<unit::unit_t>> crowd;
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> row{};

    summon_fixture_t() {
        battle::system_t* system = floor.system;
        if (floor.cells.empty()) return;
        const vessik::stratum::point_t centre = floor.centre();
        const std::vector<vessik::stratum::point_t> cells = floor.cells_around_centre(3);
        // Leaving here keeps user null, so the benchmark reports an error instead of measuring a
        // thinner crowd.
        if (cells.size() < kUnits) return;
        for (int k = 0; k < kUnits; ++k) {
            // Stepping by 11 scatters the crowd without repeating an index when the full square
            // gives 49 cells, since 11 and 49 share no factor: k = 1, 2 and 5 take 11, 22 and 6.
            const auto cell =
                k == 0 ? centre : cells[(static_cast<std::size_t>(k) * 11) % cells.size()];
            const bool player = k == 0;
            auto made = std::make_shared<bench_npc_t>(unit::unit_t::args_new(
                system, system->serial_counter, info::find_unitinf(player ? 10 : 300),
                {cell.x, cell.y}, 4, system->seed, player ? 0x01u : 0x0100u));
            system->units[made->id()] = made;
            crowd.push_back(made);
            if (k == 1) user = made;
        }
        // Kind 41: the unit 300, level 5, eight of them at distance 1.
        const std::int32_t words[] = {41, 300, 5, kSummoned, 0x7FFFFFFF, 1};
        // The six words fill bytes 28 to 51 and the float follows at 52; the other bytes of the
        // row stay zero.
        std::memcpy(row.data() + 28, words, sizeof words);
        const float factor = 1.0f;
        std::memcpy(row.data() + 52, &factor, sizeof factor);
    }
};

void BM_ESummonEightOnACrowdedFloor(benchmark::State& state) {
    summon_fixture_t fixture;
    if (!fixture.user) return state.SkipWithError("no floor");
    battle::system_t& system = *fixture.floor.system;
    std::set<std::uint32_t> crowd_ids;
    for (const auto& [id, object] : system.units) crowd_ids.insert(id);
    std::size_t made = 0;
    for (auto _ : state) {
        battle::act::action_t act(&system, {}, 0, 0,
                                  battle::act::user_t(*fixture.user, false, false), false);
        act.subjects.emplace_back(*fixture.user);
        // The result is set by hand because apply is called directly, with no hit decision made
        // before it.
        act.subjects.back().hit_result = 2;
        battle::use_context_t use(info::skillinf_t{}, 0, 0, {}, false);
        logic::participant_t user(fixture.user);
        logic::participant_t target(fixture.user);
        logic::e_summon_t summon(&act, &user, nullptr, &use, info::skillinf_t(fixture.row.data()),
                                 {});
        benchmark::DoNotOptimize(summon.apply(act.subjects.front(), target));
        state.PauseTiming();
        made = system.units.size() - crowd_ids.size();
        // The subject of act is one of the crowd, so it stays on the floor while act is still
        // alive.
        std::erase_if(system.units,
                      [&](const auto& entry) { return !crowd_ids.contains(entry.first); });
        // Emptied along with the map, so that nothing listed here is carried into the next summon.
        system.added_units.clear();
        state.ResumeTiming();
    }
    state.counters["made"] = static_cast<double>(made);
    // The rate counts the eight units asked for, whereas the made counter shows how many the last
    // iteration really added.
    state.SetItemsProcessed(state.iterations() * kSummoned);
}
BENCHMARK(BM_ESummonEightOnACrowdedFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
