// A valet's step: keeping up with the unit it follows, stepping off a
// shared cell, the corridor's diagonal contact, keeping its distance from
// enemies, and the follow-up step that only exists for a valet ahead that
// has a changed position.
#include "battle/logic/valet_turn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/logic/npc_entries.h"
#include "battle/logic/npc_turn.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/unit_ai.h"
#include "battle/units/valet_order.h"
#include "battle/units/valet_unit.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace stratum = vessik::stratum;
namespace data = vessik::data;
using stratum::point_t;

// Passed to Npc as the unit's flags for the enemies that a wary valet keeps away from.
constexpr std::uint32_t kEnemySide = 0x100;
constexpr std::int32_t kDanger = 0x24000352;  // passive kind 52

// Room 1 spans x 1-7, y 1-5; a corridor leaves east at (8, 3), bends south
// at (9, 3) and enters room 2 (x 6-10, y 7-9) from (9, 6).
const std::vector<std::string> kFloor = {
    "###############",  //
    "#1111111#######",  //
    "#1111111#######",  //
    "#1111111++#####",  //
    "#1111111#+#####",  //
    "#1111111#+#####",  //
    "#########+#####",  //
    "######22222####",  //
    "######22222####",  //
    "######22222####",  //
    "###############",  //
};
// Cells are numbered row by row, and 15 is the width of a kFloor row: Cell(4, 2) is 4 + 2 * 15 =
// 34. The floor has 11 rows, so valid indices run from 0 to 164. The factor has to change together
// with the floor's width.
constexpr stratum::grid_no Cell(std::int32_t x, std::int32_t y) {
    return x + y * 15;
}

class ValetTurnTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords("table btCondition\nrecord\nid 0x24000352\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000352\nkind 52\nparam[0] 0\n");
        // The valets below are built from kEnemyKind, so the valet section gets a default record
        // under that kind.
        data::sections().dvalet.change()[kEnemyKind] = data::valet_record_t{};
    }
    void TearDown() override {
        // This state is global and outlives the battle. A changed position left in the map could
        // give a later test a follow-up step it did not ask for.
        data::dung2_instance().states.clear();
        data::dung2_instance().flag = false;
        LogicTest::TearDown();
    }

    std::shared_ptr<unit::player_unit_t> Leader(battle::system_t& system, int x, int y,
                                                std::int32_t facing = 4) {
        return AddPlayer(system, kPlayerKind, x, y, facing);
    }
    // A valet standing `rank`-th in the march.
    std::shared_ptr<unit::valet_unit_t> Valet(battle::system_t& system, int x, int y,
                                              std::uint32_t rank = 1, std::uint64_t seed = 1) {
        // Built by hand because a valet needs more than a place on the floor: it is entered in the
        // system's units under its id and then in the marching order, where the valet ahead of a
        // later one is found by rank.
        auto made = std::make_shared<unit::valet_unit_t>(
            Args(system, kEnemyKind, x, y, 0x0002), unit::valet_extension_t{{rank, false}, 10});
        system.units[made->id()] = made;
        battle::add_valet_to_order(battle::order_maps(system), made);
        logic::ai_t& ai = battle::unit_ai_get(*made);
        // A fixed seed makes the valet's draws repeatable. Tests that loop over seeds show that a
        // result does not hang on one lucky draw.
        ai.ai_engine = logic::engine_of(seed);
        // The marks are set to the current change counters, so a new valet counts as having
        // already acted on every change so far. A test that wants a fresh change has to raise a
        // counter after this call.
        ai.first_floor_mark = data::dung2_instance().change_counter1;
        ai.second_floor_mark = data::dung2_instance().change_counter2;
        return made;
    }
    // The front of the trail is the cell the unit stands on and the next entry is the one it came
    // from. The tests pass `dirty` as true for a leader that has just moved and as false for one
    // that has not.
    static void SetTrail(unit::unit_t& u, std::deque<std::int32_t> trail, bool dirty) {
        logic::log_t& log = battle::unit_log_get(u);
        log.trail = std::move(trail);
        log.dirty = dirty;
    }
    // Runs a single step of one valet and returns valet_turn's result code. Orders are added to
    // acts_, which is not cleared here, so a test that runs several steps sees them pile up.
    std::int32_t Step(const std::shared_ptr<unit::valet_unit_t>& valet,
                      const std::shared_ptr<unit::unit_t>& leader, std::int32_t step,
                      bool after_reaction = false) {
        logic::npc_step_args_t args;
        args.leader = leader;
        args.step = step;
        args.after_reaction = after_reaction;
        return logic::valet_turn(acts_, slot_, valet, args);
    }
    // Gives the first corner of the area, which is the whole position for the one-cell units used
    // here.
    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }

    battle::act::act_list_t acts_;
    logic::action_slot_t slot_;
};

