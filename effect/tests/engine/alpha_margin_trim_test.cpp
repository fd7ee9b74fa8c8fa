// Billboards trimmed to their texture's alpha bounds: the quad's corners
// and texture coordinates shrunk together, only for quads whose shape lets
// the trimmed triangles cover the same texels, only under states that make
// a transparent texel leave no mark, and with the same pixels on screen.
#include "effect/engine/alpha_margin_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/mesh_gathering.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/engine/billboard_state_lists.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using Quad = std::array<SBatchVertex, 4>;

// Corners 0 (left top), 1 (right top), 2 (left bottom), 3 (right bottom)
// of a quad from (x, y) of `width` x `height` pixels whose texture
// coordinates run 0 to 1 along its sides.
Quad Rectangle(float x, float y, float width, float height) {
    // `dx` and `dy` run from 0 to 1 and serve both as the place along the sides and as the texture
    // coordinates. Depth, 1/w, diffuse and specular are the same at each corner, which the trim
    // requires.
    const auto corner = [&](float dx, float dy) {
        return SBatchVertex{x + dx * width, y + dy * height, 0.5f, 1, 0xFFFFFFFFu, 0, dx, dy};
    };
    return {corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1)};
}

// Sets the four edges and leaves `any` as constructed. The edges are in texture coordinates, not
// texels.
TextureAlphaBounds Bounds(float u0, float v0, float u1, float v1) {
    TextureAlphaBounds bounds;
    bounds.u0 = u0, bounds.v0 = v0, bounds.u1 = u1, bounds.v1 = v1;
    return bounds;
}

// Trims in place and returns the number of vertices left to draw: 4 for a quad trimmed or left
// whole, 0 for one that shows nothing. The format and stride passed must describe `SBatchVertex`,
// since the function sees only bytes.
std::uint32_t Trim(Quad& quad, const TextureAlphaBounds& bounds) {
    return TrimQuadToAlphaBounds(CBillboard::kFvf, reinterpret_cast<std::uint8_t*>(quad.data()), 4,
                                 CBillboard::kStride, bounds);
}

// `w` is the expected v coordinate, the name `v` being taken by the vertex. Pixels are compared to
// 1e-4, texture coordinates to 1e-6.
void ExpectCorner(const SBatchVertex& v, float x, float y, float u, float w) {
    EXPECT_NEAR(v.x, x, 1e-4);
    EXPECT_NEAR(v.y, y, 1e-4);
    EXPECT_NEAR(v.u, u, 1e-6);
    EXPECT_NEAR(v.v, w, 1e-6);
}

TEST(AlphaMarginTrimTest, AQuadShrinksToTheBoundsCornersAndCoordinatesTogether) {
    // 100 x 40 pixels at (10, 20); u 0.25 to 0.75, v 0.5 onwards.
    Quad quad = Rectangle(10, 20, 100, 40);
    ASSERT_EQ(Trim(quad, Bounds(0.25f, 0.5f, 0.75f, 1)), 4u);
    // Positions follow the coordinates: x is 10 + 0.25 * 100 = 35 and 10 + 0.75 * 100 = 85, and y
    // starts at 20 + 0.5 * 40 = 40.
    ExpectCorner(quad[0], 35, 40, 0.25f, 0.5f);
    ExpectCorner(quad[1], 85, 40, 0.75f, 0.5f);
    ExpectCorner(quad[2], 35, 60, 0.25f, 1);
    ExpectCorner(quad[3], 85, 60, 0.75f, 1);

    // Mirrored (u from 1 to 0): the bounds pick the same texels.
    Quad mirrored = Rectangle(10, 20, 100, 40);
    std::swap(mirrored[0].u, mirrored[1].u);
    std::swap(mirrored[2].u, mirrored[3].u);
    // Infinite v bounds leave the height alone. In u, the left side falls from 1 to 0.5, which
    // lies halfway across at x 60, while the right side is already at 0 and stays at 110.
    ASSERT_EQ(Trim(mirrored, Bounds(0.0f, -INFINITY, 0.5f, INFINITY)), 4u);
    ExpectCorner(mirrored[0], 60, 20, 0.5f, 0);
    ExpectCorner(mirrored[3], 110, 60, 0, 1);
}

