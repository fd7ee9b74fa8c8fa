// The phases of a resolution over recording actions: the before-hooks and
// the global state, the hit decision, the application whatever the hit
// state with the turn toward the user, and the after-hooks.
#include "battle/resolver/effect_phases.h"

#include <gtest/gtest.h>

#include "battle/acts/act_action.h"
#include "battle/tests/action_test_support.h"
#include "battle/tests/logic_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using battle_test::effect_row_t;
using battle_test::kPartyOnly;
using battle_test::kTested;

constexpr std::uint32_t kEnemy = 0x100;

// Holds one user and one target on a small floor, plus the action list, the act and the journal
// that the recording actions write to. The tests call single phases on these, so what a phase
// reads from the act or the subject has to be set by the test itself.
class EffectPhasesTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        system_ = &Floor({"#######", "#11111#", "#11111#", "#11111#", "#######"});
        // The user stands at (1, 2) and the target at (4, 2), in the same row, so the target has
        // the user exactly to its west. The facing test depends on this.
        user_unit_ = Npc(*system_, kEnemyKind, kEnemy, 1, 2);
        user_ = std::make_unique<logic::participant_t>(user_unit_);
        target_unit_ = Npc(*system_, kEnemyKind, kEnemy, 4, 2);
        targets_.push_back(std::make_unique<logic::participant_t>(target_unit_));
    }
    // Actions are built on the user participant and participants on the units, so they are let go
    // in the reverse order, before the base class takes the battle down.
    void TearDown() override {
        actions_.clear();
        targets_.clear();
        user_.reset();
        act_.reset();
        LogicTest::TearDown();
    }

    // Gives the list ownership of the new action and returns a reference for setting its answers.
    // The action lives on the heap, so the reference stays good while the list grows, but not past
    // actions_.clear().
    template <typename Action>
    Action& Add(const std::string& name, const info::skillinf_t& effect) {
        auto action = std::make_unique<Action>(name, journal_, effect, *user_);
        Action& added = *action;
        actions_.push_back(std::move(action));
        return added;
    }
    std::string TargetId() const { return std::to_string(target_unit_->id()); }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle::unit::unit_t> user_unit_;
    std::shared_ptr<battle::unit::unit_t> target_unit_;
    std::unique_ptr<logic::participant_t> user_;
    logic::target_list_t targets_;
    logic::action_list_t actions_;
    battle_test::journal_t journal_;
    std::unique_ptr<battle::act::action_t> act_ = std::make_unique<battle::act::action_t>(
        nullptr, info::skillinf_t{}, 0, 0, battle::act::user_t{}, false);
};

// In the recording hook, `affects` decides whether the state moves at all, and `counts` then lifts
// it from 1 to 2. With `affects` off the state stays 0, even though `counts` is on.
TEST_F(EffectPhasesTest, OnlyCountingHooksMoveTheGlobalState) {
    const effect_row_t row(7);
    const struct {
        const char* name;
        bool affects, counts;
        std::int32_t state;
    } cases[] = {
        {"a counting hook that ran", true, false, 1},
        {"a counting hook with an effect", true, true, 2},
        {"a hook that does not count, even with an effect", false, true, 0},
    };
    for (const auto& c : cases) {
        actions_.clear();
        journal_.clear();
        auto& hook = Add<battle_test::recording_before_action_t>("b", row.record());
        hook.affects = c.affects;
        hook.counts = c.counts;
        // A plain action has no before-hook, so it must leave no line in the journal.
        Add<battle_test::recording_action_t>("plain", row.record());
        act_->hit_level = 3;  // set back to 0 first
        logic::run_before_hooks(actions_, targets_, *act_);
        EXPECT_EQ(act_->hit_level, c.state) << c.name;
        EXPECT_EQ(journal_, battle_test::journal_t{"b before 1"}) << c.name;
    }
}

// The first hook brings the state to 2. The second would give 1 by itself, so the result shows
// that the phase keeps the highest state and not the last one.
TEST_F(EffectPhasesTest, ALaterCountingHookCannotLowerTheState) {
    const effect_row_t row(7);
    Add<battle_test::recording_before_action_t>("first", row.record()).counts = true;
    Add<battle_test::recording_before_action_t>("second", row.record());
    logic::run_before_hooks(actions_, targets_, *act_);
    EXPECT_EQ(act_->hit_level, 2);
}

