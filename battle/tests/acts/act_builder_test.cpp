// Playing act lists: when each order's commands start relative to the work
// already queued for its units' actors, how busy and action steps wait on
// one another, what the builder leaves at its end, and the shared waits of
// the timed sub-orders.
#include "battle/acts/act_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_suborders.h"
#include "interface/actions/sustained_actor_command.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace act = vessik::battle::act;
namespace Interface = vessik::Interface;
namespace driver = vessik::driver;
using Interface::command_kind_t;

constexpr std::uint32_t kOne = 0x20000001;
constexpr std::uint32_t kTwo = 0x20000002;
constexpr std::uint32_t kThree = 0x20000003;

// Work of one unit's actor that lasts until the test ends it.
class actor_work_t final : public driver::node_t, public Interface::has_actor_t {
public:
    explicit actor_work_t(std::uint32_t unit) : has_actor_t(unit) {}
};

// Records the kinds of the commands pushed through the interface.
class recording_ui_t final : public Interface::interface_t {
public:
    using interface_t::interface_t;
    // Overrides the interface's push, so it sees the commands that go through the interface and
    // not the nodes a test pushes straight into a container.
    driver::node_ptr push(Interface::role_t role, Interface::command_t command,
                          const driver::node_ptr& after) override {
        // The kind must be read before the next line, because the command is moved into the base
        // call and its content can't be relied on afterwards.
        kinds.push_back(command.kind);
        return interface_t::push(role, std::move(command), after);
    }
    std::vector<command_kind_t> kinds;
};

// An order whose body logs its name when its commands start.
class probe_order_t final : public act::toppable_t {
public:
    // The log is held by reference and the name by copy, so the log must outlive the order and its
    // callback. In these tests the fixture owns it.
    probe_order_t(std::vector<std::string>& log, std::string name) : log(log), name(name) {}
    bool is_playable() const override { return playable; }
    driver::node_ptr body(Interface::interface_t& ui,
                          const std::shared_ptr<driver::has_push_t>& after) override {
        // The callback captures the name by value and the log by reference, not the order itself,
        // so it can still run after the order object is gone.
        driver::node_ptr node =
            after->push(ui.callback([&log = log, name = name] { log.push_back(name); }));
        // With a hold the returned node is the wait and not the callback: the name is logged when
        // the body starts, while whatever chains behind the body starts only after the hold has
        // run out.
        if (hold > 0.0) node = node->push(ui.wait_time(hold));
        return node;
    }

    std::vector<std::string>& log;
    std::string name;
    bool playable = true;
    double hold = 0.0;  // seconds the body's chain lasts after the log
};

class ActBuilderTest : public ::testing::Test {
public:  // the cases of the sequencing table drive the fixture
    // Busy work of `unit`'s actor in the second container (or the main one).
    std::shared_ptr<actor_work_t> Busy(std::uint32_t unit, bool main = false) {
        // The same node goes to the container and to the test, which ends the work at a chosen
        // moment by calling done() on it.
        auto work = std::make_shared<actor_work_t>(unit);
        (main ? ui.driver_a() : ui.driver_b()).push(work);
        return work;
    }
    // The defaults here, no chaining and waiting for actors, are the flags the first table case
    // calls the default ones.
    std::shared_ptr<probe_order_t> Order(const std::string& name, std::uint32_t unit,
                                         bool chain = false, bool wait = true) {
        auto order = std::make_shared<probe_order_t>(log, name);
        order->unit = unit;
        order->chain_by_unit = chain;
        order->wait_for_actors = wait;
        return order;
    }
    // Logs `name` when the node ends and what follows it starts.
    void Mark(const driver::node_ptr& node, const std::string& name) {
        // The callback is a successor of the node, so a missing entry in the log means that the
        // node has not ended yet.
        node->push(ui.callback([this, name] { log.push_back(name); }));
    }
    // A pass lasts 0.05 s unless a test says otherwise, so 20 passes make one second.
    void Passes(int count, double dt = 0.05) {
        for (int k = 0; k < count; ++k) scene.pass(dt);
    }

    // Must stay declared before ui: members are initialised in declaration order, and ui is built
    // from this scene's services.
    interface_test::scene_passes_t scene;
    recording_ui_t ui{scene.services()};
    std::vector<std::string> log;
};

