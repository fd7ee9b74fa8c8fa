/*
 * Checks how a camera object turns an eye position into yaw, pitch and distance about its target,
 * and how it trades poses with the shared field environment. The environment's pose is six floats:
 * the focus point's x, y and z, then yaw, pitch and distance. `Update` moves that pose towards the
 * camera's own goal at a rate set by the lags, while saving and restoring bring the pose back into
 * the camera. Each test creates its own camera.
 */
#include "field/camera_object.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "field/tests/field_fixture.h"

namespace {

using namespace ombrel;
using CameraTest = FieldTest;

TEST_F(CameraTest, EyeRoundTripsThroughYawPitchAndDistance) {
    auto camera = CreateCameraObject();
    camera->SetTarget(1.0f, 2.0f, 3.0f);
    // The eyes include one level with the target and straight along z from it, and one below it at
    // the same z, where single components of the offset are zero.
    const float eyes[][3] = {{10, 5, -20}, {-4, 30, 7}, {1, 2, -50}, {0.5f, -3, 3}};
    for (const auto& eye : eyes) {
        camera->SetPosition(eye);
        const float* back = camera->GetPosition();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], eye[i], 1e-3f);
    }
    EXPECT_EQ(FindObjectShared(camera.get()), camera);
    EXPECT_EQ(camera->GetFollowTarget(), 0);
}

TEST_F(CameraTest, EyeStraightAboveLooksDownWithYawZero) {
    auto camera = CreateCameraObject();
    // Straight up there is no horizontal offset to take a yaw from, so zero is expected instead of
    // an arbitrary angle.
    camera->SetEye(0.0f, 40.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetRotation()[0], std::numbers::pi_v<float> / 2);
    EXPECT_EQ(camera->GetYaw(), 0.0f);
    EXPECT_FLOAT_EQ(*camera->GetDistance(), 40.0f);
}

TEST_F(CameraTest, EyeOnTheTargetKeepsYawAndPitch) {
    auto camera = CreateCameraObject();
    camera->SetRotation(0.5f, 0.25f, 0.0f);
    // With no offset there is no direction at all, so the angles set just before must survive and
    // the eye must not become NaN.
    camera->SetEye(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(*camera->GetDistance(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetYaw(), 0.5f);
    EXPECT_FLOAT_EQ(camera->GetRotation()[0], 0.25f);
    EXPECT_FALSE(std::isnan(camera->GetEye()[0]));
}

TEST_F(CameraTest, LagsOneReachTheGoalExactly) {
    auto camera = CreateCameraObject();
    camera->SetTarget(5.0f, 6.0f, 7.0f);
    camera->SetFocusOffset(0.0f, 1.0f, 0.0f);
    camera->SetRotation(1.0f, 0.5f, 0.0f);
    camera->SetDistance(120.0f);
    camera->SetLags(1, 1, 1, 1);
    camera->Update(1.0 / 60.0);
    // The focus height is the target's 6 plus the offset's 1.
    const FieldCameraPose expected = {5.0f, 7.0f, 7.0f, 1.0f, 0.5f, 120.0f};
    EXPECT_EQ(FieldEnvironment().camera, expected);
}

TEST_F(CameraTest, DistanceLagFiveCoversOneSixthPerFrame) {
    auto camera = CreateCameraObject();
    camera->PullFieldCamera();
    const float start = FieldEnvironment().camera[5];
    camera->SetDistance(start + 60.0f);
    camera->SetLags(1, 1, 1, 5);
    camera->Update(1.0 / 60.0);
    // Of the gap of 60 a lag of 5 closes 10 in one update, not the 12 that a plain division by the
    // lag would give.
    EXPECT_NEAR(FieldEnvironment().camera[5], start + 10.0f, 1e-3f);
    EXPECT_EQ(FieldEnvironment().camera_smoothing[5], 5.0f);
}

TEST_F(CameraTest, SaveAndRestoreStateReturnToTheEnvironmentCamera) {
    auto camera = CreateCameraObject();
    // The camera is never given this pose directly, so the values read back at the end must have
    // come through the environment.
    FieldEnvironment().camera = {1, 2, 3, 0.7f, 0.3f, 90};
    camera->SaveState();
    camera->SetTarget(0, 0, 0);
    camera->SetDistance(10);
    camera->RestoreState();
    EXPECT_FLOAT_EQ(camera->GetTarget()[1], 2.0f);
    EXPECT_FLOAT_EQ(camera->GetYaw(), 0.7f);
    EXPECT_FLOAT_EQ(*camera->GetDistance(), 90.0f);
}

}  // namespace
