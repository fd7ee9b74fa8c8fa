// End to end over the sample content: the level-1 hero attacks with the
// plain attack as his basic attack and it hits the rat in front, presented
// as the strike of the sample motion table; the venom
// bite's poison stays on an ordinary rat for some turns, takes 3 HP at the
// end of each, and wears off.
#include <gtest/gtest.h>

#include <string>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/motion_table.h"
#include "battle/logic/npc_upkeep.h"
#include "battle/logic/unit_turn.h"
#include "battle/tests/sample/sample_room_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::uint32_t kPlainAttack = 0x10000001;
constexpr std::int32_t kVenomBite = 0x10000023;
constexpr std::int32_t kPoison = 0x24000001;

class SamplePlainAttack : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        battle::act::release_motion_table();
        StartInRoom(battle_test::kSampleRoom);
    }
    void TearDown() override {
        battle::act::release_motion_table();
        SampleContentTest::TearDown();
    }
    static bool Poisoned(const battle::unit::unit_t& unit) {
        const auto* own = unit.conditions();
        if (own == nullptr) return false;
        for (const auto& entry : *own)
            if (entry.second.id == kPoison) return true;
        return false;
    }
};

TEST_F(SamplePlainAttack, TheLevelOneHerosBasicAttackIsThePlainAttack) {
    const battle::unit::basic_attack_t& attack = hero_->basic_attack();
    EXPECT_EQ(attack.skill_id, kPlainAttack);
    ASSERT_TRUE(attack.skill);
    EXPECT_EQ(attack.skill.id(), static_cast<std::int32_t>(kPlainAttack));
}

TEST_F(SamplePlainAttack, TheBasicAttackHitsTheRatInFrontAndOnlyIt) {
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    const auto aside = AddEnemy(kCaveRat, 1, 1, kHostile, 20.0);
    const battle::act::act_list_t acts = logic::unit_turn_basic_attack(hero_, false);
    std::size_t orders = 0;
    for (const auto& entry : acts)
        if (dynamic_cast<const battle::act::action_t*>(entry.get()) != nullptr) ++orders;
    EXPECT_GE(orders, 1u);
    EXPECT_LT(rat->hp(), 20.0) << "the rat in front is hit";
    EXPECT_EQ(aside->hp(), 20.0);
}

// The resolver gives the action the record's presentation id as its motion
// key; the sample table plays it as the strike, and every form a double
// attack renames a strike to is in the table too.
TEST_F(SamplePlainAttack, TheBasicAttackPlaysTheStrikeMotionOfTheSampleTable) {
    AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    const battle::act::act_list_t acts = logic::unit_turn_basic_attack(hero_, false);
    const battle::act::action_t* strike = nullptr;
    for (const auto& entry : acts)
        if (const auto* action = dynamic_cast<const battle::act::action_t*>(entry.get()))
            if (action->user.id == hero_->id()) strike = action;
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(strike->motion_id, 0x23000001);

    for (const std::int32_t motion : {0x23000001, 0x23020000, 0x23020001, 0x23020002}) {
        const battle::act::motion_t* row = battle::act::find_motion(motion, strike->user.kind);
        ASSERT_NE(row, nullptr) << std::hex << motion;
        EXPECT_EQ(row->anime, "ATTACK0") << std::hex << motion;
        EXPECT_TRUE(row->has_damage) << std::hex << motion;
    }
    const battle::act::motion_t* spell = battle::act::find_motion(0x23010001, 0);
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(spell->anime, "READY");
}

// The rat's upkeep runs once at the end of each of its turns: its
// conditions advance first (an entry goes once its turns run below zero),
// then the poison still held takes its absolute 3 HP. On an ordinary ranked
// rat the poison draws three to five turns and hurts for exactly those: a
// dozen bitten rats in turn each lose 3 HP on three to five turn ends, then
// the poison wears off.
TEST_F(SamplePlainAttack, PoisonTakesThreeHpAtEachOfItsThreeToFiveTurnEndsAndWearsOff) {
    int poisoned_rats = 0;
    for (int bite = 0; bite < 12; ++bite) {
        SCOPED_TRACE("bite " + std::to_string(bite));
        const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 40.0);
        battle::unit::set_player_mp(20);
        UseSkill(kVenomBite, hero_);
        if (Poisoned(*rat)) {
            ++poisoned_rats;
            int hurting_turns = 0;
            for (int turn = 0; turn < 10 && Poisoned(*rat); ++turn) {
                const double before = rat->hp();
                battle::act::act_list_t acts;
                logic::enemy_round_upkeep(*rat, acts, nullptr, 1);
                const double loss = Poisoned(*rat) ? 3.0 : 0.0;
                EXPECT_EQ(rat->hp(), before - loss) << "turn " << turn;
                if (loss > 0.0) ++hurting_turns;
            }
            EXPECT_FALSE(Poisoned(*rat)) << "the poison wears off";
            EXPECT_GE(hurting_turns, 3);
            EXPECT_LE(hurting_turns, 5);
        }
        system_->units.erase(rat->id());
    }
    EXPECT_GE(poisoned_rats, 6) << "the bite poisons most rats it hits";
}

}  // namespace
