// Billboards drawn by their draw pass on the OpenGL back end off-screen: each
// shows where the camera projects it, and one behind the camera shows
// nowhere.
#include <gtest/gtest.h>

#include "effect/engine/billboard.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_pixel_fixture.h"

namespace {

class BillboardPixelTest : public effect_testing::EffectPixelTest {
protected:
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
};

TEST_F(BillboardPixelTest, ProjectedBillboardsShowWhereTheCameraSeesThem) {
    Add(-5, 0, 10, 0xFFFF0000);  // left of centre: pixel 16
    Add(5, 5, 10, 0xFF00FF00);   // right and up: pixel (48, 16)
    Add(0, 0, -10, 0xFF0000FF);  // behind the camera
    UpdateAndDrawLayer();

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
