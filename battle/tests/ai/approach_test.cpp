// The greedy approach of computer units, the two exit movers and the
// reservation guard of a boss.
#include "battle/ai/approach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/actions/reserved_position.h"
#include "battle/acts/act_orders.h"
#include "battle/ai/target_distances.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/save/data_store.h"
#include "data/save/floor_reserve.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace stratum = vessik::stratum;
using stratum::point_t;
using stratum::rect_t;

constexpr std::uint32_t kEnemySide = 0x100;
constexpr std::int32_t kStop = 1015;  // a floor object that is a stop cell

// Room 1 spans x 1-12, y 1-8; its exits are the corridor cells (13, 2) east
// and (4, 9) south. Room 2 lies beyond the east corridor; the open block of
// corridor cells at x 24-26 has no room.
const std::vector<std::string> kFloor = {
    "############################",  //
    "#111111111111###22222###+++#",  //
    "#111111111111+++22222++++++#",  //
    "#111111111111###22222###+++#",  //
    "#111111111111###22222#######",  //
    "#111111111111###22222#######",  //
    "#111111111111###############",  //
    "#111111111111###############",  //
    "#111111111111###############",  //
    "####+#######################",  //
    "####+#######################",  //
};
// This has to equal the length of the strings in kFloor, or every cell number below would point to
// another place.
const stratum::grid_no kWidth = 28;
// Cells are numbered row by row: (13, 2) is 13 + 2 * 28 = 69 and (4, 9) is 4 + 9 * 28 = 256.
constexpr stratum::grid_no Cell(std::int32_t x, std::int32_t y) {
    return x + y * kWidth;
}
const stratum::grid_no kEastExit = Cell(13, 2);
const stratum::grid_no kSouthExit = Cell(4, 9);

class ApproachTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The table is written whole: the kit's units and the stop.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 1015\nkind 2\n");
    }
    // The reservations belong to a global store that outlives the battle system, so entries left
    // here would reach the next test and could move its boss.
    void TearDown() override {
        vessik::data::dung2_instance().reservations.clear();
        LogicTest::TearDown();
    }

    // Equal steps are decided by the unit's ai_engine. Seeding it makes a choice repeatable, and
    // running over several seeds shows whether a result depends on chance.
    std::shared_ptr<battle_test::act_unit_double_t> Enemy(battle::system_t& system, int x, int y,
                                                          std::uint64_t seed = 1,
                                                          std::uint32_t flags = kEnemySide) {
        auto made = Npc(system, kEnemyKind, flags, x, y);
        battle::unit_ai_get(*made).ai_engine = logic::engine_of(seed);
        return made;
    }
    static void PutStop(battle::system_t& system, int x, int y) {
        system.lowers.add(std::make_shared<unit::lower_t>(
            unit::object_args_t{&system,
                                unit::next_object_id(system.serial_counter),
                                info::find_unitinf(kStop),
                                nullptr,
                                {x, y}}));
        // The stop cells are cached; a cache filled before this call would not know the new stop,
        // and units would walk over it as over plain floor.
        system.stop_cells_cache.reset();
    }
    // The upper-left corner of the area, which is the whole position for units one cell in size.
    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }
    // Areas leave out their far edge, so one cell spans from p to p + 1.
    static rect_t Single(point_t p) { return {p.x, p.y, p.x + 1, p.y + 1}; }

    // Orders pile up here across calls, so a test that counts them in a loop has to clear the list
    // first.
    battle::act::act_list_t acts_;
};

TEST_F(ApproachTest, ManhattanDistanceOfRectanglesMeasuresToCornerCells) {
    // The far edges are exclusive, so the corner cells of {0, 2, 7, 3} are (0, 2) and (6, 2). From
    // (3, 0) each is 3 + 2 = 5 away, although (3, 2) is only 2 away. For the two blocks, corner
    // (1, 0) to corner (4, 0) gives 3.
    struct case_t {
        const char* name;
        rect_t a, b;
        std::int32_t expected;
    } const cases[] = {
        {"two cells", {0, 0, 1, 1}, {3, 4, 4, 5}, 7},
        {"a cell and the corners of a block", {0, 0, 1, 1}, {2, 2, 4, 4}, 4},
        {"the block first", {2, 2, 4, 4}, {0, 0, 1, 1}, 4},
        // Only corners count: a cell facing the middle of a long side.
        {"the middle of a long side", {3, 0, 4, 1}, {0, 2, 7, 3}, 5},
        {"two blocks over a's corners", {0, 0, 2, 2}, {4, 0, 6, 2}, 3},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::rect_manhattan_distance(c.a, c.b), c.expected) << c.name;
}

