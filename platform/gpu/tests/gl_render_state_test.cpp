// The fixed-function states the field passes use, drawn on the OpenGL back
// end: depth bias, user clip plane 0, specular lighting, spot cones and flat
// shading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/gpu/math.h"
#include "platform/gpu/tests/gl_pixel_fixture.h"

namespace gpu {
namespace {

struct LitVertex {
    float x, y, z, nx, ny, nz;
    Color colour;
};
constexpr std::uint32_t kLitFvf = kFvfXyz | kFvfNormal | kFvfDiffuse;

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// A quad through identity transforms from (left, top) to (right, bottom) in
// clip space at depth z, its normals toward the viewer.
void DrawFlatQuad(Device& device, float left, float top, float right, float bottom, float z,
                  Color colour) {
    const LitVertex quad[4] = {{left, top, z, 0, 0, -1, colour},
                               {right, top, z, 0, 0, -1, colour},
                               {left, bottom, z, 0, 0, -1, colour},
                               {right, bottom, z, 0, 0, -1, colour}};
    device.SetFVF(kLitFvf);
    device.BeginScene();
    device.DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(LitVertex));
    device.EndScene();
}

int Red(Color c) {
    return int((c >> 16) & 255);
}

TEST_F(GlPixelTest, DepthBiasPullsASubsetInFrontOfAnEqualDepth) {
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 1);
    device_->SetRenderState(kRsZFunc, kCmpLess);
    DrawFlatQuad(*device_, -1, 1, 1, -1, 0.5f, 0xFF0000FF);
    // Equal depth fails LESS; the biased right half comes nearer and passes.
    DrawFlatQuad(*device_, -1, 1, 0, -1, 0.5f, 0xFFFF0000);
    device_->SetRenderState(kRsDepthBias, Bits(-0.01f));
    DrawFlatQuad(*device_, 0, 1, 1, -1, 0.5f, 0xFFFF0000);
    device_->SetRenderState(kRsDepthBias, 0);
    EXPECT_EQ(Pixel(4, 8), 0xFF0000FFu);
    EXPECT_EQ(Pixel(12, 8), 0xFFFF0000u);
}

TEST_F(GlPixelTest, ClipPlaneZeroCutsAwayWhatLiesBehindIt) {
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    // Keeps x >= 0 (world space; the transforms are identities).
    const float plane[4] = {1, 0, 0, 0};
    device_->SetClipPlane(0, plane);
    device_->SetRenderState(kRsClipPlaneEnable, 1);
    DrawFlatQuad(*device_, -1, 1, 1, -1, 0.5f, 0xFF00FF00);
    device_->SetRenderState(kRsClipPlaneEnable, 0);
    EXPECT_EQ(Pixel(4, 8), 0xFF000000u);
    EXPECT_EQ(Pixel(12, 8), 0xFF00FF00u);
    // Off again: the whole quad.
    DrawFlatQuad(*device_, -1, 1, 1, -1, 0.5f, 0xFF0000FF);
    EXPECT_EQ(Pixel(4, 8), 0xFF0000FFu);
}

class GlLitTest : public GlPixelTest {
protected:
    void SetUp() override {
        GlPixelTest::SetUp();
        if (IsSkipped()) return;
        Material material;
        material.diffuse = {0.2f, 0.2f, 0.2f, 1};
        material.specular = {1, 1, 1, 1};
        material.power = 4;
        device_->SetMaterial(&material);
        device_->SetRenderState(kRsColorVertex, 0);
        device_->SetRenderState(kRsLighting, 1);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        // The camera sits at z = -1 looking along +z at the quad at z = 0.
        const Matrix view = MatrixLookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0});
        device_->SetTransform(kTsView, &view);
        const Matrix projection = MatrixPerspectiveFovLH(1.5707964f, 1.0f, 0.1f, 10.0f);
        device_->SetTransform(kTsProjection, &projection);
    }
    // The quad at z = 0 over x, y in -1..1.
    void DrawQuad() { DrawFlatQuad(*device_, -1, 1, 1, -1, 0.0f, 0xFFFFFFFF); }
    // Light 0: white, shining along +z onto the quad, with that specular.
    void SetFrontLight(ColorValue specular) {
        Light light;
        light.type = LightType::kDirectional;
        light.diffuse = {1, 1, 1, 1};
        light.specular = specular;
        light.direction[2] = 1;
        device_->SetLight(0, &light);
        device_->LightEnable(0, 1);
    }
};

