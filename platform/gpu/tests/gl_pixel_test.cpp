// Pixel tests of the OpenGL back end, drawn off-screen (SDL's offscreen driver
// and EGL on Mesa when there is no display). Expected colours are computed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/effect.h"
#include "platform/gpu/tests/gl_pixel_fixture.h"

namespace gpu {
namespace {

// Draws small scenes through the Direct3D-style device and compares single pixels of the result
// with colours worked out by hand. The tests follow one pattern: set states, clear, draw, then
// read pixels on both sides of an edge, so that a shape one pixel off is caught. Many issue two or
// more draws before the first read, because a back end that gathers draws into batches must still
// give each draw the state, texels, lights and parameters that held when it was issued. Later
// tests run effects, whose programs and parameters replace the fixed pipeline, and the last draws
// across a present.
TEST_F(GlPixelTest, ClearFillsTheWholeTargetAndRectanglesOnlyTheirPart) {
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF204060, 1.0f, 0), kOk);
    EXPECT_EQ(Pixel(0, 0), 0xFF204060u);
    EXPECT_EQ(Pixel(15, 15), 0xFF204060u);
    // Left, top, right, bottom, with the last two exclusive: pixel (7, 5) is the last one inside,
    // while (8, 5) and (4, 6) lie just outside.
    const Rect part{4, 2, 8, 6};
    ASSERT_EQ(device_->Clear(1, &part, kClearTarget, 0xFFFFFFFF, 1.0f, 0), kOk);
    EXPECT_EQ(Pixel(4, 2), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(8, 5), 0xFF204060u);
    EXPECT_EQ(Pixel(4, 6), 0xFF204060u);
}

// Pixels written into the target in system memory and not yet sent to the
// GPU: a clear shows its colour where it reaches and the written pixels
// everywhere else, whether it reaches the whole target or not.
TEST_F(GlPixelTest, AClearOverPixelsWrittenInMemoryShowsTheWrittenPixelsWhereItDoesNotReach) {
    constexpr Color kWritten = 0xFFFF0000, kCleared = 0xFF0000FF;
    struct Probe {
        int x, y;
        Color expected;
    };
    // Lies wholly inside the target, so the corner pixels (0, 0) and (15, 15) must keep what was
    // written.
    const Rect part{4, 4, 8, 8};
    // In the second case the viewport is 8 pixels wide and no rectangle is given: column 7 is
    // cleared and column 8 keeps the written colour.
    const struct {
        const char* name;
        Viewport viewport;
        const Rect* rect;
        std::vector<Probe> probes;
    } cases[] = {
        {"a rectangle",
         {0, 0, 16, 16, 0.0f, 1.0f},
         &part,
         {{5, 5, kCleared}, {0, 0, kWritten}, {15, 15, kWritten}}},
        {"the viewport narrows a clear of no rectangles",
         {0, 0, 8, 16, 0.0f, 1.0f},
         nullptr,
         {{7, 15, kCleared}, {8, 0, kWritten}}},
        {"the whole target",
         {0, 0, 16, 16, 0.0f, 1.0f},
         nullptr,
         {{0, 0, kCleared}, {15, 15, kCleared}}},
    };
    Surface* target = device_->back_buffer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockedRect locked;
        ASSERT_EQ(target->LockRect(&locked, nullptr, 0), kOk);
        // All 256 pixels are rewritten for each case, so nothing an earlier case cleared can be
        // mistaken for this one's result.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4,
                            &kWritten, 4);
        ASSERT_EQ(target->UnlockRect(), kOk);
        // The viewport persists from one case to the next, so each case sets its own, even where
        // it is the full 16 x 16.
        ASSERT_EQ(device_->SetViewport(&c.viewport), kOk);
        // A count of 0 with a null rectangle clears the whole viewport rather than nothing.
        ASSERT_EQ(device_->Clear(c.rect ? 1 : 0, c.rect, kClearTarget, kCleared, 1.0f, 0), kOk);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(Pixel(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
    }
}

