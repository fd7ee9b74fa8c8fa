// Commands and waits on a scene's advancer list: moment commands run inside
// the push, sustained waits count the scaled frame time of the passes that
// advance, and the timing lanes share one wait per delay.
#include "interface/commands/waits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interface/commands/interface.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using interface_test::scene_passes_t;
using vessik::driver::node_ptr;

// The fixture's ui is built from the scene's services and registers its waits on that scene's
// advancer list, so scene must be declared before ui. Payloads append to log, which lets a test
// read both what ran and in which order.
class WaitsTest : public ::testing::Test {
protected:
    // A payload that logs its name.
    node_ptr logging(const std::string& name) {
        // The name is captured by value, because a payload behind a wait runs in a later pass,
        // after the argument is gone.
        return ui.callback([this, name] { log.push_back(name); });
    }

    scene_passes_t scene;
    Interface::interface_t ui{scene.services()};
    std::vector<std::string> log;
};

TEST_F(WaitsTest, MomentCommandsRunInsideThePushAndTheWaitHoldsTheRestUntilItsTimeIsSummed) {
    // Each push returns the new node, and pushing onto that node makes a successor that runs only
    // once it is done. Pushing onto the driver itself instead would start the payload without
    // waiting.
    node_ptr tail = ui.driver_a().push(logging("one"));
    tail = tail->push(logging("two"));
    tail = tail->push(ui.wait_time(0.5));
    tail->push(logging("three"));
    // Dropping the test's handle shows that the pending part of the chain does not depend on the
    // caller keeping its tail.
    tail.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"one", "two"})) << "both ran inside the push";

    scene.pass(0.2);
    scene.pass(0.0);
    scene.pass(0.2);
    EXPECT_EQ(log.size(), 2u) << "0.4 s summed; a dt-0 pass neither counts nor finishes";
    scene.pass(0.1);
    EXPECT_EQ(log.back(), "three") << "finished in the pass where the sum reached 0.5";
}

TEST_F(WaitsTest, AChainOfAHundredThousandMomentCommandsRunsToItsEndInOrderInsideThePush) {
    constexpr int kChain = 100000;
    int next = 0;
    bool in_order = true;
    // The zero wait holds the whole chain back until the first pass, so all the nodes are linked
    // before one of them runs.
    const node_ptr head = ui.driver_b().push(ui.wait_time(0.0));
    node_ptr tail = head;
    // Each callback compares its own index with a shared counter, so a skipped, repeated or
    // swapped node clears in_order. A drive that called itself once per node would nest a hundred
    // thousand calls deep here.
    for (int k = 0; k < kChain; ++k)
        tail = tail->push(ui.callback([&next, &in_order, k] { in_order &= next++ == k; }));
    tail->push(logging("after the chain"));
    tail.reset();
    scene.pass(0.0);
    EXPECT_EQ(next, kChain);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(log, (std::vector<std::string>{"after the chain"}));
}

TEST_F(WaitsTest, ZeroAndNaNWaitsFinishOnTheirFirstAdvanceNotAtTheirStart) {
    // A negative or NaN duration behaves like 0: it neither finishes inside the push nor waits
    // forever, and a pass with dt 0 is enough to end it.
    for (const double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        log.clear();
        ui.driver_a().push(ui.wait_time(seconds))->push(logging("after"));
        EXPECT_TRUE(log.empty()) << seconds;
        scene.pass(0.0);
        EXPECT_EQ(log.size(), 1u) << seconds;
    }
}

TEST_F(WaitsTest, SuccessorsOfOneNodeRunInPushOrder) {
    const node_ptr wait = ui.driver_a().push(ui.wait_time(0.1));
    wait->push(logging("first"));
    wait->push(logging("second"));
    wait->push(ui.callback([this] {
        log.push_back("third");
        // Pushed from inside a payload: runs in the same call, after the rest.
        ui.driver_a().push(logging("nested"));
    }));
    wait->push(logging("fourth"));
    scene.pass(0.1);
    // "nested" is logged before "fourth": what a payload pushes onto driver_a is taken up before
    // the drive reaches the wait's next successor.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "nested", "fourth"}));
}

// Finishes twice from one advance: it must leave the advancer list once and
// drive its successors once.
class twice_done_t final : public Interface::sustained_command_t, public vessik::advancer::node_t {
public:
    using sustained_command_t::sustained_command_t;
    void advance(const vessik::advance_info_t&) override {
        ++advances;
        done();
        done();
    }
    // Counts the passes that reached the command. A command still registered after finishing would
    // be advanced by the second pass too and show 2.
    int advances = 0;
};