// The two rounds put each layout directly after the other, so offsets remembered from the previous
// call and used for the wrong format would show up.
TEST(AlphaMarginTrimTest, QuadsOfTwoFormatsInTurnEachTrimByTheirOwnLayout) {
    // A mesh-layout quad (x, y, z, diffuse, u, v: 24 bytes) between two
    // pre-transformed ones: each is read at its own offsets.
    const auto meshQuad = [] {
        const auto corner = [](float dx, float dy) {
            return SModelVertex{dx * 8, dy * 4, 1, 0xFFFFFFFFu, dx, dy};
        };
        return std::array<SModelVertex, 4>{corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1)};
    };
    const TextureAlphaBounds half = Bounds(0.5f, 0, 1, 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Quad batch = Rectangle(0, 0, 100, 40);
        ASSERT_EQ(Trim(batch, half), 4u);
        ExpectCorner(batch[0], 50, 0, 0.5f, 0);
        ExpectCorner(batch[3], 100, 40, 1, 1);

        std::array<SModelVertex, 4> mesh = meshQuad();
        ASSERT_EQ(
            TrimQuadToAlphaBounds(kEffectMeshFvf, reinterpret_cast<std::uint8_t*>(mesh.data()), 4,
                                  kEffectMeshStride, half),
            4u);
        // Half of the 8 units of width is cut, so the left side moves from 0 to 4. Depth and
        // diffuse lie around the trimmed fields in memory and must come through unchanged.
        EXPECT_FLOAT_EQ(mesh[0].x, 4);
        EXPECT_FLOAT_EQ(mesh[0].z, 1);
        EXPECT_FLOAT_EQ(mesh[0].u, 0.5f);
        EXPECT_FLOAT_EQ(mesh[3].x, 8);
        EXPECT_FLOAT_EQ(mesh[3].y, 4);
        EXPECT_EQ(mesh[3].diffuse, 0xFFFFFFFFu);
    }
}

