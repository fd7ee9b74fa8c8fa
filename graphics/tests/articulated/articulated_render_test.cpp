/*
 * Checks the device states, vertices and clears that drawing a figure produces, by reading the
 * calls the test back end records instead of pixels. A test builds a player, constructs a
 * preprocess, which captures device state, and passes it to Draw. The preprocess puts the state
 * back when it goes out of scope, which is why many tests hold it in an inner block and look at
 * the device afterwards. Recorded draws keep the state they were issued with, so they can be
 * inspected at any later point. The number of draws tells which path ran: one per part when flat,
 * two per part with stencil composition or an alpha reference.
 */
#include "graphics/articulated/articulated_render.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/tests/articulated/articulated_fixture.h"

using namespace articulated;
using namespace articulated_testing;

namespace {

class ArticulatedDrawing : public ArticulatedTest {
protected:
    // The base fixture goes first because Device() dereferences the application's device; TearDown
    // runs in the opposite order, so the scene is closed before the base takes its state down.
    void SetUp() override {
        ArticulatedTest::SetUp();
        Device().BeginScene();
    }
    void TearDown() override {
        Device().EndScene();
        ArticulatedTest::TearDown();
    }
    // Parts "mix", "add", "sub" and "mul", in that draw order, at (20, 10).
    std::shared_ptr<CArticulated> Make() {
        std::string parts, animes;
        int index = 0;
        for (const char* blend : {"mix", "add", "sub", "mul"}) {
            parts += Part(blend, index, -1, Tag("alphaBlendType", blend));
            // The PRIO key equals the part's index and the pack sorts by "prio", so draw i belongs
            // to the i-th blend name. The tests below rely on that to match recorded draws with
            // modes.
            animes += PartAnime(blend, Attribute("PRIO", Key(0, std::to_string(index))));
            ++index;
        }
        auto player = Player(parts, Anime("a", 10, 1, animes));
        EXPECT_NE(player, nullptr);
        player->screen_position = {20, 10, 0.5f};
        // A step of zero starts the pending default motion without moving its clock, which leaves
        // the figure at frame 0.
        player->Advance(0);
        return player;
    }
    gpu::Device& Device() { return *d3d_app->device; }
    std::uint32_t Rs(std::size_t draw, std::uint32_t state) const {
        // at() throws for a draw that was not recorded, so a missing draw fails the test instead
        // of reading past the end.
        return backend_->draws().at(draw).state.render[state];
    }
};

TEST_F(ArticulatedDrawing, EachPartDrawsWithTheBlendStatesOfItsMode) {
    const auto player = Make();
    {
        CRenderPreprocess p(CurrentDeviceCamera(), 0);
        // Without stencil composition each part is drawn once, straight to the target, which gives
        // the four draws expected here.
        p.stencil_composition = false;
        player->Draw(p, {});
    }
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 4u);
    using namespace gpu;
    // Rows follow the draw order mix, add, sub, mul. Subtracting takes source times alpha from the
    // destination, hence the reversed operation; multiplying drops the source term and scales the
    // destination by the source colour.
    const struct {
        std::uint32_t op, src, dest, separate;
    } expected[] = {
        {kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha, 0},
        {kBlendOpAdd, kBlendSrcAlpha, kBlendOne, 0},
        {kBlendOpRevSubtract, kBlendSrcAlpha, kBlendOne, 1},
        {kBlendOpAdd, kBlendZero, kBlendSrcColor, 1},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Rs(i, kRsBlendOp), expected[i].op) << i;
        EXPECT_EQ(Rs(i, kRsSrcBlend), expected[i].src) << i;
        EXPECT_EQ(Rs(i, kRsDestBlend), expected[i].dest) << i;
        EXPECT_EQ(Rs(i, kRsSeparateAlphaBlendEnable), expected[i].separate) << i;
        EXPECT_EQ(draws[i].call.fvf, kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
        // 16 bytes of transformed position, 4 of diffuse colour and 8 of one texture coordinate
        // pair make 28. The 6 indices are the two triangles of a quad.
        EXPECT_EQ(draws[i].call.vertex_stride, 28u);
        EXPECT_EQ(draws[i].call.index_count, 6u);
        EXPECT_NE(draws[i].state.textures[0], nullptr);
    }
    // Only the multiplying part blends toward white on stage 1.
    EXPECT_EQ(draws[2].state.stage[1][kTssColorOp], kTopDisable);
    // The multiplying blend does not use source alpha, so the colour itself must fade: at alpha 0
    // it becomes the white texture factor, and multiplying by white leaves the background as it
    // was.
    EXPECT_EQ(draws[3].state.stage[1][kTssColorOp], kTopBlendCurrentAlpha);
    EXPECT_EQ(draws[3].state.stage[1][kTssAlphaOp], kTopSelectArg1);
    EXPECT_EQ(draws[3].state.render[kRsTextureFactor], 0xFFFFFFFFu);
    // The vertices are the figure's: an 8 x 8 quad centred on (20, 10),
    // snapped to pixel centres under point filtering.
    float x0 = 0;
    // The recorded vertices are raw bytes, and x is the first float of a vertex, so copying one
    // float from the start reads the first corner.
    std::memcpy(&x0, draws[0].vertices.data(), sizeof x0);
    // The left edge is 20 - 4 = 16, less the half pixel that lines texels up with pixels for
    // transformed vertices.
    EXPECT_FLOAT_EQ(x0, 15.5f);
}

