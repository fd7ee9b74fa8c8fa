// Wholly transparent billboards on the recording device: left out of the
// batch (and a lone draw) only where the states make their fragments leave
// the target, its depth and its stencil as they were.
#include "effect/engine/zero_alpha_cull.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/engine/billboard_state_lists.h"

namespace {

// Draws billboards of chosen alpha under lists of device states and tells from the vertex counts
// whether the transparent ones were submitted. CountsUnder sets a list, runs one zero-length
// frame, records the draws made by the given callable and puts the states back. Cases pairs each
// list with the expected answer for the batch; the other tests cover billboards without a depth
// test and a billboard drawn alone. The billboards outlive each CountsUnder call, so one set
// serves a whole table of states.
constexpr std::int32_t kLayer = 5;
using effect_testing::kStageBase;
using effect_testing::Over;
using effect_testing::StateList;

class ZeroAlphaCullTest : public effect_testing::EffectDeviceTest {
protected:
    // The top byte of the colour is the alpha: 0x00FFFFFF is wholly transparent white and
    // 0x01FFFFFF has an alpha of 1 in 255.
    CBillboard* Add(std::uint32_t colour, std::uint8_t zEnable, D3DTexture* texture) {
        SBillboardParam param;
        const float position[3] = {0, 0, 1};
        const float size[2] = {1, 1};
        const float rect[4] = {0, 0, 1, 1};
        SBillboardParam::Set(param, 0, position, size, colour, rect);
        auto* billboard = new CBillboard(10, param, kLayer);
        billboard->texture = gpu::Ref<D3DTexture>::Share(texture);
        billboard->zEnable = zEnable;
        return CVertexMgr::Register(billboard);
    }
    // Sets the states, runs `draw`, and gives the states back; the vertex
    // counts of the draws it made.
    template <typename Draw>
    std::vector<std::uint32_t> CountsUnder(const StateList& states, Draw&& draw) {
        gpu::Device* device = d3d_app->device;
        StateList kept;
        for (const auto& [state, value] : states) {
            std::uint32_t was = 0;
            // One list carries both kinds of state: keys from kStageBase up are texture stage
            // states of stage 0, shifted by that base, and lower keys are render states. The
            // restoring loop has to split them in the same way.
            if (state >= kStageBase) {
                device->GetTextureStageState(0, state - kStageBase, &was);
                device->SetTextureStageState(0, state - kStageBase, value);
            } else {
                device->GetRenderState(state, &was);
                device->SetRenderState(state, value);
            }
            kept.emplace_back(state, was);
        }
        UpdateAllEffects(0);
        backend_->ClearRecords();
        device->BeginScene();
        draw();
        device->EndScene();
        // Undone in reverse, so that a state listed twice ends with its original value, which was
        // kept first.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            if (it->first >= kStageBase)
                device->SetTextureStageState(0, it->first - kStageBase, it->second);
            else
                device->SetRenderState(it->first, it->second);
        }
        std::vector<std::uint32_t> counts;
        for (const gpu::RecordedDraw& recorded : backend_->draws())
            counts.push_back(recorded.call.vertex_count);
        return counts;
    }
};

struct Case {
    const char* name;
    StateList states;
    bool left_out;  // whether the transparent billboard is left out
};

