// The resolver's own action classes: the bases and mixins each is reached
// through, the rows the built-in ones apply, and what they answer until
// their rules come.
#include "battle/resolver/action_classes.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/acts/act_unit.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"

namespace {

namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;

// Every test gets a floor with one enemy unit on it, a participant for that unit and an act whose
// user is that unit. The action constructors receive act_, user_ and identified_ as plain
// pointers, so an action a test builds must be gone before the fixture is; the tests keep theirs
// in locals.
class ActionClassesTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Saved before anything else runs, so that TearDown can put back the serial the next test
        // would have started from, however many actions this one builds.
        saved_counter_ = logic::action_serial_counter();
        system_ = &FloorAt(battle_test::kWideRoom, 1001, 3);
        unit_ = Npc(*system_, kEnemyKind, 0, 2, 2);
        user_ = std::make_unique<logic::participant_t>(unit_);
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*unit_, false, false), false);
    }
    void TearDown() override {
        logic::set_action_serial_counter_for_testing(saved_counter_);
        LogicTest::TearDown();
    }

    vessik::battle::system_t* system_ = nullptr;
    std::shared_ptr<battle_test::act_unit_double_t> unit_;
    std::unique_ptr<logic::participant_t> user_;
    std::unique_ptr<act::action_t> act_;
    logic::identified_items_t identified_;
    std::int32_t saved_counter_ = 0;
};

TEST_F(ActionClassesTest, EachConstructorBuildsItsClassWithItsHooks) {
    const info::skillinf_t none;
    struct Case {
        const char* name;
        std::unique_ptr<logic::action_t> action;
        bool condition_base, before, after;
        // A nonzero value names the kind of the row that the constructor supplies by itself.
        std::int32_t builtin_kind;  // 0: the caller's row
    };
    // The array owns the actions, and its order matters: the checks after the loop pick rows by
    // index, 0 for the attack's added condition and 4 for the auto capture.
    Case cases[] = {
        {"inflict", logic::new_inflict(act_.get(), user_.get(), &identified_, nullptr, none, none),
         true, true, false, 0},
        {"nothing", logic::new_nothing(act_.get(), user_.get(), &identified_, nullptr, none, none),
         false, false, false, 0},
        {"bad condition",
         logic::new_bad_condition(act_.get(), user_.get(), &identified_, nullptr, none), true,
         false, true, 60},
        {"hug condition",
         logic::new_hug_condition(act_.get(), user_.get(), &identified_, nullptr, none), true,
         false, true, 64},
        {"auto capture",
         logic::new_auto_capture(act_.get(), user_.get(), &identified_, nullptr, none, 1), false,
         false, false, 74},
    };
    for (Case& c : cases) {
        logic::action_t* action = c.action.get();
        ASSERT_NE(action, nullptr) << c.name;
        // The casts look at the object's real type, so a mixin is found even though action_t does
        // not derive from it. Comparing with the expected flag also catches a mixin that should
        // not be there.
        EXPECT_EQ(dynamic_cast<logic::base_add_condition_t*>(action) != nullptr, c.condition_base)
            << c.name;
        EXPECT_EQ(dynamic_cast<logic::has_global_before_compute_t*>(action) != nullptr, c.before)
            << c.name;
        EXPECT_EQ(dynamic_cast<logic::has_global_after_compute_t*>(action) != nullptr, c.after)
            << c.name;
        // No row expects a hit test, so this needs no column in the table.
        EXPECT_EQ(dynamic_cast<logic::has_is_hit_t*>(action), nullptr) << c.name;
        // The records passed in are empty, so a kind such as 60 can only come from the
        // constructor's own row.
        if (c.builtin_kind != 0) {
            ASSERT_TRUE(action->effect) << c.name;
            EXPECT_EQ(action->effect.effect_kind(), c.builtin_kind) << c.name;
        }
        // The constructors take no system argument; it has to be reached through what they were
        // given.
        EXPECT_EQ(action->system, system_) << c.name;
    }
    // The 1 is the last argument of new_auto_capture in row 4. The reference form of the cast
    // throws std::bad_cast if the row is of another class.
    EXPECT_EQ(dynamic_cast<logic::auto_capture_t&>(*cases[4].action).attacked, 1);
    // The attack's added condition does not mark the use's global state.
    EXPECT_FALSE(
        dynamic_cast<logic::has_global_before_compute_t&>(*cases[0].action).affects_global_state());
}

}  // namespace
