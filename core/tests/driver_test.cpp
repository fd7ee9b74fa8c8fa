// Driver chains.
#include "core/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vessik::testing {
namespace {

using driver::node_ptr;

// A node that logs its start and completion; completes on done().
class step_t : public driver::node_t {
public:
    // The log is kept by reference, so it must outlive the node.
    step_t(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void start() override { log.push_back("start " + name); }
    void on_complete() override { log.push_back("done " + name); }
    std::string name;
    std::vector<std::string>& log;
};

class DriverTest : public ::testing::Test {
protected:
    std::shared_ptr<step_t> make(const char* name) { return std::make_shared<step_t>(name, log); }
    // Declared before the container and so destroyed after it, which keeps the log valid for nodes
    // the container still holds.
    std::vector<std::string> log;
    driver::container_t container;
};

TEST_F(DriverTest, PushAfterAllOnAnEmptyContainerStartsAtOnceAndDeferredOneStepLater) {
    auto now = make("now");
    // There is nothing to wait for, so the node starts inside the push, without a call to drive.
    container.push_after_all(now);
    EXPECT_TRUE(now->started());
    now->done();

    auto later = make("later");
    container.push_after_all_deferred(later);
    EXPECT_FALSE(later->started());
    // The deferred form starts the node from drive, even when the container is empty.
    container.drive(0.1);
    EXPECT_TRUE(later->started());
}

TEST_F(DriverTest, ANodePushedAfterAllTailsOfAChainWaitsForTheTail) {
    auto p = make("P"), q = make("Q"), r = make("R");
    container.push(p);
    p->push(q);
    container.push_after_all(r);
    EXPECT_EQ(r->predecessors().size(), 1u);
    // R waits for Q, the end of the chain, and not for P, which was pushed onto the container.
    // That is why P's completion starts only Q.
    EXPECT_EQ(r->predecessors()[0].lock(), q);
    p->done();
    EXPECT_TRUE(q->started());
    EXPECT_FALSE(r->started());
    q->done();
    EXPECT_EQ(log, (std::vector<std::string>{"start P", "done P", "start Q", "done Q", "start R"}));
}

TEST_F(DriverTest, ANodeAfterTwoChainsStartsWithTheFirstCompletion) {
    auto p = make("P"), q = make("Q"), r = make("R");
    container.push(p);
    container.push(q);
    container.push_after_all(r);
    EXPECT_EQ(r->predecessors().size(), 2u);
    q->done();
    EXPECT_TRUE(r->started());
    p->done();
    // Either predecessor is enough to start R. The second completion must not start it again, so
    // the log has one entry.
    EXPECT_EQ(std::count(log.begin(), log.end(), "start R"), 1);
}

TEST_F(DriverTest, APredicateMatchingTheMiddleNodeCollectsOnlyThatChainsTail) {
    auto p = make("P"), q = make("Q"), r = make("R"), s = make("S"), t = make("T");
    container.push(p);
    p->push(q);
    q->push(r);
    container.push(s);
    // The predicate picks Q, but T is attached behind R, the tail of Q's chain, and the chain of S
    // stays out of it. The cast holds because every node in this container is a step_t.
    container.push_after_if(
        t, [](const driver::node_t& node) { return static_cast<const step_t&>(node).name == "Q"; });
    ASSERT_EQ(t->predecessors().size(), 1u);
    EXPECT_EQ(t->predecessors()[0].lock(), r);
    EXPECT_TRUE(r->successors().size() == 1 && s->successors().empty());

    auto u = make("U");
    const auto none = [](const driver::node_t&) { return false; };
    container.push_after_if(u, none);
    EXPECT_TRUE(u->started()) << "without a match the node starts now";
    auto v = make("V");
    container.push_after_if_deferred(v, none);
    EXPECT_FALSE(v->started());
    container.drive(0.1);
    EXPECT_TRUE(v->started());
}

TEST_F(DriverTest, APushOntoAFinishedNodeStartsAtOnceInItsContainer) {
    auto p = make("P");
    container.push(p);
    p->done();
    auto q = make("Q");
    // P won't complete a second time, so a node that waited for it would never start.
    p->push(q);
    EXPECT_TRUE(q->started());
}

TEST_F(DriverTest, EmptyAfterTheLastCompletionAndTheCompletionFunctionOneStepLater) {
    int completions = 0;
    container.completion = [&] { ++completions; };
    auto p = make("P");
    container.push(p);
    EXPECT_FALSE(container.empty());
    p->done();
    EXPECT_TRUE(container.empty());
    EXPECT_EQ(completions, 0);
    // Running empty only sets a flag; the next drive calls the function. It returns false because
    // no node is left.
    EXPECT_FALSE(container.drive(0.1));
    EXPECT_EQ(completions, 1);
    container.drive(0.1);
    EXPECT_EQ(completions, 1) << "the flag is cleared";
}

TEST_F(DriverTest, ChainsOfDummiesPassInOneStep) {
    auto tail = make("tail");
    // Pushing a null pointer puts in a dummy node and returns it, so the chain can go on from
    // there.
    auto first = container.push(node_ptr());
    first->push(node_ptr())->push(tail);
    // One call passes both dummies and starts the tail, so empty links cost no extra steps.
    container.drive(0.1);
    EXPECT_TRUE(tail->started());
}

TEST_F(DriverTest, AStopperCompletesWhenEverythingItWaitsForIsGone) {
    auto waited = make("W");
    container.push(waited);
    // The stopper takes weak pointers, so waiting for a node doesn't keep it alive.
    auto stopper =
        std::make_shared<driver::stopper_t>(std::vector<std::weak_ptr<driver::node_t>>{waited});
    auto after = make("after");
    container.push(stopper);
    stopper->push(after);
    container.drive(0.1);
    EXPECT_FALSE(after->started());
    waited->done();
    // The test's own reference has to go as well, or the weak pointer in the stopper would not
    // expire.
    waited.reset();
    container.drive(0.1);
    EXPECT_TRUE(after->started());
}

// A node that counts time like a sustained command: it advances only when
// something advances it, and finishes once its seconds have passed.
class timed_t : public driver::node_t, public advancer::node_t {
public:
    explicit timed_t(double seconds) : left(seconds) {}
    void advance(const advance_info_t& info) override {
        ++advances;
        left -= info.dt;
        // Time beyond the end isn't handed on: a wait left at -0.3 just completes.
        if (left <= 0.0) done();
    }
    double left;
    int advances = 0;
};

// A timed run is a step of the container and of its running nodes: a wait
// of 1.2 s ends in the third run of 0.5 s, and what follows it starts.
TEST_F(DriverTest, ATimedRunAdvancesTheRunningNodesThatCountTime) {
    // The wait goes from 1.2 to 0.7, 0.2 and -0.3, so it completes in the third run.
    auto wait = std::make_shared<timed_t>(1.2);
    auto pending = std::make_shared<timed_t>(1.0);
    auto after = make("after");
    // push returns the node just pushed, so pending is chained behind wait.
    container.push(wait)->push(pending);
    pending->push(after);
    EXPECT_TRUE(container.drive(0.5));
    EXPECT_TRUE(container.drive(0.5));
    EXPECT_EQ(pending->advances, 0) << "not started: not advanced";
    container.drive(0.5);
    EXPECT_TRUE(wait->finished());
    EXPECT_EQ(wait->advances, 3);
    container.drive(0.5);
    container.drive(0.5);
    // Two runs take pending from 1.0 to 0.5 and then to exactly 0, which already counts as
    // finished.
    EXPECT_EQ(pending->advances, 2);
    EXPECT_TRUE(after->started());
    after->done();
    // The last node is done, so drive reports that nothing is running.
    EXPECT_FALSE(container.drive(0.5));
}

}  // namespace
}  // namespace vessik::testing