TEST_F(ActBuilderTest, OrdersWaitForTheirOwnUnitsActorsAsTheirFlagsSay) {
    struct case_t {
        const char* what;
        std::function<void(ActBuilderTest&)> run;
        std::vector<std::string> expected;
    };
    // A case writes "|" into the log to split it in time, so the expected lists show which orders
    // started before a given moment and which after it.
    const std::vector<case_t> cases{
        {"default flags: each order waits only for its own unit",
         [](ActBuilderTest& t) {
             auto one = t.Busy(kOne);
             auto two = t.Busy(kTwo);
             t.Passes(1);
             act::play_orders(t.ui, {t.Order("first", kOne), t.Order("second", kTwo)});
             t.Passes(2);
             // Only unit two's work ends here, so "second" must appear although "first" was queued
             // earlier. "first" follows after the separator, when unit one's work is done.
             two->done();
             t.Passes(2);
             t.log.push_back("|");
             one->done();
             t.Passes(2);
         },
         {"second", "|", "first"}},
        {"chain_by_unit waits for the body's last node of the same unit",
         [](ActBuilderTest& t) {
             // The body logs at once and then waits 0.2 s. Three passes reach 0.15 s, so "chained"
             // is still missing at the separator; three more reach 0.3 s and let it start.
             auto held = t.Order("held", kOne, true, false);
             held->hold = 0.2;
             act::play_orders(t.ui, {held, t.Order("chained", kOne, true, false)});
             t.Passes(3);
             t.log.push_back("|");
             t.Passes(3);
         },
         {"held", "|", "chained"}},
        {"no units and waiting: starts at once beside busy chains",
         [](ActBuilderTest& t) {
             auto one = t.Busy(kOne, /*main=*/true);
             // No pass runs between this call and the separator, so "free" gets into the log only
             // if the order starts while it is being played.
             act::play_orders(t.ui, {t.Order("free", 0)});
             t.log.push_back("|");
             one->done();
         },
         {"free", "|"}},
        {"no units and not waiting: starts after every main chain",
         [](ActBuilderTest& t) {
             auto one = t.Busy(kOne, /*main=*/true);
             // Two passes run with unit one's work still open in the main container. The order
             // must stay silent through them and start once that work ends.
             act::play_orders(t.ui, {t.Order("after all", 0, false, false)});
             t.Passes(2);
             t.log.push_back("|");
             one->done();
             t.Passes(1);
         },
         {"|", "after all"}},
        {"null and unplayable orders leave nothing",
         [](ActBuilderTest& t) {
             auto order = t.Order("never", kOne);
             order->playable = false;
             act::play_orders(t.ui, {nullptr, order});
             // A skipped order keeps its pending mark, and neither container receives a node for
             // it.
             EXPECT_TRUE(order->pending);
             EXPECT_TRUE(t.ui.driver_a().empty());
             EXPECT_TRUE(t.ui.driver_b().empty());
         },
         {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so each starts with an empty log.
        log.clear();
        c.run(*this);
        EXPECT_EQ(log, c.expected);
        // One second of passes drains what a case left queued. The last case depends on it, as it
        // expects both containers to be empty.
        Passes(20);
    }
}

TEST_F(ActBuilderTest, BusyStepsOfDifferentUnitsRunSideBySideAndAnActionAfterThemPauses) {
    auto one = Busy(kOne);
    act::act_builder_t builder(ui);
    // Unit one has open work, so this step stays blocked for the whole test, up to the last line.
    Mark(builder.busy_unit(kOne), "one moves");
    Mark(builder.busy_unit(kTwo), "two moves");
    Passes(2);
    EXPECT_EQ(log, (std::vector<std::string>{"two moves"})) << "not behind unit one";

    // The action waits for the last busy unit and then a quarter second.
    auto two = Busy(kTwo);
    // Queued behind unit two's fresh work. After two->done() four passes give 0.2 s, short of the
    // quarter second, and two more give 0.3 s, which is past it.
    Mark(builder.begin_action(kThree, {}, 0, false), "three acts");
    Passes(2);
    two->done();
    Passes(4);  // 0.2 s
    EXPECT_EQ(log.size(), 1u);
    Passes(2);
    // Unit one is still busy at this point, which shows that the action waited for the last busy
    // unit and not for every unit with open work.
    EXPECT_EQ(log.back(), "three acts");
    one->done();
}

TEST_F(ActBuilderTest, OnlyTheSameNonZeroComboKeyOfALiveChainContinuesIt) {
    act::act_builder_t builder(ui);
    const driver::node_ptr first = builder.begin_action(kOne, {}, 7, false);
    // The nodes are compared by pointer: continuing a chain means getting the very same node back,
    // not an equal one.
    EXPECT_EQ(builder.begin_action(kOne, {}, 7, false), first) << "same key";
    EXPECT_NE(builder.begin_action(kOne, {}, 8, false), first) << "another key";

    const driver::node_ptr zero = builder.begin_action(kOne, {}, 0, false);
    EXPECT_NE(builder.begin_action(kOne, {}, 0, false), zero) << "key 0 never continues";

    // Only a weak pointer is kept here. Clearing last_by_unit drops the builder's hold on the
    // unit's last node, so the node can expire once the passes have run it.
    std::weak_ptr<driver::node_t> gone = builder.begin_action(kTwo, {}, 9, false);
    builder.last_by_unit.clear();
    Passes(3);
    // The check below means something only if the old chain is really gone, hence an assert that
    // stops the test instead of an expectation.
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(builder.begin_action(kTwo, {}, 9, false)->finished())
        << "an ended chain is not continued: the action waits on its actors anew";
}

// The work under test happens in the builder's destructor, so the inner scope decides when it
// runs.
TEST_F(ActBuilderTest, TheEndPushesAPendingLookAfterAllChainsAndReleasesTheWarpTokenLast) {
    std::weak_ptr<int> token;
    {
        act::act_builder_t builder(ui);
        builder.focus_pending = true;
        builder.focus_unit = kOne;
        builder.focus_area = {2, 3, 3, 4};
        builder.warp_token = act::make_token();
        // The weak copy watches the token without prolonging its life. The builder, and whatever
        // its end hands the token to, are then the only holders.
        token = builder.warp_token;
        // A chain of 0.1 s in the main container gives the release something to wait for. Without
        // it the token could go at once and the order would not be visible.
        ui.driver_a().push(ui.wait_time(0.1));
    }
    // The wait above was pushed into the container directly, so it is not recorded. What remains
    // are the two commands of the pending look, with the camera stopped first.
    EXPECT_EQ(ui.kinds,
              (std::vector<command_kind_t>{command_kind_t::camera_stop, command_kind_t::look_at}));
    EXPECT_FALSE(token.expired()) << "held until the chains before the release ran";
    // Six passes make 0.3 s, well past the 0.1 s chain.
    Passes(6);
    EXPECT_TRUE(token.expired());

    ui.kinds.clear();
    { act::act_builder_t idle(ui); }
    EXPECT_TRUE(ui.kinds.empty());
    EXPECT_TRUE(ui.driver_a().empty());
}

TEST_F(ActBuilderTest, TimedSubOrdersShareOneWaitPerMoment) {
    // Times and passes of exact binary fractions, so that the waits end on
    // the pass the sums say and not a pass early or late by rounding.
    constexpr double kPass = 0.0625;
    // Timing kind 7 falls on the fourth value, 0.625 s, and kind 8 on 1/30 s after it, while kinds
    // 0 and 9 both fall on 0.0.
    act::times_t times(0.25, 0.375, 0.5, 0.625, 0);
    act::timing_pair_t pair{{{}, &ui, ui.driver_b().push(ui.wait_time(0.0))},
                            {{}, &ui, ui.driver_b().push(ui.wait_time(0.0))}};
    auto object = [] { return std::make_shared<int>(0); };
    std::vector<std::weak_ptr<void>> held;
    std::vector<std::unique_ptr<act::suborder_t>> suborders;
    for (const std::int32_t timing : {0, 9, 7, 8}) {
        // The local pointer dies with each turn of the loop, so from then on the object lives only
        // through its sub-order, and the weak entry in held tells when it was discarded.
        auto made = object();
        held.push_back(made);
        suborders.push_back(std::make_unique<act::discard_object_t<0>>(made, timing));
    }
    for (auto& suborder : suborders) suborder->play(ui, pair, times);
    // Four sub-orders fall on three moments: 0.0 for kinds 0 and 9, 0.625 for kind 7 and about
    // 0.658 for kind 8.
    EXPECT_EQ(pair.second.waits.size(), 3u) << "kinds 0 and 9 share the wait of 0.0";
    EXPECT_TRUE(pair.first.waits.empty()) << "sub-orders use the second sequence";

    Passes(2, kPass);
    EXPECT_TRUE(held[0].expired() && held[1].expired());
    int passes = 2;
    // The limit of 100 passes ends the loop with a failure below, instead of a hang, if the object
    // were never discarded.
    while (!held[2].expired() && passes < 100) {
        EXPECT_FALSE(held[3].expired()) << "never before motion_end";
        Passes(1, kPass);
        ++passes;
    }
    EXPECT_GE(passes, 10) << "motion_end 0.625 s at 1/16 s a pass";
    EXPECT_FALSE(held[3].expired()) << "1/30 s after motion_end";
    // One pass of 1/16 s is longer than 1/30 s, so a single further pass must be enough.
    Passes(1, kPass);
    EXPECT_TRUE(held[3].expired());

    // Fades whose watched objects expired push nothing.
    act::timing_pair_t fresh{{{}, &ui, ui.driver_b().push(ui.wait_time(1.0))},
                             {{}, &ui, ui.driver_b().push(ui.wait_time(1.0))}};
    act::shows_so<0> shows;
    // The object is a temporary that dies at the end of this statement, so the entry's weak
    // pointer has already expired when the fades are played.
    shows.entries.push_back({kOne, std::weak_ptr<void>(object())});
    shows.play(ui, fresh, times);
    act::hides_so<0> hides;
    hides.entries.push_back({kOne, 0.5, std::weak_ptr<void>(object())});
    hides.play(ui, fresh, times);
    // A fade that was pushed would hang behind the shared wait of its moment, so a wait without
    // successors shows that nothing was added there.
    EXPECT_TRUE(act::suborder_timing_wait(fresh.second, 0.0)->successors().empty());
}

}  // namespace
