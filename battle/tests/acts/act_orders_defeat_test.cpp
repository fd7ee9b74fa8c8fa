// The defeat presentation: what a kill, a seizure or a quick removal puts
// on screen, the script event it raises, the wait for the "DEAD" motion,
// and the btUnit flags that decide the wait.
#include <gtest/gtest.h>

#include "battle/acts/act_defeat.h"
#include "battle/tests/acts/order_test_support.h"
#include "battle/tests/battle_test_support.h"

namespace {

using namespace order_test;

constexpr std::uint32_t kRat = 0x20000001;

class DefeatOrdersTest : public OrderTest {
protected:
    // Plays the kill of the rat with `reason`; the token is the order's.
    driver::node_ptr Kill(act::dead_reason reason, bool quick, bool no_event, bool wait_motion,
                          bool short_wait) {
        // Each kill gets a fresh token, and the fixture keeps it alive after the call. What the
        // order holds for as long as the token lives therefore stays in place during the checks.
        token = std::make_shared<int>(0);
        return act::play_unit_kill(ui, root, kRat, 200, {1, 1, 2, 2}, no_event, false, quick, token,
                                   reason, wait_motion, short_wait);
    }
    std::shared_ptr<int> token;
};

TEST_F(DefeatOrdersTest, AQuickRemovalIsTheLeavingAndTheReleaseOnly) {
    struct case_t {
        act::dead_reason reason;
        std::size_t nodes;
    } const cases[] = {{0, 2}, {3, 2}, {4, 3}, {5, 3}};  // 4 and 5 add btSingly 31
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.reason);
        // A new root and an empty record for each case, so the counts below cover a single kill.
        root = std::make_shared<driver::dummy_t>();
        ui.pushed.clear();
        // The motion has a length and the call asks for the wait, so the absence of a wait below
        // comes from the quick removal alone.
        ui.lengths["DEAD"] = 1.2;
        Kill(c.reason, /*quick=*/true, /*no_event=*/false, /*wait_motion=*/true, false);
        EXPECT_EQ(Attached().size(), c.nodes);
        EXPECT_TRUE(Of(command_kind_t::wait).empty()) << "no motion wait";
    }
}

TEST_F(DefeatOrdersTest, TheMotionWaitFollowsTheRecordsFlagsAndTheMotionsLength) {
    struct case_t {
        const char* what;
        double length;
        bool wait_motion;
        bool short_wait;
        std::vector<double> waits;
    } const cases[] = {
        {"the length and half a second", 1.2, true, false, {1.7}},
        {"the length alone", 1.2, true, true, {1.2}},
        {"no motion: half a second", 0.0, true, false, {0.5}},
        {"no motion, short: no time", 0.0, true, true, {0.0}},
        {"no wait without the record's bit", 1.2, false, false, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        root = std::make_shared<driver::dummy_t>();
        ui.pushed.clear();
        ui.lengths["DEAD"] = c.length;
        // The script event is switched off, so the only waits collected are those for the motion.
        // In the first row 1.2 s and the added 0.5 s make 1.7 s.
        Kill(0, false, /*no_event=*/true, c.wait_motion, c.short_wait);
        std::vector<double> waits;
        for (const pushed_t* w : Of(command_kind_t::wait)) waits.push_back(w->seconds);
        EXPECT_EQ(waits, c.waits);
    }
}

TEST_F(DefeatOrdersTest, TheLeavingWaitsForTheEventQueueAndTheMotion) {
    // The motion of 0.3 s and the added half second make 0.8 s. At 0.7 s the release must not have
    // started, and at 0.9 s it must be over.
    ui.lengths["DEAD"] = 0.3;
    const driver::node_ptr release = Kill(0, false, /*no_event=*/false, true, false);
    Start();
    Run(0.7);
    EXPECT_FALSE(release->started()) << "the motion wait of 0.8 s still runs";
    Run(0.2);
    EXPECT_TRUE(release->finished());
}

TEST_F(DefeatOrdersTest, ASeizureWithoutMotionRaisesItsEventWithoutTheDeadMotion) {
    // The kill is counted first, as a measure for the seizure: it uses the same flags without a
    // motion wait, so the reason is the only difference.
    const std::size_t with_motion = [&] {
        Kill(0, false, false, false, false);
        return Attached().size();
    }();
    // A new root is needed here, or the seizure's nodes would be counted together with those of
    // the kill.
    root = std::make_shared<driver::dummy_t>();
    Kill(3, false, false, false, false);
    // The event, its queue wait, the leaving and the release; the kill adds
    // the motion held while the token lives and the actor keeping it.
    EXPECT_EQ(Attached().size(), 4u);
    EXPECT_GT(with_motion, 4u);
}

TEST(DefeatEvent, TheScriptHearsKillOrSeizeWithTheResultTheReasonGives) {
    struct case_t {
        act::dead_reason reason;
        bool event_result;
        std::string label;
        std::int32_t result;
    } const cases[] = {
        {0, true, "kill", 1},   {0, false, "kill", 0}, {-1, true, "kill", 1},
        {1, false, "seize", 1}, {2, true, "seize", 0}, {3, true, "seize", 0},
        {4, false, "seize", 1}, {5, true, "seize", 0},
    };
    // For a kill, reasons 0 and -1, the result follows event_result. For the seizures the rows
    // pass the opposite of what they expect: reasons 1 and 4 give 1 despite false, and 2, 3 and 5
    // give 0 despite true, so the reason alone decides.
    for (const case_t& c : cases) {
        const act::defeat_event_t event = act::defeat_event(c.reason, c.event_result);
        EXPECT_EQ(event.label, c.label) << c.reason;
        EXPECT_EQ(event.result, c.result) << c.reason << " " << c.event_result;
    }
}

class DefeatRecordTest : public battle_test::UnitTablesTest {};

TEST_F(DefeatRecordTest, TheWaitFlagsComeFromTheUnitsRecord) {
    // Record 300 sets the bit for the motion wait, 4 in flags70. Record 301 adds the one for the
    // short wait, 32 in flags69, and record 200 has neither.
    WriteRecords(
        "table btUnit\n"
        "record\nid 200\nkind 1\nsize 1\n"
        "record\nid 300\nkind 1\nsize 1\nflags70 4\n"
        "record\nid 301\nkind 1\nsize 1\nflags70 4\nflags69 32\n");
    const act::defeat_waits_t plain = act::defeat_waits(200);
    EXPECT_FALSE(plain.wait_motion);
    const act::defeat_waits_t waiting = act::defeat_waits(300);
    EXPECT_TRUE(waiting.wait_motion);
    EXPECT_FALSE(waiting.short_wait);
    EXPECT_TRUE(act::defeat_waits(301).short_wait);
    // No record has this id, and a missing record means no wait of either sort instead of an
    // error.
    const act::defeat_waits_t none = act::defeat_waits(999);
    EXPECT_FALSE(none.wait_motion || none.short_wait);
}

}  // namespace