TEST_F(GlLitTest, SpecularAddsTheLightsSpecularColourOnTop) {
    SetFrontLight({1, 0, 0, 1});
    DrawQuad();
    const Color plain = Pixel(8, 8);
    device_->SetRenderState(kRsSpecularEnable, 1);
    DrawQuad();
    device_->SetRenderState(kRsSpecularEnable, 0);
    // Lit per vertex, as the fixed function is: the corners see the light
    // 55 degrees off the eye, a highlight of cos(27.4)^4 = 0.63.
    EXPECT_LE(Red(plain), 60);
    EXPECT_NEAR(Red(Pixel(8, 8)), Red(plain) + 160, 12);
    EXPECT_EQ((Pixel(8, 8) >> 8) & 255, (plain >> 8) & 255) << "only the specular colour is added";
}

TEST_F(GlLitTest, ASpotLightsInsideItsConeOnly) {
    Light light;
    light.type = LightType::kSpot;
    light.diffuse = {1, 1, 1, 1};
    light.position[2] = -1;
    light.direction[2] = 1;
    light.range = 100;
    light.attenuation0 = 1;
    light.falloff = 1;
    device_->LightEnable(0, 1);
    // The quad's corners lie 54.7 degrees off the light's axis; lit per
    // vertex, the quad is lit when they are inside the cone, dark outside.
    struct Cone {
        float theta, phi;
        bool lit;
    };
    for (const Cone cone : {Cone{2.2f, 2.4f, true}, Cone{1.6f, 1.8f, false}}) {
        light.theta = cone.theta;
        light.phi = cone.phi;
        device_->SetLight(0, &light);
        DrawQuad();
        if (cone.lit)
            EXPECT_NEAR(Red(Pixel(8, 8)), 29, 2) << cone.theta;  // 0.2 x cos(54.7)
        else
            EXPECT_EQ(Red(Pixel(8, 8)), 0) << cone.theta;
    }
}

TEST_F(GlLitTest, AnR32FTargetKeepsFloatsNotBytes) {
    Ref<Texture> target;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, kUsageRenderTarget, kFmtR32F, Pool::kDefault,
                                     target.Put()),
              kOk);
    Ref<Surface> surface, back;
    target->GetSurfaceLevel(0, surface.Put());
    device_->GetRenderTarget(0, back.Put());
    device_->SetRenderTarget(0, surface.Get());
    device_->SetDepthStencilSurface(nullptr);
    Material material;
    material.diffuse = {0.3f, 0.3f, 0.3f, 1};
    device_->SetMaterial(&material);
    SetFrontLight({0, 0, 0, 0});
    device_->SetRenderState(kRsZEnable, 0);
    DrawQuad();
    Ref<Surface> copy;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 16, kFmtR32F, Pool::kSystemMem, copy.Put()),
              kOk);
    ASSERT_EQ(device_->GetRenderTargetData(surface.Get(), copy.Get()), kOk);
    LockedRect locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, kLockReadOnly), kOk);
    float red = 0;
    std::memcpy(&red, static_cast<std::uint8_t*>(locked.bits) + 8 * locked.pitch + 8 * 4, 4);
    copy->UnlockRect();
    // 0.3 itself, not the byte step 77 / 255 = 0.302.
    EXPECT_NEAR(red, 0.3f, 1e-4f);
    device_->SetRenderTarget(0, back.Get());
}

TEST_F(GlPixelTest, FlatShadingColoursATriangleByItsFirstVertex) {
    const ColourVertex triangle[3] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000, 0, 0},
                                      {15.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0},
                                      {-0.5f, 15.5f, 0, 1, 0xFF0000FF, 0, 0}};
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, nullptr);
    device_->SetFVF(kQuadFvf);
    device_->SetRenderState(kRsShadeMode, kShadeFlat);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PrimitiveType::kTriangleList, 1, triangle, sizeof(ColourVertex));
    device_->EndScene();
    device_->SetRenderState(kRsShadeMode, kShadeGouraud);
    EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(10, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 10), 0xFFFF0000u);
}

}  // namespace
}  // namespace gpu
