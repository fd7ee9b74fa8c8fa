/*
 * Checks the figure part that shows an animated model: its motion lengths, turning, world matrix,
 * counted plays, blending between motions and named frames. A small walker model is written to the
 * mesh folder before each test, and parts load it by name. The tests set `yaw` or call `place` and
 * the play methods, move time on with `advance`, and then read the result from the part or from
 * the model and animation controller beneath it.
 */
#include "figure/model_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_model.h"
#include "parts_fixture.h"
#include "tools/x_file_models.h"

namespace {

using vessik::puppet::model_t;

// One step at the part's rate of 60. A turn rate of 5 covers 5 / 60 = 1/12 of the remaining angle
// in it, and a rate of 10 covers 1/6.
constexpr double kFrame = 1.0 / 60.0;

class ModelPartTest : public figure_testing::PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        const std::string text = tools::WalkerModelX();  // sets "walk" (1 s) and "idle" (2 s)
        AddFile("mesh\\walker.x", std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // `fast` selects the quicker of the two turn rates.
    static std::unique_ptr<model_t> make(bool fast = false) {
        return std::make_unique<model_t>("walker", 0, fast, nullptr);
    }
    // Takes a point in model space to where the model's current world matrix puts it, so a test
    // can check placement without reading matrix elements.
    static gpu::Vector3 world_of(const model_t& part, gpu::Vector3 point) {
        return gpu::Vec3TransformCoord(point, part.model()->world);
    }
};

TEST_F(ModelPartTest, ALoadedModelIsLeftToThePartToDrawAndUpdate) {
    auto part = make();
    ASSERT_NE(part->model(), nullptr);
    // Both flags must be clear after loading, since the part itself decides when the model is
    // drawn and updated. Below, `draw` sets the drawn flag for alpha 255 and clears it again for
    // alpha 0.
    EXPECT_EQ(part->model()->flags & (kModelDrawn | kModelAutoUpdate), 0u);
    EXPECT_EQ(part->step_rate(), 60u);
    EXPECT_DOUBLE_EQ(part->motion_length("walk"), 1.0);
    EXPECT_DOUBLE_EQ(part->motion_length_any("IDLE"), 2.0);
    EXPECT_EQ(part->motion_length("run"), 0.0);
    vessik::puppet::render_callback_param_t phase(1, false);
    figure_testing::plain_figure_t figure;
    part->draw(phase, 255, figure);
    EXPECT_NE(part->model()->flags & kModelDrawn, 0u);
    part->draw(phase, 0, figure);
    EXPECT_EQ(part->model()->flags & kModelDrawn, 0u);

    // A model that cannot be found leaves a part without a model. Its calls must still work,
    // answering false, 0 or null.
    model_t missing("nothing_here", 0, false, nullptr);
    EXPECT_EQ(missing.model(), nullptr);
    EXPECT_FALSE(missing.play("walk", false));
    EXPECT_EQ(missing.motion_length("walk"), 0.0);
    EXPECT_EQ(missing.make_frame_locater({}, "Hips"), nullptr);
}

TEST_F(ModelPartTest, TheModelTurnsTowardTheFacingAndSnapsWhenClose) {
    struct Case {
        bool fast;
        // From 3 to -3 the short way is 2 pi - 6 = 0.283 upward, not 6 downward. The snap looks at
        // what is left after the step: 0.0017 x 11/12 = 0.00156 is below 0.1 degree (0.00175),
        // while 0.01 x 11/12 = 0.0092 is not.
        float from, to;
        float after_one_frame;
    } cases[] = {
        {false, 0.0f, 1.2f, 0.1f},  // one twelfth of the way at rate 5
        {true, 0.0f, 1.2f, 0.2f},   // one sixth at rate 10
        {false, 0.0f, -0.6f, -0.05f},
        {false, 3.0f, -3.0f, 3.0f + (6.2831853f - 6.0f) / 12},  // the short way round
        {false, 1.0f, 1.0017f, 1.0017f},  // within 0.1 degree after the step: snapped
        {false, 1.0f, 1.01f, 1.0f + 0.01f / 12},
    };
    for (const Case& c : cases) {
        auto part = make(c.fast);
        part->yaw = c.from;
        // The first advance takes over the facing at once, which gives the turn a known starting
        // angle.
        part->advance(0.0);
        EXPECT_EQ(part->displayed_yaw(), c.from);
        part->yaw = c.to;
        part->advance(kFrame);
        EXPECT_NEAR(part->displayed_yaw(), c.after_one_frame, 1e-5) << c.from << " to " << c.to;
        if (c.to == 1.0017f) {
            EXPECT_EQ(part->displayed_yaw(), c.to);
        }
        for (int i = 0; i < 400; ++i) part->advance(kFrame);
        // Covering a fraction of the rest each frame would only come near the target. The snap
        // makes it exact, and also turns the 3 to -3 case into -3 itself rather than the same
        // angle plus a full turn.
        EXPECT_EQ(part->displayed_yaw(), c.to) << "it arrives exactly";
    }
    auto part = make();
    part->yaw = 0.5f;
    part->advance(0.0);
    part->yaw = 2.0f;
    // Without the reset the next frame would show 0.5 + 1.5 / 12 = 0.625.
    part->reset_turn();
    part->advance(kFrame);
    EXPECT_EQ(part->displayed_yaw(), 2.0f) << "a reset turn snaps";
}

TEST_F(ModelPartTest, TheWorldMatrixFollowsPlacementFacingAndTilt) {
    auto part = make();
    part->yaw = 0.0f;
    part->place(nullptr, {1, 2, 3}, {2, 3, 1}, 0.0f, 5.0f, 0.0f, 0xFFFFFFFFu);
    // Scaled, turned half round (the model faces away at yaw 0), moved.
    gpu::Vector3 p = world_of(*part, {1, 1, 1});
    // The expected values are -2 + 1, 3 + 2 and -2 + 3, so depth is scaled by 2, the x scale, and
    // not by the third component.
    EXPECT_NEAR(p.x, -1.0f, 1e-5);
    EXPECT_NEAR(p.y, 5.0f, 1e-5);
    EXPECT_NEAR(p.z, 1.0f, 1e-5);
    // Copied because the next `place` overwrites the matrix. The comparison is bitwise, so even a
    // rounding difference caused by the pivot would fail.
    const gpu::Matrix untilted = part->model()->world;
    part->place(nullptr, {1, 2, 3}, {2, 3, 1}, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(&untilted, &part->model()->world, sizeof untilted), 0)
        << "without tilt the pivot plays no part";
    // Tilted a quarter turn: the pitch turns about the point the pivot value
    // shifts (k = pivot x scale y, moved by +k before and -k after it).
    struct Case {
        // With pivot 1 and y scale 3, k is 3: the point at y = -1 scales to -3, moves to 0, is
        // unchanged by the pitch and returns to -3. A NaN pivot counts as no shift, so the origin
        // stays fixed.
        float pivot;
        gpu::Vector3 fixed;  // model space
        gpu::Vector3 placed;
    } cases[] = {
        {1.0f, {0, -1, 0}, {0, -3, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        part->place(nullptr, {0, 0, 0}, {1, 3, 1}, std::numbers::pi_v<float> / 2, c.pivot, 0.0f,
                    0xFFFFFFFFu);
        p = world_of(*part, c.fixed);
        EXPECT_NEAR(p.x, c.placed.x, 1e-5) << c.pivot;
        EXPECT_NEAR(p.y, c.placed.y, 1e-5) << c.pivot;
        EXPECT_NEAR(p.z, c.placed.z, 1e-5) << c.pivot;
        p = world_of(*part, {c.fixed.x, c.fixed.y + 1, c.fixed.z});
        // One unit above the fixed point is 3 after scaling, and the quarter turn lays that height
        // along z. The sign is left open.
        EXPECT_NEAR(std::fabs(p.z - c.placed.z), 3.0f, 1e-4) << "a point above it tips over";
    }
}

TEST_F(ModelPartTest, CountedPlaysStartWithinOnePassAndStopAtTheEnd) {
    struct Case {
        // Whole passes inside the start time use up the count: 2.5 s into a motion of 1 s uses two
        // of three passes and leaves one that begins at 0.5 and ends after 0.5 s. A count of 0
        // still reports success but does not play.
        double start;
        std::int32_t count;
        std::int32_t passes;
        bool playing_after_start;
        double still_playing_at;  // seconds after the start, -1: none
        double stopped_by;
    } cases[] = {
        {2.5, 3, 1, true, 0.3, 0.6},  // from 0.5, one pass
        {0.0, 2, 2, true, 1.5, 2.1},
        {0.0, 0, 0, false, -1, 0.0},  // the last pose at once
    };
    for (const Case& c : cases) {
        auto part = make();
        ASSERT_TRUE(part->play_times("walk", c.start, c.count));
        EXPECT_EQ(part->passes_left(), c.passes) << c.start;
        EXPECT_EQ(part->playing, c.playing_after_start) << c.start;
        // `t` runs on through both loops, so `stopped_by` is also measured from the start of the
        // play.
        double t = 0;
        if (c.still_playing_at >= 0) {
            for (; t < c.still_playing_at; t += kFrame) part->advance(kFrame);
            EXPECT_TRUE(part->playing) << c.start << " at " << t;
        }
        for (; t < c.stopped_by; t += kFrame) part->advance(kFrame);
        EXPECT_FALSE(part->playing) << c.start << " at " << t;
    }
}

TEST_F(ModelPartTest, AMotionCutOffAtOnceGivesWayToTheOneThatPlayedLongEnough) {
    auto part = make();
    ASSERT_TRUE(part->play("walk", false));
    for (int i = 0; i < 30; ++i) part->advance(kFrame);  // half a second of walking
    ASSERT_TRUE(part->play("idle", false));
    part->advance(kFrame);
    ASSERT_TRUE(part->play_from("walk", 0.0));
    // The track fading out is the walk that played half a second, not the
    // idle motion cut off after one frame.
    D3DObject* object = part->model()->object;
    gpu::Ref<gpu::AnimationSet> fading;
    // The object alternates between tracks 0 and 1, so flipping the lowest bit of the current one
    // gives the track that is fading out.
    ASSERT_EQ(object->controller->GetTrackAnimationSet(std::uint32_t(object->current_track ^ 1),
                                                       fading.Put()),
              gpu::kOk);
    EXPECT_STREQ(fading->GetName(), "walk");
    // The current set is the walk as well, so the motion blends from its earlier pass into the new
    // one.
    EXPECT_EQ(part->current_set(), object->FindAnimation("walk"));
}

TEST_F(ModelPartTest, FramesAreTrackedByName) {
    auto part = make();
    // Frame locaters take their owner as a weak pointer; holding it here keeps it alive for the
    // whole test.
    auto owner = std::make_shared<int>(0);
    auto hips = part->make_frame_locater(owner, "Hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(part->make_frame_locater(owner, "Tail"), nullptr);
    part->place(nullptr, {4, 0, 0}, {1, 1, 1}, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu);
    // The locater was made before `place` yet reports the new position, so it follows the model
    // instead of keeping the place it was made at.
    EXPECT_NEAR(hips->position().x, 4.0f, 1e-5);
    EXPECT_NEAR(hips->position().y, 0.8f, 1e-5);
}

}  // namespace