// Each change breaks one condition under which moving the corners gives the same picture. The trim
// must then return 4 and leave the bytes alone, because a quad changed halfway would be drawn
// wrongly.
TEST(AlphaMarginTrimTest, AQuadTheTrimCannotKeepTrueIsLeftWhole) {
    struct Case {
        const char* name;
        void (*change)(Quad&);
    };
    const Case cases[] = {
        {"corner 3 off the parallelogram", [](Quad& q) { q[3].x += 3; }},
        {"two diffuse colours", [](Quad& q) { q[2].diffuse = 0x80FFFFFFu; }},
        {"two fog factors", [](Quad& q) { q[1].specular = 0xFF000000u; }},
        {"perspective (1/w differs)", [](Quad& q) { q[3].rhw = 0.5f; }},
        {"coordinates turned a quarter",
         [](Quad& q) {
             // Corner 1 goes from (1, 0) to (0, 1) and corner 2 the other way, so u runs down the
             // quad and v across it.
             std::swap(q[1].u, q[1].v);
             std::swap(q[2].u, q[2].v);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quad quad = Rectangle(0, 0, 64, 64);
        c.change(quad);
        const Quad before = quad;
        EXPECT_EQ(Trim(quad, Bounds(0.25f, 0.25f, 0.75f, 0.75f)), 4u);
        EXPECT_EQ(std::memcmp(quad.data(), before.data(), sizeof quad), 0);
    }
    // Coordinates past 1 repeat the texture: that side stays, the other is
    // trimmed.
    Quad tiled = Rectangle(0, 0, 64, 64);
    // With u from 0 to 2 the picture shows twice, and a cut at u 0.75 would lose the second copy,
    // so x stays 0 to 64. In v the usual trim applies: 0.25 * 64 = 16 and 0.75 * 64 = 48.
    tiled[1].u = tiled[3].u = 2;
    ASSERT_EQ(Trim(tiled, Bounds(0.25f, 0.25f, 0.75f, 0.75f)), 4u);
    ExpectCorner(tiled[0], 0, 16, 0, 0.25f);
    ExpectCorner(tiled[3], 64, 48, 2, 0.75f);
}

// Two ways to show nothing: the quad's u range of 0 to 0.2 ends before the bounds begin at 0.25,
// or the texture has no visible texel at all.
TEST(AlphaMarginTrimTest, AQuadWhollyOverTransparentTexelsIsNotDrawn) {
    Quad quad = Rectangle(0, 0, 64, 64);
    quad[1].u = quad[3].u = 0.2f;  // u 0 to 0.2 only
    EXPECT_EQ(Trim(quad, Bounds(0.25f, 0, 0.75f, 1)), 0u);
    Quad clear = Rectangle(0, 0, 64, 64);
    TextureAlphaBounds none;
    none.any = false;
    EXPECT_EQ(Trim(clear, none), 0u);
}

// ---- The states under which the billboard batches trim.

constexpr std::int32_t kLayer = 5;
using effect_testing::kStageBase;
using effect_testing::Over;
using effect_testing::StateList;
// Added to a sampler state's number, so that one list can hold render, texture stage and sampler
// states. `Set` tells them apart by range.
constexpr std::uint32_t kSamplerBase = 0x20000;

// 16 x 16 texels, clear but for columns and rows 4 to 11.
std::vector<std::uint32_t> Spark() {
    // The clear texels are white with alpha 0, not black, so their colour would show wherever a
    // state ignores the texture's alpha.
    std::vector<std::uint32_t> argb(256, 0x00FFFFFFu);
    for (std::uint32_t y = 4; y <= 11; ++y)
        for (std::uint32_t x = 4; x <= 11; ++x) argb[y * 16 + x] = 0xC0FFC080u;
    return argb;
}

// Fixture that draws one billboard through its layer's manager under a chosen list of states and
// hands back the recorded vertices, from which a test can tell whether the quad was trimmed.
class AlphaMarginTrimStatesTest : public effect_testing::EffectDeviceTest {
protected:
    gpu::Ref<D3DTexture> Picture(bool bounds_known) {
        const std::vector<std::uint8_t> png = Png(Spark(), 16, 16);
        gpu::Ref<D3DTexture> texture(new D3DTexture);
        // An `EXPECT`, since the fatal `ASSERT` macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(texture->CreateFromMemory(png.data(), std::uint32_t(png.size()), 0,
                                            gpu::kFmtA8R8G8B8, gpu::Pool::kManaged, "spark"),
                  gpu::kOk);
        // The pixels stay the same and only the knowledge of the bounds is dropped, which gives an
        // untrimmed twin of the same picture.
        if (!bounds_known) ForgetTextureAlphaBounds(texture.Get());
        return texture;
    }
    // Places the billboard at depth 1, where a unit is 10 pixels, so the size 1.6 reaches 16
    // pixels to each side of the centre. The billboard takes its own reference to the texture, and
    // the caller keeps its own.
    static CBillboard* Add(D3DTexture* texture, float angle) {
        SBillboardParam param;
        const float position[3] = {0, 0, 1};
        const float size[2] = {1.6f, 1.6f};
        const float rect[4] = {0, 0, 1, 1};
        SBillboardParam::Set(param, angle, position, size, 0xFFFFFFFFu, rect);
        auto* billboard = new CBillboard(10, param, kLayer);
        billboard->texture = gpu::Ref<D3DTexture>::Share(texture);
        return CVertexMgr::Register(billboard);
    }
    static void Set(gpu::Device* device, std::uint32_t state, std::uint32_t value,
                    std::uint32_t* was) {
        // The sampler range is tested first because its numbers also pass the stage test below.
        // The old value is read before the new one is set, and only when the caller asks for it.
        if (state >= kSamplerBase) {
            if (was != nullptr) device->GetSamplerState(0, state - kSamplerBase, was);
            device->SetSamplerState(0, state - kSamplerBase, value);
        } else if (state >= kStageBase) {
            if (was != nullptr) device->GetTextureStageState(0, state - kStageBase, was);
            device->SetTextureStageState(0, state - kStageBase, value);
        } else {
            if (was != nullptr) device->GetRenderState(state, was);
            device->SetRenderState(state, value);
        }
    }
    // The billboards of the layer drawn under `states` (given back after);
    // the vertices of the draws made.
    std::vector<std::vector<SBatchVertex>> DrawnUnder(const StateList& states) {
        gpu::Device* device = d3d_app->device;
        StateList kept;
        for (const auto& [state, value] : states) {
            std::uint32_t was = 0;
            Set(device, state, value, &was);
            kept.emplace_back(state, was);
        }
        UpdateAllEffects(0);
        // Cleared after the update and just before the scene, so the records hold this draw alone.
        backend_->ClearRecords();
        device->BeginScene();
        g_vertexMgrs[kLayer]->Draw();
        device->EndScene();
        // Undone from last to first. If a state is listed twice, the value saved first is put back
        // last: set from A to B to C, it returns to B and then to A.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            Set(device, it->first, it->second, nullptr);
        std::vector<std::vector<SBatchVertex>> drawn;
        for (const gpu::RecordedDraw& recorded : backend_->draws()) {
            // The back end keeps raw bytes, so the vertex count is their size divided by that of
            // `SBatchVertex`.
            std::vector<SBatchVertex> vertices(recorded.vertices.size() / sizeof(SBatchVertex));
            std::memcpy(vertices.data(), recorded.vertices.data(),
                        vertices.size() * sizeof(SBatchVertex));
            drawn.push_back(std::move(vertices));
        }
        return drawn;
    }
};

