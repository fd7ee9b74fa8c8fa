// Spawn candidates, placement along them, the active player, the placement
// test and the spiral of cells around a centre.
#include "battle/units/spawn_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "battle/tests/party_test_support.h"
#include "battle/units/cell_search.h"

namespace {

namespace battle = vessik::battle;
namespace stratum = vessik::stratum;
using stratum::point_t;

// One room of 4 x 3 whose east exit (5, 2) takes its east column: 9 cells.
const std::vector<std::string> kNineCells = {
    "########", "#1111###", "#1111++#", "#1111###", "########",
};
// One room of 6 x 5 with its exit (7, 3) east: 27 cells clear of it.
const std::vector<std::string> kOneRoom = {
    "#########", "#111111##", "#111111##", "#111111++", "#111111##", "#111111##", "#########",
};
// One room in a row of 11 with its exit east: 10 cells clear of it.
const std::vector<std::string> kTenCells = {"##############", "#11111111111+#", "##############"};
// Three rooms of 3 x 3 joined by two doors.
const std::vector<std::string> kThreeRooms = {
    "#############", "#111+222+333#", "#111#222#333#", "#111#222#333#", "#############",
};

// Uses four unit records: 100 for players, 200 for ordinary units, 300 with the flag that makes a
// drawn facing diagonal, and 400 for an object-like unit. The maps are drawn as text, where a
// room's digit is one more than the index the layout returns, so the area marked 1 is room 0.
class SpawnCellsTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 100\nkind 1\nsize 1\n"
            "record\nid 200\nkind 1\nsize 1\n"
            "record\nid 300\nkind 1\nsize 1\nflags73 1\n"
            "record\nid 400\nkind 1\nsize 1\nflags70 2\n");
    }
    static point_t at(stratum::grid_no n) { return stratum::grid_from_index(n); }
    static std::int32_t room(battle::system_t& system, stratum::grid_no n) {
        return system.floor_holder().layout()->room_of(n);
    }
};

TEST_F(SpawnCellsTest, ExitsAndTheirNeighboursAreNeverCandidates) {
    {
        // The room has 12 cells and the exit takes the three of its east column. Nine is below the
        // minimum of ten, so the answer is empty rather than short, whatever the margin.
        battle::system_t& system = Floor(kNineCells);
        for (const int margin : {0, 1, 6})
            for (const bool rooms_only : {false, true})
                EXPECT_TRUE(
                    battle::pick_spawn_cell(system, margin, false, false, rooms_only, std::nullopt)
                        .empty())
                    << "nine cells, margin " << margin;
    }
    battle::system_t& system = Floor(kOneRoom);
    for (const bool rooms_only : {false, true}) {
        const auto cells =
            battle::pick_spawn_cell(system, 0, false, false, rooms_only, std::nullopt);
        // The room's 30 cells less (6, 2), (6, 3) and (6, 4), which touch the exit at (7, 3)
        // straight or diagonally.
        EXPECT_EQ(cells.size(), 27u) << rooms_only;
        for (const auto n : cells) {
            const point_t p = at(n);
            EXPECT_FALSE(p.x >= 6 && p.y >= 2 && p.y <= 4) << p.x << "," << p.y << " by the exit";
        }
    }
    // The far edges of the rectangle do not count: 1, 1, 3, 3 covers columns 1 and 2 of rows 1 and
    // 2, four cells, and 27 - 4 = 23.
    const auto kept =
        battle::pick_spawn_cell(system, 0, false, false, true, stratum::rect_t{1, 1, 3, 3});
    EXPECT_EQ(kept.size(), 23u) << "the keep-out rectangle is left out too";
}

