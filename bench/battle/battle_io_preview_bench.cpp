// The target preview of a highlighted menu row over a running battle, on an
// 80 x 50 floor with the player and 99 enemies (100 units): a skill on the
// whole floor (every cell a target, every enemy marked), the same through
// the menus' preview with the player's sight (the unseen enemies leave the
// floor and come back), and a throw in list mode with its arc. Each
// iteration is one row change; the previous row's markers are held, as the
// menu holds them, so the marker cache hands out live ones again.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "battle/io/target_preview.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "bench/battle/bench_battle_floor.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace io_ops = vessik::battle::io_ops;
namespace unit = vessik::battle::unit;

constexpr int kUnits = 100;
constexpr std::int32_t kWholeFloor = 0x10000500;
constexpr std::int32_t kThrow = 0x10000501;

struct preview_fixture_t {
    bench_battle_floor_t floor{80,
                               50,
                               true,
                               {"table btSkill\n"
                                "record\nid 0x10000500\narea_range_id 0x220000F0\n"
                                "target_range_id 0x220000F0\nflag_bytes[8] 0x20\n"
                                "record\nid 0x10000501\narea_range_id 0x220000F0\n"
                                "target_range_id 0x220000F0\nflag_bytes[8] 0x20\n"
                                "effect_kind 1\nparam[0] 5\nweight[0] 2.0\n"}};
    battle::system_t* system = floor.system;
    std::vector<std::shared_ptr<unit::unit_t>> units;

    preview_fixture_t() { units = floor.place_player_and_enemies(kUnits); }
    bool ready() const { return system != nullptr && units.size() > 1; }
};

void BM_TargetPreviewWholeFloor(benchmark::State& state) {
    preview_fixture_t fixture;
    if (!fixture.ready()) return state.SkipWithError("no floor");
    const info::skillinf_t skill = info::skillinf_by_id(kWholeFloor);
    io_ops::preview_t held;
    for (auto _ : state) {
        held = io_ops::target_preview(*fixture.system, skill, nullptr, false, nullptr);
        benchmark::DoNotOptimize(held.markers);
    }
}
BENCHMARK(BM_TargetPreviewWholeFloor)->Unit(benchmark::kMicrosecond);

void BM_PreviewSkillWithSight(benchmark::State& state) {
    preview_fixture_t fixture;
    if (!fixture.ready()) return state.SkipWithError("no floor");
    const info::skillinf_t skill = info::skillinf_by_id(kWholeFloor);
    io_ops::preview_t held;
    for (auto _ : state) {
        held = io_ops::preview_skill(*fixture.system, skill);
        benchmark::DoNotOptimize(held.markers);
    }
}
BENCHMARK(BM_PreviewSkillWithSight)->Unit(benchmark::kMicrosecond);

void BM_PreviewThrow(benchmark::State& state) {
    preview_fixture_t fixture;
    if (!fixture.ready()) return state.SkipWithError("no floor");
    const info::skillinf_t skill = info::skillinf_by_id(kThrow);
    io_ops::preview_t held;
    for (auto _ : state) {
        held = io_ops::preview_throw(*fixture.system, skill, nullptr);
        benchmark::DoNotOptimize(held.markers);
    }
}
BENCHMARK(BM_PreviewThrow)->Unit(benchmark::kMicrosecond);

}  // namespace
