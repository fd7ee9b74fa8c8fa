// The resonance waves and their colours, the spark hit's timing and the
// white flash, built through their dispatcher numbers.
#include "effect/hits/resonance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

using effect_testing::Listed;
using effect_testing::ModelsOfLife;
using effect_testing::Particles;

class ResonanceTest : public effect_testing::PinnedEffectTest {
protected:
    ResonanceTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}

    static CEffect* Create(std::int32_t id, float scale) {
        EffectRequest request;
        request.id = id;
        request.position = {1, 0, 10};
        request.scale = scale;
        return CreateEffectById(request);
    }
    // The floor rings: layer 5 particles that turn their colour.
    static std::vector<CBillboard*> Rings() {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(5))
            if (b->colourChannel.tween == &TweenVec4To) out.push_back(b);
        return out;
    }
    static std::uint32_t TargetOf(const CBillboard& ring) {
        std::uint32_t argb = 0;
        const int order[4] = {3, 0, 1, 2};  // alpha, red, green, blue from r, g, b, a
        for (int k : order)
            argb = argb << 8 | static_cast<std::uint32_t>(
                                   std::lround(ring.colourChannel.argA[std::size_t(k)] * 255));
        return argb;
    }
};

// The colour table in step order; each ring turns towards the next one,
// the seventh towards the first.
constexpr std::uint32_t kTable[7] = {0xC8C83232, 0xC8C86432, 0xC8969632, 0xC832C832,
                                     0xC86464C8, 0xC83232C8, 0xC8643296};

// With alpha 0xC8 x 0.625 = 125.
constexpr std::uint32_t Reduced(std::uint32_t c) {
    return (c & 0x00FFFFFFu) | 0x7D000000u;
}

TEST_F(ResonanceTest, EachNumberHasItsRow) {
    for (const std::int32_t id : {581, 585, 586}) EXPECT_NE(FindEffectRow(id), nullptr) << id;
}

// After the first update at dt = 0, one 0.7 s frame sends all seven waves
// with the same start and ends the effect in that update.
TEST_F(ResonanceTest, OneLongFrameSendsAllSevenWavesAndEnds) {
    constexpr float s = 2;
    Create(585, s);
    ASSERT_EQ(Listed<efEffect::CResonance>().size(), 1u);
    UpdateAllEffects(0);
    EXPECT_TRUE(Rings().empty());
    UpdateAllEffects(0.7);
    EXPECT_TRUE(Listed<efEffect::CResonance>().empty());
    const std::vector<CBillboard*> rings = Rings();
    const std::vector<CEffectModel*> tubes = ModelsOfLife(0.4);
    ASSERT_EQ(rings.size(), 7u);
    ASSERT_EQ(tubes.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rings[k]->param.colour, kTable[k]);
        EXPECT_EQ(TargetOf(*rings[k]), Reduced(kTable[(k + 1) % 7]));
        EXPECT_FLOAT_EQ(rings[k]->param.halfSize[0], 0.64f * s);
        EXPECT_FLOAT_EQ(rings[k]->sizeChannel.argA[0], 3.2f * s);
        EXPECT_DOUBLE_EQ(rings[k]->time, rings[0]->time);
        EXPECT_EQ(tubes[k]->param.bottomColour, Reduced(kTable[k]));
        EXPECT_EQ(tubes[k]->param.topColour, kTable[k] & 0x00FFFFFFu) << "fades out upwards";
        EXPECT_FLOAT_EQ(tubes[k]->param.scale[1], 0.3f * s);
        EXPECT_FLOAT_EQ(tubes[k]->scaleChannel.argA[0], 2 * s);
        EXPECT_FLOAT_EQ(tubes[k]->scaleChannel.argA[1], 0.1f * s);
        EXPECT_FLOAT_EQ(tubes[k]->angleChannel.argA[0], tubes[k]->param.angle + 0.15707964f);
        EXPECT_EQ(tubes[k]->cullCCW, 0);
    }
}

// At 1/60 s frames the waves go out at 0.09 s steps: one wave by 0.1 s, six
// by 0.6 s, and the seventh at 0.633 s ends the effect.
TEST_F(ResonanceTest, WavesGoOutEveryNinetyMilliseconds) {
    Create(585, 1);
    UpdateAllEffects(0);
    struct Mark {
        int frame;
        std::int32_t waves;  // -1: ended
    };
    int frame = 0;
    for (const Mark m : {Mark{5, 0}, Mark{6, 1}, Mark{36, 6}, Mark{37, 6}, Mark{38, -1}}) {
        while (frame < m.frame) {
            UpdateAllEffects(1.0 / 60);
            ++frame;
        }
        SCOPED_TRACE(frame);
        const std::vector<efEffect::CResonance*> alive = Listed<efEffect::CResonance>();
        if (m.waves < 0) {
            EXPECT_TRUE(alive.empty());
            continue;
        }
        ASSERT_EQ(alive.size(), 1u);
        EXPECT_EQ(alive[0]->step, m.waves);
        EXPECT_EQ(Rings().size(), std::size_t(std::min(m.waves, 4))) << "a ring lives 0.4 s";
    }
}