// The valet on (2, 4) is four columns from the leader on (6, 2). Step 1 leaves it there although
// it is far behind, and step 2 brings it one column closer, to x 3. The row is left open, as both
// a straight and a diagonal step are progress.
TEST_F(ValetTurnTest, StepOneKeepsUpOnlyWhileStepTwoChasesAFarLeader) {
    struct case_t {
        std::int32_t step;
        std::int32_t result;
        bool moved;
    } const cases[] = {{1, logic::kStepNothing, false}, {2, logic::kStepMoved, true}};
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kFloor);
        const auto leader = Leader(system, 6, 2);
        const auto valet = Valet(system, 2, 4);
        acts_.clear();
        EXPECT_EQ(Step(valet, leader, c.step), c.result) << "step " << c.step;
        EXPECT_EQ(At(*valet) != (point_t{2, 4}), c.moved) << "step " << c.step;
        if (c.moved) {
            EXPECT_EQ(At(*valet).x, 3) << "toward the leader";
        }
        // Each pass builds its own floor and units, so the battle is released first. Nothing in
        // the pass uses `system` after this point.
        battle::_BTL_Release();
    }
}

// Sharing the leader's cell is a reason to move even in step 1, which does not chase a far leader.
// The target is the second trail entry, (3, 2), and the step has to appear as exactly one move
// order.
TEST_F(ValetTurnTest, AValetOnThePlayersCellStepsWhereThePlayerCameFrom) {
    battle::system_t& system = Floor(kFloor);
    const auto leader = Leader(system, 4, 2);
    SetTrail(*leader, {Cell(4, 2), Cell(3, 2)}, true);
    const auto valet = Valet(system, 4, 2);
    EXPECT_EQ(Step(valet, leader, 1), logic::kStepMoved);
    EXPECT_EQ(At(*valet), (point_t{3, 2}));
    ASSERT_EQ(battle_test::OrdersOf<battle::act::move_t>(acts_).size(), 1u);
}

// The trail is the same as in the test before, but it is not dirty and the valet already stands
// beside the leader. It must not walk to (3, 2) just because the trail names it, nor leave an
// order behind.
TEST_F(ValetTurnTest, AValetTouchingALeaderThatHasNotMovedStays) {
    battle::system_t& system = Floor(kFloor);
    const auto leader = Leader(system, 4, 2);
    SetTrail(*leader, {Cell(4, 2), Cell(3, 2)}, false);
    const auto valet = Valet(system, 5, 2);
    EXPECT_EQ(Step(valet, leader, 1), logic::kStepNothing);
    EXPECT_EQ(At(*valet), (point_t{5, 2}));
    EXPECT_TRUE(battle_test::OrdersOf<battle::act::move_t>(acts_).empty());
}

// Cell (8, 3) is only one column and one row from (9, 4), so by coordinates alone the valet would
// count as near. In the corridor it still has to go round the bend, and it steps to (9, 3), from
// where the contact is straight and the same step does nothing.
TEST_F(ValetTurnTest, ACorridorDiagonalIsNotNearAndTheValetCatchesUp) {
    // The leader stands at the bend's foot (9, 4), having come from (9, 3).
    struct case_t {
        const char* name;
        point_t valet;
        std::int32_t result;
        point_t to;
    } const cases[] = {
        {"diagonal contact", {8, 3}, logic::kStepMoved, {9, 3}},
        {"straight contact", {9, 3}, logic::kStepNothing, {9, 3}},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kFloor);
        const auto leader = Leader(system, 9, 4);
        SetTrail(*leader, {Cell(9, 4), Cell(9, 3)}, false);
        const auto valet = Valet(system, c.valet.x, c.valet.y);
        EXPECT_EQ(Step(valet, leader, 2), c.result) << c.name;
        EXPECT_EQ(At(*valet), c.to) << c.name;
        battle::_BTL_Release();
    }
}