TEST_F(ArticulatedDrawing, PartsOfEqualModeLeaveTheStatesAlone) {
    // Two mixing parts over one cell map, drawn twice through one preprocess.
    const std::string mix = Tag("alphaBlendType", "mix");
    const auto player = Player(Part("a", 0, -1, mix) + Part("b", 1, -1, mix),
                               Anime("a", 10, 1, PartAnime("a", "") + PartAnime("b", "")));
    ASSERT_NE(player, nullptr);
    player->screen_position = {20, 10, 0.5f};
    player->Advance(0);
    using namespace gpu;
    // The preprocess must outlive both Draw calls, since it is what remembers the states already
    // set; a new one would have nothing to compare with.
    CRenderPreprocess p(CurrentDeviceCamera(), 0);
    p.stencil_composition = false;
    player->Draw(p, {});
    // Values no part uses: any blend, addressing, filter or stage-1 state
    // drawing sets again overwrites one of them.
    const std::pair<std::uint32_t, std::uint32_t> render[] = {{kRsSrcBlend, kBlendDestColor},
                                                              {kRsDestBlend, kBlendZero},
                                                              {kRsBlendOp, kBlendOpMax},
                                                              {kRsSeparateAlphaBlendEnable, 1}};
    // These changes go straight to the device, behind the preprocess's back. It still takes the
    // mix states to be in force, so the second Draw should set nothing and the odd values should
    // survive.
    for (const auto& [state, value] : render) Device().SetRenderState(state, value);
    Device().SetSamplerState(0, kSampAddressU, kTAddressBorder);
    Device().SetSamplerState(0, kSampMagFilter, kTexFAnisotropic);
    Device().SetTextureStageState(1, kTssColorOp, kTopModulate);
    player->Draw(p, {});
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 4u);
    // Draw 1 shows that the first round really did set the mix states. Without this, the loop
    // below would also pass if blending were never set at all.
    EXPECT_EQ(Rs(1, kRsDestBlend), kBlendInvSrcAlpha);
    for (std::size_t i = 2; i < 4; ++i) {
        for (const auto& [state, value] : render) EXPECT_EQ(Rs(i, state), value) << i;
        EXPECT_EQ(draws[i].state.sampler[0][kSampAddressU], kTAddressBorder) << i;
        EXPECT_EQ(draws[i].state.sampler[0][kSampMagFilter], kTexFAnisotropic) << i;
        EXPECT_EQ(draws[i].state.stage[1][kTssColorOp], kTopModulate) << i;
    }
}

TEST_F(ArticulatedDrawing, TheStencilPathWritesDepthFirstThenDrawsWithStrictDepth) {
    const auto player = Make();
    // A looser comparison is set beforehand, so the strict one found in the first pass must come
    // from the drawing code and not from the device's earlier state.
    Device().SetRenderState(gpu::kRsZFunc, gpu::kCmpLessEqual);
    {
        // The rectangle is left, top, right, bottom. The stencil clear checked below reaches from
        // 8 to 32, two pixels beyond 10 and 30 on either side.
        detail::CRenderPreprocess3D p(CurrentDeviceCamera(), {10, 0, 30, 20}, 0);
        player->Draw(p, {});
    }
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 8u);
    using namespace gpu;
    for (std::size_t i = 0; i < 4; ++i) {
        // Pass 1, in reverse order: stencil and depth only, with mix states.
        EXPECT_EQ(Rs(i, kRsColorWriteEnable), 0u);
        EXPECT_EQ(Rs(i, kRsZFunc), kCmpLess);
        EXPECT_EQ(Rs(i, kRsStencilPass), kStencilOpReplace);
        // The reference is 1 for the first figure after a clear; 0 is what the clear leaves, so it
        // cannot mark a figure.
        EXPECT_EQ(Rs(i, kRsStencilRef), 1u);
        EXPECT_EQ(Rs(i, kRsDestBlend), kBlendInvSrcAlpha);
        // Pass 2, in order, where the stencil holds this figure's reference.
        // Every part blends where the figure passed, the back one included.
        EXPECT_EQ(Rs(i + 4, kRsStencilFunc), kCmpEqual);
        EXPECT_EQ(Rs(i + 4, kRsStencilPass), kStencilOpKeep);
        // Depth was settled when the first pass marked the stencil. Testing it again would reject
        // parts lying behind depth the figure itself has just written.
        EXPECT_EQ(Rs(i + 4, kRsZEnable), 0u);
        EXPECT_EQ(Rs(i + 4, kRsColorWriteEnable), 0xFu);
    }
    // Draw 7 is the multiplying part in the second pass. It has its own blend here, while the
    // first pass used the mix states for it, as for the others.
    EXPECT_EQ(Rs(7, kRsDestBlend), kBlendSrcColor);
    ASSERT_EQ(backend_->clears().size(), 1u);
    EXPECT_EQ(backend_->clears()[0].flags, kClearStencil);
    EXPECT_EQ(backend_->clears()[0].rects.at(0).left, 8);
    EXPECT_EQ(backend_->clears()[0].rects.at(0).right, 32);
}

