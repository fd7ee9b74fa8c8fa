// A field wall lit only by one effect light, drawn by the field object on
// the OpenGL device off-screen: the light reaches the wall where it stands
// and fades with distance, and the wall goes dark again once it has ended.
#include <gtest/gtest.h>

#include <string>

#include "effect/engine/effect_list.h"
#include "effect/toolkit/effect_lights.h"
#include "field/field_objects.h"
#include "field/tests/field_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_model.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "vlib/path_table.h"

namespace {

using namespace ombrel;

// A white wall 20 x 20 at depth 10 facing the camera at the origin, one
// vertex a unit (the device lights vertices, so the light's fall-off shows
// only across many of them).
std::string WallX() {
    constexpr int kSide = 21;
    std::string positions, normals, faces;
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
            positions += std::to_string(column - 10) + ";" + std::to_string(10 - row) + ";10;,";
            normals += "0;0;-1;,";
        }
    int face_count = 0;
    for (int row = 0; row + 1 < kSide; ++row)
        for (int column = 0; column + 1 < kSide; ++column) {
            const int a = row * kSide + column, b = a + kSide;
            faces += "3;" + std::to_string(a) + "," + std::to_string(a + 1) + "," +
                     std::to_string(b) + ";,3;" + std::to_string(b) + "," + std::to_string(a + 1) +
                     "," + std::to_string(b + 1) + ";,";
            face_count += 2;
        }
    positions.back() = ';';
    normals.back() = ';';
    faces.back() = ';';
    const std::string vertices = std::to_string(kSide * kSide) + ";";
    const std::string face_list = std::to_string(face_count) + ";" + faces + ";";
    std::string materials;
    for (int i = 0; i < face_count; ++i) materials += i + 1 < face_count ? "0," : "0;;";
    return "xof 0303txt 0032\nFrame F { Mesh M { " + vertices + positions + ";" + face_list +
           " MeshNormals { " + vertices + normals + ";" + face_list + " } MeshMaterialList { 1; " +
           std::to_string(face_count) + "; " + materials +
           " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }\n";
}

class LitFieldPixelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        graphics_testing::GraphicsTest::SetUp();
        reset_effect_list_for_testing();
        CPathTable::Init(L"");
        const std::string wall = WallX();
        AddFile("mesh\\map\\litwall.x", {wall.begin(), wall.end()});
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(64, 64, &why)) GTEST_SKIP() << why;
        // The scene's own light is on but black, and there is no ambient
        // light: whatever shows comes from the effect light.
        SFieldEnvironment& e = FieldEnvironment();
        e.Reset();
        e.light_enabled[0] = 1;
        e.lights[0].diffuse = e.lights[0].specular = e.lights[0].ambient = {0, 0, 0, 1};
        e.ambient = 0xFF000000u;
        e.projection = {1.5707964f, 1.0f, 1.0f, 100.0f};
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        FieldEnvironment().Reset();
        graphics_testing::GraphicsTest::TearDown();
    }
    void Frame(CFieldObj& field) {
        gpu::Device* d = d3d_app->device;
        d->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        d->BeginScene();
        field.RenderScene(nullptr, nullptr);
        d->EndScene();
    }
    static int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }
    static int RedGreen(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFFFF); }
};

TEST_F(LitFieldPixelTest, OneEffectLightLightsTheWallNearItAndEndsDark) {
    CFieldObj field;
    field.field_flags = kFieldNoCamera;  // the camera set above
    ASSERT_TRUE(field.Load("map\\litwall.x"));
    // A blue light 2 units before the wall's left part (x = -5), at full
    // reach after its 0.5 s of growth (a new effect's first frame is its
    // start).
    const float at[3] = {-5, 0, 8};
    const float blue[4] = {0, 0, 1, 1};
    efEffect::CreatePointLight(at, blue, 10.0f, 0.5, 10.0, 0.5);
    field.Update(0.0);
    field.Update(0.5);
    Frame(field);
    // At depth 10 the view spans x from -10 to 10: x = -5 is pixel 16.
    const std::uint32_t near = graphics_testing::BackBufferPixel(16, 32);
    const std::uint32_t far = graphics_testing::BackBufferPixel(56, 32);
    EXPECT_GT(Blue(near), 120) << std::hex << near;
    EXPECT_EQ(RedGreen(near), 0) << std::hex << near;
    EXPECT_LT(Blue(far), Blue(near) / 4) << std::hex << far;
    ASSERT_EQ(efEffect::g_effectLights.size(), 1u);
    EXPECT_EQ(efEffect::g_effectLights.front()->deviceIndex, 1);

    // The hold ends at 10.5 s and the fade 0.5 s later.
    field.Update(10.0);
    field.Update(1.0);
    EXPECT_TRUE(efEffect::g_effectLights.empty());
    Frame(field);
    EXPECT_EQ(graphics_testing::BackBufferPixel(16, 32), 0x000000u);
}

}  // namespace
