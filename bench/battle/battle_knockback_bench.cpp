// A knock-back at its dearest: a unit thrown 5 cells into a row of 7 more
// standing shoulder to shoulder on a room row, so that the whole way passes
// down a chain of 8 units, pass by pass, each step testing the floor and
// the unit map. The units go back to their cells after every throw.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/actions/push_units.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "data/records/skill_record.h"
#include "dungeon/layout.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr int kChain = 8;
constexpr std::int32_t kDistance = 5;
// The user, the chain, and the cells the chain is pushed into.
constexpr int kRowCells = 1 + kChain + kDistance;

struct chain_fixture_t {
    bench_battle_floor_t floor{80, 50, true};
    std::shared_ptr<unit::unit_t> user;
    std::vector<std::shared_ptr<unit::unit_t>> chain;
    std::vector<vessik::stratum::point_t> homes;

    chain_fixture_t() {
        battle::system_t* system = floor.system;
        if (floor.cells.empty()) return;
        const auto* layout = system->floor_holder().layout();
        // The first run of free cells on a row long enough for the throw.
        for (const vessik::stratum::point_t start : floor.cells) {
            bool free = true;
            for (int k = 0; k < kRowCells && free; ++k)
                free = layout->cell_at({start.x + k, start.y}).floor != 0;
            if (!free) continue;
            for (int k = 0; k <= kChain; ++k) {
                const vessik::stratum::point_t cell{start.x + k, start.y};
                auto made = std::make_shared<bench_npc_t>(floor.args(cell, 2, 0x0100u));
                system->units[made->id()] = made;
                if (k == 0) {
                    user = made;
                } else {
                    chain.push_back(made);
                    homes.push_back(cell);
                }
            }
            return;
        }
    }
    void reset() {
        for (std::size_t k = 0; k < chain.size(); ++k)
            chain[k]->place({homes[k].x, homes[k].y, homes[k].x + 1, homes[k].y + 1}, 2);
    }
};

void BM_KnockbackChainOfEightOverFive(benchmark::State& state) {
    chain_fixture_t fixture;
    if (!fixture.user) return state.SkipWithError("no room row long enough");
    std::array<std::uint8_t, 88> row{};
    row[36] = kDistance;  // the distance; thrown away from the user
    const info::skillinf_t effect(row.data());
    std::int32_t moved_cells = 0;
    for (auto _ : state) {
        fixture.reset();
        logic::push_book_t book;
        const std::int32_t direction =
            logic::push_units(*fixture.chain[0], effect, *fixture.user, book, {}, nullptr);
        benchmark::DoNotOptimize(direction);
        moved_cells = fixture.chain.back()->area().x0 - fixture.homes.back().x;
    }
    state.counters["last_unit_moved"] = moved_cells;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnockbackChainOfEightOverFive)->Unit(benchmark::kMicrosecond);

}  // namespace
