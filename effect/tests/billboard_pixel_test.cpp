// Billboards drawn by their draw pass on the OpenGL back end off-screen: each
// shows where the camera projects it, and one behind the camera shows
// nowhere.
#include <gtest/gtest.h>

#include <string>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_list.h"
#include "effect/effect_pass.h"
#include "effect/vertex_mgr.h"
#include "graphics/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"

namespace {

constexpr int kSize = 64;
constexpr std::int32_t kLayer = 8;  // a pass of its own, no added states

class BillboardPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_effect_list_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        // Looking down +z with a right angle of view: at depth 10 the screen
        // spans x and y from -10 to 10, 3.2 pixels a unit.
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        D3D_SetPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        EffectCamera() = {};
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
    }
    static void Add(float x, float y, float z, std::uint32_t colour) {
        SBillboardParam param;
        const float position[3] = {x, y, z};
        const float size[2] = {1, 1};
        const float rect[4] = {0, 0, 1, 1};
        SBillboardParam::Set(param, 0, position, size, colour, rect);
        auto* billboard = new CBillboard(10, param, kLayer);
        billboard->zEnable = 0;
        CVertexMgr::Register(billboard);
    }
    static std::uint32_t Pixel(int x, int y) { return graphics_testing::BackBufferPixel(x, y); }
};

TEST_F(BillboardPixelTest, ProjectedBillboardsShowWhereTheCameraSeesThem) {
    Add(-5, 0, 10, 0xFFFF0000);  // left of centre: pixel 16
    Add(5, 5, 10, 0xFF00FF00);   // right and up: pixel (48, 16)
    Add(0, 0, -10, 0xFF0000FF);  // behind the camera
    UpdateAllEffects(0);
    gpu::Device* device = d3d_app->device;
    device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    DrawEffectPass(kLayer, 0xFFFFFFFFu);
    device->EndScene();

    struct Case {
        const char* name;
        int x, y;
        std::uint32_t rgb;
    };
    const Case cases[] = {
        {"red at its projection", 16, 32, 0xFF0000},  {"green at its projection", 48, 16, 0x00FF00},
        {"nothing between them", 32, 32, 0x000000},   {"nothing in the corner", 2, 62, 0x000000},
        {"red is 6.4 pixels wide", 21, 32, 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.rgb) << c.name;
}

}  // namespace