TEST_F(AlphaMarginTrimStatesTest, ABillboardIsTrimmedOnlyWhereATransparentTexelCannotShow) {
    using namespace gpu;
    struct Case {
        const char* name;
        StateList states;
        bool trimmed;
    };
    constexpr std::uint32_t kStage = kStageBase, kSampler = kSamplerBase;
    // A trim is allowed when a texel of alpha 0 changes neither colour, depth nor stencil. With
    // the alpha operation set to add, for instance, an opaque diffuse lifts alpha 0 to 1 and the
    // margin shows. The last three rows are refused because they change which texels a pixel
    // reads, so the bounds no longer fit the quad's coordinates.
    const Case cases[] = {
        {"over", Over(), true},
        {"adding", Over({{kRsDestBlend, kBlendOne}}), true},
        {"the texture's alpha alone",
         Over({{kStage + kTssAlphaOp, kTopSelectArg1}, {kStage + kTssAlphaArg1, kTaTexture}}),
         true},
        {"the alpha test drops alpha 0 while depth is written",
         Over({{kRsAlphaBlendEnable, 0},
               {kRsZWriteEnable, 1},
               {kRsAlphaTestEnable, 1},
               {kRsAlphaFunc, kCmpGreater},
               {kRsAlphaRef, 0}}),
         true},
        {"bilinear and mipmapped sampling",
         Over({{kSampler + kSampMinFilter, kTexFLinear},
               {kSampler + kSampMagFilter, kTexFLinear},
               {kSampler + kSampMipFilter, kTexFLinear}}),
         true},
        {"the diffuse alpha alone", Over({{kStage + kTssAlphaOp, kTopSelectArg2}}), false},
        {"the texture's alpha complemented",
         Over({{kStage + kTssAlphaArg1, kTaTexture | kTaComplement}}), false},
        {"the texture's alpha added", Over({{kStage + kTssAlphaOp, kTopAdd}}), false},
        {"blending off", Over({{kRsAlphaBlendEnable, 0}}), false},
        {"the depth written under the depth test", Over({{kRsZWriteEnable, 1}}), false},
        {"the stencil", Over({{kRsStencilEnable, 1}}), false},
        {"the source colour counted whole", Over({{kRsSrcBlend, kBlendOne}}), false},
        {"anisotropic sampling", Over({{kSampler + kSampMinFilter, kTexFAnisotropic}}), false},
        {"the second coordinate set", Over({{kStage + kTssTexCoordIndex, 1}}), false},
        {"transformed coordinates", Over({{kStage + kTssTextureTransformFlags, 2}}), false},
    };
    const gpu::Ref<D3DTexture> texture = Picture(/*bounds_known=*/true);
    // One billboard serves all the cases. It is updated by zero seconds each time, and the states
    // are given back after each draw, so no case affects the next.
    Add(texture.Get(), /*angle=*/0);
    // The quad is 32 x 32 pixels at (16, 0) with u and v 0 to 1; the spark
    // reaches a texel beyond texels 4 to 11: 3/16 to 13/16.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = DrawnUnder(c.states);
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].size(), 4u);
        float left = 1e9f, right = -1e9f, u_low = 1, u_high = 0;
        for (const SBatchVertex& v : drawn[0]) {
            left = std::min(left, v.x), right = std::max(right, v.x);
            u_low = std::min(u_low, v.u), u_high = std::max(u_high, v.u);
        }
        if (c.trimmed) {
            // The quad is 32 pixels wide from x 16: 16 + 32 * 3/16 = 22 and 16 + 32 * 13/16 = 42.
            EXPECT_NEAR(left, 22, 1e-3);
            EXPECT_NEAR(right, 42, 1e-3);
            EXPECT_NEAR(u_low, 3 / 16.f, 1e-6);
            EXPECT_NEAR(u_high, 13 / 16.f, 1e-6);
        } else {
            EXPECT_NEAR(left, 16, 1e-3);
            EXPECT_NEAR(right, 48, 1e-3);
        }
    }
    reset_effect_list_for_testing();
}

