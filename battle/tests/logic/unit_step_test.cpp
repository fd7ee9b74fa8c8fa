// One grid step: the move order it appends, the passives that lose or
// turn it (wandering, staggering, keeping out of enemies' reach), the halt
// of the player's run, the step-choice loop, and the replay of the
// dungeon record's step engines after a reload.
#include "battle/logic/unit_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_values.h"
#include "battle/acts/act_orders.h"
#include "battle/ai/range_table.h"
#include "battle/driver/battle_main.h"
#include "battle/logic/logic_cells.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/range_test_support.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle::act::move_t;
using vessik::stratum::point_t;

// The step test expects 0.4 seconds for these 12 frames, which makes 30 frames a second.
constexpr std::int32_t kWalker = 10;     // move time 12 frames
constexpr std::int32_t kStill = 11;      // move time 0
constexpr std::int32_t kNoHalt = 0x3F6;  // a floor object that never halts a run
constexpr std::int32_t kMarker = 0x3F0;  // any other floor object
// Each of these ids needs a record in both btCondition and btPassive: the unit is given the
// condition, and the passive record under the same id carries the kind of rule.
constexpr std::int32_t kWander = 0x24000226, kStagger = 0x24000243, kAvoid = 0x24000266,
                       kAttack = 0x24000294;
constexpr std::int32_t kReachSkill = 0x10000300;
constexpr std::uint32_t kPlayerSide = 0x01, kCompanionSide = 0x02, kEnemySide = 0x100;

// An open room of 9 x 7 with walls around.
const std::vector<std::string> kRoom = {
    "###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
    "#111111111#", "#111111111#", "#111111111#", "###########",
};

// The fixture changes two things that outlive a test, the range table and the skip setting, and
// TearDown undoes both. The order list is a member, so a test that counts orders over several
// steps has to clear it between them.
class UnitStepTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The setting is global to the program. It is kept here because the halt test overwrites
        // it for each of its rows.
        saved_skip_ = ::settings_values().BtlSkipEnable;
        // Record 11 gives no move_time, so it reads as 0; the step test relies on that for its
        // unit without a pace of its own.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nmove_time 12\n"
            "record\nid 11\nkind 1\nsize 1\n"
            "record\nid 0x3F6\nkind 2\n"
            "record\nid 0x3F0\nkind 2\n");
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000226\nrecord\nid 0x24000243\nrecord\nid 0x24000266\n"
            "record\nid 0x24000294\n");
        // The last record's parameter is the id of the skill written below. Through it a unit with
        // this passive gets the basic attack whose reach the avoidance tests need.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000226\nkind 26\n"
            "record\nid 0x24000243\nkind 43\n"
            "record\nid 0x24000266\nkind 166\n"
            "record\nid 0x24000294\nkind 94\nparam[0] 0x10000300\n");
        // Relation 2 (opposed sides) over the cells straight below the user.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000300\narea_range_id 0x22000300\nflag_bytes[8] 0x20\n");
        // The key is the skill's area_range_id in decimal: 0x22000300 is 570426112. The pairs are
        // x and y offsets, so they run from one to four cells below the user.
        logic::set_range_table_for_testing(battle_test::RangeTableOf(R"({
          "570426112": {"1": [0, [0, 1, 0, 2, 0, 3, 0, 4]]}
        })"));
    }
    void TearDown() override {
        logic::release_range_table();
        ::settings_values().BtlSkipEnable = saved_skip_;
        LogicTest::TearDown();
    }

    // A passive of 0 means that none is added, which gives a plain unit whose steps no rule
    // alters.
    std::shared_ptr<battle_test::act_unit_double_t> Mover(battle::system_t& system,
                                                          std::int32_t kind, std::uint32_t flags,
                                                          int x, int y, std::int32_t passive = 0) {
        auto made = Npc(system, kind, flags, x, y);
        if (passive != 0) made->add_passive(info::conditioninf_by_id(passive), 99);
        return made;
    }
    // The upper left corner of the area is the unit's cell, which is enough here because the units
    // have size 1.
    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }
    // Floor objects live in the system's list of lowers, apart from the units, but draw their ids
    // from the same system's serial counter.
    static void PutFloorObject(battle::system_t& system, std::int32_t record, int x, int y) {
        system.lowers.add(std::make_shared<unit::lower_t>(
            unit::object_args_t{&system,
                                unit::next_object_id(system.serial_counter),
                                info::find_unitinf(record),
                                nullptr,
                                {x, y}}));
    }

    battle::act::act_list_t acts_;
    std::int32_t saved_skip_ = 0;
};

