// Camera following: locked on an actor the camera has reached, gliding
// towards one it has not (faster the closer it is), leading a moving actor,
// and stopping for a unit without an actor.
#include "interface/commands/camera_follow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "graphics/sprites/scene_3d_layer.h"
#include "interface/commands/implement.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using interface_test::scene_passes_t;

// Each test adds actors straight to the registry of implement_, puts the camera's look-at point at
// a chosen distance from one of them and calls follow. The lock or glide decision can be read
// right after that call, whereas the target, the smoothing and the lead are worked out in a pass
// and read back from scene_3d_ or camera_follow(). scene_3d_ and passes_ are declared before
// implement_, which is built from services pointing at them.
class CameraFollowTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        auto& loaded = scene_3d_.scene().loaded.camera_smoothing;
        // All six values are 8, the default pace; the smoothing expected while gliding is a
        // fraction of this number.
        loaded = {8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f};
        // A copy of the pass helper's services, completed with the 3D scene before implement_ is
        // built from it.
        services_ = passes_.services();
        services_.scene_3d = &scene_3d_;
        implement_ = std::make_unique<Interface::implement_t>(services_);
    }
    void TearDown() override {
        // Released before the base fixture is torn down; left to the member destructors, it would
        // outlive that step.
        implement_.reset();
        ActorTableTest::TearDown();
    }

    std::shared_ptr<Interface::actor_t> AddActor(std::uint32_t unit, std::int32_t x,
                                                 std::int32_t y) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->cell = {x, y};
        return implement_->actors().add_actor(init);
    }
    // Puts the camera's current look-at point `offset` world units beside
    // `at` along x.
    void LookBeside(const gpu::Vector3& at, float offset) {
        // The first three floats of the working camera are the look-at point it has now, as
        // opposed to the target that Target() reads.
        auto& camera = scene_3d_.scene().working.camera;
        camera[0] = at.x + offset;
        camera[1] = at.y;
        camera[2] = at.z;
    }
    std::array<float, 3> Target() {
        const auto& target = scene_3d_.raw_camera();
        return {target.x, target.y, target.z};
    }
    std::array<float, 3> Smoothing() {
        const auto& smoothing = scene_3d_.scene().working.camera_smoothing;
        return {smoothing[0], smoothing[1], smoothing[2]};
    }

    vessik::core::scene_3d_t scene_3d_;
    scene_passes_t passes_;
    Interface::services_t services_;
    std::unique_ptr<Interface::implement_t> implement_;
};

std::array<float, 3> At(const gpu::Vector3& v) {
    return {v.x, v.y, v.z};
}

TEST_F(CameraFollowTest, TheCameraGlidesFasterTheCloserItIs) {
    const auto actor = AddActor(5, 3, 3);
    const gpu::Vector3 at = actor->position();
    // Ten units away is too far to lock, so follow settles on state -1, the glide.
    LookBeside(at, 10.0f);
    implement_->follow(5);
    EXPECT_EQ(implement_->camera_follow().follow_state(), -1);
    // Below 5 units the pace is 8 x sqrt(distance / 5), held at a quarter or more. At 1.25 the
    // root is 0.5, which gives 4; at 0.05 it is 0.1, raised to 0.25, which gives 2. At 0.0005 the
    // camera counts as arrived and the smoothing drops to 0.
    const struct {
        float distance, smoothing;
    } cases[] = {{10.0f, 8.0f},  // at 5 units and beyond: the default pace
                 {5.0f, 8.0f},
                 {1.25f, 8.0f * 0.5f},   // sqrt(1.25 / 5)
                 {0.05f, 8.0f * 0.25f},  // never below a quarter
                 {0.0005f, 0.0f}};       // arrived: no smoothing
    for (const auto& c : cases) {
        // Each row sets the distance anew, so no result depends on how far an earlier pass moved
        // the camera.
        LookBeside(at, c.distance);
        passes_.pass(1.0 / 60);
        EXPECT_EQ(Target(), At(at)) << c.distance;
        const std::array<float, 3> smoothing = Smoothing();
        for (const float s : smoothing) EXPECT_FLOAT_EQ(s, c.smoothing) << c.distance;
    }
    EXPECT_EQ(implement_->camera_follow().follow_state(), -1) << "decided once";
}