// Without a device the tube gets no mesh and so neither texture nor
// channels; the ring still comes and keeps the next colour's own alpha.
TEST_F(ResonanceTest, ATubeWithoutMeshIsLeftBareAndTheRingStillComes) {
    const float at[3] = {0, 0, 10};
    new efEffect::CResonance(at, 1);
    UpdateAllEffects(0);
    gpu::Device* device = std::exchange(d3d_app->device, nullptr);
    UpdateAllEffects(0.1);
    d3d_app->device = device;
    const std::vector<CBillboard*> rings = Rings();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(TargetOf(*rings[0]), kTable[1]);
    const std::vector<CEffectModel*> tubes = ModelsOfLife(0.4);
    ASSERT_EQ(tubes.size(), 1u);
    EXPECT_EQ(tubes[0]->texture.Get(), nullptr);
    const BillboardTween unset = tubes[0]->positionChannel.tween;  // never set on a tube
    EXPECT_EQ(tubes[0]->scaleChannel.tween, unset);
    EXPECT_EQ(tubes[0]->angleChannel.tween, unset);
    EXPECT_EQ(tubes[0]->alphaChannel.tween, unset);
    EXPECT_EQ(tubes[0]->param.topColour, Reduced(kTable[0])) << "top alpha untouched";
}

// The row adds two white pulses 0.08 s apart and plays its six sounds.
TEST_F(ResonanceTest, TheRowAddsTwoPulsesAndSixSounds) {
    Create(585, 2);
    const std::vector<CBillboard*> pulses = Particles(5);
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_DOUBLE_EQ(pulses[0]->time, 0);
    EXPECT_DOUBLE_EQ(pulses[1]->time, -0.08);
    for (const CBillboard* pulse : pulses) {
        EXPECT_EQ(pulse->param.colour, 0x64FFFFFFu);
        EXPECT_FLOAT_EQ(pulse->sizeChannel.argA[0], 8);
    }
    for (const char* sound : {"ef109", "ef805", "se910", "se911", "ef060", "ef073"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

// The spark hit struck twice: its flashes wait 0.1 and 0.15 s, the second
// strike's 0.25 and 0.3 s; the waves 0.1, 0.17, 0.25 and 0.32 s; the sounds
// come with the flashes.
TEST_F(ResonanceTest, TheSparkHitStrikesAtATenthAndAQuarterSecond) {
    constexpr float s = 2;
    Create(586, s);
    std::vector<double> flashes;
    for (CBillboard* b : Particles(5))
        if (b->life == 0.2 && b->param.colour == 0xC8A0A032u) {
            flashes.push_back(-b->time);
            EXPECT_FLOAT_EQ(b->sizeChannel.argA[0], 1.4f * s);
            EXPECT_EQ(b->zEnable, 0);
        }
    std::sort(flashes.begin(), flashes.end());
    ASSERT_EQ(flashes.size(), 4u);
    const double expectFlashes[4] = {0.1, 0.15, 0.25, 0.3};
    for (std::size_t n = 0; n < 4; ++n) EXPECT_NEAR(flashes[n], expectFlashes[n], 1e-12);
    std::vector<double> waves;
    for (CEffectModel* wave : ModelsOfLife(0.4)) waves.push_back(-wave->time);
    std::sort(waves.begin(), waves.end());
    ASSERT_EQ(waves.size(), 4u);
    const double expectWaves[4] = {0.1, 0.17, 0.25, 0.32};
    for (std::size_t n = 0; n < 4; ++n) EXPECT_NEAR(waves[n], expectWaves[n], 1e-12);
    std::vector<std::pair<std::string, double>> sounds;
    for (CSoundEffect* sound : Listed<CSoundEffect>())
        sounds.emplace_back(sound->name, -sound->time);
    std::sort(sounds.begin(), sounds.end());
    ASSERT_EQ(sounds.size(), 4u);
    EXPECT_EQ(sounds[0].first, "ef044");
    EXPECT_NEAR(sounds[0].second, 0.1, 1e-12);
    EXPECT_NEAR(sounds[1].second, 0.25, 1e-12);
    EXPECT_EQ(sounds[2].first, "ef048");
}

// Three double flashes: full white at 0, 0.043 and 0.087 s, the softer
// second flash of each 0.104 s later, all at the given size.
TEST_F(ResonanceTest, TheWhiteFlashMakesThreeDoubleFlashes) {
    Create(581, 3);
    const std::vector<CBillboard*> flashes = Particles(5);
    ASSERT_EQ(flashes.size(), 6u);
    constexpr double kGap = 0.043333333333333335;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CBillboard& bright = *flashes[2 * i];
        const CBillboard& soft = *flashes[2 * i + 1];
        EXPECT_EQ(bright.param.colour, 0xFFFFFFFFu);
        EXPECT_EQ(soft.param.colour, 0xA0FFFFFFu);
        EXPECT_NEAR(bright.time, -kGap * double(i), 1e-12);
        EXPECT_NEAR(soft.time, -(0.104 + kGap * double(i)), 1e-12);
        for (const CBillboard* f : {&bright, &soft}) {
            EXPECT_DOUBLE_EQ(f->life, 0.13);
            EXPECT_FLOAT_EQ(f->param.halfSize[0], 3);
            EXPECT_EQ(f->zEnable, 0);
        }
    }
}

}  // namespace