// Over and adding blends with no depth write, and the alpha test, hide a
// transparent fragment; every other way it could leave a mark keeps it.
std::vector<Case> Cases() {
    using namespace gpu;
    constexpr std::uint32_t kStage = kStageBase;
    // With a source alpha of 0, over gives source * 0 + target * 1, adding gives the same sum, and
    // the reversed subtraction gives target - 0, so the target stays. Plain subtraction gives 0 -
    // target, and the minimum ignores the blend factors, so those must be drawn. In the first
    // alpha test case 0 >= 8 fails, which discards the fragment before it can write colour or
    // depth.
    return {
        {"over", Over(), true},
        {"adding", Over({{kRsDestBlend, kBlendOne}}), true},
        {"taking away from the target", Over({{kRsBlendOp, kBlendOpRevSubtract}}), true},
        {"the alpha test drops alpha 0 while depth is written",
         Over({{kRsAlphaBlendEnable, 0},
               {kRsZWriteEnable, 1},
               {kRsAlphaTestEnable, 1},
               {kRsAlphaFunc, kCmpGreaterEqual},
               {kRsAlphaRef, 8}}),
         true},
        {"the alpha of the texture alone",
         Over({{kStage + kTssAlphaOp, kTopSelectArg1}, {kStage + kTssAlphaArg1, kTaTexture}}),
         false},
        {"the diffuse alpha complemented",
         Over({{kStage + kTssAlphaArg2, kTaCurrent | kTaComplement}}), false},
        {"the texture's alpha added", Over({{kStage + kTssAlphaOp, kTopAdd}}), false},
        {"blending off", Over({{kRsAlphaBlendEnable, 0}}), false},
        {"the source colour counted whole", Over({{kRsSrcBlend, kBlendOne}}), false},
        {"the target darkened", Over({{kRsDestBlend, kBlendSrcAlpha}}), false},
        {"the smaller of the two kept", Over({{kRsBlendOp, kBlendOpMin}}), false},
        {"subtracting the target", Over({{kRsBlendOp, kBlendOpSubtract}}), false},
        {"the depth written under the depth test", Over({{kRsZWriteEnable, 1}}), false},
        {"the stencil", Over({{kRsStencilEnable, 1}}), false},
        {"the target's alpha replaced",
         Over({{kRsSeparateAlphaBlendEnable, 1}, {kRsDestBlendAlpha, kBlendZero}}), false},
        {"an alpha test that lets alpha 0 through",
         Over({{kRsAlphaBlendEnable, 0},
               {kRsAlphaTestEnable, 1},
               {kRsAlphaFunc, kCmpEqual},
               {kRsAlphaRef, 0}}),
         false},
    };
}

TEST_F(ZeroAlphaCullTest, ATransparentBillboardIsLeftOutOfTheBatchOnlyWhereItCannotShow) {
    // Transparent, then barely visible, then opaque, all depth-tested.
    const gpu::Ref<D3DTexture> texture(new D3DTexture);
    Add(0x00FFFFFFu, /*zEnable=*/1, texture.Get());
    // The smallest alpha above 0 must still be drawn, which pins the rule to exactly 0.
    Add(0x01FFFFFFu, /*zEnable=*/1, texture.Get());
    Add(0xFFFFFFFFu, /*zEnable=*/1, texture.Get());
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto counts = CountsUnder(c.states, [] { g_vertexMgrs[kLayer]->Draw(); });
        // Two quads make 8 vertices when the transparent one is left out, three make 12 when it
        // stays.
        EXPECT_EQ(counts, (std::vector<std::uint32_t>{c.left_out ? 8u : 12u}));
    }
    reset_effect_list_for_testing();
}

TEST_F(ZeroAlphaCullTest, WithoutTheDepthTestADepthWriteCannotShowATransparentBillboard) {
    const gpu::Ref<D3DTexture> texture(new D3DTexture);
    Add(0x00FFFFFFu, /*zEnable=*/0, texture.Get());
    Add(0xFFFFFFFFu, /*zEnable=*/0, texture.Get());
    const StateList writing_depth =
        Over({{gpu::kRsDestBlend, gpu::kBlendOne}, {gpu::kRsZWriteEnable, 1}});
    // Depth is not written while the depth test is off, so the write state does not keep the
    // transparent quad: only the opaque one's 4 vertices remain.
    EXPECT_EQ(CountsUnder(writing_depth, [] { g_vertexMgrs[kLayer]->Draw(); }),
              (std::vector<std::uint32_t>{4}));
    reset_effect_list_for_testing();
}

TEST_F(ZeroAlphaCullTest, ALoneTransparentBillboardSkipsItsDrawButSetsItsStates) {
    const gpu::Ref<D3DTexture> texture(new D3DTexture);
    CBillboard* transparent = Add(0x00FFFFFFu, /*zEnable=*/1, texture.Get());
    CBillboard* opaque = Add(0xFFFFFFFFu, /*zEnable=*/1, texture.Get());
    const StateList over = Over();
    EXPECT_TRUE(CountsUnder(over, [&] { transparent->DrawAlone(); }).empty());
    // Checked before the opaque billboard is drawn, since that draw would set the same format and
    // texture and hide a missing set here.
    EXPECT_EQ(d3d_app->device->state().fvf, CBillboard::kFvf);
    EXPECT_EQ(d3d_app->device->state().textures[0], texture->texture.Get());
    EXPECT_EQ(CountsUnder(over, [&] { opaque->DrawAlone(); }), (std::vector<std::uint32_t>{4}));
    reset_effect_list_for_testing();
}

}  // namespace
