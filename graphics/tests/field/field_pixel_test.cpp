// Field passes drawn by the OpenGL device into a 64 x 64 back buffer: an
// alpha-tested edge, an additive subset over an opaque one, and an object
// standing over water seen upside down in the "REFLECT" target and in the
// water. Each draws through the fixed stages and through the material
// effect, as the settings choose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_scene.h"
#include "graphics/field/field_shading.h"
#include "graphics/tests/field/field_fixture.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resource.h"
#include "vlib/path_table.h"

namespace {

using graphics_testing::Blue;
using graphics_testing::Green;
using graphics_testing::Quad;
using graphics_testing::QuadsX;
using graphics_testing::Red;
using graphics_testing::Upright;

class FieldPixelTest : public graphics_testing::FieldTest,
                       public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        CPathTable::Init(L"");
        AddFile("shader\\NormalMap.fx", graphics_testing::ShippedNormalMapEffect());
        AddFile("mesh\\map\\red.png", Png({0xFFFF0000u}, 1, 1));
        AddFile("mesh\\map\\white.png", Png({0xFFFFFFFFu}, 1, 1));
        AddFile("mesh\\map\\dim_red.png", Png({0xFF800000u}, 1, 1));
        AddFile("mesh\\map\\green_glow.png", Png({0xFF008000u}, 1, 1));
        // Opaque green on the left half, clear on the right.
        const std::uint32_t o = 0xFF00FF00u, c = 0x0000FF00u;
        AddFile("mesh\\map\\cutout.png", Png({o, o, o, o, c, c, c, c}, 8, 1));
        // Red above green.
        AddFile("mesh\\map\\tower.png", Png({0xFFFF0000u, 0xFF00FF00u}, 1, 2));
        AddFile("mesh\\map\\flat.png", Png({0xFF8080FFu}, 1, 1));
        settings_values().BumpEnable = 1;
        settings_values().ReflectLevel = 1;
        settings_values().FieldReduce = 0;
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(64, 64, &why)) GTEST_SKIP() << why;
        D3D_SetPerspective(0.8f, 1.0f, 1.0f, 100.0f);
        D3D_SetView({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
        gpu::Device* d = d3d_app->device;
        d->SetRenderState(gpu::kRsLighting, 0);
        d->SetRenderState(gpu::kRsFogEnable, 0);
        d->SetRenderState(gpu::kRsAmbient, 0);
    }

    // The parameter: whether the material effect draws the subsets.
    static bool Effect() { return GetParam(); }

    CModel* Load(const std::vector<Quad>& quads) {
        std::string extension;
        for (const Quad& q : quads)
            extension += "@material " + q.material + " " + q.extension + "\r\n";
        CModel* model = LoadWithExtension(QuadsX(quads), "quads", extension);
        // Normal mapping asks for the shading record, whose effect then draws
        // every textured subset.
        if (Effect())
            field_render_state().options |= 0x100u;
        else
            field_render_state().options &= ~0x100u;
        return model;
    }

    // One frame of the field into the back buffer.
    void Render() {
        gpu::Device* d = d3d_app->device;
        d->BeginScene();
        RenderFieldScene(nullptr, &environment_, nullptr, map_);
        d->EndScene();
        EXPECT_EQ(field_render_state().shading != nullptr, Effect());
    }

    SFieldEnvironment environment_;
};

TEST_P(FieldPixelTest, AnAlphaTestedEdgeShowsWhatStandsBehindItsClearPart) {
    // The cut-out (group 4) stands before a red wall drawn after it (group
    // 5): where its texels are rejected it writes no depth either.
    ASSERT_NE(Load({Upright("cutout", -1.5f, 1.5f, -1.5f, 1.5f, 0, "cutout.png", "@blend mask"),
                    Upright("wall", -2, 2, -2, 2, 1, "red.png", "@blend step")}),
              nullptr);
    Render();
    EXPECT_EQ(graphics_testing::BackBufferPixel(20, 32), 0x00FF00u) << "the opaque half";
    EXPECT_EQ(graphics_testing::BackBufferPixel(44, 32), 0xFF0000u) << "the wall behind";
    EXPECT_EQ(graphics_testing::BackBufferPixel(3, 32), 0x000000u) << "the clear colour";
    // The edge lies in the middle of the texture, the middle of the screen.
    int edge = -1;
    for (int x = 10; x < 54 && edge < 0; ++x)
        if (graphics_testing::BackBufferPixel(x, 32) != 0x00FF00u) edge = x;
    EXPECT_NEAR(edge, 32, 2);
}

