// The battle's interface handle: which container serves each role, the
// commands that run (waits, watches, callbacks) against those that finish at
// once, the attachments an erase hands over, and the factory seam.
#include "interface/commands/interface.h"

#include <gtest/gtest.h>

#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::role_t;
using interface_test::scene_passes_t;

TEST(InterfaceTest, CommandsGoToDriverAAndEverythingElseToDriverB) {
    scene_passes_t scene;
    Interface::interface_t ui(scene.services());
    const struct {
        role_t role;
        bool driver_a;
    } cases[] = {{role_t::command, true},
                 {role_t::setup, false},
                 {role_t::presentation, false},
                 {role_t::follow_up, false}};
    for (const auto& c : cases)
        EXPECT_EQ(&ui.container(c.role), c.driver_a ? &ui.driver_a() : &ui.driver_b());
}

TEST(InterfaceTest, AWaitHoldsItsSuccessorForItsSecondsAndOtherCommandsFinishAtOnce) {
    scene_passes_t scene;
    Interface::interface_t ui(scene.services());
    int called = 0;
    auto caption = ui.push(role_t::command, Interface::caption_command("B1", nullptr));
    auto wait = ui.push(role_t::command, Interface::wait_command(0.5), caption);
    ui.push(role_t::command, Interface::callback_command([&] { ++called; }), wait);
    caption.reset();
    wait.reset();

    // The caption finishes in the first pass, which also counts for the wait
    // it starts: the wait joins the advancer list behind the containers.
    scene.pass(0.2);
    scene.pass(0.2);
    EXPECT_EQ(called, 0) << "0.4 s of 0.5 s counted";
    scene.pass(0.2);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(ui.driver_a().empty());
}

TEST(InterfaceTest, AWatchHoldsItsSuccessorUntilTheWatchedObjectHasExpired) {
    scene_passes_t scene;
    Interface::interface_t ui(scene.services());
    int called = 0;
    auto hold = std::make_shared<int>(1);
    auto watch = ui.push(role_t::command, Interface::wait_watch_command(hold));
    auto actor =
        ui.push(role_t::command,
                Interface::actor_command(Interface::command_kind_t::erase_actor, 7), watch);
    ui.push(role_t::command, Interface::callback_command([&] { ++called; }), actor);
    watch.reset();
    actor.reset();
    for (int frame = 0; frame < 3; ++frame) scene.pass(1.0);
    EXPECT_EQ(called, 0) << "held";
    hold.reset();
    scene.pass(0.1);
    scene.pass(0.1);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(ui.driver_a().empty());
}

TEST(InterfaceTest, AFactoryGivenByATestIsUsedUntilItIsPutBack) {
    scene_passes_t scene;
    struct counting_factory_t final : Interface::factory_i {
        std::shared_ptr<Interface::interface_t> make(const Interface::services_t& s) override {
            ++made;
            return std::make_shared<Interface::interface_t>(s);
        }
        int made = 0;
    } factory;
    Interface::factory_i* old = Interface::set_interface_factory(&factory);
    Interface::make_interface(scene.services());
    Interface::set_interface_factory(old);
    EXPECT_NE(Interface::make_interface(scene.services()), nullptr);
    EXPECT_EQ(factory.made, 1);
}

}  // namespace