TEST_F(ArticulatedDrawing, ASilhouetteWithoutRectangleTintsEachPixelOnce) {
    const auto player = Make();
    // The tint is about half transparent, so overlapping parts would show: two layers would cover
    // about three quarters of the background instead of half.
    player->silhouette = 0x80FF0000;
    {
        CRenderPreprocess p(CurrentDeviceCamera(), 0);  // composes, but has no rectangle
        player->Draw(p, {1, 2, 3});
    }
    // The filter lets three of the four parts through. Three draws mark the stencil and three more
    // lay the tint, since without a rectangle no single quad can cover the figure.
    ASSERT_EQ(backend_->draws().size(), 6u);
    using namespace gpu;
    for (std::size_t i = 3; i < 6; ++i) {
        // The first part to reach a pixel zeroes its stencil: later parts
        // fail the equal test there.
        EXPECT_EQ(Rs(i, kRsStencilPass), kStencilOpZero) << i;
        EXPECT_EQ(Rs(i, kRsTextureFactor), 0x80FF0000u) << i;
        // Colour and alpha both come from the texture factor instead of the texture, so the parts
        // give only the shape and the tint gives its look.
        EXPECT_EQ(backend_->draws()[i].state.stage[0][kTssColorArg1], kTaTFactor) << i;
        EXPECT_EQ(backend_->draws()[i].state.stage[0][kTssAlphaArg1], kTaTFactor) << i;
    }
}

TEST_F(ArticulatedDrawing, TheStencilReferenceWrapsAfter255Figures) {
    // This format has 8 stencil bits, so references 1 to 255 fit and the 256th figure needs a
    // fresh start.
    d3d_app->present_parameters.auto_depth_stencil_format = gpu::kFmtD24S8;
    detail::CRenderPreprocess3D p(CurrentDeviceCamera(), {0, 0, 4, 4}, 0);
    for (int i = 0; i < 255; ++i) p.Begin();
    EXPECT_EQ(p.stencil_counter(), 255u);
    EXPECT_EQ(backend_->clears().size(), 1u);
    // The return to 1 has to come with a second clear. Otherwise pixels still marked 1 by the
    // first figure would pass the equal test of this one.
    p.Begin();
    EXPECT_EQ(p.stencil_counter(), 1u);
    EXPECT_EQ(backend_->clears().size(), 2u);
}

TEST_F(ArticulatedDrawing, AnAlphaReferenceDrawsTwiceWithTheReversedFunction) {
    const auto player = Make();
    Device().SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
    Device().SetRenderState(gpu::kRsAlphaRef, 3);
    {
        // With a reference of 128 and greater-equal, a pixel of alpha 200 passes in the first draw
        // and writes depth. One of alpha 50 passes only in the second, under less, and leaves
        // depth alone, so faint edges do not hide what is drawn behind them later.
        CRenderPreprocess p(CurrentDeviceCamera(), 128);
        p.stencil_composition = false;
        player->Draw(p, {1});  // the mix part alone
    }
    ASSERT_EQ(backend_->draws().size(), 2u);
    using namespace gpu;
    EXPECT_EQ(Rs(0, kRsAlphaRef), 128u);
    EXPECT_EQ(Rs(0, kRsZWriteEnable), 1u);
    EXPECT_EQ(Rs(1, kRsAlphaFunc), kCmpLess);
    EXPECT_EQ(Rs(1, kRsZWriteEnable), 0u);
    std::uint32_t value = 0;
    // The preprocess is gone by now, so the device must hold the 3 set before it was built, not
    // the 128 used for drawing.
    Device().GetRenderState(kRsAlphaRef, &value);
    EXPECT_EQ(value, 3u);
}

