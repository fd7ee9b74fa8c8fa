// The enemies' movement steps of one round on an 80 x 50 floor: 30 enemies
// spread over the floor each take their step-2 decision (perception, alert,
// patrol or approach) with the player's unit as the leader.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/lifecycle.h"
#include "battle/npc_turn.h"
#include "battle/npc_unit.h"
#include "battle/system.h"
#include "battle/unit_object.h"
#include "bench/bench_npc_unit.h"
#include "bench/data_folder.h"
#include "core/scene_core.h"
#include "data/data_store.h"
#include "dungeon/layout.h"
#include "platform/win/byte_order.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// Times how a group of enemies decides its movement in one round. The fixture starts the battle
// system, loads a floor, puts a leader and the enemies on separate floor cells and registers them
// with the system. The benchmark then hands each enemy in turn to enemy_turn with the same
// arguments, act list and slot. The units are built once per benchmark call, so whatever a round
// changes in them carries over to the next. If the set-up stops early the leader stays null, and
// the benchmark skips instead of timing an empty floor.
constexpr int kEnemies = 30;

struct floor_fixture_t {
    DataFolder folder;
    battle::system_t* system = nullptr;
    std::array<std::uint8_t, 76> unit_record{};
    std::shared_ptr<unit::unit_t> leader;
    std::vector<std::shared_ptr<unit::unit_t>> enemies;

    floor_fixture_t() {
        battle::_BTL_Initialize(false, false);
        system = battle::current_system();
        if (system == nullptr ||
            !system->load_stratum_by_size(80, 50, basic_string_t<char>("room", 4), 0, false))
            return;
        win::WriteLe32(unit_record.data(), 10);
        win::WriteLe32(unit_record.data() + 12, 1);  // a unit
        win::WriteLe32(unit_record.data() + 16, 1);  // of one cell
        std::vector<vessik::stratum::point_t> cells;
        const auto* layout = system->floor_holder().layout();
        for (std::int32_t y = 0; y < layout->height(); ++y)
            for (std::int32_t x = 0; x < layout->width(); ++x)
                if (layout->cell_at({x, y}).floor != 0) cells.push_back({x, y});
        // Asks for 62 cells, two for each of the 31 units; with fewer, the leader stays null.
        if (cells.size() < 2 * (kEnemies + 1)) return;
        for (int k = 0; k <= kEnemies; ++k) {
            // 7919 is prime and larger than the 4,000 cells an 80 x 50 floor can have, so no two
            // units land on one cell. With 1,000 cells, k = 1 takes cell 919 and k = 2 takes cell
            // 838.
            const auto cell = cells[(k * 7919) % cells.size()];
            auto made = std::make_shared<bench_npc_t>(unit::unit_t::args_new(
                system, system->serial_counter, info::unitinf_t(unit_record.data()),
                {cell.x, cell.y}, 4, system->seed, k == 0 ? 0x01u : 0x0100u));
            system->units[made->id()] = made;
            if (k == 0)
                leader = made;
            else
                enemies.push_back(made);
        }
    }
    // The fixture's own references go before the battle is released. The stores reset after it are
    // global and would otherwise carry over into the next benchmark.
    ~floor_fixture_t() {
        leader.reset();
        enemies.clear();
        battle::_BTL_Release();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
};

void BM_EnemyStepsOfARound30Enemies(benchmark::State& state) {
    floor_fixture_t fixture;
    if (!fixture.leader) return state.SkipWithError("no floor");
    logic::npc_step_args_t args;
    args.leader = fixture.leader;
    args.step = 2;
    battle::act::act_list_t acts;
    logic::action_slot_t slot;
    std::size_t moved = 0;
    for (auto _ : state) {
        acts.clear();
        // Starts again each round, so the counter shows the last round and not a sum.
        moved = 0;
        for (const auto& enemy : fixture.enemies)
            if (logic::enemy_turn(acts, slot, enemy, args) < 0) ++moved;
        benchmark::DoNotOptimize(acts.data());
    }
    state.counters["moved/round"] = static_cast<double>(moved);
    // One item is one enemy's decision, not one round.
    state.SetItemsProcessed(state.iterations() * kEnemies);
}
BENCHMARK(BM_EnemyStepsOfARound30Enemies)->Unit(benchmark::kMicrosecond);

}  // namespace