// One action of a hit-decision case: whether its row asks for a hit test,
// whether its class has one and what it answers, and whether its row's
// condition mask admits the (enemy) target.
struct hit_action_t {
    bool tested;
    bool has_test;
    bool hits;
    // Defaults to true so that a case names it only when the row is to refuse the target.
    bool matches = true;
};

// A matching row without a test hits only as long as no matching test has failed, wherever it
// stands in the list; a passing test outweighs an earlier miss. Rows that do not match count for
// nothing, so {other_side_miss, untested} hits while {other_side_miss} alone leaves the result at
// 0.
TEST_F(EffectPhasesTest, TheHitDecisionOverMatchingActions) {
    const hit_action_t untested{false, false, false};
    const hit_action_t tested_miss{true, true, false};
    const hit_action_t tested_hit{true, true, true};
    const hit_action_t tested_no_class{true, false, false};
    const hit_action_t other_side_miss{true, true, false, false};
    const struct {
        const char* name;
        std::vector<hit_action_t> actions;
        std::int32_t hit;
    } cases[] = {
        {"untested only: hit", {untested, untested}, 2},
        {"a tested miss beats a later untested match", {tested_miss, untested}, 0},
        {"an untested match before a tested miss", {untested, tested_miss}, 0},
        {"a later tested hit", {tested_miss, tested_hit}, 2},
        {"a tested row whose class has no test hits", {tested_no_class}, 2},
        {"a row of the other side is not asked", {other_side_miss, untested}, 2},
        {"no matching row: not hit", {other_side_miss}, 0},
        {"no action: not hit", {}, 0},
    };
    for (const auto& c : cases) {
        actions_.clear();
        journal_.clear();
        // Keeps the rows alive through the decision; holding them by pointer also fixes their
        // addresses while the vector grows.
        std::vector<std::unique_ptr<effect_row_t>> rows;
        int n = 0;
        for (const hit_action_t& a : c.actions) {
            // A mask of 0 admits the enemy target, while kPartyOnly refuses it. The last argument
            // is what makes the row ask for a hit test.
            rows.push_back(std::make_unique<effect_row_t>(30, a.matches ? 0 : kPartyOnly,
                                                          a.tested ? kTested : 0));
            const std::string name = "a" + std::to_string(n++);
            if (a.has_test)
                Add<battle_test::recording_hit_action_t>(name, rows.back()->record()).hits = a.hits;
            else
                Add<battle_test::recording_action_t>(name, rows.back()->record());
        }
        battle::act::subject_t subject(*target_unit_);
        // Starting from 0 makes the decision's own change visible: a hit lifts the global state to
        // 2 and a miss leaves it at 0.
        act_->hit_level = 0;
        logic::decide_hit(actions_, subject, *targets_[0], *act_);
        EXPECT_EQ(subject.hit_result, c.hit) << c.name;
        EXPECT_EQ(act_->hit_level, c.hit >= 2 ? 2 : 0) << c.name;
    }
}

// The journal shows the order of asking: the miss does not stop the search, the hit does, and
// "later" is never asked.
TEST_F(EffectPhasesTest, TheFirstPassingTestEndsTheDecision) {
    const effect_row_t tested(30, 0, kTested);
    Add<battle_test::recording_hit_action_t>("miss", tested.record());
    Add<battle_test::recording_hit_action_t>("hit", tested.record()).hits = true;
    Add<battle_test::recording_hit_action_t>("later", tested.record());
    battle::act::subject_t subject(*target_unit_);
    act_->hit_level = 1;
    logic::decide_hit(actions_, subject, *targets_[0], *act_);
    EXPECT_EQ(subject.hit_result, 2);
    EXPECT_EQ(act_->hit_level, 1) << "only a state of 0 becomes 2";
    EXPECT_EQ(journal_,
              (battle_test::journal_t{"miss is_hit " + TargetId(), "hit is_hit " + TargetId()}));
}

