// The sacrifice, the drain, the step request after a robbery and the
// hit-only action.
#include "battle/actions/unit_effect_actions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "battle/actions/steal_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using row_t = battle_test::condition_row_t;

// Index of the script variable that the sacrifice of a party member sets to 1. The fixture saves
// its value before each test and writes it back afterwards.
constexpr std::uint32_t kSacrificeVariable = 25;

// Supplies the unit records and line texts the tests rely on. Units made by Unit() print as Imp,
// the name of record 300, and start with the 20 HP of its base_stat[0]. The colour in front of a
// name depends on the side: ff8000 for 0x0100, 80ffff for 0x01.
class UnitEffectActionsTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        saved_variable_ = data::ivalue_at(kSacrificeVariable);
        // Records and texts are written before Open(), so they must be complete by then. Record
        // 302 differs from 300 only in flags70, which lets a test tell an object from an ordinary
        // unit with the same HP.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n");
        Texts(R"({"2": {"16": "<unit> drains <num><col>", "17": "<unit> down to <num>",
                        "96": "<unit> gave all"},
                  "1": {"300": "Imp"}})");
        Open();
    }
    void TearDown() override {
        // The script variables are reached through free functions, not through the fixture, so a
        // changed value would stay for later tests unless it is put back here.
        data::set_ivalue(kSacrificeVariable, saved_variable_);
        ConditionTest::TearDown();
    }

private:
    std::int32_t saved_variable_ = 0;
};

// Edge case of the HP rule: a sacrifice leaves the target at 1.0000000000000002, the next double
// above 1. Starting from exactly 1.0 the plain difference would be a tiny gain, so the recorded
// change has to be forced to a loss.
TEST_F(UnitEffectActionsTest, ASacrificeAtOneHpStillShowsTheSmallestLoss) {
    const auto user = Unit(0x0100, 2, 1);
    const auto target = Unit(0x0100, 1, 1);
    target->raw_hp = 1.0;
    battle_test::condition_use_t<logic::sacrifice_t> use(*system_, user, target,
                                                         row_t(34, 0, 0.0f, 0.0f));
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(target->raw_hp, 1.0000000000000002);
    ASSERT_TRUE(use.subject().hp_change);
    // DBL_MIN is the smallest positive normal double. With a minus sign it still reads as a loss,
    // yet it is far too small to alter an HP of about 1, so total and hp_after need not add up
    // here.
    EXPECT_EQ(use.subject().hp_change->total, -DBL_MIN);
    EXPECT_EQ(use.subject().hp_change->hp_after, 1.0000000000000002);
    // The text shows a whole number, so the tiny fraction above 1 does not appear.
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act),
              std::vector<std::string>{"[ff8000]Imp[] down to 1"});
    EXPECT_EQ(system_->floor_state.sacrifice_mark, 0) << "not a party member";
}

// The target's side is the difference that matters here: with 0x01 the same action also marks the
// floor, sets the script variable and adds a second line after the HP line.
TEST_F(UnitEffectActionsTest, ASacrificedPartyMemberMarksTheFloorAndVariable25) {
    const auto user = Unit(0x0100, 2, 1);
    const auto member = Unit(0x01, 1, 1);
    member->raw_hp = 15.0;
    // Starting from 0 makes sure that the 1 read below was written by this sacrifice and not left
    // by something earlier.
    data::set_ivalue(kSacrificeVariable, 0);
    battle_test::condition_use_t<logic::sacrifice_t> use(*system_, user, member,
                                                         row_t(34, 0, 0.0f, 0.0f));
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    // Written as the same subtraction, about -14, so that the exact comparison of doubles holds
    // without a tolerance.
    EXPECT_EQ(use.subject().hp_change->total, -(15.0 - 1.0000000000000002));
    EXPECT_EQ(system_->floor_state.sacrifice_mark, -1);
    EXPECT_EQ(data::ivalue_at(kSacrificeVariable), 1);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act),
              (std::vector<std::string>{"[80ffff]Imp[] down to 1", "[80ffff]Imp[] gave all"}));
    system_->floor_state.sacrifice_mark = 0;
}

