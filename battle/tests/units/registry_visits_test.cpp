// The walks over the companion registry: the nearest-other distances, the
// living-unit list, the basic-attack test's answers without anyone to hit,
// the flashes, the flagged units, the units handed to an action, the
// meddling cells, and expired entries in nested walks.
#include "battle/units/registry_visits.h"

#include <gtest/gtest.h>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/target_relations.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/listener_walk.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;

// Builds a small floor for each test, puts units on the map and in the listener registry, and
// checks what the registry walks hand back. The rank in the key fixes the visiting order, so some
// tests register out of order or leave a unit unregistered to tell the registry from the map. An
// entry does not keep its unit alive: once the unit has left system.units and the local pointer is
// gone, the entry is expired. Walks skip such entries, and the outermost walk erases them.
class RegistryVisitsTest : public battle_test::LogicTest {
protected:
    // A unit at (x, y) registered under order key `rank`.
    std::shared_ptr<battle_test::plain_unit_t> Registered(battle::system_t& system, int x, int y,
                                                          std::uint32_t rank, double hp = 10.0) {
        auto made = AddUnit(system, kEnemyKind, x, y, 0x02, hp);
        // The rank is the entry's place in the walk order, so it must be unique within a test: a
        // second unit under the same rank would replace the first entry.
        system.listeners.entries[{rank, false}] = made;
        return made;
    }
    // The same with a condition table of its own.
    std::shared_ptr<battle_test::act_unit_double_t> RegisteredNpc(battle::system_t& system, int x,
                                                                  int y, std::uint32_t rank,
                                                                  double hp = 10.0) {
        auto made = Npc(system, kEnemyKind, 0x02, x, y, hp);
        system.listeners.entries[{rank, false}] = made;
        return made;
    }
};

TEST_F(RegistryVisitsTest, NearestOtherDistances) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto a = Registered(system, 2, 2, 1);
    logic::distance_pair_t alone{a.get(), logic::kNoDistance, a.get(), logic::kNoDistance};
    logic::nearest_other_distances(system, alone);
    EXPECT_EQ(alone.a_min, logic::kNoDistance) << "a unit never counts for itself";

    const auto b = Registered(system, 2, 2, 2);
    const auto c = Registered(system, 5, 6, 3);
    // Both minimums start at kNoDistance and are lowered by the walk. The distances are squared,
    // without a root: from (5, 6) to (2, 2) is 9 + 16 = 25, and b stands on the same cell as a, so
    // it does not matter which of the two answers for c.
    logic::distance_pair_t pair{a.get(), logic::kNoDistance, c.get(), logic::kNoDistance};
    logic::nearest_other_distances(system, pair);
    EXPECT_EQ(pair.a_min, 0) << "b shares a's top-left cell";
    EXPECT_EQ(pair.b_min, 3 * 3 + 4 * 4) << "a and b are both 3 across and 4 down from c";
}

TEST_F(RegistryVisitsTest, LivingUnitsFromOneUpwardSkippingExpiredEntries) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    // Exactly 1.0 is the lowest value that still counts as living; the 0.5 of the next unit is
    // above zero but already too low.
    const auto exactly_one = Registered(system, 2, 2, 1, 1.0);
    Registered(system, 3, 2, 2, 0.5);
    const auto well = Registered(system, 4, 2, 4, 20.0);
    {
        // Rank 3 puts the expired entry between living ones. Both owners have to let go: the erase
        // drops the pointer in units and the end of the block drops this one, or the entry would
        // still lead to a unit.
        auto gone = Registered(system, 5, 2, 3);
        system.units.erase(gone->id());
    }
    // The dead entry must still be there before the walk, or the count of three afterwards would
    // prove nothing about erasing.
    ASSERT_EQ(system.listeners.entries.size(), 4u);
    act::action_t action(&system, info::skillinf_t(), 0, 0, act::user_t(*well, false, false),
                         false);
    logic::collect_living_unit_ids(system, action);
    EXPECT_EQ(action.living_units, (std::vector<std::uint32_t>{exactly_one->id(), well->id()}));
    EXPECT_EQ(system.listeners.entries.size(), 3u) << "the outermost walk erased the expired one";
}

TEST_F(RegistryVisitsTest, NothingToHitWithoutAnotherUnit) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto lone = Registered(system, 2, 2, 1);
    EXPECT_FALSE(logic::can_hit_any_with_basic_attack(system, *lone)) << "never itself";
    system.listeners.entries.clear();
    EXPECT_FALSE(logic::can_hit_any_with_basic_attack(system, *lone)) << "nobody registered";
}

TEST_F(RegistryVisitsTest, FlagsNeedALivingDpBoundUnit) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto fallen = RegisteredNpc(system, 2, 2, 1, 0.5);
    const auto plain = RegisteredNpc(system, 3, 2, 2);
    fallen->add_passive(info::conditioninf_by_id(kDpBound), 5);
    EXPECT_FALSE(logic::any_flagged_unit(system)) << "the only bound unit has fallen";
    // The fallen unit stays registered with its condition, so the answer turns true through this
    // third unit alone.
    const auto bound = RegisteredNpc(system, 4, 2, 3);
    bound->add_passive(info::conditioninf_by_id(kDpBound), 5);
    EXPECT_TRUE(logic::any_flagged_unit(system));
    std::vector<std::uint32_t> flagged;
    logic::for_each_flagged_unit(system,
                                 [&](battle::unit::unit_t& unit) { flagged.push_back(unit.id()); });
    EXPECT_EQ(flagged, std::vector<std::uint32_t>{bound->id()}) << plain->id() << " is no dp unit";
}

