// Pixel tests of the OpenGL back end, drawn off-screen (SDL's offscreen driver
// and EGL on Mesa when there is no display). Expected colours are computed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/effect.h"

namespace gpu {
namespace {

struct ColourVertex {
    float x, y, z, rhw;
    Color colour;
    float u, v;
};

constexpr std::uint32_t kQuadFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

class GlPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto backend = CreateOpenGlBackend(&why);
        if (!backend) GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
        ASSERT_EQ(Direct3D::Create(backend, d3d_.Put()), kOk);
        PresentParameters params;
        params.back_buffer_width = 16;
        params.back_buffer_height = 16;
        params.back_buffer_format = kFmtA8R8G8B8;
        ASSERT_EQ(d3d_->CreateDeviceEx(0, kDevTypeHal, nullptr, kCreateHardwareVertexProcessing,
                                       &params, nullptr, device_.Put()),
                  kOk);
        device_->SetRenderState(kRsLighting, 0);
        device_->SetRenderState(kRsCullMode, kCullNone);
    }

    // Pixel (x, y) of the surface as A8R8G8B8.
    static Color PixelOf(Surface* surface, int x, int y) {
        LockedRect locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, kLockReadOnly), kOk);
        std::uint32_t c = 0;
        std::memcpy(&c, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
        surface->UnlockRect();
        return c;
    }

    Color Pixel(int x, int y) { return PixelOf(device_->back_buffer(), x, y); }

    // A screen quad covering the pixels [left, right) x [top, bottom), with
    // Direct3D's half-pixel shift.
    void DrawQuad(float left, float top, float right, float bottom, Color colour) {
        const ColourVertex quad[4] = {{left - 0.5f, top - 0.5f, 0, 1, colour, 0, 0},
                                      {right - 0.5f, top - 0.5f, 0, 1, colour, 1, 0},
                                      {left - 0.5f, bottom - 0.5f, 0, 1, colour, 0, 1},
                                      {right - 0.5f, bottom - 0.5f, 0, 1, colour, 1, 1}};
        device_->SetFVF(kQuadFvf);
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(
            device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(ColourVertex)),
            kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }

    Ref<Texture> MakeTexture(int width, int height, const std::uint32_t* argb) {
        Ref<Texture> texture;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, kFmtA8R8G8B8, Pool::kManaged,
                                         texture.Put()),
                  kOk);
        LockedRect locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch,
                        argb + y * width, width * 4);
        texture->UnlockRect(0);
        return texture;
    }

    Ref<Direct3D> d3d_;
    Ref<Device> device_;
};

void ExpectNear(Color actual, Color expected, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        EXPECT_LE(std::abs(a - e), tolerance)
            << std::hex << "actual 0x" << actual << " expected 0x" << expected;
    }
}

TEST_F(GlPixelTest, ClearFillsTheWholeTargetAndRectanglesOnlyTheirPart) {
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF204060, 1.0f, 0), kOk);
    EXPECT_EQ(Pixel(0, 0), 0xFF204060u);
    EXPECT_EQ(Pixel(15, 15), 0xFF204060u);
    const Rect part{4, 2, 8, 6};
    ASSERT_EQ(device_->Clear(1, &part, kClearTarget, 0xFFFFFFFF, 1.0f, 0), kOk);
    EXPECT_EQ(Pixel(4, 2), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(8, 5), 0xFF204060u);
    EXPECT_EQ(Pixel(4, 6), 0xFF204060u);
}

TEST_F(GlPixelTest, TexelsLandOnPixelCentresAtTheHalfPixelRule) {
    std::uint32_t texels[16];
    for (int i = 0; i < 16; ++i) texels[i] = ColorArgb(255, i * 16, 255 - i * 16, (i * 37) & 255);
    Ref<Texture> texture = MakeTexture(4, 4, texels);
    // Linear filtering blends neighbours unless texel and pixel centres meet.
    device_->SetSamplerState(0, kSampMinFilter, kTexFLinear);
    device_->SetSamplerState(0, kSampMagFilter, kTexFLinear);
    device_->SetTexture(0, texture.Get());
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    DrawQuad(2, 3, 6, 7, 0xFFFFFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ExpectNear(Pixel(2 + x, 3 + y), texels[y * 4 + x]);
    EXPECT_EQ(Pixel(1, 3), 0xFF000000u);
    EXPECT_EQ(Pixel(6, 3), 0xFF000000u);
    EXPECT_EQ(Pixel(2, 7), 0xFF000000u);
}

TEST_F(GlPixelTest, AlphaBlendingMixesWithTheTarget) {
    device_->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    DrawQuad(0, 0, 16, 16, 0x80FF0000);
    const float a = 128.0f / 255.0f;
    const auto red = std::uint32_t(255 * a + 0.5f);
    const auto blue = std::uint32_t(255 * (1 - a) + 0.5f);
    const auto alpha = std::uint32_t(128 * a + 255 * (1 - a) + 0.5f);
    ExpectNear(Pixel(8, 8), ColorArgb(alpha, red, 0, blue));
}

TEST_F(GlPixelTest, AlphaTestDropsPixelsBelowTheReference) {
    const std::uint32_t texels[2] = {0x40FF0000, 0xC000FF00};
    Ref<Texture> texture = MakeTexture(2, 1, texels);
    device_->SetTexture(0, texture.Get());
    device_->SetRenderState(kRsAlphaTestEnable, 1);
    device_->SetRenderState(kRsAlphaRef, 0x80);
    device_->SetRenderState(kRsAlphaFunc, kCmpGreaterEqual);
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 2, 1, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(1, 0), 0xC000FF00u);
}

