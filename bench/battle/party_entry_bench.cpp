// The party's entry onto a floor: the spawn candidates of a 70 x 70 floor
// (four rooms of 30 x 30 joined by corridors, no active player), and the
// views of 50 units (the actor-creation record and the commands hung after
// it), each hung on a node of its own that is dropped afterwards.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_view.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/save/data_store.h"
#include "dungeon/rogue_map.h"
#include "tools/record_recipe.h"

namespace {

namespace battle = vessik::battle;
namespace stratum = vessik::stratum;
using vessik::ROGUE::CRogueMap;

// Two rooms of 30 cells, a gap of 6 between them and a margin of 2 at both ends: 2 + 30 + 6 + 30 +
// 2 = 70. The rooms cover 2 to 31 and 38 to 67 on each axis, and the coordinates below depend on
// it.
constexpr std::int32_t kEdge = 70;

// Rooms 1 to 4 at (2, 2), (38, 2), (2, 38), (38, 38), each 30 x 30; room
// 1 and 2 and room 3 and 4 joined by a corridor row, 1 and 3 by a column.
void FourRooms(CRogueMap& map) {
    map.width = map.height = kEdge;
    // The blocks form a strip of 4 x 1, although the cells place the rooms two by two. Which rooms
    // are neighbours therefore comes from the links set below, not from the block positions.
    map.columns = 4;
    map.rows = 1;
    map.blocks.assign(4, CRogueMap::Block{});
    map.rooms.clear();
    for (int n = 1; n <= 4; ++n) {
        CRogueMap::Block& block = map.blocks[std::size_t(n - 1)];
        block.kind = CRogueMap::kRoom;
        block.room = n;
        // All sides start closed; the door calls below open six of them.
        for (std::int32_t& link : block.links) link = CRogueMap::kClosed;
        map.rooms.push_back({n - 1, 0, 1, 1});
    }
    // The whole floor starts as wall, and rooms and corridors are then written over it.
    map.cells.assign(std::size_t(kEdge * kEdge), {-1, stratum::kWall, 0, 0, 0});
    // Cells are stored row by row, so (38, 2) is index 2 * 70 + 38 = 178. Nothing checks the
    // range, so callers must stay within 0 to 69.
    const auto at = [&](int x, int y) -> stratum::cell_t& {
        return map.cells[std::size_t(y * kEdge + x)];
    };
    const int origins[4][2] = {{2, 2}, {38, 2}, {2, 38}, {38, 38}};
    for (int n = 0; n < 4; ++n)
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                at(origins[n][0] + x, origins[n][1] + y) = {n, stratum::kRoomCell, n + 1, 1, 0};
    // Corridor cells carry -1 where room cells carry their room number.
    const auto corridor = [&](int x, int y) { at(x, y) = {0, stratum::kCorridor, -1, 1, 0}; };
    // Fills columns 32 to 37, exactly the gap between the rooms. Row 16 meets rooms 1 and 2, row
    // 52 meets rooms 3 and 4.
    for (int x = 32; x < 38; ++x) corridor(x, 16), corridor(x, 52);
    for (int y = 32; y < 38; ++y) corridor(16, y);
    // Opens one side of a block and records the corridor cell that touches the room there. `room`
    // counts from 0, unlike the room numbers in the cells.
    const auto door = [&](int room, int side, int x, int y) {
        CRogueMap::Block& block = map.blocks[std::size_t(room)];
        block.links[side] = CRogueMap::kPassage;
        block.tips[side] = {x, y};
    };
    // Each corridor needs a door at both of its ends. Here room 1 ends at column 31 and room 2
    // starts at column 38, so the tips are 32 and 37. Rooms 2 and 4 have no direct link and reach
    // each other through 1 and 3.
    door(0, CRogueMap::kEast, 32, 16);
    door(1, CRogueMap::kWest, 37, 16);
    door(2, CRogueMap::kEast, 32, 52);
    door(3, CRogueMap::kWest, 37, 52);
    door(0, CRogueMap::kSouth, 16, 32);
    door(2, CRogueMap::kNorth, 16, 37);
    // Copied last, once all four rooms are in the list.
    map.room_rects = map.rooms;
}

// A battle on the four-room floor. `system` stays null if there is no current system or the layout
// is refused, so each benchmark has to test it before use. The data folder is a member and
// therefore lasts until the destructor body has released the battle.
struct battle_fixture_t {
    DataFolder folder;
    battle::system_t* system = nullptr;
    battle_fixture_t() {
        std::string error;
        // Record 300 is the one the unit benchmark looks up, and it is written before the battle
        // is initialised. A recipe that fails to build writes nothing.
        if (const auto bytes = tools::WriteRecordRecipe(
                "table btUnit\nrecord\nid 300\nkind 1\nsize 1\nbase_stat[0] 30\n", error))
            folder.Write("btUnit", *bytes);
        battle::_BTL_Initialize(false, true);
        system = battle::current_system();
        if (system != nullptr && !system->create_layout(FourRooms)) system = nullptr;
    }
    ~battle_fixture_t() {
        battle::_BTL_Release();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
};

void BM_PickSpawnCell70x70(benchmark::State& state) {
    battle_fixture_t fixture;
    if (fixture.system == nullptr) return state.SkipWithError("no floor");
    // Keeps the count from the last iteration for the counter; the candidate list itself is made
    // and freed within the timing.
    std::size_t cells = 0;
    for (auto _ : state) {
        const auto candidates =
            battle::pick_spawn_cell(*fixture.system, 1, true, false, false, std::nullopt);
        cells = candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.counters["candidates"] = static_cast<double>(cells);
}
BENCHMARK(BM_PickSpawnCell70x70)->Unit(benchmark::kMicrosecond);

// The setters change nothing and the getters return constants, so a unit looks the same in every
// iteration.
class plain_unit_t final : public battle::unit::unit_t {
public:
    using unit_t::unit_t;
    double hp() const override { return 20.0; }
    bool set_hp(double, bool, double) override { return false; }
    bool set_hp_direct(double, bool) override { return false; }
    std::int32_t level_cap() const override { return 99; }
    vessik::data::level_t::change_t set_level(std::int32_t) override { return {}; }
    vessik::data::level_t::change_t gain_exp(std::int32_t) override { return {}; }
    void normalise_exp(std::int32_t) override {}
    battle::unit::sight_t sight_radius() const override { return {2, false}; }
};

void BM_FiftyUnitViews(benchmark::State& state) {
    battle_fixture_t fixture;
    if (fixture.system == nullptr) return state.SkipWithError("no floor");
    battle::system_t& system = *fixture.system;
    std::vector<std::shared_ptr<plain_unit_t>> units;
    // The units stand in two rows of 25, from (3, 3) to (27, 4), which lies inside room 1. They
    // are made once, before the timing.
    for (int n = 0; n < 50; ++n)
        units.push_back(std::make_shared<plain_unit_t>(
            battle::unit::unit_t::args_new(&system, system.serial_counter, info::find_unitinf(300),
                                           {3 + n % 25, 3 + n / 25}, 4, system.seed, 0x0100)));
    for (auto _ : state) {
        for (const auto& unit : units) {
            // A fresh node per unit keeps the commands of one iteration from piling up behind
            // those of the last. It goes out of scope with the loop body, so dropping it is timed
            // as well.
            const vessik::driver::node_ptr node = std::make_shared<vessik::driver::dummy_t>();
            benchmark::DoNotOptimize(battle::unit_actor_init(system, *unit));
            battle::append_unit_view(system, node, *unit, battle::kSetupView);
        }
    }
    // The factor must match the number of units made above.
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_FiftyUnitViews)->Unit(benchmark::kMicrosecond);

}  // namespace
