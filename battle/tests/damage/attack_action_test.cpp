// The attack action: the gate of an application, the guard of downed
// units, the gang attack, reflection onto the user, the critical test with
// its shared percentages and caps on the critical stream, the weapon's
// presentation before the hits, the passive source and the attack kind's
// predicate.
#include "battle/damage/attack_action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/effect_evaluators.h"
#include "battle/damage/hit_avoidance.h"
#include "battle/resolver/action_factory.h"
#include "battle/system/system.h"
#include "battle/tests/attack_test_support.h"
#include "battle/units/unit_ai.h"
#include "data/records/passive_table.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
using battle_test::AttackTest;

constexpr std::int32_t kSharp = 0x24000720;    // passive 21: 0.3 by rank
constexpr std::int32_t kCapped = 0x24000721;   // passive 83: 0.1
constexpr std::int32_t kCapNaN = 0x24000722;   // passive 83: NaN
constexpr std::int32_t kMirror = 0x24000723;   // passive 101: reflects
constexpr std::int32_t kEffect = 0x24000724;   // passive 58: effect 12, any equipment
constexpr std::int32_t kSingly = 0x24000725;   // passive 59: singly 4, any equipment
constexpr std::int32_t kDormant = 0x24000002;  // what companions do not attack
constexpr std::int32_t kTagged = 0x24000726;   // passive 21 for tagged attacks: 1.0

