// The falling stone drawn by the field scene on the OpenGL back end
// off-screen: the sample rock shows where its fall has brought it, and no
// longer where it started.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/catas_stone.h"
#include "graphics/d3d_application.h"
#include "graphics/field_model.h"
#include "graphics/field_scene.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

constexpr int kSize = 64;

class CatasStonePixelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        const std::string x = tools::StoneModelX(0);
        AddFile(CPathTable::Get(path_category::kMesh, "effect\\space_stone01"),
                std::vector<std::uint8_t>(x.begin(), x.end()));
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        // Looking down +z with a right angle of view: at depth 12 the
        // screen spans -12 to 12, 8/3 pixels a unit.
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        D3D_SetPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
        d3d_app->device->SetRenderState(gpu::kRsLighting, 0);
        d3d_app->device->SetRenderState(gpu::kRsFogEnable, 0);
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        // The device and its states go with the test.
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        GraphicsTest::TearDown();
    }
    static void Render() {
        UpdateAllModels(nullptr, 0);
        gpu::Device& device = *d3d_app->device;
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
        device.BeginScene();
        RenderFieldScene(nullptr, nullptr, nullptr, nullptr);
        device.EndScene();
    }
    static bool Lit(int x, int y) {
        return (graphics_testing::BackBufferPixel(x, y) & 0xFFFFFF) != 0;
    }
};

TEST_F(CatasStonePixelTest, TheStoneShowsWhereItsFallHasBroughtIt) {
    // From y 10 down 24 over 2 s: a quarter of the fall at 1 s, y 4.
    const float scale[3] = {2, 2, 2}, start[3] = {-5, 10, 12};
    auto* stone = new efEffect::CCatasStone("effect\\space_stone01", scale, start, -24, 3, 2.0);
    ASSERT_NE(stone->model.fieldMap, nullptr) << "the sample rock loads";
    Render();
    // x -5 at column 32 - 13.3, y 10 at row 32 - 26.7.
    EXPECT_TRUE(Lit(19, 5)) << "on its start before the first update";
    UpdateAllEffects(0);
    UpdateAllEffects(1.0);
    Render();
    EXPECT_TRUE(Lit(19, 21)) << "y 4 at row 21";
    EXPECT_FALSE(Lit(19, 5)) << "no longer at its start";
    EXPECT_FALSE(Lit(45, 21)) << "x 5, where it never was";
}

}  // namespace
