// Making, running and ending a battle through the script bodies.
#include "battle/system/lifecycle.h"

#include <gtest/gtest.h>

#include "battle/tests/battle_test_support.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;

using LifecycleTest = battle_test::BattleTest;

// A battle is made, run, paused and released through the script functions, and its state is read
// back through current_system() and battle_process(). There is one current battle at a time:
// initializing again replaces it, and releasing leaves none. Calls that need a battle answer false
// before _BTL_Initialize, and several tests check that refusal first.
TEST_F(LifecycleTest, ASecondInitializeReleasesTheFirstBattle) {
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    // A weak pointer does not keep the battle alive, so its expiry proves that the second call
    // really destroyed the first one.
    std::weak_ptr<vessik::core::core_t> first = battle::current_system()->weak_self();
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    EXPECT_TRUE(first.expired());
    EXPECT_NE(battle::current_system(), nullptr);
    battle::_BTL_Release();
    EXPECT_EQ(battle::current_system(), nullptr);
}

TEST_F(LifecycleTest, AFreshBattleRaisesThePartyMpByOnePointBelowItsMaximum) {
    // The stored value is clamped between 0 and the limit and then raised by one if it is still
    // below the limit: with a maximum of 5, 2 becomes 3, and -3 counts as 0 and becomes 1. A
    // stored 9 is not written back as 5.
    const struct {
        std::int32_t maximum, current, after;
        bool raised;
    } cases[] = {
        {0, 0, 1, false},  // the least limit is 1, but no maximum to report
        {5, 2, 3, true},   //
        {5, 5, 5, false},  // at the maximum
        {5, -3, 1, true},  // clamped to 0 first
        {5, 9, 9, false},  // clamped to the limit: nothing changes
    };
    for (const auto& c : cases) {
        // Both values must be in place before the battle is made, because the raise happens during
        // _BTL_Initialize.
        data::set_ivalue(14, c.maximum);
        data::status_instance().change().first = c.current;
        battle::_BTL_Initialize(false, true);
        EXPECT_EQ(data::status_instance().get().first, c.after) << c.maximum << " " << c.current;
        EXPECT_EQ(battle::current_system()->mp_regenerated, c.raised)
            << c.maximum << " " << c.current;
    }
}

TEST_F(LifecycleTest, SetActiveOffStopsUpdatesAndKeepsDrawing) {
    battle::_BTL_Initialize(false, true);
    battle::BTL_SetVisible(true);
    battle::_BTL_SetActive(true, false);
    EXPECT_TRUE(battle::BTL_IsActive());
    battle::_BTL_SetActive(false, false);
    // The pointer is kept across the later call, so the checks after it read the same process
    // body.
    const CProcess* body = battle::battle_process().body;
    EXPECT_FALSE(body->active);
    EXPECT_TRUE(body->visible);
    EXPECT_FALSE(battle::BTL_IsActive());
    // Being updated and being active are separate states: the second argument keeps the process
    // running while BTL_IsActive still answers false.
    battle::_BTL_SetActive(false, true);  // held: updated, not active
    EXPECT_TRUE(body->active);
    EXPECT_FALSE(battle::BTL_IsActive());
}

TEST_F(LifecycleTest, RunWithoutAPartyOpensTheFloorWithoutADriver) {
    EXPECT_FALSE(battle::_BTL_Run()) << "no battle";
    battle::_BTL_Initialize(false, true);
    battle::system_t* system = battle::current_system();
    ASSERT_TRUE(battle::_BTL_Run());
    EXPECT_EQ(system->setup_cell, nullptr);
    EXPECT_EQ(system->opening_cell, nullptr);
    EXPECT_EQ(system->started[0], 1);
    ASSERT_EQ(pushed_.size(), 1u);
    EXPECT_EQ(pushed_[0].kind, vessik::Interface::command_kind_t::nothing);
    EXPECT_EQ(pushed_[0].container, "a");
    EXPECT_TRUE(system->driver.expired());
}

TEST_F(LifecycleTest, AnUnknownFloorIsLoggedAndAnswersZero) {
    // The floor id is logged in hexadecimal without a prefix, and the error comes back as 0.
    EXPECT_EQ(battle::_BTL_InitFloor(0x1234abcd, 0, 1, false), 0);
    EXPECT_EQ(LogLines().back(), "battle/btSystem(-1): error: floor not found. 1234abcd");
}

TEST_F(LifecycleTest, ReservationsNeedABattleAndHoldForIt) {
    EXPECT_FALSE(battle::BTL_ReserveZako());
    EXPECT_FALSE(battle::BTL_ReserveMutant());
    battle::_BTL_Initialize(false, true);
    EXPECT_TRUE(battle::BTL_ReserveZako());
    EXPECT_TRUE(battle::BTL_ReserveMutant());
    // The reservations are kept on the battle itself, so they end with it.
    EXPECT_TRUE(battle::current_system()->zako_reserved);
    EXPECT_EQ(battle::current_system()->mutant_reserved, 1);
}

}  // namespace