// Uses the states under which the same picture with known bounds is trimmed to x 22. Here the left
// edge stays at 16, so missing bounds count as a reason not to trim.
TEST_F(AlphaMarginTrimStatesTest, ATextureOfUnknownBoundsIsDrawnWhole) {
    const gpu::Ref<D3DTexture> texture = Picture(/*bounds_known=*/false);
    Add(texture.Get(), /*angle=*/0);
    const auto drawn = DrawnUnder(Over());
    ASSERT_EQ(drawn.size(), 1u);
    float left = 1e9f;
    for (const SBatchVertex& v : drawn[0]) left = std::min(left, v.x);
    EXPECT_NEAR(left, 16, 1e-3);
    reset_effect_list_for_testing();
}

// ---- The same pixels on the OpenGL back end.

constexpr int kScreen = 64;

// Replaces the recording device with an off-screen OpenGL one, so that the pixels themselves can
// be compared. The tests are skipped where no such device can be made.
class AlphaMarginTrimPixels : public AlphaMarginTrimStatesTest {
protected:
    void SetUp() override {
        AlphaMarginTrimStatesTest::SetUp();
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kScreen, kScreen, &why)) GTEST_SKIP() << why;
        // The base fixture's camera is set for a 64 x 32 viewport. Both halves become 32 here to
        // centre the billboard on the square screen, and the scale of 10 pixels a unit at depth 1
        // is kept.
        SEffectCamera& camera = EffectCamera();
        camera.halfWidth = camera.halfHeight = kScreen / 2;
    }
    std::vector<std::uint32_t> Frame(D3DTexture* texture, const StateList& states) {
        gpu::Device* device = d3d_app->device;
        device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF203040u, 1, 0);
        // A magnified, turned quad: its edges cross texels, where bilinear
        // sampling spreads the spark's alpha into the clear margin.
        Add(texture, /*angle=*/0.4f);
        // The states are not given back. The two frames of a pair are given the same list, so they
        // are drawn alike.
        for (const auto& [state, value] : states) Set(device, state, value, nullptr);
        UpdateAllEffects(0);
        device->BeginScene();
        g_vertexMgrs[kLayer]->Draw();
        device->EndScene();
        // Removes this frame's billboard, so that the next frame does not draw it again beneath
        // its own.
        reset_effect_list_for_testing();
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < kScreen; ++y)
            for (int x = 0; x < kScreen; ++x)
                pixels.push_back(graphics_testing::BackBufferPixel(x, y));
        return pixels;
    }
};

// Draws the same picture twice, first with unknown bounds and so whole, then with known bounds and
// so trimmed, and allows no pixel to differ. Bilinear sampling is the hard case, as the spark's
// alpha reaches past its own texels. The second list adds the colour instead of blending it over.
TEST_F(AlphaMarginTrimPixels, ATrimmedBillboardShowsTheSamePixelsAsTheWholeOne) {
    using namespace gpu;
    const StateList sampling = {{kSamplerBase + kSampMinFilter, kTexFLinear},
                                {kSamplerBase + kSampMagFilter, kTexFLinear}};
    for (const StateList& states : {Over(sampling), Over({{kRsDestBlend, kBlendOne}})}) {
        const gpu::Ref<D3DTexture> known = Picture(/*bounds_known=*/true);
        const gpu::Ref<D3DTexture> unknown = Picture(/*bounds_known=*/false);
        const std::vector<std::uint32_t> whole = Frame(unknown.Get(), states);
        const std::vector<std::uint32_t> trimmed = Frame(known.Get(), states);
        int lit = 0, differing = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (whole[i] != 0x203040u) ++lit;
            if (whole[i] != trimmed[i]) ++differing;
        }
        // Keeps two empty frames from passing as equal. The spark's 8 x 8 texels cover about 16 x
        // 16 = 256 pixels, well over the 100 asked for.
        EXPECT_GT(lit, 100) << "the spark shows";
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