TEST_F(SpawnCellsTest, TheMarginShrinksUntilTenCellsRemain) {
    {
        battle::system_t& system = Floor(kOneRoom);
        AddPlayer(system, 100, 1, 1);
        // Cells must lie further from the player than the margin, by the larger of the two axis
        // distances. From (1, 1), margins 6 and 5 leave none and margin 4 leaves (6, 1) and (6,
        // 5). Margin 3 leaves those two, five cells in column 5 and four more in row 5, which
        // makes 11.
        const auto cells = battle::pick_spawn_cell(system, 6, false, false, true, std::nullopt);
        EXPECT_EQ(cells.size(), 11u) << "margin 3 is the first to leave ten";
        for (const auto n : cells)
            EXPECT_GT(std::max(std::abs(at(n).x - 1), std::abs(at(n).y - 1)), 3);
    }
    battle::system_t& system = Floor(kTenCells);
    AddPlayer(system, 100, 1, 1);
    // A margin of 0 asks for no distance, so the player's cell counts and ten remain. A margin of
    // 6 that shrinks still keeps that cell out at the end, which leaves one too few.
    EXPECT_EQ(battle::pick_spawn_cell(system, 0, false, false, true, std::nullopt).size(), 10u);
    EXPECT_TRUE(battle::pick_spawn_cell(system, 6, false, false, true, std::nullopt).empty())
        << "even the player's own cell leaves only nine";
}

TEST_F(SpawnCellsTest, ThePlayersRoomIsAvoidedAndRoomZeroWhenHeIsInNone) {
    battle::system_t& system = Floor(kThreeRooms);
    auto player = AddPlayer(system, 100, 9, 2);
    for (const auto n : battle::pick_spawn_cell(system, 0, true, false, true, std::nullopt))
        EXPECT_NE(room(system, n), 2) << "the player's room";
    system.units.clear();
    // The local pointer must go as well as the one in units, since the cached active player
    // answers for as long as something keeps the unit alive.
    player.reset();
    AddPlayer(system, 100, 4, 1);  // in the passage between rooms 0 and 1
    const auto cells = battle::pick_spawn_cell(system, 0, true, false, true, std::nullopt);
    // Rooms 1 and 2 hold nine cells each. The two doors take four from the middle room and two
    // from the last, so 5 + 7 = 12.
    EXPECT_EQ(cells.size(), 12u);
    for (const auto n : cells) EXPECT_NE(room(system, n), 0);
}

TEST_F(SpawnCellsTest, EachCallStepsTheEngineOnceAndShufflesFromACopy) {
    battle::system_t& system = Floor(kOneRoom);
    // A copy of the engine, stepped by hand to predict the state after one call. If the shuffle
    // drew from the shared engine, the state would depend on the number of candidates and later
    // draws would shift.
    auto expected = system.rlocate;
    const auto first = battle::pick_spawn_cell(system, 0, false, false, true, std::nullopt);
    expected.next();
    EXPECT_EQ(system.rlocate, expected) << "one step, whatever the shuffle drew";
    const auto second = battle::pick_spawn_cell(system, 0, false, false, true, std::nullopt);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::set(first.begin(), first.end()), std::set(second.begin(), second.end()));
}

TEST_F(SpawnCellsTest, CellsUnderUnitsComeFirst) {
    battle::system_t& system = Floor(kOneRoom);
    AddUnit(system, 200, 2, 4);
    AddUnit(system, 200, 4, 1);
    const auto cells = battle::pick_spawn_cell(system, 0, false, false, true, std::nullopt);
    ASSERT_GE(cells.size(), 2u);
    EXPECT_NE(cells[0], cells[1]);
    for (const auto n : {cells[0], cells[1]})
        EXPECT_TRUE(at(n) == (point_t{2, 4}) || at(n) == (point_t{4, 1}))
            << at(n).x << "," << at(n).y;
}

TEST_F(SpawnCellsTest, AGivenPositionOnlyGetsItsMissingFacing) {
    battle::system_t& system = Floor(kOneRoom);
    const info::unitinf_t record = info::find_unitinf(200);
    // Facings run from 0 to 7. A valid 3 is kept and costs no draw; 8 and -1 lie outside and are
    // replaced by a drawn one, which moves the engine. The empty candidate list does not matter,
    // because the position is already given.
    for (const auto& [facing, fixed] :
         {std::pair{3, false}, std::pair{8, true}, std::pair{-1, true}}) {
        point_t position{2, 2};
        std::int32_t f = facing;
        const auto before = system.rlocate;
        EXPECT_TRUE(battle::place_at_candidates(system, record, position, f, {}, 1.0));
        EXPECT_EQ(position, (point_t{2, 2}));
        EXPECT_TRUE(f >= 0 && f < 8);
        EXPECT_EQ(system.rlocate != before, fixed) << facing;
        if (!fixed) {
            EXPECT_EQ(f, facing);
        }
    }
}

