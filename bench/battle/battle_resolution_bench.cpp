// The effect resolution of one area use over 1, 8 and 32 targets on an
// 80 x 50 floor: the whole floor is one group holding every opposed unit,
// and the skill has four effect rows of the empty action, so the figure is
// the resolution's own work (effect list, participants, act order and its
// per-target records, hit decisions, applications).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bench/battle/bench_area_targets.h"
#include "data/records/master_tables.h"

namespace {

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

void BM_ResolveEffectAreaUse(benchmark::State& state) {
    const bench_area_targets_t fixture(static_cast<int>(state.range(0)), Tables());
    run_area_use(state, fixture, info::skill_table().find(kAreaSkill));
}
BENCHMARK(BM_ResolveEffectAreaUse)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