TEST_F(GlPixelTest, TexelsLandOnPixelCentresAtTheHalfPixelRule) {
    std::uint32_t texels[16];
    // Makes sixteen different colours, so a texel that lands in the wrong place shows up. Texel
    // 15, for instance, is red 240, green 15 and blue 555 & 255 = 43.
    for (int i = 0; i < 16; ++i) texels[i] = ColorArgb(255, i * 16, 255 - i * 16, (i * 37) & 255);
    Ref<Texture> texture = MakeTexture(4, 4, texels);
    // Linear filtering blends neighbours unless texel and pixel centres meet.
    device_->SetSamplerState(0, kSampMinFilter, kTexFLinear);
    device_->SetSamplerState(0, kSampMagFilter, kTexFLinear);
    device_->SetTexture(0, texture.Get());
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    // Four texels over four pixels, one to one. The left edge lies at 1.5, so pixel 2 samples u =
    // 0.5 / 4 = 0.125, the exact centre of the first texel, and linear filtering has nothing to
    // blend in.
    DrawQuad(2, 3, 6, 7, 0xFFFFFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ExpectNear(Pixel(2 + x, 3 + y), texels[y * 4 + x]);
    // These three pixels touch the quad's left, right and bottom edges from outside; a shift of
    // one pixel in those directions would colour one of them.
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
    // The source alpha 0x80 is 128 of 255, about 0.502. Red becomes 128 and the blue of the target
    // drops to 127.
    const float a = 128.0f / 255.0f;
    const auto red = std::uint32_t(255 * a + 0.5f);
    const auto blue = std::uint32_t(255 * (1 - a) + 0.5f);
    // Alpha goes through the same blend factors as the colours: 128 * 0.502 + 255 * 0.498 is about
    // 191, not the 255 the target held.
    const auto alpha = std::uint32_t(128 * a + 255 * (1 - a) + 0.5f);
    ExpectNear(Pixel(8, 8), ColorArgb(alpha, red, 0, blue));
}

TEST_F(GlPixelTest, AlphaTestDropsPixelsBelowTheReference) {
    // One alpha on each side of the reference 0x80: 0x40 fails greater-or-equal and 0xC0 passes.
    // The 2 x 1 quad below gives each texel its own pixel.
    const std::uint32_t texels[2] = {0x40FF0000, 0xC000FF00};
    Ref<Texture> texture = MakeTexture(2, 1, texels);
    device_->SetTexture(0, texture.Get());
    device_->SetRenderState(kRsAlphaTestEnable, 1);
    device_->SetRenderState(kRsAlphaRef, 0x80);
    device_->SetRenderState(kRsAlphaFunc, kCmpGreaterEqual);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 2, 1, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
    // Blending is off, so the surviving texel's alpha 0xC0 is stored as it is, and the white
    // diffuse colour leaves red, green and blue unchanged.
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
    // Setting a render target also resets the viewport to that target's size, here from 16 to 8;
    // the clear and the quad that follow depend on it.
    EXPECT_EQ(viewport.width, 8u);
    device_->Clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0);
    device_->SetTexture(0, nullptr);
    // Covers columns 0 to 3 over the green clear, so that both the copy and the later draw can be
    // checked for a left-right mix-up.
    DrawQuad(0, 0, 4, 8, 0xFFFF0000);

    Ref<Surface> copy;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(8, 8, kFmtA8R8G8B8, Pool::kSystemMem, copy.Put()),
        kOk);
    // The target is in the default pool, so its pixels are copied to a system-memory surface of
    // the same size and format, which can be locked.
    ASSERT_EQ(device_->GetRenderTargetData(level.Get(), copy.Get()), kOk);
    EXPECT_EQ(PixelOf(copy.Get(), 3, 7), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(copy.Get(), 4, 0), 0xFF00FF00u);

    Ref<Surface> back;
    device_->GetBackBuffer(0, 0, 0, back.Put());
    // The back buffer must be the target again before the texture is sampled, as a texture can't
    // be read while it is being drawn into; Pixel reads the back buffer too.
    device_->SetRenderTarget(0, back.Get());
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, target.Get());
    // Eight texels over eight pixels: column 0 shows the red half and column 7 the green one, the
    // same picture as in the copy.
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
    // Depth is cleared to 1.0, the farthest value, so the first quad at 0.5 passes wherever it
    // falls.
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyz | kFvfDiffuse);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex)),
              kOk);
    // A farther quad over the whole screen fails the depth test where the
    // first one lies.
    for (auto& v : quad) v.colour = 0xFF0000FF, v.z = 0.9f;
    // Vertices 1 and 3 are the right corners, 2 and 3 the bottom ones; moving them out to 1 and -1
    // stretches the quad over the whole screen.
    quad[1].x = quad[3].x = 1;
    quad[2].y = quad[3].y = -1;
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex)),
              kOk);
    device_->EndScene();
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFF00u);
    // The first quad spans x from -1 to 0 and y from 1 to 0, which is pixels 0 to 7 both ways.
    // Pixel (7, 7) is its last one, and (8, 7) and (0, 8) already show the farther quad.
    EXPECT_EQ(Pixel(7, 7), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(8, 7), 0xFF0000FFu);
    EXPECT_EQ(Pixel(0, 8), 0xFF0000FFu);
}