// Each case has a single reason for refusal: the missed target has full HP, while the fallen one
// and the object were hit. A refusal returns false, leaves the HP as it was and writes no line.
TEST_F(UnitEffectActionsTest, ASacrificeSparesMissedFallenAndObjectTargets) {
    const auto user = Unit(0x0100, 2, 1);
    const auto standing = Unit(0x0100, 1, 1);
    const auto fallen = Unit(0x0100, 3, 1);
    // The limit for standing is 1 HP, not 0: a unit with 0.9 already counts as fallen.
    fallen->raw_hp = 0.9;
    const auto object = Npc(*system_, 302, 0x0100, 4, 1);
    const struct {
        const char* name;
        std::shared_ptr<battle_test::act_unit_double_t> target;
        std::int32_t hit;
    } cases[] = {{"missed", standing, 1}, {"below 1 HP", fallen, 2}, {"an object", object, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double hp = c.target->raw_hp;
        battle_test::condition_use_t<logic::sacrifice_t> use(*system_, user, c.target,
                                                             row_t(34, 0, 0.0f, 0.0f));
        use.subject().hit_result = c.hit;
        EXPECT_FALSE(use.action.apply(use.subject(), use.target));
        EXPECT_EQ(c.target->raw_hp, hp);
        EXPECT_TRUE(battle_test::SubOrderLines<4>(use.act).empty());
    }
}

TEST_F(UnitEffectActionsTest, ADrainHealsAtLeastOneAndLogsTheSumOnce) {
    const auto user = Unit(0x0100, 1, 1);
    user->raw_hp = 5.0;
    const std::vector<std::shared_ptr<battle_test::act_unit_double_t>> foes = {
        Unit(0x01, 2, 1), Unit(0x01, 3, 1), Unit(0x01, 4, 1)};
    // p0 unset: hit and standing targets only; p1 unset: a share of the
    // damage taken.
    battle_test::condition_use_t<logic::absorb_t> use(*system_, user, foes[0],
                                                      row_t(42, INT32_MIN, 0.1f, 0.0f));
    const double taken[] = {5.0, 0.0, 47.0};
    const bool drains[] = {true, false, true};
    logic::target_list_t targets;
    for (std::size_t i = 0; i < foes.size(); ++i) {
        // The list owns each participant through a pointer, so the reference stays good when the
        // list grows. The same list is handed to the after hook below.
        auto& target = *targets.emplace_back(std::make_unique<logic::participant_t>(foes[i]));
        target.damage_taken = taken[i];
        act::subject_t subject(*foes[i]);
        subject.hit_result = 2;
        // The return value tells whether this target gave anything. The second one took no damage,
        // so it yields false and the minimum of 1 does not apply to it.
        EXPECT_EQ(use.action.apply(subject, target), drains[i]) << i;
    }
    EXPECT_EQ(user->raw_hp, 5.0 + 1.0 + 4.0) << "0.5 rounds up to the minimum 1, 4.7 down to 4";
    EXPECT_EQ(use.action.total, 5.0);
    ASSERT_TRUE(use.act.user.hp_change);
    EXPECT_EQ(use.act.user.hp_change->total, 5.0);
    EXPECT_TRUE(battle_test::SubOrderLines<4>(use.act).empty()) << "nothing before the after hook";
    use.action.global_after_compute(targets, 2);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act),
              std::vector<std::string>{"[ff8000]Imp[] drains 5[]"});
    // The hook clears the sum after logging it, which is why the second call below adds no line.
    EXPECT_EQ(use.action.total, 0.0);
    use.action.global_after_compute(targets, 2);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act).size(), 1u)
        << "a drained total is logged once";
}

// The first integer works as bit flags: 1 admits fallen targets, 2 admits missed ones, and 3
// admits a target that is both. With 0 a target must be hit and have at least 1 HP.
TEST_F(UnitEffectActionsTest, ADrainsFlagsAdmitMissedAndFallenTargets) {
    const auto user = Unit(0x0100, 1, 1);
    const auto foe = Unit(0x01, 2, 1);
    const struct {
        const char* name;
        std::int32_t admits;
        std::int32_t hit;
        double hp;
        bool drains;
    } cases[] = {
        {"missed", 0, 1, 20.0, false},          {"missed, admitted", 2, 1, 20.0, true},
        {"fallen", 0, 2, 0.5, false},           {"fallen, admitted", 1, 2, 0.5, true},
        {"missed and fallen", 3, 1, 0.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foe->raw_hp = c.hp;
        // The value of kind 23 (the target's HP) times 0 plus 3.
        battle_test::condition_use_t<logic::absorb_t> use(
            *system_, user, foe, row_t(42, c.admits, 0.0f, 3.0f).param(1, 23));
        use.subject().hit_result = c.hit;
        EXPECT_EQ(use.action.apply(use.subject(), use.target), c.drains);
        // Every case builds a new action, so the sum starts at 0 and an admitted target gives
        // exactly 3, whatever its HP.
        EXPECT_EQ(use.action.total, c.drains ? 3.0 : 0.0);
    }
}

// The request depends on a mark left on the target and on the list of bosses. The return value
// says nothing about it: apply gives true in all the situations tried here, so the test reads
// step_request on the user instead.
TEST_F(UnitEffectActionsTest, ARobberyAsksForAnotherStepOnlyWithoutALivingBoss) {
    const auto thief = Unit(0x0100, 1, 1);
    const auto victim = Unit(0x01, 2, 1);
    for (const std::size_t mark : {logic::kItemStolenState, logic::kMoneyTakenState}) {
        battle_test::condition_use_t<logic::req_step_t> use(*system_, thief, victim,
                                                            row_t(38, 0, 0.0f, 0.0f));
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        EXPECT_FALSE(use.user.step_request) << "nothing was taken";
        // Sets by hand the mark of a robbery, so no theft has to be played out. Either of the two
        // marks is enough for the request.
        use.target.small_state[mark] = 1;
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        EXPECT_TRUE(use.user.step_request) << mark;
    }
    const auto boss = Unit(0x0300, 3, 1);
    system_->bosses.push_back(boss);
    battle_test::condition_use_t<logic::req_step_t> use(*system_, thief, victim,
                                                        row_t(38, 0, 0.0f, 0.0f));
    use.target.small_state[logic::kItemStolenState] = 1;
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_FALSE(use.user.step_request) << "a boss still lives";
    // Empties the list by hand so that the boss of this test does not stay registered on the
    // system.
    system_->bosses.clear();
}

TEST_F(UnitEffectActionsTest, TheHitOnlyActionAlwaysHitsAndChangesNothing) {
    const auto user = Unit(0x0100, 1, 1);
    const auto target = Unit(0x01, 2, 1);
    battle_test::condition_use_t<logic::hit_t> use(*system_, user, target,
                                                   row_t(30, 0, 0.0f, 0.0f));
    EXPECT_TRUE(use.action.is_hit(use.target));
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    // 20 is the HP the unit got from its record, so an equal value means that nothing was taken or
    // healed.
    EXPECT_EQ(target->raw_hp, 20.0);
    EXPECT_TRUE(use.act.suborders.empty());
}

}  // namespace
