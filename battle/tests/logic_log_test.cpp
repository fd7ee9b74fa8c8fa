// The turn logic's log constructors: who a line is about, whether it waits
// for actors, its stamp, and whether the text is taken or shared.
#include "battle/logic_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/log_sequence.h"
#include "battle/tests/act_test_support.h"

namespace {

namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;

class LogActTest : public battle_test::ActTest {
protected:
    void SetUp() override {
        ActTest::SetUp();
        // The counter is global, so its old value is kept before the overwrite and put back in
        // TearDown.
        saved_ = vessik::battle::log_sequence();
        // The two halves differ so that a swap would show: the low half 5 is expected as a line's
        // depth, the high half 7 as its sequence.
        vessik::battle::set_log_sequence_for_testing(0x0000000700000005ull);
    }
    void TearDown() override {
        vessik::battle::set_log_sequence_for_testing(saved_);
        ActTest::TearDown();
    }
    std::uint64_t saved_ = 0;
};

TEST_F(LogActTest, LinesAboutAUnitOrAPairOrNone) {
    const auto one = Unit();
    const auto two = Unit();
    const act::text_t text("line", -1);

    // With no second unit the line names its subject in `unit` and waits for actors.
    const auto alone = logic::make_unit_log_act(*one, nullptr, text);
    EXPECT_EQ(alone->unit, one->id());
    EXPECT_TRUE(alone->units.empty());
    EXPECT_FALSE(alone->chain_by_unit);
    EXPECT_TRUE(alone->wait_for_actors);

    // With a pair, both ids go into `units` in argument order, `unit` stays 0 and the line does
    // not wait.
    const auto pair = logic::make_unit_log_act(*one, two.get(), text);
    EXPECT_EQ(pair->unit, 0u);
    EXPECT_EQ(pair->units, (std::vector<vessik::gameid::UNIT_ID>{one->id(), two->id()}));
    EXPECT_FALSE(pair->chain_by_unit);
    EXPECT_FALSE(pair->wait_for_actors);

    const auto bare = logic::make_log_act(text);
    EXPECT_EQ(bare->unit, 0u);
    EXPECT_TRUE(bare->units.empty());
    EXPECT_FALSE(bare->wait_for_actors);

    for (const act::log_t* line : {alone.get(), pair.get(), bare.get()}) {
        EXPECT_STREQ(line->text.c_str(), "line");
        EXPECT_EQ(line->depth, 5);
        EXPECT_EQ(line->sequence, 7);
        EXPECT_TRUE(line->watched.expired());
        EXPECT_EQ(line->delay, 0.0);
    }
    // The count proves that the lines share one text and do not copy it.
    EXPECT_EQ(text.use_count(), 4);  // the caller's handle and three lines
}

TEST_F(LogActTest, PushTakesOrSharesTheTextAndStampsTheCounter) {
    act::action_t action(nullptr, {}, 0, 0, act::user_t(*Unit(), false, false), false);
    act::text_t moved("a", -1);
    act::text_t shared("b", -1);

    // The template argument becomes the order's timing, and the returned pointer is to the order
    // that the action's suborders hold.
    auto* first = logic::push_show_log<8>(action, std::move(moved));
    EXPECT_TRUE(moved.empty());
    // Advancing between the two pushes gives them different stamps; without it the last check
    // would fail.
    vessik::battle::advance_log_sequence();
    auto* second = logic::push_show_log_copy<4>(action, shared);
    // One handle is the caller's and one is the pushed line's, so `shared` stays usable after the
    // call, unlike `moved`.
    EXPECT_EQ(shared.use_count(), 2);

    ASSERT_EQ(action.suborders.size(), 2u);
    EXPECT_EQ(action.suborders[0].get(), first);
    EXPECT_EQ(first->timing, 8);
    EXPECT_STREQ(first->text.c_str(), "a");
    EXPECT_EQ(first->serial, 0x0000000700000005ull);
    EXPECT_EQ(second->timing, 4);
    EXPECT_STREQ(second->text.c_str(), "b");
    // Nothing advances the counter after the second push, so its current value is still the stamp,
    // whatever the size of the step.
    EXPECT_EQ(second->serial, vessik::battle::log_sequence());
    EXPECT_NE(second->serial, first->serial);
}

}  // namespace