// The four corners of a screen quad over the pixels [left, right) x
// [top, bottom): top left, top right, bottom left, bottom right.
std::array<ColourVertex, 4> Corners(float left, float top, float right, float bottom,
                                    Color colour) {
    // Same layout as in DrawQuad, but the vertices are handed back, so that a test can issue many
    // draws within one scene or copy them into a buffer.
    return {{{left - 0.5f, top - 0.5f, 0, 1, colour, 0, 0},
             {right - 0.5f, top - 0.5f, 0, 1, colour, 1, 0},
             {left - 0.5f, bottom - 0.5f, 0, 1, colour, 0, 1},
             {right - 0.5f, bottom - 0.5f, 0, 1, colour, 1, 1}}};
}

constexpr Color kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

struct ChangeCase {
    // Becomes part of the generated test's name, so it must be unique in the table and use letters
    // and digits alone.
    const char* name;
    // Made between two draws in otherwise equal states, drawing a red
    // texture over a grey diffuse colour with a blue texture factor.
    void (*change)(Device& device, Texture* green);
    Color second;  // the second draw's pixel
};

// Where the expected pixel is 0xFF000000, the change makes the second draw leave no mark and the
// clear colour stays. The other entries expect a colour the second draw itself produces.
const ChangeCase kChangeCases[] = {
    {"TextureFactor",
     [](Device& d, Texture*) {
         // Two changes at once: the stage now selects the texture factor, and the factor turns
         // from blue to green. A blue pixel would mean that the first arrived without the second.
         d.SetTextureStageState(0, kTssColorArg1, kTaTFactor);
         d.SetRenderState(kRsTextureFactor, kGreen);
     },
     kGreen},
    {"StageOperation",
     [](Device& d, Texture*) { d.SetTextureStageState(0, kTssColorOp, kTopSelectArg2); },
     0xFF808080},
    {"Texture", [](Device& d, Texture* green) { d.SetTexture(0, green); }, kGreen},
    {"Blending",
     [](Device& d, Texture*) {
         d.SetRenderState(kRsAlphaBlendEnable, 1);
         // Zero times the source plus one times the target leaves the target as it was, so the
         // quad is drawn but can't be seen.
         d.SetRenderState(kRsSrcBlend, kBlendZero);
         d.SetRenderState(kRsDestBlend, kBlendOne);
     },
     0xFF000000},
    {"ColourWrites", [](Device& d, Texture*) { d.SetRenderState(kRsColorWriteEnable, 0); },
     0xFF000000},
    {"SamplerAndTextureTransform",
     [](Device& d, Texture*) {
         // u shifted by 2 lands on the border, which is green.
         Matrix shift = MatrixIdentity();
         // A two-component texture coordinate is extended with a 1 in third place, so the third
         // row of the matrix acts as the translation. The quad's u then runs from 2 to 3.
         shift.m[2][0] = 2;
         d.SetTransform(kTsTexture0, &shift);
         d.SetTextureStageState(0, kTssTextureTransformFlags, 2);
         // With wrapping, a whole-number shift would bring back the same red texels; border
         // addressing makes the shift visible.
         d.SetSamplerState(0, kSampAddressU, kTAddressBorder);
         d.SetSamplerState(0, kSampBorderColor, kGreen);
     },
     kGreen},
    {"Scissor",
     [](Device& d, Texture*) {
         // A rectangle of no area lets no pixel through.
         const Rect nothing{0, 0, 0, 0};
         d.SetScissorRect(&nothing);
         d.SetRenderState(kRsScissorTestEnable, 1);
     },
     0xFF000000},
    // The quads' triangles run clockwise on the screen.
    {"CullClockwise", [](Device& d, Texture*) { d.SetRenderState(kRsCullMode, kCullCw); },
     0xFF000000},
    {"CullCounterClockwise", [](Device& d, Texture*) { d.SetRenderState(kRsCullMode, kCullCcw); },
     kRed},
    {"DepthFunction", [](Device& d, Texture*) { d.SetRenderState(kRsZFunc, kCmpNever); },
     0xFF000000},
    {"Stencil",
     [](Device& d, Texture*) {
         d.SetRenderState(kRsStencilEnable, 1);
         // Fails whatever value the stencil buffer holds, so the test needs no stencil clear
         // first.
         d.SetRenderState(kRsStencilFunc, kCmpNever);
     },
     0xFF000000},
    {"AlphaTest",
     [](Device& d, Texture*) {
         d.SetRenderState(kRsAlphaTestEnable, 1);
         d.SetRenderState(kRsAlphaFunc, kCmpNever);
     },
     0xFF000000},
};

