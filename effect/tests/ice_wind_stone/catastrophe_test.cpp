// The catastrophe: its hold on the effect camera track and the fade it
// leaves behind, the stones' and bursts' streams with their windows, and a
// clear of the whole list while two of them live.
#include "effect/ice_wind_stone/catastrophe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/ice_wind_stone/catas_stone.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/screen_fades.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CCatasStone;
using efEffect::CCatastrophe;
using efEffect::CExplode;
using efEffect::CFieldFade;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 3};

class CatastropheTest : public effect_testing::PinnedEffectTest {
protected:
    CatastropheTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({9, 8, 7, 6})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
        // The two stone models, so that the stones live their lives.
        CPathTable::Init(L"");
        for (const int variant : {0, 1}) {
            const std::string x = tools::StoneModelX(variant);
            AddFile(
                variant == 0 ? "mesh\\effect\\space_stone01.x" : "mesh\\effect\\space_stone02.x",
                std::vector<std::uint8_t>(x.begin(), x.end()));
        }
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    // A track with two keys, as a camera-moving spell lays it down.
    static void LayTrack() {
        CameraPath& track = GetEffectCameraTrack();
        track.keys.resize(2);
        track.keyTimes = {0, 1};
        track.total = 1;
    }
    // Effects made from now on take serials above this one.
    static std::uint64_t SerialMark() {
        std::uint64_t mark = 0;
        for (const CEffect* effect : g_effects)
            if (effect != nullptr) mark = std::max(mark, effect->serial);
        return mark;
    }
    // The stones raised since `mark` (they live at least 2.4 s).
    static std::size_t StonesSince(std::uint64_t mark) {
        std::size_t count = 0;
        for (const CCatasStone* stone : Listed<CCatasStone>()) count += stone->serial > mark;
        return count;
    }
    // One frame that brings `spell` to `time`.
    static void To(const CCatastrophe* spell, double time) { UpdateAllEffects(time - spell->time); }
};

// Two holders keep the track until both are gone; each leaves a fade of the
// field back to full brightness over one second.
TEST_F(CatastropheTest, TwoHoldersKeepTheTrackUntilBothAreGone) {
    LayTrack();
    auto* first = new CCatastrophe(kAt, 1);
    EXPECT_EQ(GetEffectCameraTrack().useCount, 1);
    auto* second = new CCatastrophe(kAt, 1);
    EXPECT_EQ(GetEffectCameraTrack().useCount, 2);
    delete first;
    EXPECT_EQ(GetEffectCameraTrack().useCount, 1);
    EXPECT_EQ(GetEffectCameraTrack().keys.size(), 2u) << "the other still holds it";
    std::vector<CFieldFade*> fades = Listed<CFieldFade>();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]->duration, 1.0);
    EXPECT_EQ(fades[0]->targetValue, 1.0f);
    EXPECT_EQ(fades[0]->hold, 0.0);
    delete second;
    EXPECT_EQ(GetEffectCameraTrack().useCount, 0);
    EXPECT_TRUE(GetEffectCameraTrack().keys.empty());
    EXPECT_TRUE(GetEffectCameraTrack().keyTimes.empty());
    EXPECT_EQ(GetEffectCameraTrack().total, 0);
    EXPECT_EQ(Listed<CFieldFade>().size(), 2u);
}

// Clearing the list while both live: the hold ends at 0 and stays there,
// and the fades their deletion starts are deleted with the rest.
TEST_F(CatastropheTest, ClearingTheListWithTwoHoldersLeavesNoHoldAndNoEffect) {
    LayTrack();
    PlaySoundEffect("ef060", 100, 5);  // something listed before them
    new CCatastrophe(kAt, 1);
    new CCatastrophe(kAt, 1);
    UpdateAllEffects(0);
    ClearAllEffects();
    EXPECT_EQ(GetEffectCameraTrack().useCount, 0);
    EXPECT_TRUE(g_effects.empty());
    EXPECT_EQ(g_layerLiveCount[16], 0) << "no effect left registered outside the list";
    ReleaseCameraTrackHold();
    EXPECT_EQ(GetEffectCameraTrack().useCount, 0);
}