// With facing 0 the second valet must take the orthogonal cell (4, 3); with facing 1 it must take
// a diagonal one, (3, 3) or (5, 3). Six seeds per facing show that the parity decides this and not
// the draw. The first valet has to exist, since sharing its cell is what the second one reacts to.
TEST_F(ValetTurnTest, TheLaterOfTwoStackedValetsStepsNextToTheLeaderInItsFacingsParity) {
    // Both valets on (4, 4), the leader at (4, 2): the cells of row 3 touch
    // the leader and the valet ahead; north is the only orthogonal one.
    for (const std::int32_t facing : {0, 1})
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            battle::system_t& system = Floor(kFloor);
            const auto leader = Leader(system, 4, 2, facing);
            const auto first = Valet(system, 4, 4, 1, seed);
            const auto second = Valet(system, 4, 4, 2, seed);
            EXPECT_EQ(Step(second, leader, 2), logic::kStepMoved);
            const point_t at = At(*second);
            EXPECT_EQ(at.y, 3) << "facing " << facing << " seed " << seed;
            // One comparison covers both facings: x must be 4 for facing 0 and must differ from 4
            // for facing 1.
            EXPECT_EQ(at.x == 4, facing == 0) << "facing " << facing << " seed " << seed;
            EXPECT_EQ(At(*first), (point_t{4, 4}));
            battle::_BTL_Release();
        }
}

// Distances are squared. From (7, 3), the cell (3, 2) is 4 * 4 + 1 * 1 = 17 away. If the dead
// enemy on (2, 3) counted, (3, 2) would be only 2 from its nearest enemy and (4, 2) would win with
// 5, so the first case fails if dead units are not left out.
TEST_F(ValetTurnTest, KeepingDistancePicksTheCellFarthestFromTheNearestLivingEnemy) {
    // The leader at (3, 3), the wary valet east of it at (4, 3). Candidates
    // touch the leader: (4, 2), (4, 4), (3, 2), (3, 4), or staying.
    struct enemy_t {
        point_t at;
        double hp;
    };
    struct case_t {
        const char* name;
        std::vector<enemy_t> enemies;
        // A predicate and not a single cell, because (3, 2) and (3, 4) are equally good and the
        // seed may pick either.
        bool (*expected)(point_t);
    } const cases[] = {
        // From (7, 3): (3, 2) and (3, 4) lie 17 away, staying 9. The dead
        // enemy beside the leader does not count.
        {"one living enemy east",
         {{{7, 3}, 20.0}, {{2, 3}, 0.0}},
         [](point_t p) { return p.x == 3 && p.y != 3; }},
        // Enemies two cells north and south: staying (4 from each) beats
        // every move (at most 2 from the nearer one).
        {"enemies north and south",
         {{{4, 1}, 20.0}, {{4, 5}, 20.0}},
         [](point_t p) {
             return p == point_t{4, 3};
         }},
    };
    for (const case_t& c : cases)
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            battle::system_t& system = Floor(kFloor);
            const auto leader = Leader(system, 3, 3);
            const auto valet = Valet(system, 4, 3, 1, seed);
            valet->add_passive(info::conditioninf_by_id(kDanger), 99);
            for (const enemy_t& e : c.enemies)
                Npc(system, kEnemyKind, kEnemySide, e.at.x, e.at.y, e.hp);
            // The result code is ignored on purpose: staying is the right answer in the second
            // case, so the position alone is judged.
            Step(valet, leader, 2);
            EXPECT_TRUE(c.expected(At(*valet)))
                << c.name << " seed " << seed << " at " << At(*valet).x << "," << At(*valet).y;
            battle::_BTL_Release();
        }
}

// Three things must hold together: an entry for the valet ahead, a change counter that the valet
// has not acted on, and no reaction before. Each of the first three cases breaks just one of them,
// and the last one breaks none.
TEST_F(ValetTurnTest, StepThreeRunsOnlyForAFreshFollowUpOfTheValetAhead) {
    // The second valet shares the first one's cell: once its step runs,
    // it steps off that cell.
    struct case_t {
        const char* name;
        bool entry;
        bool counter_changed;
        bool after_reaction;
        std::int32_t result;
    } const cases[] = {
        {"no changed position", false, true, false, logic::kStepNothing},
        {"counters already acted on", true, false, false, logic::kStepNothing},
        {"after a reaction", true, true, true, logic::kStepNothing},
        {"fresh follow-up", true, true, false, logic::kStepMoved},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kFloor);
        const auto leader = Leader(system, 4, 2);
        const auto first = Valet(system, 4, 4, 1);
        const auto second = Valet(system, 4, 4, 2);
        data::dung2_value_t& floor = data::dung2_instance();
        // The map is global, so an entry from the previous case would otherwise still be there for
        // the case that needs none.
        floor.states.clear();
        if (c.entry) floor.states[first->current_record().id()] = {Cell(5, 5), 2};
        // This must come after the valets are made, because Valet() copies the counter into their
        // marks. Raised earlier, it would be copied as well and the change would look already
        // handled.
        if (c.counter_changed) ++floor.change_counter2;
        EXPECT_EQ(Step(second, leader, 3, c.after_reaction), c.result) << c.name;
        EXPECT_EQ(At(*second) != (point_t{4, 4}), c.result == logic::kStepMoved) << c.name;
        battle::_BTL_Release();
    }
}