// Runs the body below once for each entry of kChangeCases, each run with a device of its own from
// the fixture's SetUp, so a changed state can't leak into the next case.
class GlStateChangeTest : public GlPixelTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(GlStateChangeTest, ReachesOnlyTheSecondOfTwoDraws) {
    Ref<Texture> red = MakeTexture(1, 1, &kRed);
    Ref<Texture> green = MakeTexture(1, 1, &kGreen);
    device_->SetTexture(0, red.Get());
    // No case expects blue, so a blue pixel points to a texture factor that was left behind.
    device_->SetRenderState(kRsTextureFactor, kBlue);
    // The stage passes on the texture's red and ignores the grey diffuse colour held in the second
    // argument, until a case selects that one instead.
    device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
    device_->SetTextureStageState(0, kTssColorArg1, kTaTexture);
    device_->SetTextureStageState(0, kTssColorArg2, kTaDiffuse);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 8, 16, 0xFF808080);
    // Nothing is read back between the two draws, so the first may still be waiting when the state
    // changes. It must keep the states it was issued with.
    GetParam().change(*device_, green.Get());
    DrawQuad(8, 0, 16, 16, 0xFF808080);
    // Guards the first draw: were the new state applied to it as well, this half would change
    // along with the other.
    EXPECT_EQ(Pixel(4, 8), kRed);
    EXPECT_EQ(Pixel(12, 8), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(States, GlStateChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A quad over the left or right half of the screen through identity
// transforms, with normals toward the viewer.
void DrawNormalQuad(Device& device, float left, float right, Color colour) {
    struct Vertex {
        float x, y, z, nx, ny, nz;
        Color colour;
    };
    // All quads lie at depth 0.5, so one drawn over another relies on the depth test letting equal
    // depths pass.
    const Vertex quad[4] = {{left, 1, 0.5f, 0, 0, -1, colour},
                            {right, 1, 0.5f, 0, 0, -1, colour},
                            {left, -1, 0.5f, 0, 0, -1, colour},
                            {right, -1, 0.5f, 0, 0, -1, colour}};
    device.SetFVF(kFvfXyz | kFvfNormal | kFvfDiffuse);
    device.BeginScene();
    device.DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex));
    device.EndScene();
}

// Arranges the scene so that a lit pixel shows the light's own colour: white material, no texture,
// and a green light 0 that is already enabled. Lighting itself is still off after SetUp; each test
// turns it on at the point it needs.
class GlLightingTest : public GlPixelTest {
protected:
    void SetUp() override {
        GlPixelTest::SetUp();
        // A skip in the base SetUp doesn't end this one, and there would be no device to call.
        if (IsSkipped()) return;
        Material material;
        material.diffuse = {1, 1, 1, 1};
        device_->SetMaterial(&material);
        // Takes the diffuse colour from the material instead of the vertices. The red given to a
        // lit quad therefore has no effect, while an unlit quad still shows it.
        device_->SetRenderState(kRsColorVertex, 0);
        device_->SetTexture(0, nullptr);
        SetLight(0, {0, 1, 0, 1});
        device_->LightEnable(0, 1);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    }

    // Replaces the whole light at this index but doesn't switch it on; that takes a separate
    // LightEnable.
    void SetLight(std::uint32_t index, ColorValue diffuse) {
        Light light;
        light.type = LightType::kDirectional;
        light.diffuse = diffuse;
        // The light shines along +z, straight against the quads' normals of -z, so the diffuse
        // term is at its full strength of 1.
        light.direction[2] = 1;
        device_->SetLight(index, &light);
    }
};

