// The choice of a use's target group among the candidate groups.
#include "battle/resolver/target_group_choice.h"

#include <gtest/gtest.h>

#include "battle/system/system.h"
#include "battle/tests/targeting_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using vessik::stratum::rect_t;

// Checks how one target group is picked from a list of candidates, and how groups lose units that
// stand off their cell. The choice tests put units on the targeting room's floor, wrap them into
// groups with Group and compare the index that comes back. The results form a ladder: groups with
// the aimed unit come first, then groups in its direction, then plain distance. List order
// matters, since the earlier group wins a tie.
class TargetGroupChoiceTest : public battle_test::TargetingTest {
protected:
    battle::system_t& Room() { return Floor(battle_test::kTargetingRoom); }
    // A group on the cell of its first unit (or `cell` without units).
    static logic::target_entry_t Group(const logic::unit_list_t& units, rect_t cell = {}) {
        // The first unit alone decides the cell, so {east, other} sits on east's cell, not on
        // other's. A cell passed along with units is overwritten.
        if (!units.empty()) {
            const auto& a = units.front()->area();
            cell = {a.x0, a.y0, a.x1, a.y1};
        }
        return {cell, {}, units};
    }
};

TEST_F(TargetGroupChoiceTest, TheAimedUnitsGroupsWinByTheirUnitCount) {
    battle::system_t& system = Room();
    const rect_t user{4, 3, 5, 4};
    // Seen from the user at (4, 3), aimed, other and east lie due east at x 6, 7 and 8; near is
    // one cell north and north two.
    const auto aimed = AddUnit(system, battle_test::kPlainUnit, 6, 3);
    const auto near = AddUnit(system, battle_test::kPlainUnit, 4, 2);
    const auto other = AddUnit(system, battle_test::kPlainUnit, 7, 3);
    const auto north = AddUnit(system, battle_test::kPlainUnit, 4, 1);
    const auto east = AddUnit(system, battle_test::kPlainUnit, 8, 3);
    const auto dead = AddUnit(system, battle_test::kPlainUnit, 1, 1, 0, 0.5);
    // In the fourth case no group holds the aimed unit, but other and {east, other} both lie east
    // like it, so two units beat one although that group's cell is farther away. In the sixth the
    // aim is ignored and near, at distance 1, beats aimed, at distance 2.
    const struct {
        const char* name;
        std::vector<logic::target_entry_t> groups;
        const battle::unit::unit_t* aimed;
        std::int32_t chosen;
    } cases[] = {
        {"the overlapping group beats a nearer one",
         {Group({near}), Group({aimed})},
         aimed.get(),
         1},
        {"of two overlapping groups the larger",
         {Group({aimed}), Group({aimed, other})},
         aimed.get(),
         1},
        {"equal overlapping groups: the earlier",
         {Group({aimed, other}), Group({other, aimed})},
         aimed.get(),
         0},
        {"else the same eighth, the larger group",
         {Group({near}), Group({other}), Group({east, other})},
         aimed.get(),
         2},
        {"no group in its eighth: the nearest", {Group({north}), Group({near})}, aimed.get(), 1},
        {"a fallen aimed unit counts for nothing", {Group({near}), Group({aimed})}, dead.get(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::choose_target_group(c.groups, user, c.aimed, false), c.chosen) << c.name;
}

TEST_F(TargetGroupChoiceTest, WithoutAnAimTheNearestCentreWinsTheEarlierOnTies) {
    battle::system_t& system = Room();
    const rect_t user{4, 3, 5, 4};
    const auto west = AddUnit(system, battle_test::kPlainUnit, 2, 3);
    const auto east = AddUnit(system, battle_test::kPlainUnit, 6, 3);
    const auto far = AddUnit(system, battle_test::kPlainUnit, 8, 6);
    // East and west are both two cells from the user, so east wins at index 1 because it is listed
    // before west.
    EXPECT_EQ(logic::choose_target_group({Group({far}), Group({east}), Group({west})}, user,
                                         nullptr, false),
              1);
    // Without candidates the result is -1, which must not be used as an index.
    EXPECT_EQ(logic::choose_target_group({}, user, nullptr, false), -1);
    EXPECT_EQ(logic::choose_target_group({Group({}, {1, 1, 2, 2})}, user, nullptr, false), 0)
        << "a lone empty group";
}

TEST_F(TargetGroupChoiceTest, ACompanionOrRankedUserPassesOverGroupsOfObjectUnits) {
    battle::system_t& system = Room();
    const rect_t user{4, 3, 5, 4};
    const auto object = AddUnit(system, battle_test::kObjectUnit, 5, 3);
    const auto real = AddUnit(system, battle_test::kPlainUnit, 8, 3);
    const std::vector<logic::target_entry_t> groups = {Group({object}), Group({real})};
    // The object unit is one cell away and the plain unit four, so distance alone would give index
    // 0; the last argument makes the difference.
    EXPECT_EQ(logic::choose_target_group(groups, user, nullptr, true), 1);
    EXPECT_EQ(logic::choose_target_group(groups, user, nullptr, false), 0);
    const std::vector<logic::target_entry_t> only_objects = {Group({object})};
    EXPECT_EQ(logic::choose_target_group(only_objects, user, nullptr, true), 0)
        << "no group of real units: none is dropped";
}

TEST_F(TargetGroupChoiceTest, APlainItemSkillsGroupsKeepOnlyUnitsOnTheirCell) {
    battle::system_t& system = Room();
    const auto on = AddUnit(system, battle_test::kPlainUnit, 2, 2);
    const auto off = AddUnit(system, battle_test::kPlainUnit, 5, 5);
    std::vector<logic::target_entry_t> groups = {Group({off, on}, {}), Group({off}, {})};
    // Group has put both groups on the cell of off, (5, 5), so the rectangles are moved by hand to
    // (2, 2), where only on stands.
    groups[0].rect = {2, 2, 3, 3};
    groups[1].rect = {2, 2, 3, 3};
    logic::drop_units_off_cell(groups);
    EXPECT_EQ(groups[0].units.size(), 2u) << "one unit on the cell keeps them all";
    // The emptied group stays in the list, so the indexes of the others do not shift.
    EXPECT_TRUE(groups[1].units.empty());
}

}  // namespace