TEST_F(ValetTurnTest, TheFollowUpWarpsGoToTheChangedAndTheStoredPositions) {
    battle::system_t& system = Floor(kFloor);
    const auto leader = Leader(system, 4, 2);
    const auto first = Valet(system, 4, 4, 1);
    const auto second = Valet(system, 5, 4, 2);
    // The facing is set to 6 so that the check on `from` shows it is read from the unit that
    // warps.
    second->place(second->area(), 6);
    data::dung2_value_t& floor = data::dung2_instance();

    // Without a change-map entry the destination is the valet ahead itself.
    logic::warpable_t to_ahead(first, second);
    EXPECT_EQ(to_ahead.ends.from, (logic::warp_end_t{5, 4, 6}));
    EXPECT_EQ(to_ahead.ends.to, (logic::warp_end_t{4, 4, first->direction()}));
    EXPECT_EQ(to_ahead.unrestricted, 0);
    EXPECT_EQ(to_ahead.has_destination, 1);
    EXPECT_EQ(to_ahead.target.lock(), first);

    // The entry is stored under the record id of the valet ahead and takes priority over the cell
    // where that valet stands: (6, 5) facing 3 replaces (4, 4).
    floor.states[first->current_record().id()] = {Cell(6, 5), 3};
    EXPECT_EQ(logic::warpable_t(first, second).ends.to, (logic::warp_end_t{6, 5, 3}));
    // An index beyond the floor has no cell.
    floor.states[first->current_record().id()] = {15 * 11, 3};
    EXPECT_EQ(logic::warpable_t(first, second).ends.to,
              (logic::warp_end_t{stratum::grid_none, stratum::grid_none, 3}));

    // TearDown clears only the map and the flag of this global state, so the test puts these two
    // fields back itself.
    const std::int32_t saved2 = floor.field2, saved3 = floor.field3;
    // field2 holds a cell index and field3 a facing. Cell(2, 5) is 77, which has to come back as
    // (2, 5), and the target is the leader that was passed in, not the valet ahead.
    floor.field2 = Cell(2, 5);
    floor.field3 = 7;
    logic::warpable_t to_stored = logic::warp_to_stored_position(leader, second);
    EXPECT_EQ(to_stored.ends.to, (logic::warp_end_t{2, 5, 7}));
    EXPECT_EQ(to_stored.target.lock(), leader);
    floor.field2 = saved2;
    floor.field3 = saved3;
}

// Both tests work on coordinates alone and know nothing of walls. A diagonal neighbour and the
// cell itself count as within one, two columns do not. The rectangle's far edge is exclusive, so
// {3, 3, 5, 5} covers 3 and 4 on each axis before it is grown.
TEST_F(ValetTurnTest, CellTestsOfTheValetsSteps) {
    struct case_t {
        point_t a, b;
        bool within;
    } const pairs[] = {{{3, 3}, {4, 4}, true}, {{3, 3}, {3, 3}, true}, {{3, 3}, {5, 3}, false}};
    for (const case_t& c : pairs) EXPECT_EQ(logic::cells_within_one(c.a, c.b), c.within);
    // A 2 x 2 area at (3, 3) grown by one covers x and y 2 to 5.
    const stratum::rect_t r{3, 3, 5, 5};
    EXPECT_TRUE(logic::cell_near_rect(r, {2, 2}));
    EXPECT_TRUE(logic::cell_near_rect(r, {5, 5}));
    EXPECT_FALSE(logic::cell_near_rect(r, {6, 4}));
    EXPECT_FALSE(logic::cell_near_rect(r, {4, 1}));
}

}  // namespace