TEST_F(CatastropheTest, TheFirstUpdateSpawnsNothing) {
    new CCatastrophe(kAt, 1);
    UpdateAllEffects(0);
    EXPECT_EQ(Listed<CCatasStone>().size(), 0u);
    EXPECT_EQ(effect_testing::AllParticles(), 0u);
    EXPECT_TRUE(g_soundThrottle.empty());
}

// A 0.1 s frame in the stone window crosses three or four 0.03 s marks.
TEST_F(CatastropheTest, ATenthOfASecondRaisesThreeOrFourStones) {
    for (const double offset : {0.0, 0.005, 0.013, 0.021, 0.029, 1.0}) {
        SCOPED_TRACE(offset);
        reset_effect_list_for_testing();
        new CCatastrophe(kAt, 1);
        UpdateAllEffects(0);
        if (offset > 0) UpdateAllEffects(offset);
        const std::uint64_t mark = SerialMark();
        UpdateAllEffects(0.1);
        const std::size_t made = StonesSince(mark);
        EXPECT_TRUE(made == 3 || made == 4) << made;
    }
}

// At scale 1 (S = 0.4) the stones start within 18 units of the centre, sunk
// by 22.5 times their height, and end 112.5 above the centre.
TEST_F(CatastropheTest, StonesRiseFromWithinTheSpreadToTheirHeightAboveTheCentre) {
    new CCatastrophe(kAt, 0.4f);
    UpdateAllEffects(0);
    UpdateAllEffects(0.31);
    const std::vector<CCatasStone*> stones = Listed<CCatasStone>();
    ASSERT_EQ(stones.size(), 10u);
    for (const CCatasStone* stone : stones) {
        EXPECT_LE(std::hypot(stone->start[0] - kAt[0], stone->start[2] - kAt[2]), 18.0f);
        EXPECT_NEAR(stone->start[1] + stone->fall, kAt[1] + 112.5f, 1e-4);
        const float s1 = stone->scale[0], s2 = stone->scale[1];
        EXPECT_EQ(stone->scale[2], s1);
        EXPECT_GE(s1, 0.48f);
        EXPECT_LT(s1, 0.72f);
        EXPECT_GE(s2, 0.7f * s1 - 1e-6f);
        EXPECT_LT(s2, 1.4f * s1);
        EXPECT_NEAR(kAt[1] - stone->start[1], 22.5f * s2, 1e-4);
        EXPECT_GE(stone->life, 2.4);
        EXPECT_LT(stone->life, 3.6);
        EXPECT_LE(std::abs(stone->spin), 3.7699115f);
    }
    UpdateAllEffects(0.02);  // one more stone, with its sound
    EXPECT_TRUE(Played("ef073") || Played("ef060"));
}

// One stone's draws in order: its life, its two sizes, its bearing and
// distance, its spin, then the mesh's bit (its sound's bit comes after the
// stone's own start angle).
TEST_F(CatastropheTest, AStoneTakesItsDrawsInOrder) {
    auto* spell = new CCatastrophe(kAt, 0.4f);
    UpdateAllEffects(0);
    const vessik::core::xorshift128_t saved = vessik::core::global_random_state();
    const auto u = [] { return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange); };
    const double life = (0.8 + 0.4 * RandomUnit()) * 3;
    const float s1 = (1.2f + 0.6f * u()) * 0.4f;
    const float s2 = (0.7f + 0.7f * u()) * s1;
    const float a = u() * 6.28318531f;
    const float r = std::sqrt(u()) * 45 * 0.4f;
    const float spin = u() * 7.539823f - 3.7699115f;
    vessik::core::global_random_state() = saved;
    To(spell, 0.04);  // one stone
    const std::vector<CCatasStone*> stones = Listed<CCatasStone>();
    ASSERT_EQ(stones.size(), 1u);
    const CCatasStone& stone = *stones[0];
    EXPECT_DOUBLE_EQ(stone.life, life);
    EXPECT_FLOAT_EQ(stone.scale[0], s1);
    EXPECT_FLOAT_EQ(stone.scale[1], s2);
    EXPECT_NEAR(stone.start[0], kAt[0] + std::cos(a) * r, 1e-4);
    EXPECT_NEAR(stone.start[1], kAt[1] - 22.5f * s2, 1e-4);
    EXPECT_NEAR(stone.start[2], kAt[2] + std::sin(a) * r, 1e-4);
    EXPECT_FLOAT_EQ(stone.spin, spin);
}

