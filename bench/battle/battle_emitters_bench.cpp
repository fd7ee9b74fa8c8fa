// A turn's emitters: ten enemies defeated by the player (kill record,
// experience, a DP change and the act that takes each off the field; the
// DP starts each run at 0, so that no gain meets the ceiling) and twenty
// condition reports (heading, lines and icon refresh) among sixty units on
// one floor. The battle and its units are made afresh outside the timing
// for every run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/logic/logic_condition_display.h"
#include "battle/logic/logic_config.h"
#include "battle/logic/logic_defeat.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/save/data_store.h"
#include "dungeon/rogue_map.h"
#include "tools/record_recipe.h"

namespace {

namespace battle = vessik::battle;
namespace stratum = vessik::stratum;
using vessik::ROGUE::CRogueMap;

constexpr std::int32_t kEdge = 16;
constexpr int kUnits = 60;
constexpr int kDefeats = 10;
constexpr int kReports = 20;

void OneRoom(CRogueMap& map) {
    map.width = map.height = kEdge;
    map.columns = 1;
    map.rows = 1;
    map.blocks.assign(1, CRogueMap::Block{});
    map.blocks[0].kind = CRogueMap::kRoom;
    map.blocks[0].room = 1;
    for (std::int32_t& link : map.blocks[0].links) link = CRogueMap::kClosed;
    map.rooms = {{0, 0, 1, 1}};
    map.cells.assign(std::size_t(kEdge * kEdge), {-1, stratum::kWall, 0, 0, 0});
    for (int y = 1; y < kEdge - 1; ++y)
        for (int x = 1; x < kEdge - 1; ++x)
            map.cells[std::size_t(y * kEdge + x)] = {0, stratum::kRoomCell, 1, 1, 0};
    map.room_rects = map.rooms;
}

struct turn_fixture_t {
    DataFolder folder;
    std::shared_ptr<battle::unit::player_unit_t> player;
    std::vector<std::shared_ptr<battle::unit::enemy_unit_t>> enemies;

    turn_fixture_t() {
        const std::string recipes[] = {
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 30\nexp 10\n",
            "table btDifficulty\nrecord\nid 0\nmultiplier[3] 1\nreward_rate 1\n",
            "table btLevel\nrecord\nexp 0\nrecord\nexp 0\nrecord\nexp 50\nrecord\nexp 500\n",
            // DP bands 0 and 40, the second rising 2 per unit of gain: each
            // of the ten defeats (a gain of 1 each) moves the DP, which stays
            // below the ceiling of 40.
            "table btSkill\nrecord\nid 0x10000100\nrank 0\nrecord\nid 0x10000105\nrank 40\n",
            "table btDeviltry\nrecord\nid 0x10000100\nneed 1\ncount 1\n"
            "record\nid 0x10000105\nneed 1\ncount 21\n",
        };
        std::string error;
        for (const std::string& recipe : recipes) {
            const auto bytes = tools::WriteRecordRecipe(recipe, error);
            if (bytes) folder.Write(recipe.substr(6, recipe.find('\n') - 6), *bytes);
        }
    }
    ~turn_fixture_t() {
        enemies.clear();
        player.reset();
        battle::_BTL_Release();
        battle::logic::release_logic_config();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
    // A fresh battle with the player and 59 enemies.
    battle::system_t* Fresh() {
        enemies.clear();
        player.reset();
        battle::_BTL_Release();
        battle::_BTL_Initialize(false, true);
        battle::system_t* system = battle::current_system();
        if (system == nullptr || !system->create_layout(OneRoom)) return nullptr;
        system->floor_desc.level = 3;
        const auto args = [&](std::int32_t record, int k, std::uint32_t flags) {
            return battle::unit::unit_t::args_new(system, system->serial_counter,
                                                  info::find_unitinf(record),
                                                  {1 + k % 14, 1 + k / 14}, 4, system->seed, flags);
        };
        player = std::make_shared<battle::unit::player_unit_t>(args(10, 0, 1));
        battle::unit::set_player_hp(50.0);  // a living player takes its share
        battle::unit::set_player_dp(0.0f);  // each turn starts below the DP ceiling
        system->units[player->id()] = player;
        for (int k = 1; k < kUnits; ++k) {
            auto enemy = std::make_shared<battle::unit::enemy_unit_t>(
                args(300, k, 0x0100), battle::unit::enemy_creation_t{}, system->ritem);
            system->units[enemy->id()] = enemy;
            enemies.push_back(std::move(enemy));
        }
        return system;
    }
};

void BM_TurnOfDefeatsAndConditionReports(benchmark::State& state) {
    turn_fixture_t fixture;
    std::size_t orders = 0;
    std::size_t dp_orders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle::system_t* system = fixture.Fresh();
        state.ResumeTiming();
        if (system == nullptr) return state.SkipWithError("no floor");
        battle::act::act_list_t list;
        for (int k = 0; k < kDefeats; ++k)
            battle::logic::defeat_orders(list, fixture.player.get(), *fixture.enemies[k], 0,
                                         nullptr, 0, false);
        for (int k = 0; k < kReports; ++k) {
            const auto& affected = fixture.enemies[kDefeats + k];
            battle::logic::condition_orders(list,
                                            {fixture.player.get(), affected.get(), {}, {}, {}});
        }
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        orders = list.size();
        dp_orders = 0;
        for (const auto& order : list)
            if (dynamic_cast<const battle::act::change_dp_t*>(order.get()) != nullptr) ++dp_orders;
        list.clear();
        state.ResumeTiming();
    }
    state.counters["orders"] = static_cast<double>(orders);
    state.counters["dp_orders"] = static_cast<double>(dp_orders);
}
BENCHMARK(BM_TurnOfDefeatsAndConditionReports)->Unit(benchmark::kMicrosecond);

}  // namespace