TEST_F(GlLightingTest, LitDrawAfterAnUnlitOneIsLitAndTheUnlitOneIsNot) {
    DrawNormalQuad(*device_, -1, 0, kRed);
    // The single difference between the two draws. Left shows the vertex red, right the green of
    // light 0, so neither draw may borrow the other's lighting mode.
    device_->SetRenderState(kRsLighting, 1);
    DrawNormalQuad(*device_, 0, 1, kRed);
    EXPECT_EQ(Pixel(4, 8), kRed);
    EXPECT_EQ(Pixel(12, 8), kGreen);
}

TEST_F(GlLightingTest, ALightChangedBetweenOtherwiseEqualLitDrawsLightsOnlyTheSecond) {
    device_->SetRenderState(kRsLighting, 1);
    DrawNormalQuad(*device_, -1, 0, kRed);
    // Light 0 stays enabled while its colour turns from green to blue, so the new value must reach
    // the second draw without another LightEnable.
    SetLight(0, {0, 0, 1, 1});
    DrawNormalQuad(*device_, 0, 1, kRed);
    EXPECT_EQ(Pixel(4, 8), kGreen);
    EXPECT_EQ(Pixel(12, 8), kBlue);
    // A second light enabled adds its colour.
    SetLight(3, {1, 0, 0, 1});
    // Indices 1 and 2 were not set, so enabled lights need not be numbered without gaps.
    device_->LightEnable(3, 1);
    DrawNormalQuad(*device_, -1, 0, 0xFF000000);
    // Blue from light 0 plus red from light 3 gives magenta. The black vertex colour passed to the
    // draw plays no part, as the material supplies the diffuse colour.
    EXPECT_EQ(Pixel(4, 8), 0xFFFF00FFu);
}

TEST_F(GlPixelTest, ATextureRewrittenBetweenEqualDrawsShowsEachDrawItsOwnTexels) {
    Ref<Texture> texture = MakeTexture(1, 1, &kRed);
    device_->SetTexture(0, texture.Get());
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 8, 16, 0xFFFFFFFF);
    // The first draw still refers to this texture and has not been read back. Its red must survive
    // the rewrite, even if the draw has yet to reach the GPU.
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    // A single texel of four bytes, so the pitch doesn't matter here.
    std::memcpy(locked.bits, &kBlue, 4);
    texture->UnlockRect(0);
    DrawQuad(8, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(4, 8), kRed);
    EXPECT_EQ(Pixel(12, 8), kBlue);
}

TEST_F(GlPixelTest, ConsecutiveDrawsOfEveryPrimitiveKindInOneStateAllLand) {
    device_->SetTexture(0, nullptr);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    // Set once for all eight draws, which also share one scene; DrawQuad would open and close a
    // scene for each and give less chance to join them.
    device_->SetFVF(kQuadFvf);
    ASSERT_EQ(device_->BeginScene(), kOk);
    // The eight quads fill a grid of 4 x 4 pixel cells, four to a row, each in its own shade of
    // blue. Neighbours touch, so a stray triangle between two draws would overwrite pixels that
    // are checked.
    const auto strip_a = Corners(0, 0, 4, 4, 0xFF000011);
    const auto strip_b = Corners(4, 0, 8, 4, 0xFF000022);
    auto fan = Corners(8, 0, 12, 4, 0xFF000033);
    std::swap(fan[2], fan[3]);  // around the edge: TL, TR, BR, BL
    const auto list16 = Corners(12, 0, 16, 4, 0xFF000044);
    const auto list32 = Corners(0, 4, 4, 8, 0xFF000055);
    const auto strip32 = Corners(4, 4, 8, 8, 0xFF000066);
    const auto a = Corners(8, 4, 12, 8, 0xFF000077), b = Corners(12, 4, 16, 8, 0xFF000088);
    // Spells out the two triangles of a strip as a list: top left, top right, bottom left, then
    // top right, bottom right, bottom left. Both index lists below name the same corners in the
    // same order.
    const ColourVertex triangles[6] = {a[0], a[1], a[2], a[1], a[3], a[2]};
    const std::uint16_t indices16[6] = {0, 1, 2, 1, 3, 2};
    const std::uint32_t indices32[6] = {0, 1, 2, 1, 3, 2};
    const std::uint32_t strip_indices[4] = {0, 1, 2, 3};
    const auto stride = std::uint32_t(sizeof(ColourVertex));
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, strip_a.data(), stride),
              kOk);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, strip_b.data(), stride),
              kOk);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleFan, 2, fan.data(), stride), kOk);
    // Indices count from the start of the vertices passed with the call. When draws are joined
    // they must be moved past the earlier vertices, or this quad would be drawn with another one's
    // corners.
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, 4, 2, indices16,
                                              kFmtIndex16, list16.data(), stride),
              kOk);
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, 4, 2, indices32,
                                              kFmtIndex32, list32.data(), stride),
              kOk);
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::kTriangleStrip, 0, 4, 2, strip_indices,
                                              kFmtIndex32, strip32.data(), stride),
              kOk);
    // A plain list after an indexed one of the same kind.
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleList, 2, triangles, stride), kOk);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, b.data(), stride), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    const Color expected[8] = {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044,
                               0xFF000055, 0xFF000066, 0xFF000077, 0xFF000088};
    for (int i = 0; i < 8; ++i) {
        // Cell 5, for example, starts at x = (5 % 4) * 4 = 4 and y = (5 / 4) * 4 = 4, where
        // strip32 was drawn.
        const int x = (i % 4) * 4, y = (i / 4) * 4;
        SCOPED_TRACE(i);
        // Every pixel of the cell: a strip joined wrongly leaves a gap or a
        // triangle across to its neighbour.
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx) EXPECT_EQ(Pixel(x + dx, y + dy), expected[i]);
    }
    // The first row below the grid must still show the clear colour.
    EXPECT_EQ(Pixel(0, 8), 0xFF000000u);
}

