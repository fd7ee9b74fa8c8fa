// The device states figures draw with, on the OpenGL back end off-screen:
// the flat parts' alpha-tested passes and the inverted colours, read back
// pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "figure/tests/parts_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"

namespace figure_testing {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000;

struct vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

class FigureStatesPixelTest : public PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(16, 16, &why)) GTEST_SKIP() << why;
        device().SetRenderState(gpu::kRsLighting, 0);
        device().SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
    }
    gpu::Device& device() { return *d3d_app->device; }

    // A one-texel texture of `argb` on stage 0.
    void UseTexel(std::uint32_t argb) {
        texture_ = {};
        ASSERT_EQ(device().CreateTexture(1, 1, 1, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged,
                                         texture_.Put()),
                  gpu::kOk);
        gpu::LockedRect locked;
        ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), gpu::kOk);
        std::memcpy(locked.bits, &argb, 4);
        texture_->UnlockRect(0);
        device().SetTexture(0, texture_.Get());
    }
    // The whole target covered by one XYZRHW | DIFFUSE | TEX1 strip.
    void DrawQuad(std::uint32_t diffuse) {
        const vertex_t quad[4] = {{-0.5f, -0.5f, 0.5f, 1, diffuse, 0, 0},
                                  {15.5f, -0.5f, 0.5f, 1, diffuse, 1, 0},
                                  {-0.5f, 15.5f, 0.5f, 1, diffuse, 0, 1},
                                  {15.5f, 15.5f, 0.5f, 1, diffuse, 1, 1}};
        device().SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
        device().BeginScene();
        device().DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, quad, sizeof(vertex_t));
        device().EndScene();
    }
    void Clear() {
        device().Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, kBlack, 1.0f, 0);
    }
    static bool Near(std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 2) return false;
        return true;
    }

    gpu::Ref<gpu::Texture> texture_;
};

TEST_F(FigureStatesPixelTest, AlphaTestedPassesKeepTheirTexelsAtTheFiguresReferences) {
    struct Case {
        std::uint32_t reference, func, alpha;
        bool drawn;
    };
    const Case cases[] = {
        // The opaque pass of a fully shown flat part, then its remainder.
        {0x80, gpu::kCmpGreater, 0x81, true},
        {0x80, gpu::kCmpGreater, 0x80, false},
        {0x80, gpu::kCmpLessEqual, 0x80, true},
        // A fading part: only the near-opaque texels write depth.
        {0xF7, gpu::kCmpGreater, 0xF8, true},
        {0xF7, gpu::kCmpGreater, 0xF7, false},
        {0xF7, gpu::kCmpLessEqual, 0xF7, true},
        {0xF7, gpu::kCmpLessEqual, 0xF8, false},
        // Loci leave out their faintest texels.
        {16, gpu::kCmpGreater, 17, true},
        {16, gpu::kCmpGreater, 16, false},
    };
    device().SetRenderState(gpu::kRsAlphaTestEnable, 1);
    device().SetRenderState(gpu::kRsAlphaBlendEnable, 0);
    device().SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopSelectArg1);
    device().SetTextureStageState(0, gpu::kTssColorArg1, gpu::kTaTexture);
    device().SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopSelectArg1);
    device().SetTextureStageState(0, gpu::kTssAlphaArg1, gpu::kTaTexture);
    for (const Case& c : cases) {
        UseTexel(c.alpha << 24 | 0x00FF00);
        device().SetRenderState(gpu::kRsAlphaRef, c.reference);
        device().SetRenderState(gpu::kRsAlphaFunc, c.func);
        Clear();
        DrawQuad(0xFFFFFFFF);
        EXPECT_EQ(graphics_testing::BackBufferPixel(8, 8), c.drawn ? 0x00FF00u : 0u)
            << c.reference << " " << c.func << " " << c.alpha;
    }
}

TEST_F(FigureStatesPixelTest, AnInvertedFigureShowsWhiteMinusItsTexelsTimesItsColour) {
    device().SetRenderState(gpu::kRsAlphaTestEnable, 0);
    device().SetRenderState(gpu::kRsAlphaBlendEnable, 0);
    device().SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopModulate);
    device().SetTextureStageState(0, gpu::kTssColorArg1, gpu::kTaTexture);
    device().SetTextureStageState(0, gpu::kTssColorArg2, gpu::kTaDiffuse);
    UseTexel(0xFF204080);
    const std::uint32_t diffuse = 0xFF808080;
    {
        vessik::graphic::auto_invert_texture01_t invert;
        Clear();
        DrawQuad(diffuse);
        // (0xDF, 0xBF, 0x7F) of the inverted texel, halved by the colour.
        EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(8, 8), 0x706040u);
    }
    // The plain stages are back once the figure is drawn.
    Clear();
    DrawQuad(diffuse);
    EXPECT_PRED2(Near, graphics_testing::BackBufferPixel(8, 8), 0x102040u);
}

}  // namespace
}  // namespace figure_testing
