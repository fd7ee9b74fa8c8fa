// Process list and the scene process owners.
#include "core/process.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pre_shared.h"
#include "core/process_owner.h"
#include "core/tests/scene_fakes.h"

namespace vessik::testing {
namespace {

// Exercises the global process list and the two kinds of owner that put a scene's process on it.
// Constructing a CProcess appends it to the list and destroying it takes it out, so the order of
// Names() runs from the bottom entry to the top one. The update, draw and message passes work on
// that same list. An owner's start builds a body around the scene its factory returns; later calls
// on the owner, or the passes themselves, move, change or release that body.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (CProcess* process : ProcessList()) names.emplace_back(process->Name());
    return names;
}

// Keeps each dt it receives, so a test can tell a normal update from an extra one with zero time.
// The result is public so that a test can change it between two passes.
class counting_process_t : public CProcess {
public:
    counting_process_t(const char* name, int result = 1) : CProcess(name), result(result) {}
    int Update(double dt) override {
        updates.push_back(dt);
        return result;
    }
    int Draw() override {
        ++draws;
        return 1;
    }
    std::vector<double> updates;
    int result;
    int draws = 0;
};

// pre_shared::make passes the shared self pointer as the first argument, so the constructor has to
// accept it and hand it on to the core.
class scene_t : public core::core_t {
public:
    explicit scene_t(const std::shared_ptr<core::core_t>& self) : core_t(self) {}
};

class battle_t : public core::stepping::core_t {
public:
    explicit battle_t(const std::shared_ptr<core::core_t>& self) : core::stepping::core_t(self) {}
    void on_enter() override {
        ++enters;
        // The override only adds a count; the base handler still has to run on entering.
        core::stepping::core_t::on_enter();
    }
    int enters = 0;
};

using ProcessListTest = SceneTest;

TEST_F(ProcessListTest, FindProcessFindsTheNewerOfEqualNamesAndZeroWithoutMatch) {
    EXPECT_EQ(FindProcess("Script"), 0u);
    CProcess older("Script");
    CProcess other("Title");
    CProcess newer("Script");
    // The result is a position counted from 1, which leaves 0 free for "not found". That is why
    // the next line subtracts 1 before indexing.
    EXPECT_EQ(FindProcess("Script"), 3u);
    EXPECT_EQ(ProcessList()[FindProcess("Script") - 1], &newer);
    EXPECT_EQ(FindProcess("Title"), 2u);
    EXPECT_EQ(FindProcess("script"), 0u) << "names compare case-sensitively";
}

TEST_F(ProcessListTest, DestroyingAMiddleProcessKeepsTheOthersInOrder) {
    CProcess a("A");
    // Allocated with new because the release that uses up the count destroys it; its neighbours
    // are locals and must never be released that way.
    auto* b = new CProcess("B");
    CProcess c("C");
    CProcess d("D");
    b->reference_count = 2;
    ReleaseProcess(b);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D"})) << "count was 2";
    ReleaseProcess(b);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "D"}));
}

TEST_F(ProcessListTest, SystemMenuIsUpdatedFirstAndGatesTheEntryUnderTheTop) {
    counting_process_t menu("SystemMenu", /*result=*/0);
    counting_process_t under("Under");
    counting_process_t top("Top");
    UpdateProcessList(0.5);
    EXPECT_EQ(menu.updates.size(), 1u);
    EXPECT_TRUE(under.updates.empty()) << "a zero result updates nothing else";
    EXPECT_TRUE(top.updates.empty()) << "the top is not updated while a system menu exists";

    // With a non-zero result the pass goes on to the entry just below the top: under gets its 0.5,
    // while top is still left out.
    menu.result = 1;
    UpdateProcessList(0.5);
    EXPECT_EQ(menu.updates.size(), 2u);
    EXPECT_EQ(under.updates, std::vector<double>{0.5});
    EXPECT_TRUE(top.updates.empty());
}

TEST_F(ProcessListTest, ANewTopIsUpdatedAgainWithZeroTimeInTheSameFrame) {
    struct spawner_t : CProcess {
        spawner_t() : CProcess("Spawner") {}
        int Update(double) override {
            if (!child) child = std::make_unique<counting_process_t>("Child");
            return 1;
        }
        std::unique_ptr<counting_process_t> child;
    };
    spawner_t spawner;
    UpdateProcessList(0.25);
    ASSERT_TRUE(spawner.child);
    // The spawner was the top when the pass began, and its update put child above it. The pass
    // then updates the new top too, with 0.0 instead of 0.25, so it has been updated once before
    // it is drawn.
    EXPECT_EQ(spawner.child->updates, std::vector<double>{0.0});
    DrawProcessList();
    EXPECT_EQ(spawner.child->draws, 1);
    spawner.child.reset();
}

