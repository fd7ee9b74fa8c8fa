// Effects drawn on the OpenGL back end off-screen, 64 x 64 pixels, cleared
// to black. The camera looks down +z with a right angle of view: at depth 10
// the screen spans x and y from -10 to 10, 3.2 pixels a unit. Skipped where
// no off-screen OpenGL context can be made.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_scene.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "vlib/path_table.h"

namespace effect_testing {

class EffectPixelTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    static constexpr std::int32_t kLayer = 8;  // a pass of its own, no added states

    void SetUp() override {
        reset_effect_list_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        D3D_SetPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        EffectCamera() = {};
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        if (pinned_) vessik::core::global_random_state() = saved_random_;
    }
    // Starts the process-wide random engine from `state`, so that effects
    // that draw at random make the same picture on every run; the engine is
    // put back when the test ends.
    void PinRandom(vessik::core::xorshift128_t state) {
        if (!pinned_) saved_random_ = vessik::core::global_random_state();
        pinned_ = true;
        vessik::core::global_random_state() = state;
    }
    // Clears the picture to black (and the depth) and draws pass `layer` of
    // the effects whose draw mask meets `drawMask`.
    static void ClearAndDrawLayer(std::int32_t layer, std::uint32_t drawMask = 0xFFFFFFFFu) {
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u,
                               1.0f, 0);
        d3d_app->device->BeginScene();
        DrawEffectPass(layer, drawMask);
        d3d_app->device->EndScene();
    }
    // Draws the test's layer of every registered effect after one update.
    static void UpdateAndDrawLayer() {
        UpdateAllEffects(0);
        d3d_app->device->BeginScene();
        DrawEffectPass(kLayer, 0xFFFFFFFFu);
        d3d_app->device->EndScene();
    }
    static std::uint32_t Pixel(int x, int y) { return graphics_testing::BackBufferPixel(x, y); }
    // Pixels that are not black in the rectangle [x0, x1) x [y0, y1).
    static int LitIn(int x0, int y0, int x1, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) lit += (Pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
        return lit;
    }

private:
    bool pinned_ = false;
    vessik::core::xorshift128_t saved_random_;
};

// The same off-screen picture and camera for effects that load their
// pictures or models from loose files, which a test writes with `AddFile`
// after this SetUp (a skipped SetUp leaves `IsSkipped()` true).
class EffectFilePixelTest : public graphics_testing::GraphicsTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        reset_effect_list_for_testing();
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        D3D_SetPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        EffectCamera() = {};
        // The device and its states go with the test.
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        GraphicsTest::TearDown();
    }
    // Models drawn in their own colours: no lights, no fog.
    static void DrawModelsUnlit() {
        d3d_app->device->SetRenderState(gpu::kRsLighting, 0);
        d3d_app->device->SetRenderState(gpu::kRsFogEnable, 0);
    }
    // Clears the picture and draws the field scene's models.
    static void RenderFieldModels() {
        UpdateAllModels(nullptr, 0);
        gpu::Device& device = *d3d_app->device;
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
        device.BeginScene();
        RenderFieldScene(nullptr, nullptr, nullptr, nullptr);
        device.EndScene();
    }
    static std::uint32_t Pixel(int x, int y) { return graphics_testing::BackBufferPixel(x, y); }
    static bool Lit(int x, int y) { return (Pixel(x, y) & 0xFFFFFF) != 0; }
};

}  // namespace effect_testing
