// Taking units off the floor and putting them back: the spiral placement
// and the turn toward a rectangle, the removal of units by kind, and the
// reservations' steps that now run through them.
#include "battle/units/unit_placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/actions/reservations.h"
#include "battle/acts/act_orders.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/save/data_store.h"
#include "data/save/floor_reserve.h"
#include "data/save/save_record.h"

namespace {

namespace act = vessik::battle::act;
namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;
using vessik::stratum::point_t;

// Checks that units leave the grid and return to it, both by direct placement and through
// reservations. A held unit is parked at negative coordinates; counting reservations down or
// cancelling the hold puts it back, and the orders added to the act list tell the screen about it.
// Reservations live in a store shared by the whole process, so it is emptied before and after
// every test to keep one test's holds from firing in another.
class UnitPlacementTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        data::dung2_instance().reservations.clear();
    }
    void TearDown() override {
        data::dung2_instance().reservations.clear();
        LogicTest::TearDown();
    }

    // Gives the top left cell, which is the unit's whole position while it covers one cell.
    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }
    // Parks the unit on a one-cell area outside every floor and keeps its direction. The tests
    // take a negative x0 as the sign of a unit that is off the grid.
    static void OffGrid(unit::unit_t& u) { u.place({-100, -100, -99, -99}, u.direction()); }
};

TEST_F(UnitPlacementTest, AUnitOffTheGridTakesTheCentreOrTheSpiralsFirstFreeCell) {
    battle::system_t& system = Floor(kWideRoom);
    const auto mover = Npc(system, kEnemyKind, 0x0100, 1, 1);
    OffGrid(*mover);
    // The far edges are exclusive, so this is the single cell (4, 3), the same as the centre.
    const unit::area_t rect{4, 3, 5, 4};
    logic::placed_t placed = logic::place_unit_near(system, *mover, &rect, {4, 3});
    EXPECT_TRUE(placed.moved);
    EXPECT_EQ(At(*mover), (point_t{4, 3})) << "the free centre";

    // Needed again because a unit that stands on the floor is not moved.
    OffGrid(*mover);
    const auto blocker = Npc(system, kEnemyKind, 0x0100, 4, 3);
    placed = logic::place_unit_near(system, *mover, &rect, {4, 3});
    EXPECT_TRUE(placed.moved);
    // The larger of the two distances is 1 for any of the eight cells around the centre, so the
    // check does not fix which neighbour the spiral tries first.
    EXPECT_EQ(std::max(std::abs(At(*mover).x - 4), std::abs(At(*mover).y - 3)), 1)
        << "a neighbour of the taken centre";
    EXPECT_NE(At(*mover), At(*blocker));
}

TEST_F(UnitPlacementTest, WithEveryCellTakenTheUnitStillGoesOnTheCentre) {
    // The room has a single cell and the holder keeps it, so the search finds nothing free. The
    // mover ends up sharing that cell instead of staying off the grid.
    battle::system_t& system = Floor({"###", "#1#", "###"});
    const auto holder = Npc(system, kEnemyKind, 0x0100, 1, 1);
    const auto mover = Npc(system, kEnemyKind, 0x0100, 1, 1);
    OffGrid(*mover);
    const unit::area_t rect{1, 1, 2, 2};
    const logic::placed_t placed = logic::place_unit_near(system, *mover, &rect, {1, 1});
    EXPECT_TRUE(placed.moved);
    EXPECT_EQ(At(*mover), (point_t{1, 1}));
}

TEST_F(UnitPlacementTest, AUnitOnTheFloorStaysButTurnsTowardTheRectangle) {
    battle::system_t& system = Floor(kWideRoom);
    const auto mover = Npc(system, kEnemyKind, 0x0100, 2, 2);
    // Fixes the starting direction at 0, so the first case has something to turn from.
    mover->place(mover->area(), 0);
    const struct {
        const char* name;
        unit::area_t rect;
        std::int32_t facing;
        // The cases share one unit and depend on their order. The first turns it from 0 to 3, and
        // the other two expect it to stay at 3.
        bool turned;
    } cases[] = {
        {"diagonal: toward it", {5, 5, 6, 6}, 3, true},
        {"straight east: the search direction (its own)", {6, 2, 7, 3}, 3, false},
        {"its own area: no turn", {2, 2, 3, 3}, 3, false},
    };
    for (const auto& c : cases) {
        // The centre (0, 0) is far from the unit, so a wrong move would show up in the position
        // check below.
        const logic::placed_t placed = logic::place_unit_near(system, *mover, &c.rect, {0, 0});
        EXPECT_FALSE(placed.moved) << c.name;
        EXPECT_EQ(placed.turned, c.turned) << c.name;
        EXPECT_EQ(mover->direction(), c.facing) << c.name;
        EXPECT_EQ(At(*mover), (point_t{2, 2})) << c.name;
    }
}

