// The recording device with an empty effect list and an effect camera whose
// view-projection gives w = z: a point at depth z > 0 lies in front of the
// camera at distance z, one at z < 0 behind it. The 64 x 32 viewport's
// centre is (32, 16) and a world unit at depth 1 is 10 pixels.
#pragma once

#include "effect/effect_camera.h"
#include "effect/effect_list.h"
#include "graphics/tests/graphics_fixture.h"

namespace effect_testing {

class EffectDeviceTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        reset_effect_list_for_testing();
        SEffectCamera& camera = EffectCamera();
        camera.viewProj = gpu::MatrixIdentity();
        camera.viewProj.m[2][3] = 1;  // w = z
        camera.viewProj.m[3][3] = 0;
        camera.halfWidth = 32;
        camera.halfHeight = 16;
        camera.xOffset = 1;
        camera.yOffset = 1;
        camera.projScale = 10;
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        EffectCamera() = {};
        GraphicsTest::TearDown();
    }
};

}  // namespace effect_testing