TEST_F(UnitStepTest, AStepMovesTheAreaAndAppendsItsMoveOrder) {
    battle::system_t& system = Floor(kRoom);
    const auto walker = Mover(system, kWalker, kCompanionSide, 4, 4);
    const auto still = Mover(system, kStill, kEnemySide, 7, 2);
    // The rows build on each other, since the units are not put back. The walker goes from (4, 4)
    // to (5, 5) and from there north to (5, 4); the other goes west from (7, 2) to (6, 2) and then
    // stays. Reordering the rows means working out the targets again.
    struct case_t {
        const char* name;
        unit::unit_t* u;
        std::int32_t mode, dir;
        point_t to;
        double seconds;  // NaN: the presentation's pace
        bool companion;
        std::int32_t speed;
    } const cases[] = {
        {"diagonal, 12 frames", walker.get(), 0, 3, {5, 5}, 0.4, true, 0},
        {"a non-zero turn mode marks the step", walker.get(), 2, 0, {5, 4}, 0.4, true, 1},
        {"a move time of 0", still.get(), 1, 6, {6, 2}, NAN, false, 1},
        {"direction 8 moves by nothing", still.get(), 0, 8, {6, 2}, NAN, false, 0},
        {"direction -1 as well", still.get(), 0, -1, {6, 2}, NAN, false, 0},
    };
    for (const case_t& c : cases) {
        acts_.clear();
        EXPECT_TRUE(logic::step_unit(acts_, *c.u, c.mode, 0, c.dir, false));
        EXPECT_EQ(At(*c.u), c.to) << c.name;
        // The direction is stored as given, even 8 and -1, which move the unit by nothing. Code
        // that reads a direction after such a step must not use it as an index unchecked.
        EXPECT_EQ(c.u->direction(), c.dir) << c.name;
        const auto moves = battle_test::OrdersOf<move_t>(acts_);
        ASSERT_EQ(moves.size(), 1u) << c.name;
        const move_t& m = *moves[0];
        EXPECT_EQ(m.unit, c.u->id()) << c.name;
        EXPECT_EQ(point_t(m.to_x, m.to_y), c.to) << c.name;
        EXPECT_EQ(m.facing, c.dir) << c.name;
        // NaN is unequal even to itself, so a plain comparison would fail on the very value that
        // is expected.
        if (std::isnan(c.seconds))
            EXPECT_TRUE(std::isnan(m.step_time)) << c.name;
        else
            EXPECT_DOUBLE_EQ(m.step_time, c.seconds) << c.name;
        EXPECT_FALSE(m.lead) << c.name;
        EXPECT_EQ(m.flag2, c.companion) << c.name;
        // The order holds only whether the turn mode was zero: modes 1 and 2 both come out as 1.
        EXPECT_EQ(m.speed, c.speed) << c.name;
        EXPECT_FALSE(m.block_skip) << c.name;
        EXPECT_EQ(m.follow, 0u) << c.name;
    }
}