TEST_F(WaitsTest, ASustainedCommandFinishingTwiceUnregistersOnceAndDrivesItsSuccessorsOnce) {
    // The test keeps its own reference so that it can read the count after the command has
    // finished and left the list.
    auto command = std::make_shared<twice_done_t>(ui.implement());
    ui.driver_a().push(command)->push(logging("after"));
    scene.pass(0.1);
    scene.pass(0.1);
    EXPECT_EQ(command->advances, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(WaitsTest, TheEmptyCallbackRunsInTheContainersNextAdvanceNotInsideDone) {
    int emptied = 0;
    // The callback belongs to the driver as a whole, not to a node, and fires when the driver is
    // found empty during its own advance.
    ui.driver_a().completion = [&] { ++emptied; };
    ui.driver_a().push(ui.wait_time(0.1))->push(logging("last"));
    // Within this pass the driver advances first and still sees the wait. The wait then finishes
    // and "last" runs, so only the next pass finds the driver empty.
    scene.pass(0.1);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(emptied, 0) << "the container advanced before the wait finished";
    scene.pass(0.1);
    EXPECT_EQ(emptied, 1);
}

TEST_F(WaitsTest, UnderAMenuTimedWaitsCountButTheEventWaitDoesNot) {
    ui.driver_a().push(ui.wait_time(0.3))->push(logging("timed"));
    ui.driver_a().push(ui.wait_adv())->push(logging("events"));
    // Four passes of 0.1 s cover the 0.3 s wait with a margin for rounding. These frames have
    // running set but not is_top or advancing, which is what keeps the event wait from finishing.
    for (int k = 0; k < 4; ++k) scene.pass_with(scene_passes_t::under_a_menu(0.1));
    EXPECT_EQ(log, (std::vector<std::string>{"timed"}));
    scene.pass_with(scene_passes_t::paused(0.1));
    EXPECT_EQ(log.size(), 1u);
    scene.pass(0.1);
    EXPECT_EQ(log.back(), "events") << "the battle plays with no event queued";
}

TEST_F(WaitsTest, WhilePausedNoWaitCountsOrFinishes) {
    auto watched = std::make_shared<int>(1);
    ui.driver_a().push(ui.wait_time(0.1))->push(logging("timed"));
    ui.driver_a().push(ui.wait_watch(watched))->push(logging("watch"));
    // The watched object is gone before the first pass, so only the pause keeps this wait from
    // finishing. Likewise the paused passes carry 3.0 s, far more than the 0.1 s the timed wait
    // needs.
    watched.reset();
    for (int k = 0; k < 3; ++k) scene.pass_with(scene_passes_t::paused(1.0));
    EXPECT_TRUE(log.empty());
    scene.pass(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"timed", "watch"}));
}

TEST_F(WaitsTest, WaitsWatchEndsAfterTheLastWatchedObjectExpiresInAnyOrder) {
    // One order releases the objects from front to back, the other starts with the last, so a wait
    // that looked only at one end of its list would be caught.
    for (const auto& order : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 0, 1}}) {
        log.clear();
        std::vector<std::shared_ptr<int>> held{std::make_shared<int>(0), std::make_shared<int>(1),
                                               std::make_shared<int>(2)};
        // The objects can expire only if the command keeps no owning reference to them, since the
        // test releases just its own.
        ui.driver_a().push(ui.waits_watch({held[0], held[1], held[2]}))->push(logging("all gone"));
        for (const int k : order) {
            // The pass comes before each release, so the wait is checked with three, two and one
            // objects left and must hold each time.
            scene.pass(0.1);
            EXPECT_TRUE(log.empty());
            held[static_cast<std::size_t>(k)].reset();
        }
        scene.pass(0.1);
        EXPECT_EQ(log.size(), 1u);
    }
    // With nothing to watch the wait is already satisfied, yet it still finishes in a pass and not
    // inside the push.
    ui.driver_a().push(ui.waits_watch({}))->push(logging("empty"));
    scene.pass(0.0);
    EXPECT_EQ(log.back(), "empty");
}

TEST_F(WaitsTest, ALaneSharesOneWaitPerExactDelay) {
    Interface::timing_lane_t lane{{}, &ui, ui.driver_b().push(ui.wait_time(1.0))};
    // Asking again for the same delay must return the very same node, which is why the nodes
    // themselves are compared and not their durations.
    const node_ptr a = Interface::suborder_timing_wait(lane, 0.3);
    EXPECT_EQ(Interface::suborder_timing_wait(lane, 0.3), a);
    EXPECT_NE(Interface::suborder_timing_wait(lane, 0.1 + 0.2), a)
        << "0.30000000000000004 is a delay of its own";
}

TEST_F(WaitsTest, AfterATimingStepADelayCountsFromTheNewHead) {
    // Both heads are zero waits, so the two lanes start counting together in the first pass.
    Interface::timing_lane_t first{{}, &ui, ui.driver_b().push(ui.wait_time(0.0))};
    Interface::timing_lane_t second{{}, &ui, ui.driver_b().push(ui.wait_time(0.0))};
    Interface::suborder_timing_wait(first, 0.3)->push(logging("before step"));
    // The step moves both lanes' starting point 0.2 s on. A delay requested earlier keeps its old
    // start and ends at 0.3 s, while a 0.3 s delay requested afterwards ends by 0.2 + 0.3 = 0.5 s,
    // the fifth pass.
    Interface::suborder_timing_step(first, second, 0.2, ui);
    Interface::suborder_timing_wait(first, 0.3)->push(logging("after step"));
    Interface::suborder_timing_wait(second, 0.3)->push(logging("second lane"));
    // The heads finish in the first pass, which counts for what they start.
    for (int k = 0; k < 3; ++k) scene.pass(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"before step"}));
    scene.pass(0.1);
    scene.pass(0.1);
    EXPECT_EQ(log.size(), 3u) << "0.2 s later";
}

TEST_F(WaitsTest, WaitDriveOnAnEmptyDriverARunsNextPassAndOtherwiseInThePassAfterItEmptied) {
    int ran = 0;
    ui.wait_drive([&] { ++ran; });
    EXPECT_EQ(ran, 0) << "never inside the call";
    scene.pass(0.1);
    EXPECT_EQ(ran, 1);
    scene.pass(0.1);
    EXPECT_EQ(ran, 1) << "once";

    ui.driver_a().push(ui.wait_time(0.2));
    ui.wait_drive([&] { ++ran; });
    // An empty function is accepted as well: it must neither crash when its turn comes nor add to
    // the count.
    ui.wait_drive({});
    // The 0.2 s wait ends in the second of these passes, but the waiter has already looked at
    // driver_a by then, so it runs in the third.
    scene.pass(0.1);
    scene.pass(0.1);
    EXPECT_EQ(ran, 1) << "the waiter advances before the wait that empties driver_a";
    scene.pass(0.1);
    EXPECT_EQ(ran, 2);
}

}  // namespace
