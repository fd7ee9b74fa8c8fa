// Scenario tests on the recording device: a 1280 x 720 design screen whose
// content rectangle fills it, drawing inside the device's scene; what the
// scenario's layers, pictures and scene keep is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/resource.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/player/scenario_host.h"
#include "scenario/saves/save_snapshot.h"
#include "vlib/path_table.h"

// The pixel (ARGB) at (x, y) of level 0 of the layer's texture.
inline std::uint32_t LayerTexturePixel(const CLayer& layer, int x, int y) {
    gpu::Ref<gpu::Surface> level;
    EXPECT_EQ(
        static_cast<gpu::Texture*>(layer.texture->texture.Get())->GetSurfaceLevel(0, level.Put()),
        gpu::kOk);
    level->SyncToCpu();
    std::uint32_t argb = 0;
    std::memcpy(&argb, level->pixels().data() + y * level->pitch() + x * 4, 4);
    return argb;
}

class ScenarioDeviceTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        app::base_screen_size() = {1280, 720};
        app::content_rect() = {};
        d3d_app->device->BeginScene();
    }
    void TearDown() override {
        d3d_app->device->EndScene();
        RemoveLayers(nullptr);
        scenario_functions::reset_picture_functions_for_testing();
        reset_scene_draw_for_testing();
        // A drawn curtain holds the save snapshot back for the next frame.
        release_save_snapshot();
        reset_scenario_host_for_testing();
        command_duration_total() = 0;
        app::content_rect() = {};
        GraphicsTest::TearDown();
    }
};
