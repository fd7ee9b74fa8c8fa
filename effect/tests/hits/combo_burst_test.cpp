// The combo burst: everything one long update owes, and the colours built
// from colour A's alpha.
#include "effect/hits/combo_burst.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

using effect_testing::Particles;

class ComboBurstTest : public effect_testing::PinnedEffectTest {
protected:
    ComboBurstTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({8, 6, 7, 5})) {}
};

std::vector<CEffectModel*> Models() {
    std::vector<CEffectModel*> out;
    for (CEffect* effect : g_effects)
        if (auto* model = dynamic_cast<CEffectModel*>(effect)) out.push_back(model);
    return out;
}

bool Alive(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

const float kAt[3] = {0, 0, 10};

// After the first update (the flash ring), one 0.5 s update: 25 streaks,
// all four tall columns with their pops and all three flat rings with their
// wide columns, and the end.
TEST_F(ComboBurstTest, OneLongUpdateMakesEverythingAndEnds) {
    auto* combo = new efEffect::CCombo(kAt, 2, 0x64c86432, 0x78c83232, 1, 5);
    UpdateAllEffects(0);
    ASSERT_EQ(Particles(5).size(), 1u);
    EXPECT_TRUE(g_soundThrottle.contains("ef802"));
    UpdateAllEffects(0.5);
    EXPECT_FALSE(Alive(combo));
    std::size_t streaks = 0, pops = 0, flatRings = 0;
    for (const CBillboard* particle : Particles(5)) {
        if (particle->positionChannel.tween == &TweenVec3To)
            ++streaks;
        else if (particle->sizeChannel.curve == &EaseRoot4)
            ++pops;
        else if (particle->sizeChannel.tween == &TweenVec2To)
            ++flatRings;
    }
    EXPECT_EQ(streaks, 25u);
    EXPECT_EQ(pops, 4u);
    EXPECT_EQ(flatRings, 3u);
    std::size_t tall = 0, wide = 0;
    for (const CEffectModel* model : Models()) {
        EXPECT_EQ(model->layer, 5);
        if (model->param.scale[1] == 4 * 2.0f)
            ++tall;
        else if (model->param.scale[1] == 2 * 2.0f)
            ++wide;
    }
    EXPECT_EQ(tall, 4u);
    EXPECT_EQ(wide, 3u);
}

// Colour A with alpha 0x64: tall columns of alpha 80 at their bottom ring
// and 0 at the top, a flash ring of alpha 255; colour B 0x78: wide columns
// of 0.625 x 120 = 75.
TEST_F(ComboBurstTest, ColoursComeFromTheAlphasOfAAndB) {
    new efEffect::CCombo(kAt, 1, 0x64c86432, 0x78c83232, 0, 2);
    UpdateAllEffects(0);
    const std::vector<CBillboard*> flash = Particles(2);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0]->param.colour, 0xffc86432u);
    EXPECT_DOUBLE_EQ(flash[0]->life, 0.7);
    EXPECT_FALSE(g_soundThrottle.contains("ef802")) << "sound off";
    UpdateAllEffects(0.1);
    const std::vector<CEffectModel*> models = Models();
    ASSERT_EQ(models.size(), 2u) << "a ring at 0.07 s and a column at 0.1 s";
    for (const CEffectModel* model : models) {
        const bool isTall = model->param.scale[1] == 4.0f;
        EXPECT_EQ(model->param.bottomColour, isTall ? 0x50c86432u : 0x4bc83232u);
        EXPECT_EQ(model->param.topColour, isTall ? 0x00c86432u : 0x00c83232u);
        EXPECT_EQ(model->layer, 2);
        EXPECT_FLOAT_EQ(model->param.position[1], kAt[1] + 0.3f);
    }
    EXPECT_EQ(ScaleAlpha(0xff102030, 2), 0xff102030u) << "clamped to 255";
}

// With its update group masked the burst gets no time: the first update
// still lays the flash ring, nothing follows.
TEST_F(ComboBurstTest, AMaskedGroupWaitsAfterTheFlashRing) {
    auto* combo = new efEffect::CCombo(kAt, 1, 0x64c86432, 0x78c83232, 1, 5);
    vessik::core::effect_group_selector() = 2;
    UpdateAllEffects(0.5);
    UpdateAllEffects(0.5);
    EXPECT_TRUE(Alive(combo));
    EXPECT_EQ(Particles(5).size(), 1u);
    EXPECT_TRUE(Models().empty());
    vessik::core::effect_group_selector() = -1;
}

}  // namespace