TEST_F(UnitPlacementTest, AHoldTakesItsUnitOffTheGridAndItsFiringBringsItBack) {
    battle::system_t& system = Floor(kWideRoom);
    const auto boss = Npc(system, kEnemyKind, 0x0100, 3, 2);
    const auto actor = Npc(system, kEnemyKind, 0x0100, 6, 5);
    // With 0 in the third field the hold fires at the first count down. The unit's cell (3, 2) has
    // to be remembered here, since its area is overwritten.
    logic::reservation_t<3>({0x10800050, 0x42, 0, 0}, boss, nullptr).before_compute();
    EXPECT_LT(boss->area().x0, 0) << "off the grid while held";

    const auto other = Npc(system, kEnemyKind, 0x0100, 1, 1);
    // The partner is parked by hand, as no reservation holds it; the firing brings it down because
    // it is passed to the count down.
    OffGrid(*other);
    act::act_list_t acts;
    logic::count_down_reservations(acts, system, other.get(), actor);
    EXPECT_TRUE(data::dung2_instance().reservations.empty());
    EXPECT_EQ(At(*boss), (point_t{3, 2})) << "back on the held cell";
    EXPECT_GE(other->area().x0, 0) << "the partner comes down too";
    // One move order for each unit, the held one first and then the partner.
    ASSERT_EQ(acts.size(), 2u);
    const auto* move = dynamic_cast<const act::imm_move_t*>(acts[0].get());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->unit, boss->id());
    EXPECT_EQ(move->to_x, 3);
    EXPECT_EQ(move->to_y, 2);
    // The move order has a unit field of its own that hides the one in its base. The cast reaches
    // the base field, which names the actor, while the plain name gives the moved unit.
    EXPECT_EQ(static_cast<const act::toppable_t&>(*move).unit, actor->id()) << "about the actor";
    const auto* second = dynamic_cast<const act::imm_move_t*>(acts[1].get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->unit, other->id());
}

TEST_F(UnitPlacementTest, ACancelledHoldPutsItsUnitBack) {
    battle::system_t& system = Floor(kWideRoom);
    const auto boss = Npc(system, kEnemyKind, 0x0100, 3, 2);
    // A count of 4 keeps the hold waiting, so the unit can only come back through the cancel
    // below.
    logic::reservation_t<3>({0x10800050, 0x42, 4, 0}, boss, nullptr).before_compute();
    ASSERT_LT(boss->area().x0, 0);
    // The same ids with -1 cancel the hold: the entry is removed and the unit goes back to its
    // cell at once, without a count down.
    logic::reservation_t<3>({0x10800050, 0x42, -1, 0}, boss, nullptr).before_compute();
    EXPECT_TRUE(data::dung2_instance().reservations.empty());
    EXPECT_EQ(At(*boss), (point_t{3, 2}));
}

TEST_F(UnitPlacementTest, AReleaseTakesTheUnitsOfItsKindOutWithTheirFigures) {
    battle::system_t& system = Floor(kWideRoom);
    const auto first = Npc(system, kEnemyKind, 0x0100, 1, 1);
    const auto second = Npc(system, kEnemyKind, 0x0100, 2, 1);
    const auto other = Npc(system, kPlayerKind, 0x0100, 3, 1);
    // Starts from a known registry, so the final size depends just on the four entries added here.
    system.listeners.entries.clear();
    system.listeners.entries[{1, false}] = first;
    system.listeners.entries[{2, false}] = second;
    system.listeners.entries[{3, false}] = other;
    // An empty weak pointer plays a unit that no longer exists. The sweep must get past it and
    // drop it.
    system.listeners.entries[{4, false}] = std::weak_ptr<unit::object_t>();
    // The serial is shared beyond this test. It is noted here to see it change and is put back at
    // the end.
    const std::int32_t serial = logic::registry_serial();

    auto release = std::make_unique<data::reserve_t<2>>();
    release->first = static_cast<std::int32_t>(first->id());
    release->id = 0x51;
    release->third = 1;
    // The release names the first enemy but works by kind, so the second enemy goes as well and
    // the player unit stays.
    release->fourth = kEnemyKind;
    data::dung2_instance().reservations.emplace(2, std::move(release));
    act::act_list_t acts;
    logic::count_down_reservations(acts, system, nullptr, other);

    ASSERT_EQ(acts.size(), 2u);
    std::vector<std::uint32_t> removed;
    for (const auto& order : acts) {
        const auto* del = dynamic_cast<const act::del_unit_actor_t*>(order.get());
        ASSERT_NE(del, nullptr);
        removed.push_back(del->target);
        // The order's unit is the actor it is about; the unit being removed is its target.
        EXPECT_EQ(del->unit, other->id());
    }
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{first->id(), second->id()}));
    // Four entries lose two enemies and the dead link, which leaves one.
    EXPECT_EQ(system.listeners.entries.size(), 1u) << "the other kind stays, the dead link goes";
    EXPECT_NE(logic::registry_serial(), serial);
    logic::registry_serial() = serial;
}

}  // namespace
