// The set-trap mark: it stays until switched off, fades in half a second
// from the fixed fade colours, and draws its shadow with a darkening blend
// that it gives back; and the swirl-and-sparks burst.
#include "effect/marks/set_trap.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"
#include "graphics/device/d3d_application.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// Takes the set-trap mark through its life: started by effect number or built directly, stepped by
// updates, and switched off with SetParam3(0). Its three quads in held are shadow, web and ring in
// that order, and the tests index them by it. Growth is checked on the curve and at rest, the fade
// by the colours part way through, and the drawing by the blend states recorded for each draw and
// read back from the device afterwards. The last test counts the swirls and sparks of the separate
// burst.
class SetTrapTest : public effect_testing::EffectDeviceTest {};

constexpr float kAt[3] = {0, 0, 10};

TEST_F(SetTrapTest, ATrapNeverSwitchedOffStaysAtFullSize) {
    CEffect* handed = StartEffect(278, kAt, 2.0f);
    auto* trap = dynamic_cast<efEffect::CSetTrap*>(handed);
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(Listed<efEffect::CSetTrap>().size(), 1u) << "handed back registered";
    UpdateAllEffects(0);
    // Five seconds in all, ten times the length of the fade, so a trap that ended by itself would
    // be gone by the check below.
    for (int i = 0; i < 10; ++i) UpdateAllEffects(0.5);
    ASSERT_EQ(Listed<efEffect::CSetTrap>().size(), 1u);
    // For size 2 these are factors of 1, 0.8 and 1.2.
    const float reach[3] = {2.0f, 1.6f, 2.4f};  // shadow, web, ring
    ASSERT_EQ(trap->held.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(trap->held[i]->halfSize[0], reach[i]);
        EXPECT_FLOAT_EQ(trap->held[i]->halfSize[1], reach[i]);
    }
    EXPECT_EQ(trap->held[0]->layer, 6);
}

TEST_F(SetTrapTest, TheQuadsGrowToFullSizeInThreeTenths) {
    EXPECT_FLOAT_EQ(CurveTrapGrow(0), 0);
    // A quarter of the way to 0.15 already gives half the size, as a square root does; from 0.15
    // on the value stays at 1.
    EXPECT_FLOAT_EQ(CurveTrapGrow(0.0375), 0.5f);
    EXPECT_FLOAT_EQ(CurveTrapGrow(0.15), 1);
    EXPECT_FLOAT_EQ(CurveTrapGrow(0.9), 1);
}

TEST_F(SetTrapTest, SwitchingOffFadesFromTheFixedColoursAndOnlyZeroCounts) {
    auto* trap = new efEffect::CSetTrap(kAt, 1.0f);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);
    trap->SetParam3(200);
    UpdateAllEffects(0.1);
    EXPECT_EQ(trap->fadeDuration, 0) << "a non-zero alpha changes nothing";
    // Both the base and the current colour are overwritten with an arbitrary value, so a fade that
    // started from the quads' own colours would miss the numbers below.
    for (auto& quad : trap->held) quad->param.colour = quad->colour = 0x11223344;

    trap->SetParam3(0);
    UpdateAllEffects(0.25);
    // Half way: alphas 0x64 and 0xc8 halved, whatever the quads had.
    EXPECT_EQ(trap->held[0]->colour, 0x32ffffffu);
    EXPECT_EQ(trap->held[1]->colour, 0x646464c8u);
    EXPECT_EQ(trap->held[2]->param.colour, 0x646464c8u);
    EXPECT_FLOAT_EQ(trap->held[1]->startAlpha, 100 / 255.0f);

    trap->SetParam3(7);  // mid-fade: no-op
    // A restart here would leave three quarters of the alpha after the next step, 75 in place of
    // the 25 expected.
    trap->SetParam3(0);  // restarts nothing
    UpdateAllEffects(0.125);
    ASSERT_EQ(Listed<efEffect::CSetTrap>().size(), 1u);
    EXPECT_EQ(trap->held[0]->colour >> 24, 25u);  // 0x64 x 0.25
    UpdateAllEffects(0.125);
    EXPECT_TRUE(Listed<efEffect::CSetTrap>().empty()) << "ends when the fade has run";
}

TEST_F(SetTrapTest, TheShadowDarkensAndEveryStateComesBack) {
    gpu::Device* device = d3d_app->device;
    gpu::Matrix moved = gpu::MatrixIdentity();
    // The shift of 5 tells the caller's world matrix apart from the identity the quads are drawn
    // with, so the final check can see that it was put back.
    moved.m[3][0] = 5;
    device->SetTransform(gpu::kTsWorld, &moved);
    device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    efEffect::CSetTrap trap(kAt, 1.0f);
    trap.Update(0.5);
    // Drops earlier records so that the three draws counted below come from this one Draw().
    backend_->ClearRecords();
    device->BeginScene();
    EXPECT_TRUE(trap.Draw());
    device->EndScene();
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 3u);
    // Zero with inverse source colour leaves the target multiplied by one minus the source, so a
    // bright shadow texel darkens most. The web and the ring use ordinary alpha blending.
    const std::uint32_t expected[3][2] = {{gpu::kBlendZero, gpu::kBlendInvSrcColor},
                                          {gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha},
                                          {gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].state.render[gpu::kRsSrcBlend], expected[i][0]);
        EXPECT_EQ(draws[i].state.render[gpu::kRsDestBlend], expected[i][1]);
        EXPECT_EQ(draws[i].state.world.m[3][0], 0) << "drawn with the world at identity";
    }
    std::uint32_t src = 0, dest = 0;
    device->GetRenderState(gpu::kRsSrcBlend, &src);
    device->GetRenderState(gpu::kRsDestBlend, &dest);
    EXPECT_EQ(src, std::uint32_t(gpu::kBlendSrcAlpha));
    EXPECT_EQ(dest, std::uint32_t(gpu::kBlendInvSrcAlpha));
    gpu::Matrix world;
    device->GetTransform(gpu::kTsWorld, &world);
    EXPECT_EQ(world.m[3][0], 5);
}

TEST_F(SetTrapTest, TheBurstMakesOneSwirlPerTenthAndAlwaysTwentySparks) {
    struct Case {
        double duration;
        std::size_t swirls;
    };
    // One swirl comes for each whole tenth of a second: 0.35 gives three and 0.05 gives none,
    // while the sparks do not depend on the duration.
    for (const Case c : {Case{0.05, 0}, Case{0.1, 1}, Case{0.35, 3}}) {
        SCOPED_TRACE(c.duration);
        reset_effect_list_for_testing();
        SpawnWindSwirlBurst(kAt, 8.0f, c.duration);
        std::size_t sparks = 0;
        std::vector<double> swirlStarts;
        for (CBillboard* b : Particles(5)) {
            // The swirls are quads; the sparks plain billboards.
            if (dynamic_cast<CPrimitive*>(b) != nullptr) {
                EXPECT_EQ(b->param.colour, 0xa06464c8u);
                swirlStarts.push_back(b->time);
            } else if ((b->param.colour & 0xffffffu) == 0x6464c8u) {
                ++sparks;
            }
        }
        EXPECT_EQ(sparks, 20u);
        ASSERT_EQ(swirlStarts.size(), c.swirls);
        for (std::size_t i = 0; i < c.swirls; ++i) EXPECT_DOUBLE_EQ(swirlStarts[i], -0.1 * i);
    }
}

}  // namespace