TEST_F(ProcessListTest, BattleStartEnterAndLeaveMoveTheScriptRun) {
    process::stepping::process_t<battle_t> owner("Battle");
    CProcess x("X");
    CProcess script1("Script");
    CProcess script2("Script");
    std::shared_ptr<battle_t> battle;
    ASSERT_EQ(owner.start([&] { return battle = pre_shared::make<battle_t>(); }), 1);
    // The body is created last but does not stay on top: start places it beneath the run of Script
    // processes.
    EXPECT_EQ(Names(), (std::vector<std::string>{"X", "Battle", "Script", "Script"}));
    // Both scripts have the same name, so only the pointer shows that the run kept its own order.
    EXPECT_EQ(ProcessList()[2], &script1);
    EXPECT_FALSE(owner.body->active);
    EXPECT_FALSE(owner.body->visible);
    EXPECT_EQ(owner.body->run_state, 0);

    owner.enter();
    // Entering lifts the body above the scripts to the top of the list; leaving, below, puts it
    // back underneath them.
    EXPECT_EQ(Names(), (std::vector<std::string>{"X", "Script", "Script", "Battle"}));
    EXPECT_TRUE(owner.body->active);
    EXPECT_EQ(owner.body->run_state, 1);
    EXPECT_EQ(battle->enters, 1);
    EXPECT_TRUE(battle->liveness().entries.front().expired()) << "the start token goes on enter";

    owner.leave();
    EXPECT_EQ(Names(), (std::vector<std::string>{"X", "Battle", "Script", "Script"}));
    EXPECT_EQ(ProcessList()[2], &script1);
    EXPECT_FALSE(owner.body->active);

    owner.activate(false, /*hold=*/true);
    EXPECT_TRUE(owner.body->held);
    // A held body has its own run state, -1, distinct from the 0 after start and the 1 after
    // enter.
    EXPECT_EQ(owner.body->run_state, -1);
    ReleaseProcess(owner.body);
    // Releasing the body directly, not through the owner, must still clear the owner's pointer, or
    // it would be left dangling.
    EXPECT_EQ(owner.body, nullptr);
}

TEST_F(ProcessListTest, CampStartRefusesASecondBodyAndAThrowingFactoryLeavesNone) {
    process::immediate::process_t<scene_t> owner("Camp");
    ASSERT_EQ(owner.start([] { return pre_shared::make<scene_t>(); }), 1);
    // Unlike the stepping owner, whose body waits for enter, this one is active straight after
    // start.
    EXPECT_TRUE(owner.body->active);
    EXPECT_EQ(Names(), std::vector<std::string>{"Camp"});
    // While a body exists, start answers -1 and leaves the first body in place.
    EXPECT_EQ(owner.start([] { return pre_shared::make<scene_t>(); }), -1);
    EXPECT_EQ(ProcessList().size(), 1u);

    owner.end();
    EXPECT_EQ(owner.body, nullptr);
    EXPECT_TRUE(ProcessList().empty());

    // end() has cleared the body, so this call gets past the check for a second one. The exception
    // stays inside start, which reports 0 and leaves neither a body nor a list entry behind.
    EXPECT_EQ(owner.start([]() -> std::shared_ptr<scene_t> { throw std::runtime_error("x"); }), 0);
    EXPECT_EQ(owner.body, nullptr);
    EXPECT_TRUE(ProcessList().empty());
}

TEST_F(ProcessListTest, ACampWhoseSceneEndsIsReleasedByItsDraw) {
    process::immediate::process_t<scene_t> owner("Camp");
    std::weak_ptr<scene_t> scene;
    auto token = std::make_shared<int>(1);
    ASSERT_EQ(owner.start([&] {
        auto made = pre_shared::make<scene_t>();
        // The scene lasts as long as this token: liveness does not keep it alive, so resetting the
        // test's own pointer ends the scene.
        made->liveness().add(token);
        // A weak pointer, so that the test itself does not keep the core alive and can see it
        // freed.
        scene = made;
        return made;
    }),
              1);
    DrawProcessList();
    ASSERT_NE(owner.body, nullptr);
    token.reset();
    // The first draw found the token alive and kept the body. This one finds the scene ended and
    // releases the body, which frees the core and clears the owner's pointer.
    DrawProcessList();
    EXPECT_EQ(owner.body, nullptr);
    EXPECT_TRUE(scene.expired());
}

TEST_F(ProcessListTest, WindowMessagesReachTheTopScenesCore) {
    process::immediate::process_t<scene_t> owner("Camp");
    int calls = 0;
    auto listener_owner = std::make_shared<int>(0);
    ASSERT_EQ(owner.start([&] {
        auto made = pre_shared::make<scene_t>();
        made->add_settings_listener(listener_owner, [&] { ++calls; });
        return made;
    }),
              1);
    // The message goes from the list to the top process and on to its core, whose listener runs
    // once; the result 1 comes back through the list.
    EXPECT_EQ(InputProcessList(nullptr, core::kMessageSettingsClosed, 0, 0), 1);
    EXPECT_EQ(calls, 1);
    owner.end();
}

}  // namespace
}  // namespace vessik::testing
