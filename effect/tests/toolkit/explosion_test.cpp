// Explosions: the puff scale and duration that SpawnExplosion derives from
// its size, the growing ring of a CExplode and its end.
#include "effect/toolkit/explosion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/smoke_effects.h"

namespace {

using effect_testing::Particles;

class ExplosionTest : public effect_testing::PinnedEffectTest {
protected:
    ExplosionTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({9, 8, 7, 6})) {}
};

template <typename T>
std::vector<T*> EffectsOf() {
    std::vector<T*> out;
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<T*>(effect)) out.push_back(found);
    return out;
}

const float kAt[3] = {1, 0, 10};

TEST_F(ExplosionTest, TheStandardExplosionScalesItsPuffsAndDurationBySize) {
    struct Case {
        float size, puffScale;
        double duration;
    };
    for (const Case& c : {Case{4, 3.8f, 0.4}, Case{8, 5.6f, 0.8}, Case{20, 6.5f, 0.8}}) {
        SCOPED_TRACE(c.size);
        reset_effect_list_for_testing();
        SpawnExplosion(kAt, 0xc8c85032, c.size);
        const auto explodes = EffectsOf<efEffect::CExplode>();
        ASSERT_EQ(explodes.size(), 1u);
        EXPECT_FLOAT_EQ(explodes[0]->puffScale, c.puffScale);
        EXPECT_DOUBLE_EQ(explodes[0]->duration, c.duration);
        EXPECT_EQ(explodes[0]->outerRadius, c.size);
        EXPECT_EQ(explodes[0]->ball, 0);
        const auto smokes = EffectsOf<efEffect::CSmoke>();
        ASSERT_EQ(smokes.size(), 2u);
        for (const efEffect::CSmoke* smoke : smokes) {
            EXPECT_EQ(smoke->time, 0.2);
            EXPECT_FLOAT_EQ(smoke->position[1], c.size / 8);
            EXPECT_FLOAT_EQ(smoke->spread, 1.2f * c.size);
        }
        EXPECT_TRUE(g_soundThrottle.contains("ef060"));
        EXPECT_TRUE(g_soundThrottle.contains("ef061"));
    }
}

TEST_F(ExplosionTest, ADurationOfZeroEndsAtTheFirstUpdateWithoutPuffs) {
    new efEffect::CExplode(kAt, 4, 0, 5, 0, 0xc8c85032, -1, 0, 0);
    UpdateAllEffects(0.1);
    EXPECT_TRUE(EffectsOf<efEffect::CExplode>().empty());
    EXPECT_TRUE(Particles(5).empty());
}

// Ground mode, 0.1 s ticks, frames of 0.125 s: a tick's radius is taken at
// the frame's start plus i ticks, growing linearly from R0 towards R1 over
// the duration; each puff lies 0.8 to 1.2 radii out on the ground plane.
TEST_F(ExplosionTest, TheGrowingRingStartsNearTheInnerRadiusAndEndsNearTheOuter) {
    constexpr float kInner = 2, kOuter = 10;
    new efEffect::CExplode(kAt, 4, kInner, kOuter, 0, 0xc8c85032, -1, 0, 0.5);
    UpdateAllEffects(0);
    EXPECT_TRUE(Particles(5).empty());
    std::vector<float> distances;
    int frames = 0;
    while (!EffectsOf<efEffect::CExplode>().empty()) {
        UpdateAllEffects(0.125);
        ASSERT_LT(++frames, 20);
    }
    EXPECT_EQ(frames, 4) << "ends in the update that reaches 0.5 s";
    for (const CBillboard* puff : Particles(5)) {
        const auto& p = puff->param.position;
        EXPECT_FLOAT_EQ(p[1], kAt[1]);
        distances.push_back(std::hypot(p[0] - kAt[0], p[2] - kAt[2]));
    }
    // Ticks at 0.1 ... 0.5 s: five, four puffs each, all still alive.
    ASSERT_EQ(distances.size(), 20u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_GE(distances[i], 0.8f * kInner - 1e-4f);
        EXPECT_LE(distances[i], 1.2f * kInner + 1e-4f);
    }
    const float last = kInner + (kOuter - kInner) * 0.95f;  // (0.375 s + one tick) / 0.5 s
    for (std::size_t i = 16; i < 20; ++i) {
        EXPECT_GE(distances[i], 0.8f * last - 1e-4f);
        EXPECT_LE(distances[i], 1.2f * last + 1e-4f);
    }
}

// A puff's alpha is the colour's alpha x (100 + w mod 100) / 255 of the raw
// draw w that comes first; it shows nothing until its first update.
TEST_F(ExplosionTest, APuffTakesItsAlphaFromTheFirstRawDraw) {
    const vessik::core::xorshift128_t start = vessik::core::global_random_state();
    efEffect::CExplode explode(kAt, 4, 0, 5, 1, 0xc8c85032, 2, 1, 1.0);
    explode.SpawnPuff(kAt);
    const std::vector<CBillboard*> puffs = Particles(5);
    ASSERT_EQ(puffs.size(), 1u);
    vessik::core::global_random_state() = start;
    const std::uint32_t w = vessik::core::random_u32();
    EXPECT_EQ(puffs[0]->param.colour, (0xc8u * (100 + w % 100) / 255) << 24 | 0xc85032u);
    EXPECT_EQ(puffs[0]->colour >> 24, 0u);
    EXPECT_EQ(puffs[0]->drawMask, 2u);
    EXPECT_EQ(puffs[0]->updateMask, 2u);
    EXPECT_EQ(puffs[0]->zEnable, 1);
    EXPECT_EQ(explode.puffCount, 1);
}

}  // namespace