TEST_F(UnitStepTest, WanderingLosesTurnsOrKeepsTheStepByItsTwoChances) {
    struct case_t {
        const char* name;
        double acts, loses;
        bool lost, straight;
    } const cases[] = {
        {"always acting and losing: every step is lost", 1.0, 1.0, true, false},
        {"never acting: the requested direction", 0.0, 1.0, false, true},
        {"acting without losing: a new direction", 1.0, 0.0, false, false},
    };
    for (const case_t& c : cases) {
        // Entry 32 is the chance that the passive acts and entry 33 the chance that an acting
        // passive loses the step. Values of 0 and 1 settle each draw in advance, so the rows do
        // not depend on the state of the engine.
        Config({{32, data_test::Double(c.acts)}, {33, data_test::Double(c.loses)}});
        battle::system_t& system = Floor(kRoom);
        const auto u = Mover(system, kWalker, kEnemySide, 5, 4, kWander);
        for (int k = 0; k < 6; ++k) {
            acts_.clear();
            const point_t before = At(*u);
            const std::int32_t facing = u->direction();
            // Asking for the present facing makes the check below exact. Wandering leaves that
            // direction out of its choice, so a turned step can never look like a straight one.
            const std::int32_t asked = facing;  // wandering never keeps the facing
            // A lost step returns true as well, so the result does not tell whether the unit
            // moved; only the empty order list and the unchanged cell do.
            EXPECT_TRUE(logic::step_unit(acts_, *u, 0, 0, asked, false));
            EXPECT_EQ(acts_.empty(), c.lost) << c.name;
            if (c.lost) {
                EXPECT_EQ(At(*u), before) << c.name;
                continue;
            }
            EXPECT_EQ(u->direction() == asked, c.straight) << c.name << " step " << k;
            // Back to the middle so that every direction stays open.
            u->place({5, 4, 6, 5}, u->direction());
        }
        vessik::battle::_BTL_Release();
    }
}

TEST_F(UnitStepTest, ARawStepIgnoresWandering) {
    Config({{32, data_test::Double(1.0)}, {33, data_test::Double(1.0)}});
    battle::system_t& system = Floor(kRoom);
    const auto u = Mover(system, kWalker, kEnemySide, 5, 4, kWander);
    // With both chances at 1 an ordinary step would be lost. The last argument marks the step as
    // raw, which skips the passive, and the unit goes east from (5, 4) to (6, 4).
    EXPECT_TRUE(logic::step_unit(acts_, *u, 0, 0, 2, true));
    EXPECT_EQ(At(*u), point_t(6, 4));
}

TEST_F(UnitStepTest, AWandererBoxedInExceptAheadTakesTheAskedDirection) {
    Config({{32, data_test::Double(1.0)}, {33, data_test::Double(0.0)}});
    // A dead end: the only open neighbour of (1, 1) is east, which the unit
    // faces, so wandering finds no other direction.
    battle::system_t& system = Floor({"#####", "#+++#", "#####"});
    const auto u = Mover(system, kWalker, kEnemySide, 1, 1, kWander);
    // The facing matters: wandering passes over the direction the unit already faces. With another
    // facing, east would be open to it and the unit would turn there instead of taking the asked
    // step west.
    u->place({1, 1, 2, 2}, 2);
    EXPECT_TRUE(logic::step_unit(acts_, *u, 0, 0, 6, false));
    EXPECT_EQ(u->direction(), 6);
    EXPECT_EQ(At(*u), point_t(0, 1)) << "the step itself does not test the cell";
}