TEST_F(RegistryVisitsTest, EveryRegisteredUnitFlashes) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    // Registered before a but under the higher rank, so the expected order a, b comes from the key
    // and not from the order of insertion.
    const auto b = Registered(system, 3, 2, 2);
    const auto a = Registered(system, 2, 2, 1);
    AddUnit(system, kEnemyKind, 5, 5, 0x0100);  // on the map, not registered
    act::act_list_t acts;
    logic::flash_all_units(system, acts);
    std::vector<std::uint32_t> targets;
    for (const auto* flash : battle_test::OrdersOf<act::flash_unit_t>(acts)) {
        targets.push_back(flash->target);
        EXPECT_EQ(flash->unit, 0u);
        EXPECT_FALSE(flash->chain_by_unit || flash->wait_for_actors);
    }
    EXPECT_EQ(targets, (std::vector<std::uint32_t>{a->id(), b->id()})) << "in registry order";

    // The variant for actions adds one suborder for each registered unit: two here, where a walk
    // over the map would give three.
    act::action_t action(&system, info::skillinf_t(), 0, 0, act::user_t(*a, false, false), false);
    logic::flash_all_units_so(system, action);
    EXPECT_EQ(action.suborders.size(), 2u);
}

TEST_F(RegistryVisitsTest, RegisteredUnitsGoToTheActionInRegistryOrder) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto b = Registered(system, 3, 2, 2, 0.5);  // fallen units count too
    const auto a = Registered(system, 2, 2, 1);
    {
        auto gone = Registered(system, 4, 2, 3);
        system.units.erase(gone->id());
    }
    AddUnit(system, kEnemyKind, 5, 5, 0x0100);  // on the map, not registered

    std::vector<std::shared_ptr<battle::unit::unit_t>> shared;
    logic::collect_live_units(system, shared);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0], a);
    EXPECT_EQ(shared[1], b);

    std::vector<battle::unit::unit_t*> plain{nullptr};
    logic::collect_live_units(system, plain);
    EXPECT_EQ(plain, (std::vector<battle::unit::unit_t*>{nullptr, a.get(), b.get()}))
        << "appended to what the caller had";

    std::vector<std::uint32_t> stepped;
    logic::visit_units_with(system,
                            [&](battle::unit::unit_t& unit) { stepped.push_back(unit.id()); });
    EXPECT_EQ(stepped, (std::vector<std::uint32_t>{a->id(), b->id()}));
}

TEST_F(RegistryVisitsTest, MeddlingCellsComeFromTheRegisteredUnits) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto disguised = Registered(system, 4, 2, 1);
    Registered(system, 2, 3, 2);
    disguised->set_form(disguised->current_record(), false, /*form_flag=*/true, 0);
    ASSERT_TRUE(logic::is_meddling(*disguised));
    // Disguised in the same way as the registered one, so the missing registration is what keeps
    // its cell out of the list.
    const auto unregistered = AddUnit(system, kEnemyKind, 6, 3, 0x0100);
    unregistered->set_form(unregistered->current_record(), false, true, 0);

    std::deque<vessik::stratum::grid_no> cells{-7};
    logic::gather_meddling_cells(system, /*all=*/false, cells);
    EXPECT_EQ(cells,
              (std::deque<vessik::stratum::grid_no>{-7, vessik::stratum::grid_index({4, 2})}))
        << "only the registered meddling unit, after what was there";

    cells.clear();
    // With all set, the undisguised unit at (2, 3) counts too, in rank order, while the
    // unregistered one at (6, 3) still does not.
    logic::gather_meddling_cells(system, /*all=*/true, cells);
    EXPECT_EQ(cells, (std::deque<vessik::stratum::grid_no>{vessik::stratum::grid_index({4, 2}),
                                                           vessik::stratum::grid_index({2, 3})}));
}

TEST_F(RegistryVisitsTest, ANestedVisitKeepsExpiredEntriesForTheOuterOne) {
    battle::system_t& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto first = Registered(system, 2, 2, 1);
    {
        auto gone = Registered(system, 3, 2, 2);
        system.units.erase(gone->id());
    }
    std::size_t during = 0;
    // The broadcast is the outer walk and the search inside its callback the nested one. The size
    // is taken after the inner search has ended but while the outer walk is still under way;
    // erasing then could take away the entry the outer walk steps to next. Since during starts at
    // 0, the check for 2 also shows that the callback ran.
    vessik::battle::event_broadcast(system.listeners, [&](vessik::battle::unit::object_t&) {
        logic::any_flagged_unit(system);
        during = system.listeners.entries.size();
    });
    EXPECT_EQ(during, 2u) << "the inner visit left the expired entry";
    EXPECT_EQ(system.listeners.entries.size(), 1u) << "the outer visit erased it";
    EXPECT_TRUE(first);
}

TEST(IdSetsDiffer, BySizeOrByAnyElement) {
    EXPECT_FALSE(logic::id_sets_differ({}, {}));
    EXPECT_FALSE(logic::id_sets_differ({1, 5}, {1, 5}));
    // Equal sizes do not settle it, so the elements are compared: 5 against 6 makes these two
    // differ.
    EXPECT_TRUE(logic::id_sets_differ({1, 5}, {1, 6}));
    EXPECT_TRUE(logic::id_sets_differ({1}, {1, 5}));
}

}  // namespace
