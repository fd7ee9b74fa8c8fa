// The scene commands: camera snaps, looks at points, orbits and shakes;
// releases that let go when they run; skip blockers and their switches;
// halts of the unit actors for as long as the owner is held; the aura
// warm-up's passes; the wait that joins a chain of the other container.
#include "interface/commands/scene_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_values.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "core/script_requests.h"
#include "graphics/field/scene_halt.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/aura/auras.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/tests/commands/scene_interface_fixture.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::role_t;
// Pushes scene commands into a test scene and reads back the camera, the frame state, the actors
// or the queue they act on. Most commands take effect within the push; waits and the end of a halt
// need passes stepped through passes_. Several cases change process-wide state such as the grid
// size, a setting, the scripts or the effects, so they save it first and put it back at the end.
// NaN stands for a value not given: a required coordinate or angle then cancels the command, while
// a missing height or smoothing falls back to a default.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class SceneCommandsTest : public interface_test::SceneInterfaceTest {
protected:
    void Run(vessik::driver::node_ptr node) { ui_->driver_a().push(std::move(node)); }
    std::array<float, 3> LookAt() {
        const auto& camera = scene_3d_.raw_camera();
        return {camera.x, camera.y, camera.z};
    }
    std::array<float, 3> LookSmoothing() {
        // Slots 0 to 2 smooth the look-at point; slots 3 to 5 belong to the two angles and the
        // distance.
        const auto& s = scene_3d_.scene().working.camera_smoothing;
        return {s[0], s[1], s[2]};
    }
};

TEST_F(SceneCommandsTest, ALookAtAFractionalCellUsesTheFloorsSizeAndTheDefaultSmoothing) {
    // Copies of the global grid size, taken before it is overwritten, to be put back at the end.
    const auto width = vessik::stratum::grid_width, height = vessik::stratum::grid_height;
    vessik::stratum::grid_width = 10;
    vessik::stratum::grid_height = 8;
    // x = (cx - W/2) * 5, z = ((H - 1 - cy) - H/2) * 5, y the height or 0.
    Run(Interface::look_at_point(*ui_, {3.0f, 2.0f}, kNaN));
    // With W = 10 and H = 8: x = (3 - 5) * 5 = -10 and z = ((8 - 1 - 2) - 4) * 5 = 5. The height
    // is NaN, so y is 0.
    EXPECT_EQ(LookAt(), (std::array<float, 3>{-10.0f, 0.0f, 5.0f}));
    EXPECT_EQ(LookSmoothing(), (std::array<float, 3>{8.0f, 8.0f, 8.0f}));
    // One missing coordinate cancels the whole look, so the valid height 4 is not applied either.
    Run(Interface::look_at_point(*ui_, {kNaN, 2.0f}, 4.0f));
    EXPECT_EQ(LookAt(), (std::array<float, 3>{-10.0f, 0.0f, 5.0f})) << "no point, no look";
    // The centre of cells 4..5 x 0..1 raised by 3.
    Run(Interface::look_at_cell(*ui_, {4, 0, 6, 2}, 3.0f));
    // The ends 6 and 2 are exclusive, so the centre is (4.5, 0.5): x = (4.5 - 5) * 5 = -2.5 and z
    // = ((7 - 0.5) - 4) * 5 = 12.5.
    EXPECT_EQ(LookAt(), (std::array<float, 3>{-2.5f, 3.0f, 12.5f}));
    vessik::stratum::grid_width = width;
    vessik::stratum::grid_height = height;
}

