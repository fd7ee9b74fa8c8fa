// The skill resolver's geometry services: the aim point inside an impact
// area, the turn of a target toward the user, the cells a hidden user
// reveals, and the centre-distance key.
#include "battle/resolver/resolver_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/resolver/logic_target_record.h"
#include "battle/tests/logic_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace stratum = vessik::stratum;
using battle_test::kWideRoom;

constexpr std::int32_t kRevealing = 0x10000500;  // byte 0x54 bit 5
constexpr std::int32_t kPlain = 0x10000501;

class ResolverGeometryTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // flag_bytes[8] stands for byte 0x54, and 0x20 is 1 << 5, the bit named above. The second
        // skill leaves it unset and serves as the counter-case.
        WriteRecords(
            "table btSkill\nrecord\nid 0x10000500\nflag_bytes[8] 0x20\nrecord\nid 0x10000501\n");
    }
    // Places the unit on the area it already occupies, so only its facing changes.
    static void Face(battle::unit::unit_t& unit, std::int32_t direction) {
        unit.place(unit.area(), direction);
    }
};

TEST_F(ResolverGeometryTest, TheAimPointIsTheBestAlignedCellOfTheArea) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr std::int32_t kNone = stratum::grid_none;
    // The right and bottom edges are exclusive: this area holds the nine cells from (5,5) to
    // (7,7), just as {3, 4, 4, 5} in the last row holds only (3,4).
    const stratum::rect_t area{5, 5, 8, 8};
    // Facing selects the lines that count as aligned: the odd values 1 and 3 use the diagonals
    // through the cell, 0 its row and column. From (4,3), cell (6,5) is two steps along a diagonal
    // and (7,6) three. In the tied rows the point (8,8) is nearer to (7,7), while a point midway,
    // or a NaN one, leaves (5,7).
    const struct {
        const char* name;
        stratum::rect_t area;
        std::int32_t facing;
        stratum::point_t cell;
        stratum::float_point_t point;
        stratum::float_point_t aim;
    } cases[] = {
        // (6,5) and (7,6) lie on a diagonal through (4,3); (6,5) is nearer.
        {"diagonal facing", area, 1, {4, 3}, {6, 6}, {6, 5}},
        // No cell shares (4,3)'s row or column; (5,5) is 3 steps away.
        {"north facing", area, 0, {4, 3}, {6, 6}, {5, 5}},
        // (5,7) and (7,7) tie on the diagonals through (6,8): the point decides.
        {"point to the east", area, 3, {6, 8}, {8, 8}, {7, 7}},
        {"point between", area, 3, {6, 8}, {6, 8}, {5, 7}},
        {"no point", area, 3, {6, 8}, {kNaN, kNaN}, {5, 7}},
        {"one cell", {3, 4, 4, 5}, 0, {0, 0}, {0, 0}, {3, 4}},
    };
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0x0100, 2, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Face(*user, c.facing);
        const auto aim = logic::aim_point_in_area(c.area, c.cell, c.point, *user);
        EXPECT_EQ(aim.x, c.aim.x);
        EXPECT_EQ(aim.y, c.aim.y);
    }
    // This area is also one cell wide and high but starts at the none value, so there is no cell
    // to aim at and both coordinates come back as NaN. They are tested with isnan because NaN
    // never compares equal, even to itself.
    const auto none =
        logic::aim_point_in_area({kNone, kNone, kNone + 1, kNone + 1}, {0, 0}, {0, 0}, *user);
    EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y)) << "a none cell";
}

// Directions run from 0 to 7 in eighths of a turn, so the opposite is four further on: a user
// facing 1 gives 5. That fallback serves a target on the user's own cell, where the positions give
// no direction. The result is -1 when the target is the user itself or when the user has no facing
// to reverse.
TEST_F(ResolverGeometryTest, ATargetTurnsTowardTheUser) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0x0100, 2, 2);
    Face(*user, 1);
    const auto east = Npc(system, kEnemyKind, 0x0100, 5, 2);
    const auto south = Npc(system, kEnemyKind, 0x0100, 2, 5);
    const auto same_cell = Npc(system, kEnemyKind, 0x0100, 2, 2);
    EXPECT_EQ(logic::face_toward_user(logic::target_record_t(east), *user), 6) << "west";
    EXPECT_EQ(logic::face_toward_user(logic::target_record_t(south), *user), 0) << "north";
    EXPECT_EQ(logic::face_toward_user(logic::target_record_t(same_cell), *user), 5)
        << "the opposite of the user's facing";
    EXPECT_EQ(logic::face_toward_user(logic::target_record_t(user), *user), -1) << "the user";
    Face(*user, -1);
    EXPECT_EQ(logic::face_toward_user(logic::target_record_t(same_cell), *user), -1)
        << "no facing to turn from";
}

TEST_F(ResolverGeometryTest, AHiddenUserRevealsItsCellsOnlyWithTheSkillBit) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0x0100, 2, 3);
    const auto revealing = info::skillinf_by_id(kRevealing);
    EXPECT_TRUE(logic::meddling_user_cells(revealing, *user).empty()) << "not hidden";
    // The call above ran before these two were set and found nothing. From here on the skill's bit
    // alone decides between the user's one cell, (2,3), and an empty list.
    user->tracked = true;
    user->controllers().ai->hidden = true;
    EXPECT_EQ(logic::meddling_user_cells(revealing, *user),
              std::deque<stratum::grid_no>{stratum::grid_index({2, 3})});
    EXPECT_TRUE(logic::meddling_user_cells(info::skillinf_by_id(kPlain), *user).empty());
}

TEST_F(ResolverGeometryTest, TheCentreDistanceIsSquared) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0x0100, 2, 2);
    // The unit's cell (2,2) and the area's cell (5,6) have centres 3 and 4 apart, so the key is 9
    // + 16 = 25, with no root taken. Any limit compared with it must be squared too.
    EXPECT_EQ(logic::centre_distance_squared(*unit, {5, 6, 6, 7}), 25.0f);
}

}  // namespace
