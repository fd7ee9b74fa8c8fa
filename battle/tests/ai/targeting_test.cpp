// The line of fire from and into corridors over a cell list in any order,
// and the searches for the first unit to hit.
#include "battle/ai/targeting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/tests/targeting_test_support.h"

namespace {

namespace logic = vessik::battle::logic;
using logic::cell_list_t;

constexpr std::int32_t kPlain = battle_test::kPlainUnit;
constexpr std::int32_t kObject = battle_test::kObjectUnit;
constexpr std::uint32_t kPlayer = battle_test::kPlayerSide,
                        kCompanion = battle_test::kCompanionSide, kEnemy = battle_test::kEnemySide;
const std::vector<std::string>& kRoom = battle_test::kTargetingRoom;

class LineOfFire : public battle_test::TargetingTest {};

// A corridor running diagonally from (2, 2) to (5, 5), with (4, 4) a wall
// or a corridor cell, and a room below.
std::vector<std::string> DiagonalFloor(char at_4_4) {
    std::vector<std::string> rows = {
        "############", "############", "##+#########", "###+########",
        "####?#######", "#####+######", "############", "############",
        "#111111#####", "#111111#####", "#111111#####", "############",
    };
    rows[4][4] = at_4_4;
    return rows;
}

TEST_F(LineOfFire, FromACorridorOverAListInAnyOrder) {
    vessik::battle::system_t& system = Floor(DiagonalFloor('#'));
    const auto user = AddUnit(system, kPlain, 2, 2, kPlayer);
    // Not row-major: a spread range lists its cells nearest first.
    const cell_list_t cells = {{5, 5}, {2, 9}, {5, 4}, {4, 9}};
    const auto fire = [&](int x, int y, bool line) {
        return logic::in_line_of_fire(*user, {x, y, x + 1, y + 1}, line, cells);
    };
    EXPECT_FALSE(fire(5, 5, true)) << "a wall on the diagonal";
    EXPECT_FALSE(fire(5, 4, true)) << "neither straight nor diagonal";
    EXPECT_TRUE(fire(5, 4, false)) << "without the line test, in the list is enough";
    EXPECT_TRUE(fire(2, 9, true)) << "the same column, whatever lies between";
    EXPECT_FALSE(fire(6, 6, false)) << "not in the list";
    EXPECT_FALSE(logic::in_line_of_fire(*user, {5, 5, 6, 6}, false, {}));
    // From the room into the corridor the rule applies the other way round:
    // (4, 6) and (3, 7) between (5, 5) and the user at (2, 8) are walls.
    const auto in_room = AddUnit(system, kPlain, 2, 8, kEnemy);
    const cell_list_t corridor = {{5, 5}, {2, 2}};
    EXPECT_FALSE(logic::in_line_of_fire(*in_room, {5, 5, 6, 6}, true, corridor));
    EXPECT_TRUE(logic::in_line_of_fire(*in_room, {2, 2, 3, 3}, true, corridor));
}

TEST_F(LineOfFire, ADiagonalOfPassableCellsIsClear) {
    vessik::battle::system_t& system = Floor(DiagonalFloor('+'));
    const auto user = AddUnit(system, kPlain, 2, 2, kPlayer);
    EXPECT_TRUE(logic::in_line_of_fire(*user, {5, 5, 6, 6}, true, {{5, 5}}));
}

TEST_F(LineOfFire, InsideRoomsNothingBlocks) {
    vessik::battle::system_t& system = Floor(kRoom);
    const auto user = AddUnit(system, kPlain, 1, 1, kPlayer);
    const cell_list_t cells = {{5, 3}, {2, 6}};
    EXPECT_TRUE(logic::in_line_of_fire(*user, {5, 3, 6, 4}, true, cells));
    EXPECT_TRUE(logic::in_line_of_fire(*user, {2, 6, 3, 7}, true, cells));
}

TEST_F(LineOfFire, FirstTargetTakesTheLowestIdInFireAndReach) {
    vessik::battle::system_t& system = Floor(kRoom);
    const auto user = AddUnit(system, kPlain, 2, 2, kPlayer);
    const auto outside = AddUnit(system, kPlain, 6, 6, kEnemy);
    const auto near = AddUnit(system, kPlain, 3, 2, kEnemy);
    const auto farther = AddUnit(system, kPlain, 5, 2, kEnemy);
    const cell_list_t cells = {{5, 2}, {3, 2}, {4, 2}};
    EXPECT_EQ(logic::first_target(*user, 2, true, cells, std::nullopt, false), near);
    EXPECT_EQ(logic::first_target(*user, 2, true, cells, logic::reach_t{0, 1}, false), nullptr);
    EXPECT_EQ(logic::first_target(*user, 1, true, cells, std::nullopt, false), nullptr);
    EXPECT_EQ(logic::pick_unit_at_cell(*user, {5, 2}, cells, std::nullopt, 0), farther);
    EXPECT_EQ(logic::pick_unit_at_cell(*user, {6, 6}, cells, std::nullopt, 0), nullptr);
    (void)outside;
}

}  // namespace