TEST_F(SpawnCellsTest, TheBalanceChancePrefersTheEmptiestRoom) {
    battle::system_t& system = Floor(kThreeRooms);
    // Two units in room 0, one in room 2 and none in the middle room 1. The chance of 1.0 makes
    // the preference certain, and fresh candidates for each round show that the head of the list
    // does not decide.
    AddUnit(system, 200, 1, 1);
    AddUnit(system, 200, 2, 3);
    AddUnit(system, 200, 10, 3);
    for (int round = 0; round < 5; ++round) {
        point_t position = stratum::kNonePoint;
        std::int32_t facing = 4;
        const auto cells = battle::pick_spawn_cell(system, 0, false, false, true, std::nullopt);
        ASSERT_TRUE(battle::place_at_candidates(system, info::find_unitinf(200), position, facing,
                                                cells, 1.0));
        EXPECT_EQ(room(system, stratum::grid_index(position)), 1) << round;
    }
    point_t position = stratum::kNonePoint;
    std::int32_t facing = 4;
    EXPECT_FALSE(
        battle::place_at_candidates(system, info::find_unitinf(200), position, facing, {}, 1.0));
    EXPECT_EQ(position, stratum::kNonePoint);
}

TEST_F(SpawnCellsTest, ADiagonalFacingIsSouthEastOrSouthWestByTheNextStatesLowBit) {
    battle::system_t& system = Floor(kOneRoom);
    std::set<std::int32_t> seen;
    for (int round = 0; round < 16; ++round) {
        // A copy stepped once predicts the draw: 3 when the low bit of the new state is clear, 5
        // when it is set. The facing starts at 8, outside 0 to 7, so one has to be drawn.
        auto next = system.rlocate;
        next.next();
        point_t position{2, 2};
        std::int32_t facing = 8;
        ASSERT_TRUE(
            battle::place_object(system, info::find_unitinf(300), position, facing, 1, false, 0.0));
        EXPECT_EQ(facing, (next.low & 1u) == 0 ? 3 : 5);
        EXPECT_EQ(system.rlocate, next) << "one step";
        seen.insert(facing);
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{3, 5}));
}

TEST_F(SpawnCellsTest, TheActivePlayerIsTheFirstFlaggedUnitWhenItIsThePlayers) {
    battle::system_t& system = Floor(kOneRoom);
    EXPECT_EQ(battle::active_player(system), nullptr);
    EXPECT_EQ(battle::active_player_id(system), 0u);
    auto player = AddPlayer(system, 100, 1, 1);
    auto second = AddPlayer(system, 100, 3, 3);
    EXPECT_EQ(battle::active_player(system), player) << "the lower id";
    system.units.erase(player->id());
    EXPECT_EQ(battle::active_player(system), player) << "the cache answers while it lives";
    player.reset();
    EXPECT_EQ(battle::active_player(system), second);
    system.units.clear();
    // second is still held by its local pointer, so without this the cache would go on answering
    // with that player after the units were cleared.
    system.active_player_cache.reset();
    AddUnit(system, 200, 1, 1, /*flags=*/1);
    AddPlayer(system, 100, 3, 3);
    EXPECT_EQ(battle::active_player(system), nullptr) << "the first flagged unit is no player";
}

