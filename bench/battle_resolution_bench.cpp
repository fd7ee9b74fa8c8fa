// The effect resolution of one area use over 1, 8 and 32 targets on an
// 80 x 50 floor: the whole floor is one group holding every opposed unit,
// and the skill has four effect rows of the empty action, so the figure is
// the resolution's own work (effect list, participants, act order and its
// per-target records, hit decisions, applications).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/effect_resolution.h"
#include "battle/system.h"
#include "battle/use_context.h"
#include "bench/bench_battle_floor.h"
#include "bench/bench_npc_unit.h"
#include "data/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr std::int32_t kAreaSkill = 0x10000700;

std::vector<std::string> Tables() {
    std::ostringstream skills;
    // The whole floor, opposed sides; four rows of the empty action.
    skills << "table btSkill\nrecord\nid " << kAreaSkill
           << "\narea_range_id 0x220000F0\ntarget_range_id 0x220000F0\nflag_bytes[8] 0x20\n";
    for (int k = 0; k < 4; ++k)
        skills << "record\nid " << (kAreaSkill | 0x00800000) << "\norder " << k
               << "\neffect_kind 91\n";
    return {skills.str(),
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\n"
            "record\nid 300\nkind 1\nsize 1\n"};
}

struct floor_fixture_t {
    bench_battle_floor_t floor{80, 50, false, Tables()};
    std::shared_ptr<unit::unit_t> user;
    std::vector<std::shared_ptr<unit::unit_t>> targets;

    explicit floor_fixture_t(int count) {
        battle::system_t* system = floor.system;
        const std::vector<vessik::stratum::point_t>& cells = floor.cells;
        if (cells.size() < static_cast<std::size_t>(count) + 1) return;
        for (int k = 0; k <= count; ++k) {
            const auto cell = cells[(static_cast<std::size_t>(k) * 7919) % cells.size()];
            auto made = std::make_shared<bench_npc_t>(unit::unit_t::args_new(
                system, system->serial_counter, info::find_unitinf(k == 0 ? 10 : 300),
                {cell.x, cell.y}, 4, system->seed, k == 0 ? 0x01u : 0x0100u));
            system->units[made->id()] = made;
            if (k == 0)
                user = made;
            else
                targets.push_back(made);
        }
    }
};

void BM_ResolveEffectAreaUse(benchmark::State& state) {
    floor_fixture_t fixture(static_cast<int>(state.range(0)));
    if (!fixture.user) return state.SkipWithError("no floor");
    const info::skillinf_t skill = info::skill_table().find(kAreaSkill);
    std::size_t subjects = 0;
    for (auto _ : state) {
        battle::act::act_list_t acts;
        logic::action_slot_t slot;
        std::uint8_t flags = logic::kFirstUse | logic::kNoChainFollows;
        battle::use_context_t use(skill, 0, 0, {}, false);
        logic::resolve_request_t request(acts, slot, fixture.user, use, flags);
        logic::resolution_t resolution(request);
        benchmark::DoNotOptimize(resolution.run());
        subjects = slot ? slot->subjects.size() : 0;
    }
    state.counters["targets"] = static_cast<double>(subjects);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveEffectAreaUse)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
