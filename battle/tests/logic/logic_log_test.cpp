// The turn logic's log constructors: who a line is about, whether it waits
// for actors, its stamp, and whether the text is taken or shared.
#include "battle/logic/logic_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/logic/turn_context.h"
#include "battle/system/lifecycle.h"
#include "battle/system/log_sequence.h"
#include "battle/tests/act_test_support.h"

namespace {

namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;

// Checks that orders and sub-orders built from a text take their stamp from one 64-bit counter
// kept for the battle. Log orders split it, the high word as sequence and the low word as depth,
// while sub-orders keep it whole as serial. The fixture sets those words to 7 and 5 and puts the
// earlier value back afterwards, because the counter outlives a test. Two further tests need no
// fixture: one reserves room in an act list, the other walks weak handles.
class LogActTest : public battle_test::ActTest {
protected:
    void SetUp() override {
        ActTest::SetUp();
        saved_ = vessik::battle::log_sequence();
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

    // With no second unit the line names its unit in unit and leaves units empty; it is the one
    // form of the four here that waits for actors.
    const auto alone = logic::make_unit_log_act(*one, nullptr, text);
    EXPECT_EQ(alone->unit, one->id());
    EXPECT_TRUE(alone->units.empty());
    EXPECT_FALSE(alone->chain_by_unit);
    EXPECT_TRUE(alone->wait_for_actors);

    // A pair goes into units, in argument order, and unit stays 0, so a reader of unit alone finds
    // nobody.
    const auto pair = logic::make_unit_log_act(*one, two.get(), text);
    EXPECT_EQ(pair->unit, 0u);
    EXPECT_EQ(pair->units, (std::vector<vessik::gameid::UNIT_ID>{one->id(), two->id()}));
    EXPECT_FALSE(pair->chain_by_unit);
    EXPECT_FALSE(pair->wait_for_actors);

    const auto bare = logic::make_log_act(text);
    EXPECT_EQ(bare->unit, 0u);
    EXPECT_TRUE(bare->units.empty());
    EXPECT_FALSE(bare->wait_for_actors);

    const auto about = logic::make_log_act_for(*one, text);
    EXPECT_EQ(about->unit, one->id());
    EXPECT_TRUE(about->units.empty());
    EXPECT_FALSE(about->chain_by_unit);
    EXPECT_FALSE(about->wait_for_actors);

    for (const act::log_t* line : {alone.get(), pair.get(), bare.get(), about.get()}) {
        EXPECT_STREQ(line->text.c_str(), "line");
        EXPECT_EQ(line->depth, 5);
        EXPECT_EQ(line->sequence, 7);
        EXPECT_TRUE(line->watched.expired());
        EXPECT_EQ(line->delay, 0.0);
    }
    EXPECT_EQ(text.use_count(), 5);  // the caller's handle and four lines
}

TEST_F(LogActTest, AUseLineIsAboutTheUsersUnitWhenTheUseHasOne) {
    const auto unit = Unit();
    const auto user = Unit();
    const act::text_t text("used", -1);
    act::act_list_t acts;
    logic::append_use_log(acts, *unit, user.get(), text);
    // A null user falls back to the unit itself; with a user, that unit goes unmentioned, as units
    // stays empty.
    logic::append_use_log(acts, *unit, nullptr, text);
    ASSERT_EQ(acts.size(), 2u);
    const auto* by_user = dynamic_cast<const act::log_t*>(acts[0].get());
    const auto* alone = dynamic_cast<const act::log_t*>(acts[1].get());
    ASSERT_NE(by_user, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(by_user->unit, user->id());
    EXPECT_EQ(alone->unit, unit->id());
    for (const act::log_t* line : {by_user, alone}) {
        EXPECT_TRUE(line->units.empty());
        EXPECT_FALSE(line->chain_by_unit);
        EXPECT_FALSE(line->wait_for_actors);
        EXPECT_EQ(line->depth, 5);
        EXPECT_EQ(line->sequence, 7);
    }
    EXPECT_EQ(text.use_count(), 3) << "both lines share the caller's text";
}

TEST_F(LogActTest, PushTakesOrSharesTheTextAndStampsTheCounter) {
    act::action_t action(nullptr, {}, 0, 0, act::user_t(*Unit(), false, false), false);
    act::text_t moved("a", -1);
    act::text_t shared("b", -1);

    // The pointer returned belongs to the action's list. It stays good through later pushes, since
    // the list holds owning pointers and growth moves those, not the sub-orders.
    auto* first = logic::push_show_log<8>(action, std::move(moved));
    EXPECT_TRUE(moved.empty());
    auto* same_step = logic::push_show_log_copy<3>(action, shared);
    // Pushing reads the counter without advancing it, so lines pushed between two advances share a
    // serial.
    EXPECT_EQ(same_step->serial, first->serial);
    EXPECT_EQ(same_step->timing, 3);
    vessik::battle::advance_log_sequence();
    auto* second = logic::push_show_log_copy<4>(action, shared);
    EXPECT_EQ(shared.use_count(), 3);

    ASSERT_EQ(action.suborders.size(), 3u);
    EXPECT_EQ(action.suborders[0].get(), first);
    EXPECT_EQ(first->timing, 8);
    EXPECT_STREQ(first->text.c_str(), "a");
    EXPECT_EQ(first->serial, 0x0000000700000005ull);
    EXPECT_EQ(second->timing, 4);
    EXPECT_STREQ(second->text.c_str(), "b");
    EXPECT_EQ(second->serial, vessik::battle::log_sequence());
    EXPECT_NE(second->serial, first->serial);
    // The forms for 8, 3 and 4 share the form for 0 as a base, with the number kept in the timing
    // field, so one pointer type serves them.
    for (const act::show_log_t<0>* line :
         {static_cast<act::show_log_t<0>*>(first), static_cast<act::show_log_t<0>*>(same_step),
          static_cast<act::show_log_t<0>*>(second)}) {
        EXPECT_TRUE(line->owner.expired());
        EXPECT_EQ(line->payload, nullptr);
    }
}

TEST_F(LogActTest, ADiscardSubOrderKeepsItsObjectUntilTheActionGoes) {
    auto action = std::make_unique<act::action_t>(nullptr, info::skillinf_t{}, 0, 0,
                                                  act::user_t(*Unit(), false, false), false);
    auto object = std::make_shared<int>(7);
    // A weak handle watches the object without keeping it alive; after the move below the
    // sub-order is the sole owner.
    const std::weak_ptr<int> watch = object;
    auto* held = logic::push_discard_object<7>(*action, std::move(object));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(held->timing, 7);
    EXPECT_EQ(action->suborders.back().get(), held);
    EXPECT_FALSE(watch.expired());
    // held dangles from here on, since its sub-order goes with the action.
    action.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(LogActTest, BuildersMakeTheSubOrderWithoutTouchingAnyList) {
    act::text_t text("c", -1);
    const auto line = logic::make_show_log<0>(std::move(text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(line->timing, 0);
    EXPECT_EQ(line->serial, 0x0000000700000005ull);
    EXPECT_STREQ(line->text.c_str(), "c");
    EXPECT_TRUE(line->owner.expired());
    EXPECT_EQ(line->payload, nullptr);

    auto object = std::make_shared<int>(1);
    const auto two = logic::make_discard_object<2>(std::shared_ptr<void>(object));
    EXPECT_EQ(two->timing, 2);
    EXPECT_EQ(two->object, object);
    std::shared_ptr<void> taken = object;
    const auto three = logic::make_discard_object<3>(std::move(taken));
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(three->timing, 3);
    // The three are object, two and three; moving taken passed its reference on instead of adding
    // a fourth.
    EXPECT_EQ(object.use_count(), 3);
}

TEST_F(LogActTest, EveryTimingOfThePushFamilyAppendsInOrder) {
    act::action_t action(nullptr, {}, 0, 0, act::user_t(*Unit(), false, false), false);
    logic::push_show_log<0>(action, act::text_t("0", -1));
    logic::push_show_log<3>(action, act::text_t("3", -1));
    logic::push_show_log<5>(action, act::text_t("5", -1));
    logic::push_show_log<6>(action, act::text_t("6", -1));
    logic::push_show_log<7>(action, act::text_t("7", -1));
    // Pushed last with a lower number than 7: the list keeps the order of the calls and does not
    // sort by timing.
    logic::push_discard_object<4>(action, std::make_shared<std::int32_t>(0));
    std::vector<std::int32_t> timings;
    // The reference cast throws for a sub-order outside this base, so a wrong type fails the test
    // instead of being skipped.
    for (const auto& sub : action.suborders)
        timings.push_back(dynamic_cast<const act::timing_suborder_t<0>&>(*sub).timing);
    EXPECT_EQ(timings, (std::vector<std::int32_t>{0, 3, 5, 6, 7, 4}));
    EXPECT_STREQ(dynamic_cast<const act::show_log_t<0>&>(*action.suborders[2]).text.c_str(), "5");
}

TEST_F(LogActTest, TheCounterCarriesIntoItsHighWordAndRestartsWithABattle) {
    // The low word is full, so one step carries: 2 and 0xFFFFFFFF become 3 and 0, read below as
    // sequence 3 and depth 0.
    vessik::battle::set_log_sequence_for_testing(0x00000002FFFFFFFFull);
    vessik::battle::advance_log_sequence();
    EXPECT_EQ(vessik::battle::log_sequence(), 0x0000000300000000ull);
    const auto line = logic::make_log_act(act::text_t("x", -1));
    EXPECT_EQ(line->depth, 0);
    EXPECT_EQ(line->sequence, 3);

    // A new battle starts the count at 1, not at 0 and not from the value reached above.
    ASSERT_TRUE(vessik::battle::_BTL_Initialize(false, true));
    EXPECT_EQ(vessik::battle::log_sequence(), 1u);
}

TEST(TurnContextTest, TheActListIsReservedOnceForTheUnitCount) {
    act::act_list_t list;
    logic::reserve_turn_acts(list, 10);
    // Room for at least two more than the count asked for; just the capacity grows, and no entry
    // is added.
    EXPECT_GE(list.capacity(), 12u);
    EXPECT_TRUE(list.empty());
    const auto capacity = list.capacity();
    logic::reserve_turn_acts(list, 5);  // never shrinks
    EXPECT_EQ(list.capacity(), capacity);
}

TEST(TurnContextTest, AnExpiredUnitDropsOutOfALockedWalk) {
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    const std::vector<std::weak_ptr<int>> list = {a, b, c};
    b.reset();
    std::vector<int> seen;
    // The callback receives a locked handle, so a live value cannot expire while it is visited;
    // the freed 2 is passed over and the order kept.
    logic::for_each_locked(list, [&](const std::shared_ptr<int>& v) { seen.push_back(*v); });
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
}

}  // namespace