// The streams' windows: no stones from 4.4 s, bursts from 0.55 s to 6 s,
// the rumble at 2 and 4 s, and the end at 7.5 s.
TEST_F(CatastropheTest, EachStreamRunsInItsWindowAndTheSpellEndsAtSevenAndAHalf) {
    auto* spell = new CCatastrophe(kAt, 1);
    UpdateAllEffects(0);
    To(spell, 0.52);
    EXPECT_EQ(spell->burstCount, 0);
    To(spell, 0.65);
    EXPECT_EQ(spell->burstCount, 1);
    To(spell, 1.99);
    EXPECT_FALSE(Played("ef147"));
    To(spell, 2.01);
    for (const char* sound : {"ef077b", "ef147", "ef148"}) EXPECT_TRUE(Played(sound)) << sound;
    To(spell, 4.31);
    std::uint64_t mark = SerialMark();
    To(spell, 4.37);
    EXPECT_EQ(StonesSince(mark), 2u);
    mark = SerialMark();
    To(spell, 4.45);
    EXPECT_EQ(StonesSince(mark), 0u) << "none from 4.4 s on";
    const std::int32_t bursts = spell->burstCount;
    To(spell, 5.95);
    EXPECT_EQ(spell->burstCount, bursts + 15) << "4.5 to 5.9 s";
    To(spell, 6.05);
    EXPECT_EQ(spell->burstCount, bursts + 15) << "none from 6 s on";
    To(spell, 7.49);
    EXPECT_EQ(Listed<CCatastrophe>().size(), 1u);
    To(spell, 7.51);
    EXPECT_TRUE(Listed<CCatastrophe>().empty());
}

// A frame spanning several marks fires each once: one frame from 1.93 s to
// 4.13 s bursts once per tenth and raises a stone per 0.03 s crossed.
TEST_F(CatastropheTest, ALongFrameFiresEveryMarkItSpansOnce) {
    auto* spell = new CCatastrophe(kAt, 1);
    UpdateAllEffects(0);
    To(spell, 1.93);
    const std::int32_t bursts = spell->burstCount;
    const std::uint64_t mark = SerialMark();
    To(spell, 4.13);
    EXPECT_EQ(spell->burstCount, bursts + 22);
    EXPECT_EQ(StonesSince(mark), 73u) << "1.95 to 4.11 s";
}

// The first burst throws no stone pieces and no puffs; the second does.
TEST_F(CatastropheTest, BurstsAlternateStartingWithoutPieces) {
    auto* spell = new CCatastrophe(kAt, 1);
    UpdateAllEffects(0);
    To(spell, 0.52);
    To(spell, 0.63);  // the first burst at 0.6 s
    ASSERT_EQ(spell->burstCount, 1);
    EXPECT_TRUE(Listed<CExplode>().empty());
    std::size_t sprites = 0;
    for (const std::int32_t layer : {2, 5})
        for (const CBillboard* b : Particles(layer))
            sprites += dynamic_cast<const CBBSprite*>(b) != nullptr;
    EXPECT_EQ(sprites, 6u) << "three explosion sprites of two sheets";
    To(spell, 0.73);  // the second at 0.7 s
    ASSERT_EQ(spell->burstCount, 2);
    EXPECT_EQ(Listed<CExplode>().size(), 1u);
}

}  // namespace
