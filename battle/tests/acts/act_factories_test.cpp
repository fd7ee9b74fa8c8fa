// The unit-pair rule of the order factories: one unit is the subject, a
// pair is an id list without subject, and the rows whose single form never
// waits for actors; the singly display of one unit alone.
#include "battle/acts/act_factories.h"

#include <gtest/gtest.h>

#include "battle/tests/logic_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

class ActFactoriesTest : public battle_test::LogicTest {};

TEST_F(ActFactoriesTest, EveryFactoryFollowsTheUnitPairRule) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Both units are made the same way and differ in their place, so the id alone tells subject
    // and partner apart below.
    const auto unit = Npc(system, kEnemyKind, 0, 2, 2);
    const auto partner = Npc(system, kEnemyKind, 0, 3, 2);
    using make_t = std::shared_ptr<act::toppable_t> (*)(const battle::unit::unit_t&,
                                                        const battle::unit::unit_t*);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each turns its
        // factory's result into the common base, whose unit fields and flags the loop compares.
        make_t make;
        // The expected wait_for_actors of the single form. The pair form has no such column
        // because it must not wait in any row.
        bool single_waits;
    };
    const Case cases[] = {
        {"change_lv",
         [](const battle::unit::unit_t& u, const battle::unit::unit_t* p)
             -> std::shared_ptr<act::toppable_t> { return logic::make_change_lv(u, p, u); },
         true},
        {"singly_od",
         [](const battle::unit::unit_t& u, const battle::unit::unit_t* p)
             -> std::shared_ptr<act::toppable_t> { return logic::make_singly_od(u, p, 7, {}, {}); },
         false},
        {"footer",
         [](const battle::unit::unit_t& u, const battle::unit::unit_t* p)
             -> std::shared_ptr<act::toppable_t> { return logic::make_footer(u, p, 9, {}); },
         true},
        {"actor_condition",
         [](const battle::unit::unit_t& u,
            const battle::unit::unit_t* p) -> std::shared_ptr<act::toppable_t> {
             return logic::make_actor_condition(u, p, {}, {});
         },
         true},
        {"se_speak",
         [](const battle::unit::unit_t& u, const battle::unit::unit_t* p)
             -> std::shared_ptr<act::toppable_t> { return logic::make_se_speak(u, p, {}, {}); },
         true},
        {"change_hp",
         [](const battle::unit::unit_t& u, const battle::unit::unit_t* p)
             -> std::shared_ptr<act::toppable_t> { return logic::make_change_hp(u, p, {}); },
         false},
        {"pop_hp",
         [](const battle::unit::unit_t& u, const battle::unit::unit_t* p)
             -> std::shared_ptr<act::toppable_t> { return logic::make_pop_hp(u, p, {}, 0.0); },
         false},
    };
    for (const Case& c : cases) {
        // A null partner asks for the single form: the id goes into unit and the list stays empty.
        const auto alone = c.make(*unit, nullptr);
        EXPECT_EQ(alone->unit, unit->id()) << c.name;
        EXPECT_TRUE(alone->units.empty()) << c.name;
        EXPECT_FALSE(alone->chain_by_unit) << c.name;
        EXPECT_EQ(alone->wait_for_actors, c.single_waits) << c.name;

        // With a partner the two fields swap roles. unit becomes 0 and both ids move into the
        // list, the first argument's id in front; the comparison below depends on that order.
        const auto pair = c.make(*unit, partner.get());
        EXPECT_EQ(pair->unit, 0u) << c.name;
        EXPECT_EQ(pair->units, (std::vector<std::uint32_t>{unit->id(), partner->id()})) << c.name;
        EXPECT_FALSE(pair->chain_by_unit) << c.name;
        EXPECT_FALSE(pair->wait_for_actors) << c.name;
    }
}

TEST_F(ActFactoriesTest, ASinglyDisplayScalesOnlyForOneUnit) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0, 2, 2);
    const auto partner = Npc(system, kEnemyKind, 0, 3, 2);
    // The two volumes differ in owner and in cells, so an exchange of from and to would show up
    // below.
    const vessik::Interface::rs_volume_t from{unit->id(), 2, 2, 3, 3};
    const vessik::Interface::rs_volume_t to{partner->id(), 3, 2, 4, 3};
    const auto alone = logic::make_singly_od(*unit, nullptr, 25, from, to);
    // The caller gives no scale here. A unit alone gets 1.0, while the pair at the end of the test
    // gets 0.0 from otherwise equal arguments.
    EXPECT_DOUBLE_EQ(alone->scale, 1.0);
    EXPECT_EQ(alone->singly_id, 25);
    EXPECT_EQ(alone->from, from);
    EXPECT_EQ(alone->to, to);
    EXPECT_DOUBLE_EQ(logic::make_singly_od(*unit, partner.get(), 25, from, to)->scale, 0.0);
}

TEST_F(ActFactoriesTest, ASinglyDisplayOfOneUnitAloneWaitsAndTakesTheScale) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, kEnemyKind, 0, 2, 2);
    const vessik::Interface::rs_volume_t volume{unit->id(), 2, 2, 3, 3};
    // The one volume given serves as both from and to, and the scale is passed through as it is.
    const auto order = logic::make_singly_od_single(*unit, 25, volume, 0.5);
    EXPECT_EQ(order->unit, unit->id());
    EXPECT_TRUE(order->units.empty());
    EXPECT_FALSE(order->chain_by_unit);
    // This is where it parts from make_singly_od with a null partner, which also names one unit
    // but does not wait for its actors. Exchanging one call for the other would change when the
    // display starts.
    EXPECT_TRUE(order->wait_for_actors);
    EXPECT_EQ(order->singly_id, 25);
    EXPECT_EQ(order->from, volume);
    EXPECT_EQ(order->to, volume);
    EXPECT_EQ(order->scale, 0.5);
}

}  // namespace