TEST_F(GlPixelTest, RenderTargetTextureIsReadBackAndDrawnFrom) {
    Ref<Texture> target;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, kUsageRenderTarget, kFmtA8R8G8B8, Pool::kDefault,
                                     target.Put()),
              kOk);
    Ref<Surface> level;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.Put()), kOk);
    ASSERT_EQ(device_->SetRenderTarget(0, level.Get()), kOk);
    Viewport viewport;
    device_->GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 8u);
    device_->Clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0);
    device_->SetTexture(0, nullptr);
    DrawQuad(0, 0, 4, 8, 0xFFFF0000);

    Ref<Surface> copy;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(8, 8, kFmtA8R8G8B8, Pool::kSystemMem, copy.Put()),
        kOk);
    ASSERT_EQ(device_->GetRenderTargetData(level.Get(), copy.Get()), kOk);
    EXPECT_EQ(PixelOf(copy.Get(), 3, 7), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(copy.Get(), 4, 0), 0xFF00FF00u);

    Ref<Surface> back;
    device_->GetBackBuffer(0, 0, 0, back.Put());
    device_->SetRenderTarget(0, back.Get());
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, target.Get());
    DrawQuad(0, 0, 8, 8, 0xFFFFFFFF);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(7, 7), 0xFF00FF00u);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kOk);
}

TEST_F(GlPixelTest, TransformedGeometryKeepsDirect3DsUpAndDepth) {
    // Identity transforms: clip space is the screen, y up.
    struct Vertex {
        float x, y, z;
        Color colour;
    } quad[4] = {{-1, 1, 0.5f, 0xFFFFFF00},
                 {0, 1, 0.5f, 0xFFFFFF00},
                 {-1, 0, 0.5f, 0xFFFFFF00},
                 {0, 0, 0.5f, 0xFFFFFF00}};
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyz | kFvfDiffuse);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex)),
              kOk);
    // A farther quad over the whole screen fails the depth test where the
    // first one lies.
    for (auto& v : quad) v.colour = 0xFF0000FF, v.z = 0.9f;
    quad[1].x = quad[3].x = 1;
    quad[2].y = quad[3].y = -1;
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex)),
              kOk);
    device_->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(7, 7), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(8, 7), 0xFF0000FFu);
    EXPECT_EQ(Pixel(0, 8), 0xFF0000FFu);
}

TEST_F(GlPixelTest, EffectProgramsDrawWithTheirParameters) {
    const std::string text = R"(effect 1
parameter float4x4 mWVP
parameter float4 tint = 0, 0, 0, 1
technique Tint
pass P0
state AlphaBlendEnable false
vertex <<END
#version 330 core
uniform mat4 mWVP;
void main() { gl_Position = SolvenkClip(mWVP * vec4(a_position.xyz, 1.0)); }
END
fragment <<END
#version 330 core
uniform vec4 tint;
out vec4 colour;
void main() { colour = tint; }
END
)";
    Ref<Effect> effect;
    std::string errors;
    ASSERT_EQ(Effect::Create(device_.Get(), text.data(), std::uint32_t(text.size()), "tint.fx", 0,
                             effect.Put(), &errors),
              kOk)
        << errors;
    // Scaling x by 0.5 leaves the right half of the screen to the clear colour.
    const Matrix half = MatrixMultiply(MatrixScaling(0.5f, 1, 1), MatrixTranslation(-0.5f, 0, 0));
    effect->SetMatrix("mWVP", &half);
    const Vector4 tint{0.0f, 1.0f, 0.0f, 1.0f};
    effect->SetVector("tint", &tint);
    struct Vertex {
        float x, y, z;
    } quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyz);
    device_->BeginScene();
    std::uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex)),
              kOk);
    effect->EndPass();
    effect->End();
    device_->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(7, 15), 0xFF00FF00u);
    EXPECT_EQ(Pixel(8, 0), 0xFF000000u);

    const std::string broken =
        "effect 1\ntechnique T\npass P\nvertex <<E\n#version 330 core\n"
        "void main() { nonsense; }\nE\nfragment <<E\n#version 330 core\n"
        "void main() {}\nE\n";
    EXPECT_EQ(Effect::Create(device_.Get(), broken.data(), std::uint32_t(broken.size()), "bad.fx",
                             0, effect.Put(), &errors),
              kErrInvalidData);
    EXPECT_NE(errors.find("bad.fx: error: technique 'T' pass 'P': "), std::string::npos) << errors;
    EXPECT_NE(errors.find("nonsense"), std::string::npos) << errors;
}

}  // namespace
}  // namespace gpu