TEST_F(ApproachTest, StayingWinsTiesAndOnlyNoStayLetsTheUnitStepBesideItsTarget) {
    battle::system_t& system = Floor(kFloor);
    const auto target = Npc(system, kEnemyKind, kEnemySide, 6, 4);
    const auto mover = Enemy(system, 5, 4);
    // Any value other than -1 would do; it is set so that the clearing can be seen.
    battle::unit_ai_get(*mover).waypoint = kEastExit;
    // Stepping onto the target is blocked; every other step is no nearer.
    EXPECT_EQ(logic::approach(acts_, *mover, 0, 0, 0, logic::area_rect(*target)), 1);
    EXPECT_EQ(At(*mover), (point_t{5, 4}));
    EXPECT_TRUE(acts_.empty());
    EXPECT_EQ(battle::unit_ai_get(*mover).waypoint, -1) << "the approach clears the waypoint";

    // Without the stay the best open steps are the two diagonals touching it.
    EXPECT_EQ(logic::approach(acts_, *mover, 0, 1, 0, logic::area_rect(*target)), 1);
    EXPECT_TRUE(At(*mover) == (point_t{6, 3}) || At(*mover) == (point_t{6, 5}));
    // The first call left no order, so exactly one move shows that only the second call stepped.
    EXPECT_EQ(battle_test::OrdersOf<battle::act::move_t>(acts_).size(), 1u);
}

TEST_F(ApproachTest, EqualStepsAreChosenByTheEngineAndOneSeedGivesOneChoice) {
    const auto step_with = [&](std::uint64_t seed) {
        point_t to{};
        {
            battle::system_t& system = Floor(kFloor);
            const auto target = Npc(system, kEnemyKind, kEnemySide, 6, 4);
            const auto mover = Enemy(system, 5, 4, seed);
            EXPECT_EQ(logic::approach(acts_, *mover, 0, 1, 0, logic::area_rect(*target)), 1);
            // The position is copied out as a plain value, because the units are gone once the
            // block ends and the system is released.
            to = At(*mover);
        }
        vessik::battle::_BTL_Release();
        return to;
    };
    std::set<std::int32_t> seen;
    // The two candidate steps, (6, 3) and (6, 5), share their x, so y alone tells them apart. Each
    // seed runs on two newly built floors, which shows that nothing but the seed affects the
    // choice.
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        const point_t first = step_with(seed);
        EXPECT_EQ(step_with(seed), first) << "seed " << seed;
        seen.insert(first.y);
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{3, 5})) << "both equal steps occur";
}

TEST_F(ApproachTest, InACorridorOnlyOrthogonalStepsAreRanked) {
    // The steps to (26, 2) and (25, 1) are both 1 away from the goal and the engine picks between
    // them. Several seeds make sure that the diagonal, at distance 0, never comes up.
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        {
            battle::system_t& system = Floor(kFloor);
            // An open block of corridor cells: the diagonal step would reach
            // the goal at once, the orthogonal ones come one cell nearer.
            const auto mover = Enemy(system, 25, 2, seed);
            ASSERT_TRUE(logic::approach_cell(acts_, *mover, 0, 0, 0, {26, 1}));
            EXPECT_TRUE(At(*mover) == (point_t{26, 2}) || At(*mover) == (point_t{25, 1}))
                << "seed " << seed << " at " << At(*mover).x << "," << At(*mover).y;
        }
        vessik::battle::_BTL_Release();
    }
}