TEST_F(CameraFollowTest, ACameraOnTheActorLocksOnItAndFollowsItsEveryStep) {
    const auto actor = AddActor(5, 3, 3);
    LookBeside(actor->position(), 0.0f);
    implement_->follow(5);
    EXPECT_EQ(implement_->camera_follow().follow_state(), 1);
    // Moves the actor 5 units in one step; a locked camera must cover that without smoothing, so
    // the test reads the working look-at point and not just the target.
    actor->set_position({actor->base_position().x + 5.0f, 0.0f, actor->base_position().z});
    passes_.pass(1.0 / 60);
    const auto& camera = scene_3d_.scene().working.camera;
    EXPECT_EQ((std::array<float, 3>{camera[0], camera[1], camera[2]}), At(actor->position()))
        << "the look-at point itself, in the same pass";
    EXPECT_EQ(Smoothing(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

    // Following the same unit again while locked does not test the distance.
    LookBeside(actor->position(), 10.0f);
    // A first follow from 10 units away would choose the glide, so state 1 here shows that the
    // lock was kept.
    implement_->follow(5);
    EXPECT_EQ(implement_->camera_follow().follow_state(), 1);
}

TEST_F(CameraFollowTest, AMovingActorIsLedAndTheLeadDropsWithItsMovementTokens) {
    const auto actor = AddActor(5, 3, 3);
    LookBeside(actor->position(), 0.0f);
    implement_->follow(5);
    // Stands for a movement in progress. The lead lasts only while this token lives, and its reset
    // further down is what ends it.
    auto token = std::make_shared<int>(0);
    actor->movement_tokens().push_back(token);
    const gpu::Vector3 from = actor->base_position();
    // A step of 1 along +x gives a lead of 2.5 along +x, which is added to the actor's position to
    // make the target.
    actor->set_position({from.x + 1.0f, 0.0f, from.z});  // moving along +x
    passes_.pass(1.0 / 60);
    ASSERT_TRUE(implement_->camera_follow().lead_active());
    const gpu::Vector3 lead = implement_->camera_follow().lead_offset();
    EXPECT_FLOAT_EQ(lead.x, 2.5f);
    EXPECT_NEAR(lead.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Target()[0], actor->position().x + 2.5f);

    // x stays as it was in the last pass, so only z changes. The lead follows the step since that
    // pass; measured from the starting point it would be diagonal and its x would not be 0.
    actor->set_position({from.x + 1.0f, 0.0f, from.z + 1.0f});  // now along +z
    passes_.pass(1.0 / 60);
    EXPECT_NEAR(implement_->camera_follow().lead_offset().x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(implement_->camera_follow().lead_offset().z, 2.5f);

    // Following the unit again keeps the lead.
    implement_->follow(5);
    EXPECT_TRUE(implement_->camera_follow().lead_active());

    token.reset();
    passes_.pass(1.0 / 60);
    EXPECT_FALSE(implement_->camera_follow().lead_active());
    EXPECT_EQ(Target(), At(actor->position())) << "back on the actor itself";
}

TEST_F(CameraFollowTest, FollowingAUnitWithoutAnActorStops) {
    const auto actor = AddActor(5, 3, 3);
    implement_->follow(5);
    EXPECT_TRUE(implement_->is_following());
    // No actor was added for unit 9, and the failed follow also ends the one on unit 5 instead of
    // leaving it running.
    implement_->follow(9);
    EXPECT_FALSE(implement_->is_following());
    // Starts following again, so that the call with unit 0 has something to stop.
    implement_->follow(5);
    implement_->follow(0);
    EXPECT_FALSE(implement_->is_following());
}

}  // namespace
