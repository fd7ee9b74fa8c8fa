// Filling a floor: the initial items of a 62 x 62 room (a total of 30 over
// twelve categories of 2 to 4 items each, so the counts are reduced, and an
// item lottery of 48 records), the battle made afresh outside the timing for
// every run; the initial enemies (ten over one race); and a reward of rank 3
// whose bins are filled from 240 drop records of a few percent each.
#include <benchmark/benchmark.h>

#include <string>

#include "battle/system/enemy_spawning.h"
#include "battle/system/initial_items.h"
#include "battle/system/lifecycle.h"
#include "battle/system/reward_items.h"
#include "battle/system/system.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/rogue_map.h"
#include "tools/record_recipe.h"

namespace {

namespace battle = vessik::battle;
namespace stratum = vessik::stratum;
using vessik::ROGUE::CRogueMap;

// Measures how long a prepared battle takes to receive items, enemies or a reward. floor_fixture_t
// writes the record tables as text recipes turned into data files, and its Fresh method replaces
// the current battle with an empty one whose floor is made by OneRoom. The benchmarks call Fresh
// with the timer paused, then time a single filling call, because what that call adds stays in the
// battle. The counters show the contents after the last run, not an average.
constexpr std::int32_t kEdge = 64;

// One room of 62 x 62 with a door to the east.
void OneRoom(CRogueMap& map) {
    map.width = map.height = kEdge;
    map.columns = 1;
    map.rows = 1;
    map.blocks.assign(1, CRogueMap::Block{});
    map.blocks[0].kind = CRogueMap::kRoom;
    map.blocks[0].room = 1;
    for (std::int32_t& link : map.blocks[0].links) link = CRogueMap::kClosed;
    map.rooms = {{0, 0, 1, 1}};
    // The order matters here: the whole map becomes wall, the loops then carve cells 1 to 62 in
    // both directions, and the door is cut last through the wall that remains at the edge.
    map.cells.assign(std::size_t(kEdge * kEdge), {-1, stratum::kWall, 0, 0, 0});
    for (int y = 1; y < kEdge - 1; ++y)
        for (int x = 1; x < kEdge - 1; ++x)
            map.cells[std::size_t(y * kEdge + x)] = {0, stratum::kRoomCell, 1, 1, 0};
    // All links were closed above, so the east side is the only way out. The tip (63, 30) and the
    // corridor cell set below, index 30 * 64 + 63 = 1983, must name the same place.
    map.blocks[0].links[CRogueMap::kEast] = CRogueMap::kPassage;
    map.blocks[0].tips[CRogueMap::kEast] = {kEdge - 1, 30};
    map.cells[std::size_t(30 * kEdge + kEdge - 1)] = {0, stratum::kCorridor, -1, 1, 0};
    map.room_rects = map.rooms;
}

// A reward's drop table: 240 records of 1 to 6 percent: weapons of the three
// lead units' types, armour, accessories, the three reward consumables, and
// items no bin takes.
void AddRewardRecords(std::string& units, std::string& drops) {
    for (int lead = 1; lead <= 3; ++lead)
        units += "record\nid " + std::to_string(10 * lead) + "\nkind 1\nsize 1\nsubtype " +
                 std::to_string(1 << lead) + "\n";
    for (int k = 0; k < 240; ++k) {
        // The remainder deals the 240 records out evenly, 30 to a group. Groups 6 and 7 match none
        // of the tests below and keep kind 6, which makes 60 records that no bin takes.
        const int group = k % 8;
        int kind = 6, equip = 0, model = 0x21000050;
        // Groups 0, 1 and 2 get equip types 2, 4 and 8, the same bits as the subtypes 1 << lead of
        // leads 1, 2 and 3, so there are weapons for each lead.
        if (group < 3) kind = 7, equip = 2 << group;
        if (group == 3) kind = 8;
        if (group == 4) kind = 9;
        // Within this group k is 5, 13, 21 and so on, so k % 3 gives 2, 1, 0 in turn and each of
        // the three models gets ten records.
        if (group == 5) kind = 10, model = 0x21000060 + k % 3;
        // Adding k keeps the ids unique, and the top byte sets kind 6 apart from the rest: k = 0
        // gives 0x02001000 and k = 6 gives 0x06001006.
        const int id = ((kind == 6 ? 6 : 2) << 24) + 0x1000 + k;
        units += "record\nid " + std::to_string(id) + "\nkind " + std::to_string(kind) +
                 "\nsize 1\nequip_type " + std::to_string(equip) + "\nmodel_id " +
                 std::to_string(model) + "\nquantity 1\n";
        // Both ends of the weight range get the same value, 1 to 6, so the weight does not vary
        // between levels 1 and 99.
        drops += "record\nid " + std::to_string(id) +
                 "\nweight_lo[0] 1\nweight_hi[0] 99\nweight_from[0] " + std::to_string(1 + k % 6) +
                 "\nweight_to[0] " + std::to_string(1 + k % 6) + "\nstyle_bits 1\n";
    }
}

struct floor_fixture_t {
    DataFolder folder;
    explicit floor_fixture_t(bool rewards = false) {
        std::string units = "table btUnit\nrecord\nid 300\nkind 1\nsize 1\nbase_stat[0] 30\n";
        std::string drops = "table btDropped\n";
        std::string floor =
            "table btFloor\nrecord\nid 0x80000000\nweight[0] 300\n"
            "record\nid 1001\nlevel 5\nweight[0] 1\nitem_count_low[0] 30\n"
            "item_count_high[0] 30\n";
        // Index 0 holds the total of 30, set above. The twelve categories together ask for 24 to
        // 48 items, so their sum can exceed that total.
        for (int category = 1; category <= 12; ++category)
            floor += "item_count_low[" + std::to_string(category) + "] 2\nitem_count_high[" +
                     std::to_string(category) + "] 4\n";
        // Four records of each type id 0x21000020 to 0x21000024, 0x21000050,
        // 0x21000030, 0x21000040 and 0x21000060 to 0x21000063.
        const int types[] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x50,
                             0x30, 0x40, 0x60, 0x61, 0x62, 0x63};
        // The id runs on through both loops and is not reset for a new type, giving 48 unique ids
        // from 0x0A000001 to 0x0A000030.
        int id = 0x0A000001;
        for (const int type : types)
            for (int k = 0; k < 4; ++k, ++id) {
                units += "record\nid " + std::to_string(id) + "\nkind 10\nsize 1\nmodel_id " +
                         std::to_string(0x21000000 + type) + "\nquantity 1\n";
                // The four records of a type start from weights 100, 150, 200 and 250 and all end
                // at 100, so the lottery has unequal weights to work with.
                drops += "record\nid " + std::to_string(id) +
                         "\nweight_lo[0] 1\nweight_hi[0] 99\nweight_from[0] " +
                         std::to_string(100 + k * 50) + "\nweight_to[0] 100\nstyle_bits 1\n";
            }
        // The reward case starts both recipes again, dropping the 48 items above, so that only the
        // 240 reward records can be drawn. Unit 300 is written again because the floor recipe,
        // which is kept, still refers to it.
        if (rewards) {
            units = "table btUnit\nrecord\nid 300\nkind 1\nsize 1\n";
            drops = "table btDropped\n";
            AddRewardRecords(units, drops);
        }
        std::string error;
        for (const std::string* recipe : {&units, &drops, &floor}) {
            const auto bytes = tools::WriteRecordRecipe(*recipe, error);
            // The file name is cut from the recipe's first line: "table btUnit" has its line end
            // at 12, so six characters from position 6 give "btUnit". A recipe that yields no
            // bytes writes no file.
            if (bytes) folder.Write(recipe->substr(6, recipe->find('\n') - 6), *bytes);
        }
    }
    ~floor_fixture_t() {
        // The battle is released before the stores are cleared. The folder, being a member, goes
        // only after this body has run.
        battle::_BTL_Release();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
    // A fresh battle on floor 1001 (number 5: the ordinary reduction).
    battle::system_t* Fresh() {
        // The previous battle is released before a new one is set up, and current_system is asked
        // only after that. A null result means that there is no system or that its layout failed,
        // and the callers then stop with an error.
        battle::_BTL_Release();
        battle::_BTL_Initialize(false, true);
        battle::system_t* system = battle::current_system();
        if (system == nullptr || !system->create_layout(OneRoom)) return nullptr;
        system->floor_desc.serial = 1001;
        system->floor_desc.level = 5;
        system->floor_desc.word = 5;
        // The record is looked up by the same id as the serial, and the level of 5 set above
        // agrees with the one in that record.
        system->floor_desc.record = info::floorinf_by_id(1001);
        return system;
    }
};

void BM_InitialItems(benchmark::State& state) {
    floor_fixture_t fixture;
    std::size_t laid = 0;
    for (auto _ : state) {
        // Building the battle is kept out of the measured time. A new one is needed for each run,
        // as items laid by the last run would otherwise still be on the floor.
        state.PauseTiming();
        battle::system_t* system = fixture.Fresh();
        state.ResumeTiming();
        if (system == nullptr) return state.SkipWithError("no floor");
        benchmark::DoNotOptimize(battle::add_initial_items(*system, false));
        laid = system->lowers.size();
    }
    state.counters["items"] = static_cast<double>(laid);
}
BENCHMARK(BM_InitialItems)->Unit(benchmark::kMicrosecond);

void BM_InitialEnemies(benchmark::State& state) {
    floor_fixture_t fixture;
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle::system_t* system = fixture.Fresh();
        state.ResumeTiming();
        if (system == nullptr) return state.SkipWithError("no floor");
        // Ten enemies are asked for, and the counter below reads the system's unit list to show
        // how many units there really are.
        benchmark::DoNotOptimize(battle::add_initial_enemies(*system, 0, 10));
        made = system->units.size();
    }
    state.counters["enemies"] = static_cast<double>(made);
}
BENCHMARK(BM_InitialEnemies)->Unit(benchmark::kMicrosecond);

void BM_RewardItems(benchmark::State& state) {
    floor_fixture_t fixture(/*rewards=*/true);
    // The rank of 3 is supplied through integer variable 13, set once before the runs.
    vessik::data::set_ivalue(13, 3);
    std::size_t laid = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle::system_t* system = fixture.Fresh();
        state.ResumeTiming();
        if (system == nullptr) return state.SkipWithError("no floor");
        // The call takes no system argument, so it relies on Fresh having just made the new battle
        // the current one.
        benchmark::DoNotOptimize(
            battle::_BTL_AddRewardItem(INT32_MIN, INT32_MIN, 4, 1.0f, 0, false));
        laid = system->lowers.size();
    }
    state.counters["items"] = static_cast<double>(laid);
}
BENCHMARK(BM_RewardItems)->Unit(benchmark::kMicrosecond);

}  // namespace