TEST_F(UnitStepTest, StaggerTurnsToASideThatIsOpenUnlessTheModeIsSteady) {
    struct case_t {
        const char* name;
        std::vector<std::string> floor;
        std::int32_t mode;
        // A list, because with both sides open either eighth turn from north is right: 1 to (3, 1)
        // or 7 to (1, 1). Walling one of those cells leaves one answer, and walling both leaves
        // north.
        std::vector<std::int32_t> allowed;
    };
    // The unit stands at (2, 2) and asks north.
    const std::vector<case_t> cases = {
        {"both sides open", {"#####", "#111#", "#111#", "#111#", "#####"}, 1, {1, 7}},
        {"north-east walled", {"#####", "#11##", "#111#", "#111#", "#####"}, 1, {7}},
        {"north-west walled", {"#####", "##11#", "#111#", "#111#", "#####"}, 1, {1}},
        {"both walled: straight on", {"#####", "##1##", "#111#", "#111#", "#####"}, 1, {0}},
        {"steady mode: no stagger", {"#####", "#111#", "#111#", "#111#", "#####"}, 2, {0}},
    };
    for (const case_t& c : cases) {
        // The side is drawn at random, so each floor is built and tried several times to give a
        // wrong turn more chances to show.
        for (int k = 0; k < 4; ++k) {
            battle::system_t& system = Floor(c.floor);
            const auto u = Mover(system, kWalker, kEnemySide, 2, 2, kStagger);
            acts_.clear();
            logic::step_unit(acts_, *u, c.mode, 0, 0, false);
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), u->direction()),
                      c.allowed.end())
                << c.name << ": turned to " << u->direction();
            vessik::battle::_BTL_Release();
        }
    }
}

TEST_F(UnitStepTest, AStaggeringCompanionStaysNextToThePlayer) {
    battle::system_t& system = Floor(kRoom);
    const auto player = AddPlayer(system, kWalker, 3, 4);
    const auto companion = Mover(system, kWalker, kCompanionSide, 4, 4, kStagger);
    // North-east of the companion leaves the player's side; north-west
    // keeps it, so every staggered step east of north turns west instead.
    for (int k = 0; k < 8; ++k) {
        // Each round starts again from (4, 4), beside the player at (3, 4). A step to 1 would end
        // on (5, 3), two columns away, while 7 ends on (3, 3), right above the player.
        companion->place({4, 4, 5, 5}, 4);
        logic::step_unit(acts_, *companion, 1, 0, 0, false);
        EXPECT_EQ(companion->direction(), 7);
        EXPECT_TRUE(logic::rects_adjacent(logic::area_rect(*companion), logic::area_rect(*player)));
    }
}

// From north-east the eighth turns are north to (4, 4) and east to (5, 5). East lies within the
// guard's reach, so north is taken; once north is blocked, the quarter turn 7 leads to (3, 4).
// With that blocked too, the asked step is made despite the threat.
TEST_F(UnitStepTest, AvoidingThreatsTriesEighthTurnsBeforeQuarterTurns) {
    // The guard's basic attack reaches the four cells below it, (5, 2) to
    // (5, 5); the enemy at (4, 5) asks north-east, into (5, 4).
    struct case_t {
        const char* name;
        std::vector<point_t> blocked;
        std::int32_t facing;
        point_t to;
    } const cases[] = {
        {"north is an eighth turn", {}, 0, {4, 4}},
        {"north blocked: the quarter turn west of north", {{4, 4}}, 7, {3, 4}},
        {"no way out: into the reach", {{4, 4}, {3, 4}}, 1, {5, 4}},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kRoom);
        // The guard has to be on a side opposed to the enemy, since its skill affects opponents
        // only; a guard of the enemy's own side would threaten nothing.
        Mover(system, kWalker, kCompanionSide, 5, 1, kAttack);
        const auto enemy = Mover(system, kWalker, kEnemySide, 4, 5, kAvoid);
        // The blockers are units that carry no side flags and no passive, so they close their
        // cells without adding a threat.
        for (const point_t& cell : c.blocked) Mover(system, kStill, 0, cell.x, cell.y);
        logic::step_unit(acts_, *enemy, 0, 0, 1, false);
        EXPECT_EQ(enemy->direction(), c.facing) << c.name;
        EXPECT_EQ(At(*enemy), c.to) << c.name;
        vessik::battle::_BTL_Release();
    }
}

