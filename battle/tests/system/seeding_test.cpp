// The battle seed from the game's seed and the floor, and the engines
// seeded from it.
#include "battle/system/seeding.h"

#include <gtest/gtest.h>

#include "battle/tests/battle_test_support.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
using battle::seed_t;

class SeedingTest : public battle_test::BattleTest {
protected:
    // The game seed 0x11111111 to 0x44444444 on floor 5 of type 3.
    static void SetGameAndFloor(std::int32_t serial) {
        vessik::data::set_ivalue(6, 0x00030005);
        vessik::data::set_ivalue(7, serial);
        vessik::data::set_ivalue(8, 0x11111111);
        vessik::data::set_ivalue(9, 0x22222222);
        vessik::data::set_ivalue(10, 0x33333333);
        vessik::data::set_ivalue(11, 0x44444444);
    }
};

// Expected words worked out by hand from the xorshift128 steps, the step
// counts and the swap rule.
TEST_F(SeedingTest, TheBattleSeedFollowsTheGameSeedAndTheFloor) {
    SetGameAndFloor(1002);
    EXPECT_EQ(battle::make_seed(), (seed_t{0xcf43d866u, 0x68adad34u, 0x2b73a0d7u, 0xf5af9b74u}));
    EXPECT_EQ(battle::make_seed(), battle::make_seed()) << "the same game and floor";

    SetGameAndFloor(-5);  // a negative serial swaps no words
    EXPECT_EQ(battle::make_seed(), (seed_t{0x6ffb2b57u, 0x92808695u, 0xd8ddafb7u, 0x8369964fu}));
}

TEST_F(SeedingTest, ZeroGameWordsGiveTheFixedSeed) {
    EXPECT_EQ(battle::make_seed(), (seed_t{123456789u, 362436069u, 521288629u, 0u}));
}

TEST_F(SeedingTest, AnEngineStartsFromItsSeedWordAndSkipsItsSteps) {
    SetGameAndFloor(1002);
    const seed_t seed = battle::make_seed();
    battle::engine64_t rlocate;
    battle::make_seeded_engine(rlocate, seed, 0, 3);
    EXPECT_EQ(rlocate.low, 0x9d39c2d0u);
    EXPECT_EQ(rlocate.high, 0x17f48fa2u);
    battle::engine64_t start{0xCBBF7A44u, seed[0]};
    EXPECT_EQ(rlocate, start.discard(3));

    battle::engine64_t rtrap;  // word 30 & 3 = 2, rotated by 30
    battle::make_seeded_engine(rtrap, seed, 30, 13);
    EXPECT_EQ(rtrap.low, 0x2833e740u);
    EXPECT_EQ(rtrap.high, 0x0f93227eu);
}

TEST_F(SeedingTest, ABattleSeedsItsEnginesFromItsSeed) {
    SetGameAndFloor(1002);
    vessik::battle::_BTL_Initialize(false, true);
    const battle::system_t* system = battle::current_system();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->seed, battle::make_seed());
    EXPECT_EQ(system->rlocate.low, 0x9d39c2d0u);
    EXPECT_EQ(system->reloc, system->racqs[1]) << "the same seed word and steps";
}

}  // namespace