TEST_F(ApproachTest, AStopCellIsSteppedOnOnlyWhenNoOtherStepIsOpen) {
    // Seven of the eight neighbours of (5, 4); the missing one is (5, 5) to the south, where the
    // stop lies.
    const std::vector<point_t> ring = {{4, 3}, {5, 3}, {6, 3}, {4, 4}, {6, 4}, {4, 5}, {6, 5}};
    struct case_t {
        const char* name;
        std::size_t blockers;  // how many cells of `ring` hold a unit
        bool south_blocked;
        std::int32_t result;
        std::vector<point_t> ends;
    } const cases[] = {
        // The straight step south holds the stop: a diagonal one comes first.
        {"a diagonal step without the stop", 0, false, 1, {{4, 5}, {6, 5}}},
        {"only the stop is open", ring.size(), false, 1, {{5, 5}}},
        {"nothing is open", ring.size(), true, 0, {{5, 4}}},
    };
    // From (5, 5) the goal (5, 7) is 2 away, from either southern diagonal 3. By distance alone
    // the stop would win, so the first case shows that avoiding it outranks being nearer.
    for (const case_t& c : cases) {
        {
            battle::system_t& system = Floor(kFloor);
            PutStop(system, 5, 5);
            const auto mover = Enemy(system, 5, 4);
            for (std::size_t i = 0; i < c.blockers; ++i)
                Npc(system, kEnemyKind, kEnemySide, ring[i].x, ring[i].y);
            // This unit stands on the stop itself and closes the last way out. The approach then
            // answers 0, and the mover keeps its cell without an order.
            if (c.south_blocked) Npc(system, kEnemyKind, kEnemySide, 5, 5);
            // The list is shared by all cases; orders from an earlier one would spoil the count
            // below.
            acts_.clear();
            EXPECT_EQ(logic::approach(acts_, *mover, 0, 1, 1, Single({5, 7})), c.result) << c.name;
            EXPECT_NE(std::find(c.ends.begin(), c.ends.end(), At(*mover)), c.ends.end()) << c.name;
            EXPECT_EQ(battle_test::OrdersOf<battle::act::move_t>(acts_).size(),
                      c.result == 0 ? 0u : 1u)
                << c.name;
        }
        vessik::battle::_BTL_Release();
    }
}

TEST_F(ApproachTest, HeadForExitPicksTheExitNotVisitedOrARandomOne) {
    std::set<stratum::grid_no> picked;
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        {
            battle::system_t& system = Floor(kFloor);
            const auto mover = Enemy(system, 6, 5, seed);
            logic::ai_t& ai = battle::unit_ai_get(*mover);
            // The cell lies in room 2, so it is no exit of the mover's room and may not be kept as
            // a goal.
            ai.waypoint = Cell(18, 2);  // no exit of the room: replaced
            ASSERT_TRUE(logic::head_for_exit(acts_, *mover, 0, 0));
            EXPECT_TRUE(ai.waypoint == kEastExit || ai.waypoint == kSouthExit);
            // Recorded before the waypoint is overwritten below. Over the 16 seeds the set must
            // end up with both exits.
            picked.insert(ai.waypoint);

            // With one exit visited the other one is chosen, whatever the seed.
            ai.waypoint = -1;
            ai.visited_exits = {kSouthExit};
            // Copied first, since the next call moves the unit again.
            const point_t before = At(*mover);
            ASSERT_TRUE(logic::head_for_exit(acts_, *mover, 0, 0));
            EXPECT_EQ(ai.waypoint, kEastExit) << "seed " << seed;
            EXPECT_GT(At(*mover).x, before.x) << "stepped toward the east exit";
            // The exit visited longest ago wins when all were visited.
            ai.waypoint = -1;
            // The list runs from the newest visit to the oldest, so the last exit in it wins. The
            // cell of room 2 in the middle does not get in the way.
            ai.visited_exits = {kEastExit, Cell(18, 2), kSouthExit};
            ASSERT_TRUE(logic::head_for_exit(acts_, *mover, 0, 0));
            EXPECT_EQ(ai.waypoint, kSouthExit);
        }
        vessik::battle::_BTL_Release();
    }
    EXPECT_EQ(picked.size(), 2u) << "a random exit without visited ones";

    // The loop released its last system, so this part needs its own floor. The mover stands in the
    // roomless block: there is no exit to head for, and it neither gets one nor moves.
    battle::system_t& system = Floor(kFloor);
    const auto lost = Enemy(system, 25, 2);
    EXPECT_FALSE(logic::head_for_exit(acts_, *lost, 0, 5)) << "a room without exits";
    EXPECT_EQ(At(*lost), (point_t{25, 2}));
}