TEST_F(SpawnCellsTest, PlacementKeepsOffUnitsWallsAndExits) {
    battle::system_t& system = Floor(kOneRoom);
    AddUnit(system, 200, 2, 2);
    AddUnit(system, 400, 4, 4);  // object-like
    // keep_exits bars the exit and the room cell straight beside it but not the diagonal ones,
    // unlike the candidate list, which drops (6, 2) too. Kind 3 may share a cell with an ordinary
    // unit but not with an object-like one.
    const struct {
        point_t cell;
        std::int32_t kind;
        bool keep_exits;
        bool fits;
    } cases[] = {
        {{1, 1}, 1, false, true},  {{0, 1}, 1, false, false},  // wall
        {{2, 2}, 1, false, false}, {{4, 4}, 1, false, false},  // units
        {{2, 2}, 3, false, true},  {{4, 4}, 3, false, false},  // only object units block traps
        {{6, 2}, 1, true, true},                               // diagonal to the exit (7, 3)
        {{6, 3}, 1, true, false},  {{6, 3}, 1, false, true},
        {{8, 3}, 1, false, true},  {{8, 3}, 1, true, true},  // a corridor cell off the room
        {{7, 3}, 1, true, false},                            // the exit sees room cells
    };
    for (const auto& c : cases)
        EXPECT_EQ(battle::can_place(system, c.cell, 200, 1, c.kind, c.keep_exits, 0), c.fits)
            << c.cell.x << "," << c.cell.y << " kind " << c.kind << " " << c.keep_exits;
    // The given cell is the top left of the 2 x 2: from (5, 4) it reaches (6, 5), the room's last
    // corner. From (6, 4) it would take column 7, and from (1, 1) it would cover (2, 2), where a
    // unit stands.
    EXPECT_TRUE(battle::can_place(system, {5, 4}, 200, 2, 1, false, 0));
    EXPECT_FALSE(battle::can_place(system, {6, 4}, 200, 2, 1, false, 0)) << "a 2 x 2 on a wall";
    EXPECT_FALSE(battle::can_place(system, {1, 1}, 200, 2, 1, false, 0)) << "a 2 x 2 on a unit";
}

TEST_F(SpawnCellsTest, AUnitPutDownNearACellTakesTheNearestBorderCell) {
    battle::system_t& system = Floor(kOneRoom);
    auto self = AddUnit(system, 200, 3, 3);
    const struct {
        point_t wanted;
        battle::found_cell_t answer;
    } cases[] = {
        {{5, 5}, {{5, 5}, true}},  // free: taken as it is
        {{3, 3}, {{3, 2}, true}},  // its own cell: four ties, the upper row wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(battle::logic::place_around(*self, c.wanted), c.answer)
            << c.wanted.x << "," << c.wanted.y;
    AddUnit(system, 200, 3, 2);
    EXPECT_EQ(battle::logic::place_around(*self, {3, 3}), (battle::found_cell_t{{2, 3}, true}))
        << "then the left of a row";
    battle::_BTL_Release();
    // The unit itself fills the single cell, so nothing is free: the wanted cell comes back
    // unchanged with false.
    battle::system_t& closed = Floor({"###", "#1#", "###"});
    auto alone = AddUnit(closed, 200, 1, 1);
    EXPECT_EQ(battle::logic::place_around(*alone, {1, 1}), (battle::found_cell_t{{1, 1}, false}));
}

TEST(SpiralTest, TheSpiralFollowsTheFacing) {
    using battle::logic::spiral_offset;
    // Entry 0 is the centre, 1 to 8 the ring around it and 9 to 24 the second ring, which runs
    // clockwise from straight ahead. y grows downward, so north is (0, -1).
    const std::vector<point_t> north = {
        {0, 0},  {0, -1}, {1, 0},  {-1, 0}, {0, 1},   {1, -1},  {-1, 1},  {-1, -1}, {1, 1},
        {0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0},   {2, 1},   {2, 2},   {1, 2},   {0, 2},
        {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2},
    };
    for (std::int32_t n = 0; n < 25; ++n) {
        EXPECT_EQ(spiral_offset(n, 0), north[std::size_t(n)]) << n;
        EXPECT_EQ(spiral_offset(n, 8), north[std::size_t(n)]) << n;
        // South is north turned half way round.
        EXPECT_EQ(spiral_offset(n, 4),
                  (point_t{-north[std::size_t(n)].x, -north[std::size_t(n)].y}))
            << n;
    }
    // Starts at n = 1, hence the n - 1 below. This is not the north table turned: in the first
    // ring north takes its left before its back, while north-east takes its back before its left.
    const std::vector<point_t> north_east = {
        {1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0},
        {0, -1}, {0, 1}, {2, -2}, {2, -1},  {2, 0},
    };
    for (std::int32_t n = 1; n <= 11; ++n)
        EXPECT_EQ(spiral_offset(n, 1), north_east[std::size_t(n - 1)]) << n;
    EXPECT_EQ(spiral_offset(25, 0), (point_t{0, -3})) << "ring 3 starts ahead";
    for (const std::int32_t facing : {-1, 9})
        EXPECT_EQ(spiral_offset(3, facing), stratum::kNonePoint) << facing;
}

}  // namespace