TEST_F(UnitStepTest, TheStopCellFlagTurnsThreatAvoidanceOff) {
    battle::system_t& system = Floor(kRoom);
    Mover(system, kWalker, kCompanionSide, 5, 1, kAttack);
    const auto enemy = Mover(system, kWalker, kEnemySide, 4, 5, kAvoid);
    // Without the flag this same layout turns the unit north to (4, 4), as in the first row of the
    // test before.
    logic::step_unit(acts_, *enemy, 0, /*avoid_stops=*/1, 1, false);
    EXPECT_EQ(At(*enemy), point_t(5, 4)) << "the stop flag turns the rule off";
}

// The player steps east from (4, 4) to (5, 4). The places (6, 3) and (6, 5) touch only the cell
// reached, being two columns from the start, so the halt is judged from where the step ends.
TEST_F(UnitStepTest, ThePlayersRunHaltsBesideEnemiesAndFloorObjects) {
    struct case_t {
        const char* name;
        std::int32_t object;  // a floor object at (6, 3), or 0
        bool enemy;           // an enemy at (6, 5)
        std::int32_t skip;
        bool plan;
        bool halt;
        std::int32_t speed;
    } const cases[] = {
        {"nothing near", 0, false, 0, false, false, 0},
        {"an enemy", 0, true, 0, false, true, 0},
        {"a floor object", kMarker, false, 0, false, true, 0},
        {"the object that never halts", kNoHalt, false, 0, false, false, 0},
        {"skipping", kMarker, true, 1, false, false, 0},
        {"a driver plan", 0, true, 0, true, false, 2},
    };
    for (const case_t& c : cases) {
        ::settings_values().BtlSkipEnable = c.skip;
        battle::system_t& system = Floor(kRoom);
        const auto player = AddPlayer(system, kWalker, 4, 4);
        if (c.object != 0) PutFloorObject(system, c.object, 6, 3);
        if (c.enemy) Mover(system, kWalker, kEnemySide, 6, 5);
        // A null plan is set on purpose for the other rows. A plan suppresses the halt even with
        // an enemy near, and it also puts 2 into the order's speed although the turn mode is 0.
        battle::make_battle_main(system)->set_plan(c.plan ? std::make_unique<battle::plan_t>()
                                                          : nullptr);
        acts_.clear();
        logic::step_unit(acts_, *player, 0, 0, 2, false);
        const auto moves = battle_test::OrdersOf<move_t>(acts_);
        ASSERT_EQ(moves.size(), 1u) << c.name;
        // The halt does not stop the step, which is appended and carried out as usual; it travels
        // in this field of the order.
        EXPECT_EQ(moves[0]->block_skip, c.halt) << c.name;
        EXPECT_EQ(moves[0]->speed, c.speed) << c.name;
        // Only the player's own step leads and names a unit to follow; the steps of other units in
        // the first test leave these fields false and 0.
        EXPECT_TRUE(moves[0]->lead) << c.name;
        EXPECT_EQ(moves[0]->follow, player->id()) << c.name;
        vessik::battle::_BTL_Release();
    }
}

TEST_F(UnitStepTest, ChoicesAreTheEightNeighboursInAShuffledOrder) {
    battle::system_t& system = Floor(kRoom);
    // The corner is chosen because some of its neighbours lie off the grid. They are still
    // returned, so a caller has to test each choice before using its cell.
    const auto u = Mover(system, kWalker, kEnemySide, 0, 0);
    const auto choices = logic::random_step_choices(*u);
    ASSERT_EQ(choices.size(), 8u);
    std::vector<bool> seen(8, false);
    for (const auto& choice : choices) {
        // These two checks must stop the test, since the direction is used as an index into eight
        // flags on the next lines. Eight choices that set all eight flags also mean that no
        // direction comes twice.
        ASSERT_GE(choice.dir, 0);
        ASSERT_LE(choice.dir, 7);
        seen[choice.dir] = true;
        EXPECT_EQ(choice, logic::make_step_choice({0, 0}, choice.dir));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8);
    // North-west of (0, 0) lies off the grid (compared unsigned).
    EXPECT_EQ(logic::make_step_choice({0, 0}, 7).cell, -1);
    // Direction -1 means staying, so the choice keeps its own point. The cell is x plus y times
    // the grid width of 11, here 3 + 22 = 25.
    EXPECT_EQ(logic::make_step_choice({3, 2}, -1), (logic::step_choice_t{-1, 3, 2, 3 + 2 * 11}));
}

