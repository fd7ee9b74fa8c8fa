/*
 * Plays a tiny animation set, small enough to work out by hand, through the controller and checks
 * what comes out. MovingSet builds the set, and the tests attach it to a track and step
 * AdvanceTime. Results are read from the matrix registered as output, from the track description
 * and from the callbacks gathered by Calls. Time accumulates within a test, so an expected value
 * depends on the steps before it.
 */
#include "platform/gpu/d3dx_animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gpu {
namespace {

class Calls : public AnimationCallbackHandler {
public:
    Hresult HandleCallback(std::uint32_t track, void* data) override {
        calls.push_back({track, data});
        return kOk;
    }
    std::vector<std::pair<std::uint32_t, void*>> calls;
};

// A one-second set (30 ticks a second) moving frame "F" from x 0 to x 3.
Ref<AnimationSet> MovingSet(PlaybackType playback, std::vector<KeyCallback> keys) {
    FrameAnimation a;
    a.name = "F";
    // Keys are placed in ticks: 30 ticks at 30 a second is one second, so x is 3 times the
    // position in seconds.
    a.translations = {{0, {0, 0, 0}}, {30, {3, 0, 0}}};
    auto data = std::make_shared<const std::vector<FrameAnimation>>(std::vector{a});
    AnimationSet* set = nullptr;
    CreateCompressedAnimationSet("move", 30, playback, data, std::uint32_t(keys.size()),
                                 keys.data(), &set);
    return Ref<AnimationSet>(set);
}

TEST(AnimationControllerTest, CallbackKeysFireOncePerPass) {
    int marker = 0;
    Ref<AnimationSet> set = MovingSet(kPlaybackLoop, {{15, &marker}});
    AnimationController controller(1, 1, 2, 4);
    Matrix output = MatrixIdentity();
    controller.RegisterAnimationOutput("F", &output);
    controller.RegisterAnimationSet(set.Get());
    controller.SetTrackAnimationSet(0, set.Get());
    controller.SetTrackEnable(0, true);
    Calls calls;
    const struct {
        double dt;
        std::size_t total_calls;
        float x;
    } steps[] = {
        {0.25, 0, 0.75f}, {0.25, 0, 1.5f}, {0.25, 1, 2.25f}, {0.5, 1, 0.75f}, {0.5, 2, 2.25f},
    };
    // The key at tick 15 lies at 0.5 s. The second step ends exactly there and does not fire it;
    // the third, from 0.5 to 0.75, does. The fourth wraps to 0.25 without meeting it, and the
    // fifth passes it again at 1.5.
    for (const auto& step : steps) {
        controller.AdvanceTime(step.dt, &calls);
        EXPECT_EQ(calls.calls.size(), step.total_calls) << controller.GetTime();
        EXPECT_FLOAT_EQ(output.m[3][0], step.x) << controller.GetTime();
    }
    EXPECT_EQ(calls.calls[0], (std::pair<std::uint32_t, void*>{0, &marker}));
}

TEST(AnimationControllerTest, PlayOnceHoldsItsEnd) {
    Ref<AnimationSet> set = MovingSet(kPlaybackOnce, {});
    // Once clamps 5.0 to the period; ping-pong runs back, 2 - 1.25 = 0.75; loop wraps -0.25 to
    // 0.75.
    EXPECT_DOUBLE_EQ(set->GetPeriodicPosition(5.0), 1.0);
    EXPECT_DOUBLE_EQ(MovingSet(kPlaybackPingPong, {})->GetPeriodicPosition(1.25), 0.75);
    EXPECT_DOUBLE_EQ(MovingSet(kPlaybackLoop, {})->GetPeriodicPosition(-0.25), 0.75);
}

TEST(AnimationControllerTest, KeyedWeightsRampAndEnablesSwitchAtTheirTime) {
    Ref<AnimationSet> set = MovingSet(kPlaybackLoop, {});
    AnimationController controller(1, 1, 2, 2);
    controller.SetTrackAnimationSet(0, set.Get());
    controller.SetTrackEnable(0, true);
    controller.SetTrackWeight(0, 0);
    // A key call returns a nonzero handle, or 0 when it is refused.
    EXPECT_NE(controller.KeyTrackWeight(0, 1, 0, 1, kTransitionLinear), 0u);
    EXPECT_NE(controller.KeyTrackEnable(0, false, 0.75), 0u);
    // The event table holds two events.
    EXPECT_EQ(controller.KeyTrackSpeed(0, 2, 0, 1, kTransitionLinear), 0u);
    EXPECT_EQ(controller.KeyTrackSpeed(5, 2, 0, 1, kTransitionLinear), 0u);
    controller.AdvanceTime(0.5, nullptr);
    TrackDesc desc;
    controller.GetTrackDesc(0, &desc);
    EXPECT_FLOAT_EQ(desc.weight, 0.5f);
    EXPECT_EQ(desc.enable, 1);
    // At time 1.0 the ramp has reached its end although the track was switched off at 0.75.
    controller.AdvanceTime(0.5, nullptr);
    controller.GetTrackDesc(0, &desc);
    EXPECT_EQ(desc.enable, 0);
    EXPECT_FLOAT_EQ(desc.weight, 1.0f);
}

TEST(AnimationControllerTest, ClonesShareSetsAndKeepTracks) {
    Ref<AnimationSet> set = MovingSet(kPlaybackLoop, {});
    AnimationController controller(1, 2, 2, 4);
    controller.RegisterAnimationSet(set.Get());
    controller.SetTrackAnimationSet(1, set.Get());
    Ref<AnimationController> clone;
    ASSERT_EQ(controller.CloneAnimationController(1, 2, 2, 4, clone.Put()), kOk);
    Ref<AnimationSet> got;
    ASSERT_EQ(clone->GetTrackAnimationSet(1, got.Put()), kOk);
    EXPECT_EQ(got.Get(), set.Get());
    EXPECT_EQ(clone->GetNumAnimationSets(), 1u);
    // Room for no sets cannot hold the one already registered.
    EXPECT_EQ(controller.CloneAnimationController(1, 0, 2, 4, clone.Put()), kErrInvalidCall);
}

}  // namespace
}  // namespace gpu
