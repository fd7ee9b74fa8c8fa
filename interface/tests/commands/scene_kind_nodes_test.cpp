// The camera kinds of recorded commands: the parameter rule (a number
// overrides, a non-number gives the field's own value back once), the
// smoothing taken from the recorded seconds, the look-at point and target,
// following.
#include "interface/commands/scene_kind_nodes.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>

#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/tests/commands/scene_interface_fixture.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;
// Pushes recorded camera commands and checks the camera, the lens and the smoothing they leave.
// The fixture gives the loaded field values and the current camera different numbers, so each
// result shows where it came from. Commands within a case build on each other: the interface
// remembers which parameters were overridden, and that decides whether a later NaN restores the
// field's value or leaves the current one alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class SceneKindsTest : public interface_test::SceneInterfaceTest {
protected:
    // The field's own camera and lens, and a camera elsewhere.
    void SetUp() override {
        // The base set-up comes first because it fills the loaded smoothing and builds the
        // interface.
        SceneInterfaceTest::SetUp();
        auto& loaded = scene_3d_.scene().loaded;
        // The order is x, y, z, axis, angle, distance, the same six slots as the camera smoothing.
        loaded.camera = {0.0f, 0.0f, 0.0f, 1.25f, 0.75f, 60.0f};
        loaded.projection = {0.8f, 1.5f, 1.0f, 1000.0f};
        loaded.projection_smoothing = {4.0f, 3.0f, 0.0f, 0.0f};
        auto& camera = scene_3d_.raw_camera();
        camera.axis = 0.1f;
        camera.angle = 0.2f;
        camera.distance = 30.0f;
        // Zeroed, so a slot that still reads 0 afterwards was not touched by the command.
        scene_3d_.scene().working.camera_smoothing = {};
    }
    void Run(command_kind_t kind, std::vector<double> reals, double seconds,
             std::uint32_t unit = 0) {
        Interface::command_t command = Interface::actor_command(kind, unit);
        command.reals = std::move(reals);
        command.seconds = seconds;
        // The command is applied within the push, so the checks need no pass.
        ui_->push(role_t::command, std::move(command));
    }
    std::array<float, 3> Angles() {
        const auto& camera = scene_3d_.raw_camera();
        return {camera.axis, camera.angle, camera.distance};
    }
    std::array<float, 3> AngleSmoothing() {
        const auto& smoothing = scene_3d_.scene().working.camera_smoothing;
        return {smoothing[3], smoothing[4], smoothing[5]};
    }
};

TEST_F(SceneKindsTest, ANumberOverridesAndANonNumberRestoresTheFieldsValueOnce) {
    // Overrides axis and distance with a smoothing of 2. The angle is NaN and was not overridden
    // before, so it keeps 0.2 and its smoothing slot stays 0.
    Run(command_kind_t::view, {0.5, kNaN, 80.0}, 2.0);
    EXPECT_EQ(Angles(), (std::array<float, 3>{0.5f, 0.2f, 80.0f})) << "pitch left alone";
    EXPECT_EQ(AngleSmoothing(), (std::array<float, 3>{2.0f, 0.0f, 2.0f}));
    // Axis and distance go back to the loaded 1.25 and 60, while the angle stays 0.2 and does not
    // become 0.75, as it was never overridden. The seconds are NaN too, so the restored slots take
    // the loaded 7 and 5. Overrides made by view are undone by view_motion, so both kinds share
    // one record.
    Run(command_kind_t::view_motion, {kNaN, kNaN, kNaN}, kNaN);
    EXPECT_EQ(Angles(), (std::array<float, 3>{1.25f, 0.2f, 60.0f})) << "the field's yaw, distance";
    EXPECT_EQ(AngleSmoothing(), (std::array<float, 3>{7.0f, 0.0f, 5.0f}))
        << "the default smoothing";
    // Moved by hand after the override was given back. The next NaN finds nothing to restore and
    // leaves 9 standing.
    scene_3d_.raw_camera().axis = 9.0f;
    Run(command_kind_t::view, {kNaN, kNaN, kNaN}, 1.0);
    EXPECT_EQ(Angles(), (std::array<float, 3>{9.0f, 0.2f, 60.0f})) << "restored only once";
}

TEST_F(SceneKindsTest, TheLensAndTheFieldOfViewFollowTheSameRule) {
    Run(command_kind_t::lens, {0.9, kNaN}, 0.5);
    EXPECT_EQ(scene_3d_.projection().fov, 0.9f);
    EXPECT_EQ(scene_3d_.scene().working.projection_smoothing[0], 0.5f);
    const float aspect = scene_3d_.projection().aspect;
    // Restores the 0.8 that the lens command had overridden, so the two kinds share the override
    // of the field of view.
    Run(command_kind_t::field_of_view, {kNaN}, 0.5);
    EXPECT_EQ(scene_3d_.projection().fov, 0.8f) << "the field's own";
    EXPECT_EQ(scene_3d_.projection().aspect, aspect);
    EXPECT_EQ(scene_3d_.scene().working.projection_smoothing[0], 0.5f);
}

TEST_F(SceneKindsTest, LookAtSetsThePointWithItsSmoothingAndTheUnitAsTarget) {
    struct case_t {
        const char* name;
        std::vector<double> point;
        double seconds;
        std::array<float, 3> at, smoothing;
    };
    // The rows run in order on one camera: the third expects the point and smoothing left by the
    // second. Its single NaN cancels the whole point, and its 1.0 seconds are not applied either.
    const case_t cases[] = {
        {"default smoothing", {1, 2, 3}, kNaN, {1, 2, 3}, {8, 8, 8}},
        {"a jump", {4, 5, 6}, 0.0, {4, 5, 6}, {0, 0, 0}},
        {"a point that is not one changes nothing", {7, kNaN, 9}, 1.0, {4, 5, 6}, {0, 0, 0}},
    };
    const auto actor = AddActor(5);
    for (const case_t& c : cases) {
        Run(command_kind_t::look_at, c.point, c.seconds, 5);
        const auto& camera = scene_3d_.raw_camera();
        EXPECT_EQ((std::array<float, 3>{camera.x, camera.y, camera.z}), c.at) << c.name;
        const auto& s = scene_3d_.scene().working.camera_smoothing;
        EXPECT_EQ((std::array<float, 3>{s[0], s[1], s[2]}), c.smoothing) << c.name;
        // Holds for the third row as well: the unit becomes the target even when the point is
        // refused.
        EXPECT_EQ(ui_->implement().camera_targets.look_target.lock(), actor) << c.name;
    }
    // No actor was added for unit 6, so the lookup finds nothing and the earlier target must
    // survive.
    Run(command_kind_t::current_actor, {}, 0.0, 6);
    EXPECT_EQ(ui_->implement().camera_targets.look_target.lock(), actor)
        << "a unit without an actor keeps the target";
}

TEST_F(SceneKindsTest, TheTrackedActorIsFollowedUntilTheCameraStops) {
    AddActor(5);
    Run(command_kind_t::tracked_actor, {}, 0.0, 5);
    EXPECT_TRUE(ui_->implement().is_following());
    // Sent with unit 0; stopping does not need the followed unit to be named.
    Run(command_kind_t::camera_stop, {}, 0.0);
    EXPECT_FALSE(ui_->implement().is_following());
}

}  // namespace