// The result has three values: 1 after a step, -1 when the choice to stay was reached first, and 0
// when the list ran out. From (1, 1) north and north-west are walls, so the first row passes over
// two choices before it goes east.
TEST_F(UnitStepTest, TryStepsTakesTheFirstOpenChoiceAndStaysWhenStayingComesFirst) {
    battle::system_t& system = Floor(kRoom);
    const auto u = Mover(system, kWalker, kEnemySide, 1, 1);
    const auto choice = [](std::int32_t d) { return logic::make_step_choice({1, 1}, d); };
    struct case_t {
        const char* name;
        std::vector<logic::step_choice_t> choices;
        std::int32_t result;
        point_t to;
    } const cases[] = {
        {"walls first, then east", {choice(0), choice(7), choice(2)}, 1, {2, 1}},
        {"staying before an open step", {choice(0), choice(-1), choice(2)}, -1, {1, 1}},
        {"nothing open", {choice(0), choice(6)}, 0, {1, 1}},
        {"no choices", {}, 0, {1, 1}},
    };
    for (const case_t& c : cases) {
        u->place({1, 1, 2, 2}, 4);
        acts_.clear();
        EXPECT_EQ(logic::try_steps(acts_, *u, 0, 0, c.choices, 0), c.result) << c.name;
        EXPECT_EQ(At(*u), c.to) << c.name;
        EXPECT_EQ(acts_.size(), c.result == 1 ? 1u : 0u) << c.name;
        // The first call may have moved the unit, so it is put back before the second function
        // gets the same choices.
        u->place({1, 1, 2, 2}, 4);
        // The shorter form counts staying as success, so true does not mean that the unit moved. A
        // caller that must know the difference needs the three-valued result.
        EXPECT_EQ(logic::try_steps_any(acts_, *u, 0, 0, c.choices), c.result != 0) << c.name;
    }
}

TEST_F(UnitStepTest, AReloadBetweenStepsRepeatsTheStepEnginesDraws) {
    // A chance of one half makes each step depend on a real draw, and with no chance of losing it,
    // each of the eight steps yields a facing to compare.
    Config({{32, data_test::Double(0.5)}, {33, data_test::Double(0.0)}});
    battle::system_t& system = Floor(kRoom);
    const auto u = Mover(system, kWalker, kEnemySide, 5, 4, kWander);
    auto& record = vessik::data::dungeon_instance();
    // The bytes are copied before the first draw, because they hold the state of the step engines
    // from which the second walk has to start.
    const std::vector<std::uint8_t> saved = record.bytes();
    const auto walk = [&] {
        std::vector<std::int32_t> facings;
        for (int k = 0; k < 8; ++k) {
            // Cell and facing are reset before each step, because the directions open to wandering
            // depend on both. This leaves the engines as the only thing that can make two walks
            // differ.
            u->place({5, 4, 6, 5}, 0);
            logic::step_unit(acts_, *u, 0, 0, 0, false);
            facings.push_back(u->direction());
        }
        return facings;
    };
    const std::vector<std::int32_t> first = walk();
    EXPECT_FALSE(record.bytes_valid()) << "the draws mark the record for the next save";
    // Wandering never picks the current facing 0, so every other value marks a step that wandered.
    // Eight zeros would make the repeat below hold without showing that the draws were restored.
    EXPECT_NE(std::count(first.begin(), first.end(), 0), 8) << "some steps wandered";
    // Putting the bytes back stands for the reload. The second walk must then give the same eight
    // facings in the same order, not merely the same number of turns.
    record.set_stored_bytes(saved.data(), saved.data() + saved.size());
    EXPECT_EQ(walk(), first);
}

}  // namespace