TEST_F(SceneCommandsTest, ASnapJumpsToTheLookTargetUnlessFollowing) {
    const auto actor = AddActor(5, true);
    ui_->implement().camera_targets.look_target = actor;
    // Puts the camera elsewhere with a smoothing of 9, so that the snap has to change both the
    // point and the smoothing.
    scene_3d_.set_look_at({1.0f, 2.0f, 3.0f}, 9.0f);
    Run(Interface::snap_camera(*ui_));
    const gpu::Vector3& at = actor->position();
    EXPECT_EQ(LookAt(), (std::array<float, 3>{at.x, at.y, at.z}));
    // Zero smoothing is what makes it a jump rather than a glide.
    EXPECT_EQ(LookSmoothing(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

TEST_F(SceneCommandsTest, AnOrbitTakesAllThreeAnglesOrNone) {
    auto& camera = scene_3d_.raw_camera();
    camera.axis = 0.1f;
    camera.angle = 0.2f;
    camera.distance = 30.0f;
    // Only the second angle is missing, yet the valid first angle and distance are dropped with it
    // and no ease is started.
    Run(Interface::camera_orbit(*ui_, 1.0f, kNaN, 50.0f, 2.0f));
    EXPECT_EQ((std::array<float, 3>{camera.axis, camera.angle, camera.distance}),
              (std::array<float, 3>{0.1f, 0.2f, 30.0f}));
    EXPECT_FALSE(scene_3d_.scene().camera_ease.has_value());
    // Here only the smoothing is missing. That does not cancel the orbit; it takes slots 3 to 5 of
    // the loaded smoothing, 7, 6 and 5.
    Run(Interface::camera_orbit(*ui_, 1.0f, 0.5f, 50.0f, kNaN));
    EXPECT_EQ((std::array<float, 3>{camera.axis, camera.angle, camera.distance}),
              (std::array<float, 3>{1.0f, 0.5f, 50.0f}));
    ASSERT_TRUE(scene_3d_.scene().camera_ease.has_value());
    EXPECT_EQ(scene_3d_.scene().camera_ease->factors, (std::array<float, 3>{7.0f, 6.0f, 5.0f}))
        << "the default smoothing";
    // An orbit claims none of the camera parameters as overridden, unlike the recorded camera
    // kinds.
    EXPECT_EQ(ui_->implement().camera_targets.overrides, (std::array<bool, 5>{}));
}

TEST_F(SceneCommandsTest, AShakeEntersTheCamerasShakeList) {
    Run(Interface::shake(*ui_, 0.75f, 1.5));
    ASSERT_EQ(scene_3d_.scene().shake.size(), 1u);
    const auto& entry = scene_3d_.scene().shake.front();
    // No pass has run yet, so the strength still equals its start and no time has elapsed.
    EXPECT_EQ(entry.current, 0.75f);
    EXPECT_EQ(entry.start, 0.75f);
    EXPECT_EQ(entry.elapsed, 0.0);
    EXPECT_EQ(entry.duration, 1.5);
}

TEST_F(SceneCommandsTest, ReleasesLetGoWhenTheyRunNotWhenBuilt) {
    auto one = std::make_shared<int>(1);
    auto two = std::make_shared<int>(2);
    const std::weak_ptr<int> watch_one = one, watch_two = two;
    // Keeps the chain busy for half a second, so the releases behind it are built now and run
    // later.
    vessik::driver::node_ptr wait = ui_->driver_a().push(ui_->wait_time(0.5));
    ui_->push(role_t::command, Interface::callback_command({}), wait)
        ->push(ui_->release(std::move(one)))
        ->push(Interface::release_all(*ui_, {std::move(two)}));
    // The test's own pointers were moved away, so it is the waiting nodes that keep both objects
    // alive.
    EXPECT_FALSE(watch_one.expired());
    EXPECT_FALSE(watch_two.expired());
    // Half a second is about 15 passes of 1/30 s; the limit of 30 ends the loop if a release never
    // runs. Watching the second object is enough, as its release is last in the chain.
    for (int pass = 0; pass < 30 && !watch_two.expired(); ++pass) passes_.pass(1.0 / 30);
    EXPECT_TRUE(watch_one.expired());
    EXPECT_TRUE(watch_two.expired());
}

TEST_F(SceneCommandsTest, WaitForHoldsDriverBUntilTheNodesChainHasRun) {
    // A node still running: what follows the wait in driver_b starts once
    // the node's chain is past it.
    vessik::driver::node_ptr running = ui_->driver_a().push(ui_->wait_time(0.2));
    vessik::driver::node_ptr wait = Interface::wait_for(*ui_, running);
    bool after = false;
    wait->push(ui_->callback([&after] { after = true; }));
    // 0.1 s is short of the 0.2 s wait, so what follows in driver B must still be held.
    passes_.pass(0.1);
    EXPECT_FALSE(after);
    for (int pass = 0; pass < 10 && !after; ++pass) passes_.pass(0.1);
    EXPECT_TRUE(after);

    // A node already complete: the release runs at once and the wait ends
    // on its first advancing pass.
    vessik::driver::node_ptr done = ui_->driver_a().push(ui_->callback({}));
    vessik::driver::node_ptr second = Interface::wait_for(*ui_, done);
    bool second_after = false;
    second->push(ui_->callback([&second_after] { second_after = true; }));
    passes_.pass(1.0 / 30);
    EXPECT_TRUE(second_after);
}

TEST_F(SceneCommandsTest, SkipBlockersFollowTheUsersSettingAndTheAllowFlag) {
    const std::int32_t saved = settings_values().BtlSkipEnable;
    struct case_t {
        const char* name;
        std::int32_t always_skip;
        bool unless, allow;
        bool blocked;
    };
    // Without unless, the user's setting alone decides and allow is not used. With unless, allow
    // alone decides: the third row blocks although the setting is 1, and the fourth does not
    // although it is 0.
    const case_t cases[] = {
        {"blocked", 0, false, false, true},
        {"the user always skips battles", 1, false, false, false},
        {"not allowed", 1, true, false, true},
        {"allowed", 0, true, true, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene core holds the frame state the blockers join.
        auto core = vessik::pre_shared::make<vessik::core::core_t>();
        settings_values().BtlSkipEnable = c.always_skip;
        auto blocker = std::make_shared<int>(0);
        Run(c.unless ? Interface::block_skip_unless(*ui_, c.allow, blocker)
                     : Interface::block_skip(*ui_, blocker));
        const auto state = vessik::core::current_frame_state();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->skip_blocked(), c.blocked);
        // The block hangs on the blocker's life and lifts at once, with no pass needed.
        blocker.reset();
        EXPECT_FALSE(state->skip_blocked());
    }
    settings_values().BtlSkipEnable = saved;
}

TEST_F(SceneCommandsTest, AHaltHoldsTheUnitActorsWhileItsOwnerLives) {
    const auto unit = AddActor(5, true);
    const auto other = AddActor(6, false);
    std::shared_ptr<const void> owner;
    // The command hands its owner out through the callback. The copy kept here is what keeps the
    // halt alive, and clearing it further down ends the halt.
    Run(Interface::halt(*ui_, [&owner](std::shared_ptr<const void> held) { owner = held; }));
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(unit->halted());
    EXPECT_FALSE(other->halted()) << "not a unit";
    EXPECT_FALSE(vessik::core::scene_halt(scene_3d_).state.expired()) << "the field stands still";
    EXPECT_FALSE(vessik::core::scene_halt(scene_3d_).token.expired());
    // Actors made while the halt lives halt with it, units only.
    const auto late = AddActor(9, true);
    const auto late_other = AddActor(10, false);
    EXPECT_TRUE(late->halted());
    EXPECT_TRUE(late->passive_stopped());
    EXPECT_FALSE(late_other->halted());
    // One unit halts under a caller's owner.
    const auto single = AddActor(8, false);
    auto mine = std::make_shared<int>(0);
    Run(Interface::halt_actor(*ui_, 8, mine));
    EXPECT_FALSE(single->halted()) << "not a unit";
    // The halt ends on every figure in the next pass once its owner is gone,
    // though no aura asks the actors whether they stand still.
    owner.reset();
    // Losing the owner does not free the actors by itself; the next pass does.
    passes_.pass(1.0 / 30.0);
    EXPECT_FALSE(unit->halted());
    EXPECT_FALSE(late->halted());
    EXPECT_FALSE(unit->passive_stopped());
    EXPECT_TRUE(vessik::core::scene_halt(scene_3d_).state.expired());
    EXPECT_TRUE(vessik::core::scene_halt(scene_3d_).token.expired());
    EXPECT_FALSE(AddActor(11, true)->halted()) << "made after the halt";
    Run(Interface::halt_actor(*ui_, 5, mine));
    EXPECT_TRUE(unit->halted());
    // A null owner adds no lasting halt: once mine is gone too, one pass frees the unit.
    Run(Interface::halt_actor(*ui_, 5, nullptr));
    mine.reset();
    passes_.pass(1.0 / 30.0);
    EXPECT_FALSE(unit->halted());
}

// Answers every scenario call and notes what was called, in order.
class noting_scripts_t final : public vessik::core::scenario_scripts_i {
public:
    int call_scenario_script(const std::string& file, const std::string& label) override {
        // Joined as file:label, so a call with an empty file name reads ":kill".
        calls.push_back(file + ":" + label);
        return 0;
    }
    void update_skip_mode() override {}
    std::vector<std::string> calls;
};

TEST_F(SceneCommandsTest, ScenarioEventsJoinTheBackOfTheBattlesQueueWhenRun) {
    vessik::core::script_requests_t queue;
    Interface::services_t services = passes_.services();
    // The queue is passed as a plain pointer, so it is declared before the interface and outlives
    // it.
    services.events = &queue;
    Interface::interface_t ui(services);
    noting_scripts_t scripts;
    vessik::core::scenario_scripts_i* was = vessik::core::scenario_scripts();
    vessik::core::set_scenario_scripts(&scripts);

    // A request already waiting, to show that later events go behind it and not ahead.
    queue.push({.file = "first.lua", .label = "queued", .before_call = {}, .after_call = {}});
    const auto kill = Interface::adv_event(
        ui, "kill", [&scripts] { scripts.calls.push_back("before kill"); },
        [&scripts] { scripts.calls.push_back("after kill"); });
    EXPECT_EQ(queue.waiting(), 1u) << "building queues nothing";
    ui.driver_a().push(kill);
    ui.driver_a().push(Interface::adv_event(ui, "seize", {}, {}));
    EXPECT_EQ(queue.waiting(), 3u);
    // The callback given first runs right before its script call. "after kill" is not in the
    // expected list, so the queue can be emptied without that callback having run.
    queue.run_requests();
    // No first text: the battle's default script file, empty without a host.
    EXPECT_EQ(scripts.calls,
              (std::vector<std::string>{"first.lua:queued", "before kill", ":kill", ":seize"}));
    EXPECT_EQ(queue.waiting(), 0u);

    // Without a queue the command runs and queues nothing.
    ui_->driver_a().push(Interface::adv_event(*ui_, "win_event", {}, {}));
    // The scripts object lives on this test's stack, so it must not stay registered past the end.
    vessik::core::set_scenario_scripts(was);
}

// Counts the effect updates and the update groups they ran with.
class counting_effects_t final : public vessik::core::scene_effects_i {
public:
    void draw_effect_pass(int, int) override {}
    void update_effect_camera() override { ++camera_updates; }
    void update_all_effects(double dt) override {
        ++updates;
        total += dt;
        // Latches: a single update with another selector leaves the flag false for good.
        masks_ok = masks_ok && vessik::core::effect_group_selector() == -3;
    }
    void clear_effect_camera_changed() override {}
    void clear_all_effects() override {}
    int camera_updates = 0, updates = 0;
    double total = 0;
    bool masks_ok = true;
};

struct ticking_aura_t final : Interface::aura_i {
    void tick(double dt) override { seconds += dt; }
    double seconds = 0;
};

TEST_F(SceneCommandsTest, TheWarmUpRunsASecondOfAurasAndEffectsAndRestoresTheMask) {
    counting_effects_t effects;
    vessik::core::scene_effects_i* was = vessik::core::scene_effects();
    vessik::core::set_scene_effects(&effects);
    // A reference to the global selector, so assigning to mask changes it for everyone; kept holds
    // the value to put back.
    int& mask = vessik::core::effect_group_selector();
    const int kept = mask;
    // Differs from the selector expected during the updates, so a missing restore would show.
    mask = 0x55;
    // The warm-up list is shared too. It is saved and emptied so that only this test's auras are
    // ticked.
    auto& list = Interface::aura_warmup_list();
    const auto saved_list = list;
    list.clear();

    Run(Interface::warm_auras(*ui_));
    // Thirty updates to the second, that is steps of 1/30 s, and they run even when the list is
    // empty.
    EXPECT_EQ(effects.updates, 30) << "with no aura to warm";
    EXPECT_EQ(effects.camera_updates, 30);
    EXPECT_TRUE(effects.masks_ok);
    EXPECT_EQ(mask, 0x55);

    auto aura = std::make_shared<ticking_aura_t>();
    list.push_back(aura);
    // The list does not own its auras, so this one dies with the statement and leaves an expired
    // entry.
    list.push_back(std::make_shared<ticking_aura_t>());  // gone at once
    Run(Interface::warm_auras(*ui_));
    // The ticks are summed in floating point, hence a tolerance and not an exact 1.
    EXPECT_NEAR(aura->seconds, 1.0, 1e-9);
    // Warming removes the expired entry only; the live aura stays listed afterwards.
    EXPECT_EQ(list.size(), 1u) << "the expired entry is dropped";

    list = saved_list;
    mask = kept;
    vessik::core::set_scene_effects(was);
}

}  // namespace