TEST_F(ArticulatedDrawing, ThePreprocessRestoresWhatItCaptured) {
    const auto player = Make();
    using namespace gpu;
    const std::pair<std::uint32_t, std::uint32_t> states[] = {
        {kRsZFunc, kCmpGreater},    {kRsCullMode, kCullCw},         {kRsStencilEnable, 1},
        {kRsColorWriteEnable, 0x7}, {kRsTextureFactor, 0x12345678}, {kRsSrcBlend, kBlendOne}};
    // All of this is set before the preprocess is built, because only values present at its
    // construction can be captured and put back.
    for (const auto& [state, value] : states) Device().SetRenderState(state, value);
    Device().SetSamplerState(0, kSampAddressU, kTAddressBorder);
    Device().SetTextureStageState(1, kTssColorOp, kTopModulate);
    Device().SetFVF(kFvfXyz);
    {
        detail::CRenderPreprocess3D p(CurrentDeviceCamera(), {10, 0, 30, 20}, 0);
        // The silhouette adds its own texture factor and stage states to what the stencil path
        // changes, so the restore is tested over more of the device.
        player->silhouette = 0x80FF0000;
        player->Draw(p, {});
    }
    for (const auto& [state, value] : states) {
        std::uint32_t now = 0;
        Device().GetRenderState(state, &now);
        EXPECT_EQ(now, value) << state;
    }
    std::uint32_t now = 0;
    Device().GetSamplerState(0, kSampAddressU, &now);
    EXPECT_EQ(now, kTAddressBorder);
    Device().GetTextureStageState(1, kTssColorOp, &now);
    EXPECT_EQ(now, kTopModulate);
    Device().GetFVF(&now);
    EXPECT_EQ(now, kFvfXyz);
    // The silhouette replaced the second pass by one quad over the rectangle.
    ASSERT_EQ(backend_->draws().size(), 5u);
    // Index 4 follows the four first-pass draws. One quad can do the tinting because this
    // preprocess has a rectangle and the stencil already holds the figure's shape.
    EXPECT_EQ(backend_->draws()[4].call.type, PrimitiveType::kTriangleFan);
}

TEST_F(ArticulatedDrawing, BoundsAndDrawingHonourTheFilter) {
    const auto player = Make();
    const auto all = player->GetBounds(nullptr, {});
    // The parts span 4 to either side of (20, 10), and bounds add half a pixel: 20 - 4 + 0.5 =
    // 16.5 and 20 + 4 + 0.5 = 24.5.
    EXPECT_EQ(all, (std::array<float, 4>{16.5f, 6.5f, 24.5f, 14.5f}));
    // Move the add part (blend id 2) away; the others stay on (20, 10).
    player->draw_list[1]->vertices[0].x = 100;
    // Element 2 is the right edge. The moved corner at 100 gives 100.5 while its part is in the
    // filter, and has no effect once the filter leaves that part out.
    EXPECT_EQ(player->GetBounds(nullptr, {2})[2], 100.5f);
    EXPECT_EQ(player->GetBounds(nullptr, {1, 3})[2], 24.5f);
    // No part in the filter: the figure's position.
    EXPECT_EQ(player->GetBounds(nullptr, {7}), (std::array<float, 4>{20.5f, 10.5f, 20.5f, 10.5f}));
    {
        CRenderPreprocess p(CurrentDeviceCamera(), 0);
        p.stencil_composition = false;
        player->Draw(p, {2, 3});
    }
    EXPECT_EQ(backend_->draws().size(), 2u);
}

TEST_F(ArticulatedDrawing, AnInvisibleFigureDrawsNothingButCallsItsHook) {
    const auto player = Make();
    int calls = 0;
    player->opacity = 0;
    player->hook_user = &calls;
    // The hook runs even for a figure with opacity 0, and drawable is passed by reference, so the
    // hook has the last word. The second call turns drawing on although the opacity is still 0.
    player->draw_hook = [](CArticulated&, bool& drawable, part_filter_t&, void* user) {
        int& count = *static_cast<int*>(user);
        ++count;
        if (count == 2) drawable = true;
    };
    for (int i = 0; i < 2; ++i) {
        CRenderPreprocess p(CurrentDeviceCamera(), 0);
        p.stencil_composition = false;
        player->Draw(p, {});
        // The back end keeps counting across the loop: nothing is recorded in the first round,
        // then all four parts in the second.
        EXPECT_EQ(backend_->draws().size(), i == 0 ? 0u : 4u);
    }
    EXPECT_EQ(calls, 2);
}

}  // namespace