TEST_P(FieldPixelTest, AnAdditiveSubsetAddsItsColourToWhatIsBehind) {
    // A dim red wall with a green glow (group 12) before its left half.
    ASSERT_NE(Load({Upright("wall", -2, 2, -2, 2, 1, "dim_red.png", "@blend copy"),
                    Upright("glow", -2.5f, 0, -1, 1, 0, "green_glow.png", "@blend add0")}),
              nullptr);
    Render();
    const std::uint32_t both = graphics_testing::BackBufferPixel(20, 32);
    EXPECT_NEAR(Red(both), 0x80, 2);
    EXPECT_NEAR(Green(both), 0x80, 2);
    EXPECT_EQ(Blue(both), 0);
    EXPECT_NEAR(Green(graphics_testing::BackBufferPixel(2, 32)), 0x80, 2) << "over the clear";
    const std::uint32_t wall = graphics_testing::BackBufferPixel(44, 32);
    EXPECT_NEAR(Red(wall), 0x80, 2);
    EXPECT_EQ(Green(wall), 0);
}

TEST_P(FieldPixelTest, AnObjectOverWaterIsSeenUpsideDownInTheReflectionAndTheWater) {
    // A tower, red above green, beside the camera's axis over water at y = 0.
    D3D_SetView({0, 1.2f, -5}, {0, 0.6f, 2}, {0, 1, 0});
    environment_.background_colour = 0xFF000040u;  // the mirrored view's clear
    const std::string water_extension = std::string("@blend copy @water 0.06 0 @reflect") +
                                        (Effect() ? " @normalmap flat.png 0" : "");
    ASSERT_NE(Load({{"water",
                     {{-6, 0, 8}, {6, 0, 8}, {-6, 0, -3}, {6, 0, -3}},
                     {0, 1, 0},
                     "white.png",
                     water_extension},
                    Upright("tower", 0.4f, 1.6f, 0.2f, 2.2f, 2, "tower.png", "@blend copy")}),
              nullptr);
    Render();
    const FieldRenderState& state = field_render_state();
    ASSERT_TRUE(state.reflect);
    ASSERT_EQ(state.reflect->texture_width, 64u);

    // Where the camera sees the tower's mirror image below the water.
    const gpu::Matrix view_projection = gpu::MatrixMultiply(d3d_app->view, d3d_app->projection);
    const auto screen = [&](const gpu::Vector3& p) {
        const gpu::Vector4 c = gpu::Vec3Transform(p, view_projection);
        return std::pair<int, int>{static_cast<int>((c.x / c.w * 0.5f + 0.5f) * 64),
                                   static_cast<int>((0.5f - c.y / c.w * 0.5f) * 64)};
    };
    const auto red_image = screen({1.0f, -1.7f, 2});
    const auto green_image = screen({1.0f, -0.7f, 2});
    ASSERT_GT(red_image.second, green_image.second) << "the image's top lies lower";
    const auto other_side = screen({-1.0f, -1.2f, 2});

    gpu::Ref<gpu::Surface> surface;
    ASSERT_EQ(
        static_cast<gpu::Texture*>(state.reflect->texture.Get())->GetSurfaceLevel(0, surface.Put()),
        gpu::kOk);
    gpu::LockedRect locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, gpu::kLockReadOnly), gpu::kOk);
    const auto reflected = [&](std::pair<int, int> at) {
        std::uint32_t c = 0;
        std::memcpy(
            &c,
            static_cast<const std::uint8_t*>(locked.bits) + at.second * locked.pitch + at.first * 4,
            4);
        return c & 0x00FFFFFFu;
    };
    const std::uint32_t red = reflected(red_image), green = reflected(green_image);
    EXPECT_TRUE(Red(red) > 200 && Green(red) < 60) << std::hex << red;
    EXPECT_TRUE(Green(green) > 200 && Red(green) < 60) << std::hex << green;
    EXPECT_EQ(reflected(other_side), 0x000040u) << "the background: not mirrored sideways";
    surface->UnlockRect();

    if (!Effect()) return;
    // The water shows the image where it lies.
    const std::uint32_t red_water =
        graphics_testing::BackBufferPixel(red_image.first, red_image.second);
    const std::uint32_t green_water =
        graphics_testing::BackBufferPixel(green_image.first, green_image.second);
    EXPECT_GT(Red(red_water), Green(red_water) + 40);
    EXPECT_GT(Green(green_water), Red(green_water) + 40);
}

INSTANTIATE_TEST_SUITE_P(FixedStagesAndEffect, FieldPixelTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Effect") : std::string("Fixed");
                         });

}  // namespace