// One uniform draw of a 32-bit stream takes two steps; with the critical
// roll's discard first, states picked for the draw after it: 203 gives
// 0.30195, 497 gives 0.29995, 419 gives 0.60056, 459 gives 0.59926, 365
// gives 0.10180, 178 gives 0.09987.
std::uint32_t Step(std::uint32_t x) {
    // These are the shifts of a 32-bit xorshift generator. A zero state stays zero for good, so a
    // state given to a test here must not be zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Tests share one room and one set of passive records, and those that build an attack call Act
// before Attack: the attack reports through act_, where the tests read evaded, hp_change and
// suborders. The critical tests set the stream last, right before critical_test, so that nothing
// in the setup can move the state they count from.
class AttackActionTest : public AttackTest {
protected:
    void SetUp() override {
        AttackTest::SetUp();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Each row gives the id, the passive's kind, its integer parameters and an amount for each
        // of three ranks. The rates and caps repeat one amount three times, so a unit's rank
        // cannot change the outcome of a roll.
        Passives({{kSharp, 21, {}, {0.3f, 0.3f, 0.3f}},
                  {kCapped, 83, {}, {0.1f, 0.1f, 0.1f}},
                  {kCapNaN, 83, {}, {nan, nan, nan}},
                  {kMirror, 101},
                  {kEffect, 58, {}, {-12.0f, 0.0f, 0.0f}},
                  {kSingly, 59, {}, {4.0f, 0.0f, 0.0f}},
                  {kDormant, 54},
                  {kTagged, 21, {1, 0, 0, 0}, {1.0f, 1.0f, 1.0f}}});
        system_ = &Room();
    }
    // A subject hit (2) or hit strongly (3) for `target`.
    static act::subject_t Hit(const logic::participant_t& target, std::int32_t state = 2) {
        // The gate test also passes state 1, for a miss.
        act::subject_t subject(*target.unit);
        subject.hit_result = state;
        return subject;
    }

    // Points at the room opened in SetUp and does not own it. Tests that loop over rows clear its
    // units after each row, so the next row can put its units on the same cells.
    battle::system_t* system_ = nullptr;
};

TEST_F(AttackActionTest, TheCriticalPercentagesAreSharedWithDeathAtOneHundred) {
    struct row_t {
        const char* name;
        std::int8_t critical, evasion, death;
        std::uint32_t state;  // its draw after the discard
        bool critical_hit;
    };
    // Each pair brackets its threshold, and the two pairs tell the formulas apart. A plain 30 /
    // 100 in the first row would miss, as 0.59926 is above 0.3; 30 / (30 + 20) in the last row
    // would hit, as 0.30195 is below 0.6.
    const row_t rows[] = {
        // 30 + 50 + 20 reach 100: the critical takes 30 / (30 + 20).
        {"0.6 against a draw of 0.59926", 30, 50, 20, 459, true},
        {"0.6 against a draw of 0.60056", 30, 50, 20, 419, false},
        // 30 + 0 + 20 stay below 100: 30 / 100.
        {"0.3 against a draw of 0.29995", 30, 0, 20, 497, true},
        {"0.3 against a draw of 0.30195", 30, 0, 20, 203, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto& user = Target(Player(*system_, 2, 2));
        auto& target = Enemy(*system_, 3, 2, 50.0);
        Act(user);
        // Bytes 40 to 42 hold the critical, evasion and death percentages as signed bytes, hence
        // the casts. Byte 32 at 0x01 makes it a class one attack, which rolls even without a
        // passive rate.
        auto& attack = Attack(user, AttackRow({{32, 0x01},
                                               {40, static_cast<std::uint8_t>(row.critical)},
                                               {41, static_cast<std::uint8_t>(row.evasion)},
                                               {42, static_cast<std::uint8_t>(row.death)}}));
        Stream(logic::kCriticalStream) = {row.state};
        EXPECT_EQ(attack.critical_test(target, false), row.critical_hit);
        // One step for the discard and two for the draw, whether the roll hits or misses. A
        // different count would shift the later draws from this stream.
        EXPECT_EQ(Stream(logic::kCriticalStream).x, Step(Step(Step(row.state))));
        system_->units.clear();
    }
}

TEST_F(AttackActionTest, ACriticalRateFromPassivesIsCappedByTheTargetsNumbers) {
    struct row_t {
        const char* name;
        std::vector<std::int32_t> target_gives;
        std::uint32_t state;
        bool critical_hit;
    };
    // The draw of 0.29995 hits at 0.3 and misses at 0.1, so the first two rows differ by the cap
    // alone; 0.09987 shows that a capped rate can still hit. A NaN amount means no cap: it must
    // neither hide the real cap of 0.1 beside it nor turn the rate itself into NaN, against which
    // every comparison is false.
    const row_t rows[] = {
        {"0.3 uncapped against 0.29995", {}, 497, true},
        {"0.3 capped to 0.1 against 0.29995", {kCapped, kCapNaN}, 497, false},
        {"0.3 capped to 0.1 against 0.09987", {kCapped, kCapNaN}, 178, true},
        {"a NaN cap alone leaves 0.3", {kCapNaN}, 497, true},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto user_unit = Player(*system_, 2, 2);
        Give(*user_unit, kSharp);
        auto& user = Target(user_unit);
        auto& target = Enemy(*system_, 3, 2, 50.0, kTough, row.target_gives);
        Act(user);
        // The row names no percentages, so the rate comes from the user's passive 21.
        auto& attack = Attack(user, AttackRow({{32, 0x01}}));
        Stream(logic::kCriticalStream) = {row.state};
        EXPECT_EQ(attack.critical_test(target, false), row.critical_hit);
        system_->units.clear();
    }
}

TEST_F(AttackActionTest, TheCriticalRollDiscardsAStepUnlessTheAttackIsTagged) {
    struct row_t {
        const char* name;
        std::uint8_t byte84;
        bool tag;
        // The state of the stream after the roll. Neither row takes a draw, so this value shows
        // the discard by itself.
        std::uint32_t expected;
    };
    // Passive kTagged (rate 1.0) counts only for a tagged attack; a rate of
    // 1 takes no draw.
    const row_t rows[] = {
        {"untagged: one discarded step, no rate", 0x00, false, Step(1000u)},
        {"tagged: no discard, a sure hit", 0x80, true, 1000u},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto user_unit = Player(*system_, 2, 2);
        Give(*user_unit, kTagged);
        auto& user = Target(user_unit);
        auto& target = Enemy(*system_, 3, 2, 50.0);
        Act(user);
        auto& attack = Attack(user, AttackRow({{32, 0x01}, {84, row.byte84}}));
        Stream(logic::kCriticalStream) = {1000u};
        // The tag doubles as the expected result, because the only rate on the user counts for
        // tagged attacks.
        EXPECT_EQ(attack.critical_test(target, row.tag), row.tag);
        EXPECT_EQ(Stream(logic::kCriticalStream).x, row.expected);
        system_->units.clear();
    }
}

TEST_F(AttackActionTest, ANonClassOneAttackWithoutARateMakesNoRoll) {
    auto& user = Target(Player(*system_, 2, 2));
    auto& target = Enemy(*system_, 3, 2, 50.0);
    Act(user);
    // Class two with no passive rate leaves the stream untouched, while the untagged class one
    // attack of the test above takes its discard step even without a rate.
    auto& attack = Attack(user, AttackRow({{32, 0x02}}));
    Stream(logic::kCriticalStream) = {1000u};
    EXPECT_FALSE(attack.critical_test(target, false));
    EXPECT_EQ(Stream(logic::kCriticalStream).x, 1000u);
}

TEST_F(AttackActionTest, TwoAdjacentAlliesOfAGangAttackAddTheirDamage) {
    // Fixed damage of 12 with defence ignored, from each ally beside the
    // target; the user's own computation does not run.
    auto& user = Target(Player(*system_, 1, 1));
    auto& target = Enemy(*system_, 4, 2, 50.0);
    logic::target_list_t targets;
    // The list holds a second participant over the target's own unit, so the attack has to pick
    // the allies out of it and leave the target aside.
    targets.push_back(std::make_unique<logic::participant_t>(target.unit_ref));
    for (const int x : {3, 5})
        targets.push_back(
            std::make_unique<logic::participant_t>(Foe(*system_, x, 2, kCompanionSide, kTough)));
    // This ally stands two cells from the target and must add nothing.
    targets.push_back(
        std::make_unique<logic::participant_t>(Foe(*system_, 6, 2, kCompanionSide, kTough)));
    Act(user);
    auto& attack = Attack(user, AttackRow({{32, 0x91}, {33, 0x10}}, 12.0f));
    act::subject_t subject = Hit(target);
    EXPECT_TRUE(attack.apply_with_targets(subject, target, targets));
    // 50 - 2 x 12 = 26. One share more, from the far ally or from the user, would leave 14. The
    // two shares still count as a single hit below.
    EXPECT_EQ(target.unit->hp(), 26.0);
    EXPECT_EQ(battle::unit_ai_get(*target.unit).hit_count, 1);
}

TEST_F(AttackActionTest, AReflectedAttackLandsOnTheUser) {
    auto& user = Target(Player(*system_, 2, 2));
    auto& target = Enemy(*system_, 3, 2, 50.0, kTough, {kMirror});
    logic::target_list_t targets;
    Act(user);
    // Byte 84 bit 5: the attack can be reflected.
    auto& attack = Attack(user, AttackRow({{32, 0x91}, {84, 0x20}}, 7.0f));
    act::subject_t subject = Hit(target);
    EXPECT_TRUE(attack.apply_with_targets(subject, target, targets));
    EXPECT_EQ(subject.mark, 1);
    EXPECT_EQ(target.unit->hp(), 50.0);
    EXPECT_EQ(user.unit->hp(), 43.0);
    // An assertion that ends the test, since the next line reads through hp_change. The change is
    // signed, -7 for the loss from 50 to 43, and is recorded on the user's side only.
    ASSERT_TRUE(act_->user.hp_change);
    EXPECT_EQ(act_->user.hp_change->total, -7.0);
    EXPECT_FALSE(subject.hp_change);
}

TEST_F(AttackActionTest, TheGateStopsMissesAndTargetsDownedBefore) {
    auto& user = Target(Player(*system_, 2, 2));
    logic::target_list_t targets;
    Act(user);
    auto& attack = Attack(user, AttackRow({{32, 0x91}}, 7.0f));

    auto& missed = Enemy(*system_, 3, 2, 50.0);
    missed.flags[logic::kGuardedFlag] = 1;
    act::subject_t miss = Hit(missed, 1);
    // A refused application returns false and leaves the hit points alone; 7 damage would have
    // left 43. The miss is still counted in the act's evaded.
    EXPECT_FALSE(attack.apply_with_targets(miss, missed, targets));
    EXPECT_EQ(act_->evaded, 1);
    EXPECT_EQ(missed.unit->hp(), 50.0);

    auto& downed = Enemy(*system_, 4, 2, 50.0, kDownable);
    // The subject below is a proper hit, so it is the down counter that stops this application.
    battle::unit_ai_get(*downed.unit).down_counter = 1;
    act::subject_t guarded = Hit(downed);
    EXPECT_FALSE(attack.apply_with_targets(guarded, downed, targets));
    EXPECT_EQ(downed.unit->hp(), 50.0);
}

TEST_F(AttackActionTest, TheWeaponsPresentationComesBeforeTheHits) {
    struct row_t {
        const char* name;
        std::vector<std::int32_t> gives;
        std::int32_t effect;  // 0: none
        std::int32_t singly;  // 0: none
    };
    // The order of the rows matters. By the third row the unit holds passives 58 and 59 together,
    // which is what shows the singly replacing the effect; with the last two rows swapped, the row
    // for effect 12 would find both passives and fail.
    const row_t rows[] = {
        // The player's unit keeps what earlier rows gave it.
        {"neither: nothing", {}, 0, 0},
        {"passive 58 at -12 plays effect 12", {kEffect}, 12, 0},
        {"passive 59 at 4 replaces it with singly 4", {kSingly}, 0, 4},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto unit = Player(*system_, 2, 2);
        for (const std::int32_t id : row.gives) Give(*unit, id);
        auto& user = Target(unit);
        logic::target_list_t targets;
        Act(user);
        auto& attack = Attack(user, AttackRow({{32, 0x01}}));
        // Returns true even when there is nothing to show, and needs no targets.
        EXPECT_TRUE(attack.global_before_compute(targets));
        EXPECT_FALSE(attack.affects_global_state());
        std::int32_t effect = 0, singly = 0;
        for (const auto& order : act_->suborders) {
            if (const auto* shown = dynamic_cast<const act::effect_so*>(order.get()))
                effect = shown->effect;
            if (const auto* shown = dynamic_cast<const act::singly_so*>(order.get()))
                singly = shown->singly_id;
        }
        EXPECT_EQ(effect, row.effect);
        EXPECT_EQ(singly, row.singly);
        // The loop above passes over suborders of other types, so the size is what catches an
        // extra one, such as an effect left beside the singly.
        EXPECT_EQ(act_->suborders.size(), row.effect + row.singly != 0 ? 1u : 0u);
        system_->units.clear();
    }
}

TEST_F(AttackActionTest, APassiveSourceReadsItsTableOrElseItsUnit) {
    auto unit = Player(*system_, 2, 2);
    Give(*unit, kSharp);
    // The source takes a raw pointer, so the unit must outlive it.
    logic::passive_source_t source(unit.get());
    EXPECT_TRUE(source.has(21));
    EXPECT_EQ(source.collect(21).size(), 1u);
    auto table = std::make_shared<vessik::data::unordered_multimap_ex>();
    table->add_passive_records(kCapped, 3);
    source.table = table;
    // Once a table is set it replaces the unit's passives and does not add to them: the unit still
    // holds kSharp, yet kind 21 is no longer found.
    EXPECT_FALSE(source.has(21));
    ASSERT_TRUE(source.has(83));
    EXPECT_EQ(source.collect(83).begin()->second, 3u);
    int calls = 0;
    // The one record was added with a count of 3, so the predicate runs three times. It returns
    // false for calls 1 to 3, and so does the test as a whole.
    EXPECT_FALSE(source.test(83, [&](const info::passiveinf_t&) { return ++calls > 5; }));
    EXPECT_EQ(calls, 3);
}

TEST_F(AttackActionTest, ThePredicateKeepsCompanionsOffDormantUnits) {
    auto companion = Foe(*system_, 2, 2, kCompanionSide, kTough);
    auto sleeper = Foe(*system_, 3, 2, kEnemySide, kTough);
    auto awake = Foe(*system_, 4, 2, kEnemySide, kTough);
    Give(*sleeper, kDormant);
    // True means that the attack is barred. It takes a companion as attacker and a unit with
    // passive 54 as target; bit 3 of the row's byte 34 lifts the bar.
    EXPECT_TRUE(logic::attack_predicate(*companion, *sleeper, AttackRow({})));
    EXPECT_FALSE(logic::attack_predicate(*companion, *sleeper, AttackRow({{34, 0x08}})));
    EXPECT_FALSE(logic::attack_predicate(*companion, *awake, AttackRow({})));
    EXPECT_FALSE(logic::attack_predicate(*sleeper, *companion, AttackRow({})));
    const logic::evaluator_t evaluate = logic::evaluator_of(2);
    ASSERT_NE(evaluate, nullptr);
    // The evaluator of kind 2 agrees with the predicate: forbidden where that is true, useful on
    // the awake unit.
    EXPECT_EQ(evaluate(*companion, *sleeper, AttackRow({}), 0), logic::kVerdictForbidden);
    EXPECT_EQ(evaluate(*companion, *awake, AttackRow({}), 0), logic::kVerdictUseful);
}

TEST_F(AttackActionTest, TheFactoryBuildsAnAttackForKindTwo) {
    auto& user = Target(Player(*system_, 2, 2));
    // Building the action gets by with a null act and a null use. The kind is read from offset 28
    // of the row.
    const auto made = logic::make_action(nullptr, &user, &identified_, nullptr,
                                         AttackRow({{28, 2}}), info::skillinf_t{});
    const auto* attack = dynamic_cast<const logic::attack_t*>(made.get());
    ASSERT_NE(attack, nullptr);
    // The parameters are a pointer into the action's own effect row, at offset 32, and hold no
    // values of their own.
    EXPECT_EQ(attack->params, attack->effect.bytes() + 32);
}

}  // namespace
