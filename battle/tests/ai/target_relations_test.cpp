// The relation types by side and object flag, meddling units under the
// treatment records, and the reach tests.
#include "battle/ai/target_relations.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "battle/tests/targeting_test_support.h"

namespace {

namespace logic = vessik::battle::logic;

constexpr std::int32_t kPlain = battle_test::kPlainUnit;
constexpr std::int32_t kObject = battle_test::kObjectUnit;
constexpr std::uint32_t kPlayer = battle_test::kPlayerSide,
                        kCompanion = battle_test::kCompanionSide, kEnemy = battle_test::kEnemySide;
const std::vector<std::string>& kRoom = battle_test::kTargetingRoom;

class Targeting : public battle_test::TargetingTest {
protected:
    // A unit in its disguise form: meddling.
    static void Disguise(vessik::battle::unit::unit_t& unit) {
        // The unit keeps its current record, so only the form arguments change how it is treated.
        unit.set_form(unit.current_record(), false, true, 0);
    }
};

TEST_F(Targeting, RelationTypesBySideAndObjectFlag) {
    vessik::battle::system_t& system = Floor(kRoom);
    // The user carries the player flag and the "same" targets the companion flag: two different
    // flags that must count as one side. Flags of 0 put a target on neither side.
    const auto user = AddUnit(system, kPlain, 1, 1, kPlayer);
    struct target_t {
        const char* name;
        std::uint32_t flags;
        std::int32_t record;
    } const targets[] = {
        {"same", kCompanion, kPlain}, {"same object", kCompanion, kObject},
        {"opposed", kEnemy, kPlain},  {"opposed object", kEnemy, kObject},
        {"neutral", 0, kPlain},       {"neutral object", 0, kObject},
    };
    // One column per target above, one row per relation type 0 to 9.
    const char* const expected[] = {"000000", "100000", "011101", "111111", "110101",
                                    "001000", "101010", "010101", "001000", "000000"};
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        // Targets stay on the floor for the rest of the test, so each gets a column of its own, x
        // = 2 to 7 in row 2.
        const auto target = AddUnit(system, targets[i].record, 2 + int(i), 2, targets[i].flags);
        for (std::int32_t type = 0; type < 10; ++type) {
            // The row is the type and the character the target. Type 2 reads "011101": index 0
            // (same) and index 4 (neutral) are refused, the other four accepted.
            EXPECT_EQ(logic::can_target(*user, *target, type), expected[type][i] == '1')
                << "type " << type << ", " << targets[i].name;
        }
    }
}

TEST_F(Targeting, MeddlingTargetsFollowTheCurrentTreatment) {
    vessik::battle::system_t& system = Floor(kRoom);
    const auto user = AddUnit(system, kPlain, 1, 1, kPlayer);
    const auto on_snapshot = AddUnit(system, kPlain, 3, 4, kEnemy);
    const auto elsewhere = AddUnit(system, kPlain, 6, 6, kEnemy);
    Disguise(*on_snapshot);
    Disguise(*elsewhere);
    ASSERT_TRUE(logic::is_meddling(*on_snapshot));

    // Type 3 accepts all six targets in the table of the test above, so a refusal here can only
    // come from the meddling state.
    EXPECT_FALSE(logic::can_target(*user, *on_snapshot, 3)) << "no live record";
    {
        // The handles declared in this block keep their treatments current. Once they are gone at
        // the closing brace, the treatment is back at kNever.
        const auto normal = logic::enter_normal_treatment();
        EXPECT_EQ(logic::enter_normal_treatment(), normal) << "the live record is taken again";
        EXPECT_TRUE(logic::can_target(*user, *on_snapshot, 3));
        // Type 2 accepts an opposed plain unit and type 1 does not, so the treatment lifts the
        // meddling refusal without widening the relation.
        EXPECT_TRUE(logic::can_target(*user, *elsewhere, 2));
        EXPECT_FALSE(logic::can_target(*user, *elsewhere, 1)) << "the relation still decides";

        // The snapshot outranks the normal treatment although that handle is still held: (3, 4) is
        // listed and stays a target, (6, 6) is not and drops out.
        const auto snapshot = logic::register_deque_snapshot(
            {vessik::stratum::grid_index({3, 4}), vessik::stratum::grid_index({5, 5})});
        EXPECT_TRUE(logic::can_target(*user, *on_snapshot, 3));
        EXPECT_FALSE(logic::can_target(*user, *elsewhere, 3));
        const auto again = logic::enter_normal_treatment();
        EXPECT_NE(again, normal) << "a snapshot on top needs a record of its own";
        EXPECT_TRUE(logic::can_target(*user, *elsewhere, 3));
    }
    EXPECT_EQ(logic::current_treatment().treatment, logic::IS_MEDDLING_UNIT::kNever);
    EXPECT_FALSE(logic::can_target(*user, *on_snapshot, 3));

    // Collected with no treatment live. The three calls add to one deque: the plain user gives
    // nothing with false, the disguised unit gives (3, 4), and true takes the user's (1, 1) as
    // well.
    std::deque<vessik::stratum::grid_no> cells;
    logic::collect_meddling_cells(*user, false, cells);
    logic::collect_meddling_cells(*on_snapshot, false, cells);
    logic::collect_meddling_cells(*user, true, cells);
    EXPECT_EQ(cells, (std::deque<vessik::stratum::grid_no>{vessik::stratum::grid_index({3, 4}),
                                                           vessik::stratum::grid_index({1, 1})}));
}

TEST_F(Targeting, ReachCountsNegativeAsZeroAndRoomsWhenUnbounded) {
    vessik::battle::system_t& system = Floor(kRoom);
    const auto user = AddUnit(system, kPlain, 2, 2, kPlayer);
    const auto beside = AddUnit(system, kPlain, 3, 2, kEnemy);
    const auto same_cell = AddUnit(system, kPlain, 2, 2, kEnemy);
    // Five columns and three rows from the user. Reach 5 takes it and reach 4 does not, so the
    // larger offset counts, not the sum of 8.
    const auto far = AddUnit(system, kPlain, 7, 5, kEnemy);
    // 0 is a real room number, so the rows below write -1 for no room.
    const std::int32_t room = 0;
    struct case_t {
        const char* name;
        // Not owned: the handles above must outlive the table.
        const vessik::battle::unit::unit_t* other;
        std::int32_t room;
        logic::reach_t reach;
        bool expected;
    } const cases[] = {
        {"-3 as 0: beside", beside.get(), -1, {-3, 1}, false},
        {"-3 as 0: overlapping", same_cell.get(), -1, {-3, 1}, true},
        {"reach 1 takes the neighbour", beside.get(), -1, {1, 1}, true},
        {"unbounded in the room", far.get(), room, {-3, 0}, true},
        {"bounded ignores the room", far.get(), room, {-3, 1}, false},
        {"unbounded without a room", far.get(), -1, {4, 0}, false},
        {"reach 5 takes the far corner", far.get(), -1, {5, 1}, true},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::in_reach(*user, *c.other, c.room, c.reach), c.expected) << c.name;
    // -3 counts as 0 here too, which leaves out a neighbour one cell away.
    EXPECT_FALSE(logic::unit_in_reach(*user, *beside, -3, false));
    EXPECT_TRUE(logic::object_in_reach(*user, *beside, 1));
}

}  // namespace