TEST_F(GlPixelTest, IndexedDrawsOfAVertexBufferDrawTheVerticesTheirIndicesName) {
    // Three quads in one buffer; indexed draws with base vertex 4 draw the
    // second through indices from 0 and the third through indices from 4, in
    // one batch.
    std::vector<ColourVertex> vertices;
    const Color colours[3] = {kRed, kGreen, kBlue};
    for (int q = 0; q < 3; ++q) {
        // Quad q covers columns q * 4 to q * 4 + 3 and takes vertices q * 4 to q * 4 + 3, so the
        // column that lights up tells which vertices were fetched.
        const auto corners = Corners(float(q * 4), 0, float(q * 4 + 4), 4, colours[q]);
        vertices.insert(vertices.end(), corners.begin(), corners.end());
    }
    const std::uint16_t indices[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    // Twelve vertices of 28 bytes each, 336 in all.
    const auto bytes = std::uint32_t(vertices.size() * sizeof(ColourVertex));
    Ref<VertexBuffer> vb;
    ASSERT_EQ(device_->CreateVertexBuffer(bytes, 0, kQuadFvf, Pool::kManaged, vb.Put()), kOk);
    void* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), kOk);
    std::memcpy(data, vertices.data(), bytes);
    vb->Unlock();
    Ref<IndexBuffer> ib;
    ASSERT_EQ(device_->CreateIndexBuffer(sizeof indices, 0, kFmtIndex16, Pool::kManaged, ib.Put()),
              kOk);
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), kOk);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device_->SetTexture(0, nullptr);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kQuadFvf);
    device_->SetStreamSource(0, vb.Get(), 0, sizeof(ColourVertex));
    device_->SetIndices(ib.Get());
    ASSERT_EQ(device_->BeginScene(), kOk);
    // Base vertex 4 is added to each index: the first six indices, 0 to 3, reach vertices 4 to 7,
    // the green quad.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::kTriangleList, 4, 0, 4, 0, 2), kOk);
    // Starts at index 6, where the values are 4 to 7; with the base they reach vertices 8 to 11,
    // the blue quad. Adding the base twice or not at all would pick other vertices.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::kTriangleList, 4, 4, 4, 6, 2), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    // The red quad is in the buffer, but no draw names its vertices. Red here would mean that the
    // base vertex was dropped.
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(Pixel(5, 1), kGreen);
    EXPECT_EQ(Pixel(10, 2), kBlue);
    EXPECT_EQ(Pixel(13, 1), 0xFF000000u);
}

