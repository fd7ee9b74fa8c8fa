// The action base: its serial numbers, what it borrows from the use and
// from the user's unit, the default answers of its operations and hooks,
// and what it frees.
#include "battle/resolver/logic_action.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "battle/acts/act_unit.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// Overrides apply only, to show that the resolution's entry reaches it.
class applies_t final : public logic::action_t {
public:
    using action_t::action_t;
    // True only when the target is the user's own unit. The fixture builds both from unit_, so a
    // call that arrives here with the right target gives true, where the base gives false.
    bool apply(act::subject_t& subject, logic::participant_t& target) override {
        seen.push_back(&subject);
        return target.unit == user->unit;
    }
    // Holds addresses only, for comparing with the caller's subject; it does not keep the subjects
    // alive.
    std::vector<act::subject_t*> seen;
};

// Has two mixins and overrides nothing of the base.
class hooked_t final : public logic::action_t,
                       public logic::has_global_before_compute_t,
                       public logic::has_global_after_compute_t {
public:
    using action_t::action_t;
    // Emptying the list leaves a trace the caller can check, which proves that the hook works on
    // the caller's own list.
    bool global_before_compute(logic::target_list_t& targets) override {
        targets.clear();
        return true;
    }
    bool global_after_compute(logic::target_list_t&, std::int32_t) override { return false; }
};

// Owns everything an action borrows: the use, the user, the set of identified items and the unit.
// Actions made by a test are locals of that test, so they go before these do.
class LogicActionTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The counter outlives a single test, so its value is kept here and put back in TearDown;
        // starting from 0 makes the serials predictable.
        saved_counter_ = logic::action_serial_counter();
        logic::set_action_serial_counter_for_testing(0);
        system_ = &FloorAt(kWideRoom, 1001, 3);
        // The unit comes first, because both the participant and the use are built from it.
        unit_ = Npc(*system_, kEnemyKind, 0, 2, 2);
        user_ = std::make_unique<logic::participant_t>(unit_);
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*unit_, false, false), false);
    }
    void TearDown() override {
        logic::set_action_serial_counter_for_testing(saved_counter_);
        LogicTest::TearDown();
    }
    // Builds the base or a derived action from the same borrowed objects. They are passed as raw
    // pointers, so the fixture keeps ownership, and two actions made in one test share one set of
    // identified items.
    template <typename Action = logic::action_t>
    std::unique_ptr<Action> Make() {
        return std::make_unique<Action>(act_.get(), user_.get(), &identified_, nullptr,
                                        info::skillinf_t{}, info::skillinf_t{});
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle_test::act_unit_double_t> unit_;
    std::unique_ptr<logic::participant_t> user_;
    std::unique_ptr<act::action_t> act_;
    logic::identified_items_t identified_;
    std::int32_t saved_counter_ = 0;
};

// A serial is the counter plus one, with 0 skipped: from -1 the sum is 0, so the action gets 1.
// From -2 the first action gets -1 and the second one 1. INT_MAX goes on at INT_MIN.
TEST_F(LogicActionTest, SerialsCountUpFromOneAndStepOverZero) {
    const struct {
        std::int32_t counter;
        std::int32_t first, second;
    } cases[] = {
        {0, 1, 2},    // the first action after start
        {-1, 1, 2},   // never 0
        {-2, -1, 1},  // the wrap reaches -1, then 1
        {INT_MAX, INT_MIN, INT_MIN + 1},
    };
    for (const auto& c : cases) {
        logic::set_action_serial_counter_for_testing(c.counter);
        const auto first = Make();
        const auto second = Make();
        EXPECT_EQ(first->serial, c.first) << c.counter;
        EXPECT_EQ(second->serial, c.second) << c.counter;
        // The counter holds the last serial given out, not the next one.
        EXPECT_EQ(logic::action_serial_counter(), c.second) << c.counter;
    }
}

TEST_F(LogicActionTest, TheBattleComesFromTheUsersUnit) {
    const auto action = Make();
    // Make passes no system, so the action has to find it through the objects it was given.
    EXPECT_EQ(action->system, system_);
    EXPECT_EQ(action->act, act_.get());
    EXPECT_EQ(action->user, user_.get());
    EXPECT_EQ(action->identified_items, &identified_);
    // An empty skillinf_t tests false, so an action made without a skill can be told by this
    // field.
    EXPECT_FALSE(action->skill);
    EXPECT_TRUE(action->unit_results.empty());
}

TEST_F(LogicActionTest, TheBaseTakesNoEffectOnAnyTarget) {
    const auto action = Make();
    act::subject_t subject(*unit_);
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(unit_));
    // Target and user are the same unit here, the case in which applies_t answers true, so the
    // false comes from the base itself.
    EXPECT_FALSE(action->apply(subject, *targets[0]));
    EXPECT_FALSE(action->apply_with_targets(subject, *targets[0], targets));
    EXPECT_EQ(subject.hit_result, 0);
}

TEST_F(LogicActionTest, TheResolutionsEntryForwardsToApply) {
    const auto action = Make<applies_t>();
    act::subject_t subject(*unit_);
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(unit_));
    EXPECT_TRUE(action->apply_with_targets(subject, *targets[0], targets));
    // One entry with the same address: the subject was forwarded by reference, and apply ran
    // exactly once.
    EXPECT_EQ(action->seen, std::vector<act::subject_t*>{&subject});
}

TEST_F(LogicActionTest, MixinsAreFoundFromTheBase) {
    // Both are held by base pointer on purpose, since the casts below have to go sideways from
    // action_t to a mixin that it does not derive from.
    const std::unique_ptr<logic::action_t> plain = Make();
    const std::unique_ptr<logic::action_t> hooked = Make<hooked_t>();
    EXPECT_EQ(dynamic_cast<logic::has_global_before_compute_t*>(plain.get()), nullptr);
    EXPECT_EQ(dynamic_cast<logic::has_is_hit_t*>(hooked.get()), nullptr);
    auto* before = dynamic_cast<logic::has_global_before_compute_t*>(hooked.get());
    auto* after = dynamic_cast<logic::has_global_after_compute_t*>(hooked.get());
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // hooked_t does not override this, so the answer is the mixin's default.
    EXPECT_TRUE(before->affects_global_state());
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(unit_));
    EXPECT_TRUE(before->global_before_compute(targets));
    EXPECT_TRUE(targets.empty());
}

TEST_F(LogicActionTest, DestructionFreesOnlyItsOwnResults) {
    identified_.insert(0x21000001);
    // Counted before the action exists; an equal count inside the block shows that the action
    // takes no share in the unit.
    const long unit_owners = unit_.use_count();
    {
        // Deleted through the base pointer, so the derived parts are freed by way of the base's
        // destructor.
        std::unique_ptr<logic::action_t> action = Make<hooked_t>();
        action->unit_results[unit_->id()] = 7;
        // Written through the borrowed pointer, so the id lands in the fixture's set and is still
        // there after the action has gone, beside the one inserted before.
        action->identified_items->insert(0x21000002);
        EXPECT_EQ(unit_.use_count(), unit_owners);
    }
    EXPECT_EQ(identified_, (logic::identified_items_t{0x21000001, 0x21000002}));
    EXPECT_EQ(unit_.use_count(), unit_owners);
    EXPECT_EQ(user_->unit, unit_.get());
    EXPECT_EQ(act_->system, system_);
}

}  // namespace