TEST_F(ApproachTest, EscapeByExitNeedsAnExitStrictlyNearerToTheUnit) {
    battle::system_t& system = Floor(kFloor);
    const auto mover = Enemy(system, 12, 1);
    const auto other = Npc(system, kEnemyKind, kEnemySide, 12, 3);
    logic::ai_t& ai = battle::unit_ai_get(*mover);
    // A number that is no exit here, so any write to the waypoint would show.
    ai.waypoint = 77;
    // The east exit is as far from both: refused, nothing touched.
    EXPECT_FALSE(logic::escape_by_exit(acts_, *mover, 0, 0, *other));
    EXPECT_EQ(ai.waypoint, 77);
    EXPECT_EQ(At(*mover), (point_t{12, 1}));
    EXPECT_TRUE(acts_.empty());

    // At (11, 4) the other unit is 2 + 2 = 4 from the east exit against the mover's 2, so the same
    // call now succeeds.
    other->place({11, 4, 12, 5}, 4);
    EXPECT_TRUE(logic::escape_by_exit(acts_, *mover, 0, 0, *other));
    EXPECT_EQ(ai.waypoint, kEastExit);
    // The exit itself is only a diagonal away, but the wall at (13, 1) stands at that corner, so
    // the unit first goes down one cell.
    EXPECT_EQ(At(*mover), (point_t{12, 2})) << "the step that reaches the exit's row";
}

TEST_F(ApproachTest, ABossStandsOnItsReservedCellWhileTheGuardLives) {
    battle::system_t& system = Floor(kFloor);
    const auto boss = Enemy(system, 3, 3, 1, kEnemySide | unit::kBossFlag);
    const auto plain = Enemy(system, 8, 3);
    auto& reservations = vessik::data::dung2_instance().reservations;
    // Only a kind-3 entry carries a cell, in `fourth` and `fifth`; for other kinds x and y are
    // ignored. `first` holds the unit's id, by which the guard finds its entry.
    const auto reserve = [&](std::int32_t kind, const unit::unit_t& u, int x, int y) {
        std::unique_ptr<vessik::data::reserve_t<0>> entry;
        if (kind == 3) {
            auto hold = std::make_unique<vessik::data::reserve_t<3>>();
            hold->fourth = x;
            hold->fifth = y;
            entry = std::move(hold);
        } else {
            entry = std::make_unique<vessik::data::reserve_t<2>>();
        }
        entry->first = static_cast<std::int32_t>(u.id());
        // Several kind-3 entries are added in this test, so the container has to accept equal keys
        // and keep them in the order they were added.
        reservations.emplace(kind, std::move(entry));
    };
    reserve(2, *boss, 0, 0);
    {
        auto guard = logic::reserved_position_guard(boss);
        EXPECT_TRUE(guard.empty()) << "no kind-3 reservation of the boss";
        EXPECT_EQ(At(*boss), (point_t{3, 3}));
    }
    // This entry comes before the boss's own kind-3 entries, so the later lookup for the boss must
    // go by unit id and not just take the first of the kind.
    reserve(3, *plain, 9, 6);
    EXPECT_TRUE(logic::reserved_position_guard(plain).empty()) << "not a boss";
    EXPECT_EQ(At(*plain), (point_t{8, 3}));

    reserve(3, *boss, 10, 7);
    reserve(3, *boss, 2, 2);  // only the first matching entry counts
    {
        // Creating the guard moves the boss from (3, 3) to the reserved cell, and releasing it
        // puts the boss back. Code that needs the reserved position must therefore keep the guard
        // alive.
        auto guard = logic::reserved_position_guard(boss);
        ASSERT_FALSE(guard.empty());
        EXPECT_EQ(boss->area(), (unit::area_t{10, 7, 11, 8}));
        // The duty to put the boss back passes to the new guard. If both kept it, the reset of the
        // old one would return the boss too early.
        auto moved = std::move(guard);
        guard.reset();
        EXPECT_EQ(At(*boss), (point_t{10, 7})) << "the moved-from guard is empty";
        moved.reset();
        EXPECT_EQ(At(*boss), (point_t{3, 3}));
        // The boss is put on a third cell so that another restore would be visible: it would pull
        // the unit back to (3, 3).
        boss->place({5, 5, 6, 6}, 4);
        moved.reset();
        EXPECT_EQ(At(*boss), (point_t{5, 5})) << "a second release does nothing";
    }
}

}  // namespace