TEST_F(GlPixelTest, BlendedDrawsInOneStateKeepTheirOrder) {
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 16, 16, 0x80FF0000);
    DrawQuad(0, 0, 16, 16, 0x800000FF);
    // Red half over black, then blue half over that.
    const float a = 128.0f / 255.0f;
    // The first quad leaves red at 128, and the second scales that by 1 - a to about 64 while
    // adding blue 128. In the opposite order the two values would be swapped.
    const auto red = std::uint32_t(255 * a * (1 - a) + 0.5f);
    const auto blue = std::uint32_t(255 * a + 0.5f);
    // Alpha is masked out on both sides, and the tolerance is 2 because the target is rounded
    // after each of the two blends.
    ExpectNear(Pixel(8, 8) & 0x00FFFFFF, ColorArgb(0, red, 0, blue), 2);
}

// An effect whose one pass fills what mWVP places of a clip-space quad with
// the colour `tint`.
constexpr char kTintEffect[] = R"(effect 1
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

// Position alone, to match kFvfXyz; the effects' vertex programs read nothing else.
struct ClipVertex {
    float x, y, z;
};
// Strip order over the whole of clip space; the matrices given to the effect decide which part of
// the screen it covers.
constexpr ClipVertex kClipQuad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};

TEST_F(GlPixelTest, EffectProgramsDrawWithTheirParameters) {
    const std::string text = kTintEffect;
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
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyz);
    // One draw of the effect's first pass over the quad.
    const auto draw_pass = [&] {
        device_->BeginScene();
        std::uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        // The result is kept and returned, so that the pass, the effect and the scene are closed
        // before the caller checks it.
        const Hresult drawn = device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, kClipQuad,
                                                       sizeof(ClipVertex));
        effect->EndPass();
        effect->End();
        device_->EndScene();
        return drawn;
    };
    ASSERT_EQ(draw_pass(), kOk);
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    // The last column of the left half and the bottom row; column 8 beside it must still be black.
    EXPECT_EQ(Pixel(7, 15), 0xFF00FF00u);
    EXPECT_EQ(Pixel(8, 0), 0xFF000000u);

    // A parameter changed between two draws of the pass reaches the second.
    const Vector4 red{1.0f, 0.0f, 0.0f, 1.0f};
    effect->SetVector("tint", &red);
    ASSERT_EQ(draw_pass(), kOk);
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);

    const std::string broken =
        "effect 1\ntechnique T\npass P\nvertex <<E\n#version 330 core\n"
        "void main() { nonsense; }\nE\nfragment <<E\n#version 330 core\n"
        "void main() {}\nE\n";
    EXPECT_EQ(Effect::Create(device_.Get(), broken.data(), std::uint32_t(broken.size()), "bad.fx",
                             0, effect.Put(), &errors),
              kErrInvalidData);
    // The message has to lead to the faulty program: it opens with the file name given to Create,
    // then names the technique and the pass.
    EXPECT_NE(errors.find("bad.fx: error: technique 'T' pass 'P': "), std::string::npos) << errors;
    // The undeclared name from the source must appear too, which shows that the shader compiler's
    // own text is passed on.
    EXPECT_NE(errors.find("nonsense"), std::string::npos) << errors;
}

TEST_F(GlPixelTest, EffectDrawsInOnePassEachUseTheParametersCommittedForThem) {
    Ref<Effect> effect;
    std::string errors;
    // The size leaves out the terminating null, which is part of the array but not of the effect's
    // text.
    ASSERT_EQ(Effect::Create(device_.Get(), kTintEffect, std::uint32_t(sizeof kTintEffect - 1),
                             "tint.fx", 0, effect.Put(), &errors),
              kOk)
        << errors;
    // Each draw covers one half of the screen.
    const Matrix left = MatrixMultiply(MatrixScaling(0.5f, 1, 1), MatrixTranslation(-0.5f, 0, 0));
    // Maps x = -1 to 0 and x = 1 to 1, so this half begins at column 8, right where the other
    // ends.
    const Matrix right = MatrixMultiply(MatrixScaling(0.5f, 1, 1), MatrixTranslation(0.5f, 0, 0));
    const Vector4 green{0.0f, 1.0f, 0.0f, 1.0f};
    const Vector4 red{1.0f, 0.0f, 0.0f, 1.0f};
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyz);
    const auto draw = [&](const Matrix& place, const Vector4& tint) {
        effect->SetMatrix("mWVP", &place);
        effect->SetVector("tint", &tint);
        // Inside an open pass, new parameter values reach the device through this call; without it
        // the draw would use those of the draw before.
        effect->CommitChanges();
        EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, kClipQuad,
                                           sizeof(ClipVertex)),
                  kOk);
    };
    device_->BeginScene();
    std::uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    draw(left, green);
    draw(right, red);
    draw(right, red);  // equal to the one before: drawn with it as one batch
    effect->EndPass();
    effect->End();
    device_->EndScene();
    // Nothing is read until all three draws are issued, so green on the left shows that the first
    // kept its own matrix and tint.
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(7, 15), 0xFF00FF00u);
    EXPECT_EQ(Pixel(8, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(15, 15), 0xFFFF0000u);
}

