// The damage formula for one attacker and one target whose passive tables
// hold 20 entries of the kinds the formula reads (multipliers, attribute
// factors, final adjustments), with an act target record and no critical
// or death rate: the figure is the formula's own passive walks. And one
// attack used over 1, 8 and 32 targets through the resolution: a class-one
// fixed 5 without defence on units of fixed HP, so that every pass deals
// the same hits.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/acts/act_unit.h"
#include "battle/damage/attack_action.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "bench/battle/bench_area_targets.h"
#include "bench/battle/bench_battle_floor.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr std::int32_t kAttacker = 300;
constexpr std::int32_t kTarget = 301;

std::vector<std::string> Tables() {
    // Ten entries each: the attacker's kinds 4, 6, 8, 57 and 96 and the
    // target's kinds 5, 7, 9, 44 and 88, two of each.
    std::ostringstream passives;
    passives << "table btPassive\n";
    for (const int kind : {4, 6, 8, 57, 96})
        for (int k = 0; k < 2; ++k)
            passives << "record\nid " << kAttacker << "\nkind " << kind
                     << "\nparam[1] -2147483648\namount[0] 0.1\namount[1] 0.05\n";
    for (const int kind : {5, 7, 9, 44, 88})
        for (int k = 0; k < 2; ++k)
            passives << "record\nid " << kTarget << "\nkind " << kind
                     << "\namount[0] 1.0\namount[1] 0.05\n";
    return {passives.str(),
            "table btUnit\nrecord\nid 300\nkind 1\nsize 1\nbase_stat[0] 100\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 100\nquantity 5\n",
            "table btDifficulty\nrecord\nid 0\nmultiplier[0] 1\nmultiplier[1] 1\n"};
}

void BM_ComputeDamageTwentyPassives(benchmark::State& state) {
    bench_battle_floor_t floor{20, 20, false, Tables()};
    battle::system_t* system = floor.system;
    if (system == nullptr || floor.cells.size() < 2) return state.SkipWithError("no floor");
    const auto make = [&](std::int32_t kind, std::size_t at, std::uint32_t flags) {
        const auto cell = floor.cells[at];
        auto made = std::make_shared<unit::enemy_unit_t>(
            unit::unit_t::args_new(system, system->serial_counter, info::find_unitinf(kind),
                                   {cell.x, cell.y}, 4, system->seed, flags),
            unit::enemy_creation_t{true, 1, {}}, system->ritem);
        system->units[made->id()] = made;
        return made;
    };
    const auto attacker_unit = make(kAttacker, 0, 0x0100u);
    const auto target_unit = make(kTarget, 1, 0x0100u);
    logic::target_record_t attacker(attacker_unit);
    logic::target_record_t target(target_unit);
    // Class 1, a stat base of mult 1.5 and add 2, scale 1.
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> bytes{};
    bytes[32] = 0x01;
    const float mult = 1.5f, add = 2.0f, scale = 1.0f;
    std::memcpy(bytes.data() + 52, &mult, sizeof mult);
    std::memcpy(bytes.data() + 56, &add, sizeof add);
    std::memcpy(bytes.data() + 60, &scale, sizeof scale);
    const info::skillinf_t effect(bytes.data());
    battle::act::subject_t subject(*target_unit);
    for (auto _ : state) {
        double damage = 0.0;
        bool tag = false;
        logic::passive_source_t source(attacker_unit.get());
        logic::attack_t::compute_damage(damage, tag, 100.0, false, attacker, source, target, effect,
                                        {}, nullptr, nullptr, nullptr, &subject, nullptr, false);
        benchmark::DoNotOptimize(damage);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeDamageTwentyPassives)->Unit(benchmark::kMicrosecond);

constexpr std::int32_t kAreaAttack = 0x10000710;

std::vector<std::string> AttackTables() {
    // The whole floor, opposed sides; one attack row: effect byte 32 (param
    // 0) class one, fixed and without defence, add (weight 1) 5.
    std::ostringstream skills;
    skills << "table btSkill\nrecord\nid " << kAreaAttack
           << "\narea_range_id 0x220000F0\ntarget_range_id 0x220000F0\nflag_bytes[8] 0x20\n"
           << "record\nid " << (kAreaAttack | 0x00800000)
           << "\norder 1\neffect_kind 2\nparam[0] 0x91\nweight[0] 1\nweight[1] 5\nweight[2] 1\n";
    return {skills.str(),
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\n"
            "record\nid 300\nkind 1\nsize 1\n",
            "table btDifficulty\nrecord\nid 0\nmultiplier[0] 1\nmultiplier[1] 1\n"};
}

void BM_AttackOverTargets(benchmark::State& state) {
    const bench_area_targets_t fixture(static_cast<int>(state.range(0)), AttackTables());
    run_area_use(state, fixture, info::skill_table().find(kAreaAttack));
}
BENCHMARK(BM_AttackOverTargets)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