// Application follows the condition mask alone. "party" refuses the enemy target and stays out of
// the journal, while "b" is applied without its hit test being asked again.
TEST_F(EffectPhasesTest, TargetsMissedOrReachedWithoutEffectStillGetEveryMatchingAction) {
    const effect_row_t matching(30);
    const effect_row_t other_side(30, kPartyOnly);
    Add<battle_test::recording_action_t>("a", matching.record());
    Add<battle_test::recording_action_t>("party", other_side.record());
    Add<battle_test::recording_hit_action_t>("b", matching.record());
    for (const std::int32_t state : {0, 1}) {
        journal_.clear();
        battle::act::subject_t subject(*target_unit_);
        subject.hit_result = state;
        logic::apply_actions(actions_, subject, *targets_[0], targets_, *user_unit_, *act_);
        // The journal line ends in the subject's hit state as the action saw it, which shows that
        // applying to a missed target does not change that state beforehand.
        const std::string at = " at " + std::to_string(state);
        EXPECT_EQ(journal_, (battle_test::journal_t{"a apply " + TargetId() + at,
                                                    "b apply " + TargetId() + at}));
    }
}

// Three things must come together for a turn: a kind that always acts, an effect on the target,
// and a subject whose facing is still -1. Each of the last three cases takes one of them away.
TEST_F(EffectPhasesTest, ATargetTurnsTowardTheUserOnlyForAnAlwaysActingKind) {
    const effect_row_t always(2);  // an attack always acts
    const effect_row_t sometimes(30);
    const struct {
        const char* name;
        const effect_row_t& row;
        bool takes_effect;
        std::int32_t facing_before;
        std::int32_t facing;
    } cases[] = {
        {"an attack that took effect", always, true, -1, 6},  // the user is west
        {"an attack without effect", always, false, -1, -1},
        {"another kind", sometimes, true, -1, -1},
        {"a target that turned already", always, true, 3, 3},
    };
    for (const auto& c : cases) {
        actions_.clear();
        // Turns the unit back to direction 0, since the first case leaves it facing 6 and the
        // later ones check that it did not move.
        target_unit_->place(target_unit_->area(), 0);
        Add<battle_test::recording_action_t>("a", c.row.record()).takes_effect = c.takes_effect;
        battle::act::subject_t subject(*target_unit_);
        subject.result = c.facing_before;
        logic::apply_actions(actions_, subject, *targets_[0], targets_, *user_unit_, *act_);
        EXPECT_EQ(subject.result, c.facing) << c.name;
        // The unit itself turns only when this call chose the facing. In the last case the subject
        // already holds 3, so the unit keeps its direction 0 although the expected facing is 3.
        EXPECT_EQ(target_unit_->direction(), c.facing == -1 || c.facing_before != -1 ? 0 : c.facing)
            << c.name;
    }
}

// The act is already at 2 from an ordinary hit; the action's request for 3 during application has
// to lift it further.
TEST_F(EffectPhasesTest, AStrongHitRaisesTheGlobalStateToThree) {
    const effect_row_t row(30);
    Add<battle_test::recording_action_t>("a", row.record()).raise_to = 3;
    battle::act::subject_t subject(*target_unit_);
    subject.hit_result = 2;
    act_->hit_level = 2;
    logic::apply_actions(actions_, subject, *targets_[0], targets_, *user_unit_, *act_);
    EXPECT_EQ(act_->hit_level, 3);
}

// Hooks run in list order and receive the reach state given by the caller, here 2. The plain
// action between them has no after-hook and is passed over.
TEST_F(EffectPhasesTest, AfterHooksGetTheReachState) {
    const effect_row_t row(5);
    Add<battle_test::recording_after_action_t>("x", row.record());
    Add<battle_test::recording_action_t>("plain", row.record());
    Add<battle_test::recording_after_action_t>("y", row.record());
    logic::run_after_hooks(actions_, targets_, 2);
    EXPECT_EQ(journal_, (battle_test::journal_t{"x after 1 reach 2", "y after 1 reach 2"}));
}

}  // namespace