// A pass whose fragment program is compiled for the value of "Shade": red
// for 1, green for 2, blue otherwise.
constexpr char kVariantEffect[] = R"(effect 1
variant Shade = 0
technique Shaded
pass P0
state AlphaBlendEnable false
vertex <<END
#version 330 core
void main() { gl_Position = SolvenkClip(vec4(a_position.xyz, 1.0)); }
END
fragment <<END
#version 330 core
out vec4 colour;
void main() {
#if Shade == 1
    colour = vec4(1.0, 0.0, 0.0, 1.0);
#elif Shade == 2
    colour = vec4(0.0, 1.0, 0.0, 1.0);
#else
    colour = vec4(0.0, 0.0, 1.0, 1.0);
#endif
}
END
)";

TEST_F(GlPixelTest, AVariantValueDrawsWithTheProgramCompiledForIt) {
    Ref<Effect> effect;
    std::string errors;
    ASSERT_EQ(
        Effect::Create(device_.Get(), kVariantEffect, std::uint32_t(sizeof kVariantEffect - 1),
                       "variant.fx", 0, effect.Put(), &errors),
        kOk)
        << errors;
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyz);
    // Sets the value before the pass begins, so no commit is needed. No clear runs between the
    // calls: each quad covers the whole screen and replaces the last one's colour.
    const auto draw_with = [&](std::int32_t shade) {
        EXPECT_EQ(effect->SetInt("Shade", shade), kOk);
        device_->BeginScene();
        std::uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, kClipQuad,
                                           sizeof(ClipVertex)),
                  kOk);
        effect->EndPass();
        effect->End();
        device_->EndScene();
        return Pixel(8, 8);
    };
    // Back to a value drawn before, its program is the one kept from then;
    // and the value the effect loaded with draws as at first.
    const struct {
        std::int32_t shade;
        Color pixel;
    } cases[] = {{1, 0xFFFF0000u}, {2, 0xFF00FF00u}, {1, 0xFFFF0000u}, {0, 0xFF0000FFu}};
    for (const auto& c : cases) EXPECT_EQ(draw_with(c.shade), c.pixel) << "Shade " << c.shade;

    // Changed inside a pass, the value takes effect at the commit.
    device_->BeginScene();
    std::uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    // The loop above ended with 0, which draws blue, and the pass began with that program. Green
    // can therefore come only from the switch made by the commit.
    effect->SetInt("Shade", 2);
    effect->CommitChanges();
    device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, kClipQuad, sizeof(ClipVertex));
    effect->EndPass();
    effect->End();
    device_->EndScene();
    EXPECT_EQ(Pixel(8, 8), 0xFF00FF00u);
}

}  // namespace

// The present draws into the window with states of its own (the window's
// viewport among them); the device's next draw finds its own again.
TEST_F(GlPixelTest, DrawsAfterAPresentKeepTheDevicesViewportAndStates) {
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, nullptr);
    // Adds source and target in full, so the second quad's result depends both on blending being
    // on and on what the first quad left.
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendOne);
    device_->SetRenderState(kRsDestBlend, kBlendOne);
    DrawQuad(0, 0, 16, 16, 0xFF800000);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    // No state is set again after the present; the quad relies on the device putting back its
    // blend states and viewport by itself.
    DrawQuad(0, 0, 4, 4, 0xFF000080);
    // Red 0x80 from the first quad plus blue 0x80 from the second; alpha adds up to more than 255
    // and stays at 0xFF.
    EXPECT_EQ(Pixel(3, 3), 0xFF800080u) << "blended onto the first quad";
    EXPECT_EQ(Pixel(4, 4), 0xFF800000u) << "in the back buffer's viewport";
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    // Also requires that a present leaves the back buffer's contents in place.
    EXPECT_EQ(Pixel(15, 15), 0xFF800000u);
}
}  // namespace gpu
