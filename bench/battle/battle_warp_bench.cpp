// A warp on a 64 x 64 room floor: an enemy sent onto one of 16 warp traps
// spread over the rooms (the far band, the placement test of each trap, a
// draw on the warp stream), and an enemy sent onto a free cell near it (the
// placement test of the 7 x 7 cells around it, a pick). The enemy goes back
// to its cell after every warp.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/actions/warp_actions.h"
#include "battle/acts/act_unit.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "data/records/unit_record.h"
#include "dungeon/grid.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using vessik::stratum::point_t;

constexpr int kTraps = 16;
// Must match the id of the second record in the fixture's table, which the constructor looks up
// for every trap.
constexpr std::int32_t kWarpTrap = 500;

// Builds the same floor for both benchmarks, traps included; only the mode written into the skill
// row differs. The floor is the first member so that the units and the participant record go
// before the battle is released.
struct warp_floor_t {
    bench_battle_floor_t floor{64,
                               64,
                               /*rooms_only=*/true,
                               {std::string("table btUnit\n"
                                            "record\nid 10\nkind 1\nsize 1\n"
                                            "record\nid 500\nkind 4\nsize 1\n")}};
    battle::system_t* system = floor.system;
    std::shared_ptr<unit::unit_t> user;
    std::shared_ptr<unit::unit_t> target;
    point_t home{};
    std::unique_ptr<logic::participant_t> user_record;
    std::array<std::uint8_t, 88> row{};

    explicit warp_floor_t(std::int32_t mode) {
        const std::vector<point_t>& cells = floor.cells;
        // The system is tested too, because it stays null when the record table can't be built. In
        // either case the target stays empty, and RunWarp stops on that.
        if (system == nullptr || cells.size() < 200) return;
        const std::int32_t kind = 7;
        std::memcpy(&row[28], &kind, 4);
        // The skill record is read from these raw bytes, so the mode is copied to its place at
        // offset 36.
        std::memcpy(&row[36], &mode, 4);
        // Steps 577 entries between traps: with 2000 cells the first ones lie on cells 13, 590,
        // 1167 and 1744, and the fifth wraps to 321.
        for (int k = 0; k < kTraps; ++k) {
            const point_t cell = cells[(k * 577 + 13) % cells.size()];
            unit::object_args_t args{system,
                                     unit::next_object_id(system->serial_counter),
                                     info::find_unitinf(kWarpTrap),
                                     nullptr,
                                     {cell.x, cell.y}};
            system->lowers.add(std::make_shared<unit::ltrap_t>(args, 0, false, 1));
        }
        // The target starts from the middle of the list of cells and the user stands on the first,
        // so the two are on different cells.
        home = cells[cells.size() / 2];
        user = std::make_shared<bench_npc_t>(floor.args(cells.front(), 2, 0x0100u));
        system->units[user->id()] = user;
        target = std::make_shared<bench_npc_t>(floor.args(home, 2, 0x0100u));
        system->units[target->id()] = target;
        user_record = std::make_unique<logic::participant_t>(user);
    }
};

void RunWarp(benchmark::State& state, std::int32_t mode) {
    warp_floor_t fixture(mode);
    if (!fixture.target) return state.SkipWithError("no floor");
    std::int64_t moved = 0;
    for (auto _ : state) {
        const point_t h = fixture.home;
        // Each warp must start from the same cell, or the distances to the traps and the cells
        // around the target would change from pass to pass. The placing is part of the timed work.
        fixture.target->place({h.x, h.y, h.x + 1, h.y + 1}, 2);
        logic::warp_t warp(nullptr, fixture.user_record.get(), nullptr, nullptr,
                           info::skillinf_t(fixture.row.data()), info::skillinf_t{});
        battle::act::subject_t subject(*fixture.target);
        logic::participant_t target(fixture.target);
        benchmark::DoNotOptimize(warp.apply(subject, target));
        // Adds 1 when either coordinate of the area's first corner has changed and 0 otherwise, so
        // the "moved" counter is the share of warps that moved the target: 1 means every one did.
        moved += fixture.target->area().x0 != h.x || fixture.target->area().y0 != h.y;
    }
    // Emptied after the timed loop and before the fixture goes, while the system it belongs to
    // still exists.
    fixture.system->added_units.clear();
    state.counters["moved"] = static_cast<double>(moved) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

// Mode 2 takes the path onto the traps, and mode 0 below the one onto a nearby free cell.
void BM_WarpOntoFarTraps64(benchmark::State& state) {
    RunWarp(state, 2);
}
BENCHMARK(BM_WarpOntoFarTraps64)->Unit(benchmark::kMicrosecond);

void BM_WarpToAFreeCellNearby64(benchmark::State& state) {
    RunWarp(state, 0);
}
BENCHMARK(BM_WarpToAFreeCellNearby64)->Unit(benchmark::kMicrosecond);

}  // namespace
