// The battle's least interface: which container serves each role, and the
// commands that run (waits, watches, callbacks) against those that finish at
// once.
#include "interface/interface.h"

#include <gtest/gtest.h>

namespace {

namespace Interface = vessik::Interface;
using Interface::role_t;

// Builds chains of commands and drives container A by hand, with no scene around it. Each push
// returns a handle, and giving that handle to a later push makes the new command wait for the
// earlier one. The container keeps the commands itself, so a chain still runs after a test drops
// its handles. Counters and weak references then show when a command has run, and an empty
// container shows that nothing is left waiting.
TEST(InterfaceTest, CommandsGoToDriverAAndEverythingElseToDriverB) {
    vessik::advancer::container_t advancers;
    Interface::interface_t ui(advancers);
    const struct {
        role_t role;
        bool driver_a;
    } cases[] = {{role_t::command, true},
                 {role_t::setup, false},
                 {role_t::presentation, false},
                 {role_t::follow_up, false}};
    // Addresses are compared, since both containers are empty and would look alike by content.
    for (const auto& c : cases)
        EXPECT_EQ(&ui.container(c.role), c.driver_a ? &ui.driver_a() : &ui.driver_b());
}

// The caption has no object to watch and so ends at once, leaving the wait as the one thing that
// delays the callback.
TEST(InterfaceTest, AWaitHoldsItsSuccessorForItsSecondsAndOtherCommandsFinishAtOnce) {
    vessik::advancer::container_t advancers;
    Interface::interface_t ui(advancers);
    int called = 0;
    auto caption = ui.push(role_t::command, Interface::caption_command("B1", nullptr));
    auto wait = ui.push(role_t::command, Interface::wait_command(0.5), caption);
    ui.push(role_t::command, Interface::callback_command([&] { ++called; }), wait);
    caption.reset();
    wait.reset();

    // The wait has counted at most 0.4 s of its 0.5 s.
    ui.driver_a().drive(0.2);
    ui.driver_a().drive(0.2);
    EXPECT_EQ(called, 0);
    // Four frames make 0.8 s, enough for the 0.5 s wait even if it began a frame late.
    ui.driver_a().drive(0.2);
    ui.driver_a().drive(0.2);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(ui.driver_a().empty());
}

TEST(InterfaceTest, AWatchHoldsItsSuccessorUntilTheWatchedObjectHasExpired) {
    vessik::advancer::container_t advancers;
    Interface::interface_t ui(advancers);
    int called = 0;
    auto hold = std::make_shared<int>(1);
    auto watch = ui.push(role_t::command, Interface::wait_watch_command(hold));
    auto actor =
        ui.push(role_t::command,
                Interface::actor_command(Interface::command_kind_t::erase_actor, 7), watch);
    ui.push(role_t::command, Interface::callback_command([&] { ++called; }), actor);
    watch.reset();
    actor.reset();
    // Three whole seconds pass, so it is the living object and not a time limit that holds the
    // chain.
    for (int frame = 0; frame < 3; ++frame) ui.driver_a().drive(1.0);
    EXPECT_EQ(called, 0) << "held";
    hold.reset();
    ui.driver_a().drive(0.1);
    ui.driver_a().drive(0.1);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(ui.driver_a().empty());
}

// An attachment lives while its actor does: through the erase command's run,
// and no longer.
TEST(InterfaceTest, AnActorsAttachmentLivesUntilItsEraseHasRun) {
    vessik::advancer::container_t advancers;
    Interface::interface_t ui(advancers);
    auto kept = std::make_shared<int>(1);
    // Taken before the move below hands over the test's only strong reference.
    const std::weak_ptr<int> watched = kept;
    ui.attach_to_actor(7, std::move(kept));
    ui.attach_to_actor(7, nullptr);
    ui.attach_to_actor(8, std::make_shared<int>(2));
    EXPECT_EQ(ui.attached_count(7), 1u) << "an empty object is not kept";

    auto hold = std::make_shared<int>(1);
    auto watch = ui.push(role_t::command, Interface::wait_watch_command(hold));
    ui.push(role_t::command, Interface::actor_command(Interface::command_kind_t::erase_actor, 7),
            watch);
    watch.reset();
    // Pushing the erase already takes the object off the actor's count, yet it stays alive: it now
    // lasts as long as the queued command, which the watch holds back.
    EXPECT_EQ(ui.attached_count(7), 0u);
    EXPECT_EQ(ui.attached_count(8), 1u) << "another actor keeps its own";
    ui.driver_a().drive(0.1);
    EXPECT_FALSE(watched.expired()) << "the erase has not run yet";
    hold.reset();
    for (int frame = 0; frame < 3; ++frame) ui.driver_a().drive(0.1);
    EXPECT_TRUE(ui.driver_a().empty());
    EXPECT_TRUE(watched.expired());
}

// set_interface_factory returns the factory it replaces, which has to be put back because the
// setting outlives this test. The second make_interface shows the return: the count stays at 1.
TEST(InterfaceTest, AFactoryGivenByATestIsUsedUntilItIsPutBack) {
    vessik::advancer::container_t advancers;
    int made = 0;
    Interface::factory_t old = Interface::set_interface_factory([&](auto& list) {
        ++made;
        return std::make_shared<Interface::interface_t>(list);
    });
    Interface::make_interface(advancers);
    Interface::set_interface_factory(old);
    Interface::make_interface(advancers);
    EXPECT_EQ(made, 1);
}

}  // namespace
