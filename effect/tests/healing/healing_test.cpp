// The healing: the spiral's ticks at any frame rate, the fountain once at
// 7/15 s, the grades' flashes and sounds, the end by alpha, and the rows.
#include "effect/healing/healing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CHealing;
using effect_testing::Particles;

// The tests build a healing, or request one by effect number, drive it with UpdateAllEffects in
// frames of chosen length, and read back the particles in layer 5. Count sorts those particles by
// the tween functions their channels use, since spiral, fountain and flash sparkles share one
// layer. A first update of 0 comes before the timed ones because it emits nothing. The effect list
// and the sound throttle are global, so a test that runs several healings resets the list between
// them, and clears the throttle where sounds matter. The pinned seed makes the random draws repeat
// from run to run.
class HealingTest : public effect_testing::PinnedEffectTest {
protected:
    HealingTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 15, 1, 50})) {}
};

// Off zero in x and z, so a position computed without adding the foot's own place misses the
// expected values.
const float kAt[3] = {2, 0, 12};
constexpr double k60Hz = 1.0 / 60;

// A snapshot of the particles listed at the moment of the call, not a running total of those ever
// made.
struct Counts {
    std::size_t spiral = 0, fountain = 0, flashParticles = 0;
};

// Spiral sparkles sink to a point, fountain sparkles are thrown, the star
// flashes swell and fade by an envelope.
Counts Count() {
    Counts c;
    // The tests look at different channels and are independent: a thrown sparkle with an envelope
    // alpha would count in two fields.
    for (const CBillboard* b : Particles(5)) {
        if (b->positionChannel.tween == &TweenVec3To) ++c.spiral;
        if (b->positionChannel.tween == &TweenVec3Ballistic) ++c.fountain;
        if (b->alphaChannel.tween == &TweenAlphaEnvelope) ++c.flashParticles;
    }
    return c;
}

// Tests take the serial right after construction and pass it here with the bare pointer, so none
// of them reads through the pointer once the healing may have ended.
bool Alive(const CEffect* effect, std::uint64_t serial) {
    return effects_alive(effect, serial);
}

TEST_F(HealingTest, SixtyFramesASecondAndOneLongFrameMakeTheSameSpiral) {
    auto* healing = new CHealing(kAt, 1, 2, 1, 0xc86464c8, 0, 0);
    const std::uint64_t serial = healing->serial;
    UpdateAllEffects(0);
    EXPECT_EQ(Count().spiral, 0u) << "the first update emits nothing";
    double at = 0;
    // The bound on the summed time makes a healing that never ends fail the test instead of
    // looping forever.
    while (Alive(healing, serial)) {
        UpdateAllEffects(k60Hz);
        at += k60Hz;
        ASSERT_LT(at, 1.0);
    }
    const std::size_t sixtyHz = Count().spiral;
    // 300 sparkles a second for 7/15 s, and those of the rest of the frame
    // that passes it.
    EXPECT_GE(sixtyHz, 140u);
    // Ticks come in whole numbers at 150 a second, two sparkles each. 28 frames are 7/15 s on
    // paper and give 70 ticks, 140 sparkles; if rounding leaves the sum just short, a 29th frame
    // brings 72.5 ticks, of which 72 count, 144 sparkles.
    EXPECT_LE(sixtyHz, 144u);

    reset_effect_list_for_testing();
    healing = new CHealing(kAt, 1, 2, 1, 0xc86464c8, 0, 0);
    UpdateAllEffects(0);
    // Reuses the summed time of the first run, so both runs cover the same span and must owe the
    // same number of ticks.
    UpdateAllEffects(at);
    EXPECT_EQ(Count().spiral, sixtyHz);
    EXPECT_EQ(Count().fountain, 32u);
}

// The spiral winds up the column and narrows to its axis: a pair faces
// across the axis at the fourth root of (1 - f) of the radius.
TEST_F(HealingTest, SpiralPairsFaceAcrossTheNarrowingColumn) {
    constexpr float kRadius = 2, kHeight = 6;
    new CHealing(kAt, kRadius, kHeight, 1, 0xc86464c8, 0, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);  // ticks at 0 .. 14 / 150 s
    // The loop relies on list order: the two sparkles of tick i lie next to each other at 2i and
    // 2i + 1.
    const std::vector<CBillboard*> spiral = Particles(5);
    ASSERT_EQ(spiral.size(), 30u);
    for (std::size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const auto& a = spiral[2 * i]->param.position;
        const auto& b = spiral[2 * i + 1]->param.position;
        // The share of the 7/15 s climb done at tick i. For i = 14 it is 0.2, so the pair sits 1.2
        // up the column of 6, at a radius of 0.8 to the power 0.25 times 2, about 1.89.
        const double f = (double(i) / 150) / (7.0 / 15);
        EXPECT_NEAR((a[0] + b[0]) / 2, kAt[0], 1e-4);
        EXPECT_NEAR((a[2] + b[2]) / 2, kAt[2], 1e-4);
        EXPECT_NEAR(a[1], kAt[1] + f * kHeight, 1e-4);
        EXPECT_NEAR(std::hypot(a[0] - kAt[0], a[2] - kAt[2]), std::pow(1 - f, 0.25) * kRadius,
                    1e-4);
        EXPECT_EQ(spiral[2 * i]->param.colour, 0x006464c8u) << "alpha comes from the flicker";
        EXPECT_EQ(spiral[2 * i]->speed, 1.5);
    }
}

// The fountain comes once, in the update that passes 7/15 s; the grades
// then differ in their central flash, its sound and their flash pairs.
TEST_F(HealingTest, TheGradesEndTheirFountainInTheirOwnWay) {
    // The two numbers passed to the constructor pick the grade: bursts is the count of later flash
    // pairs, and a flashSize of 0 means no central flash.
    struct Case {
        const char* name;
        std::int32_t bursts;
        float flashSize;
        std::size_t flashParticlesAtBurst;
        const char* sound;  // null: none
    };
    const Case cases[] = {{"weak: ends silently", 0, 0, 0, nullptr},
                          {"medium: ef108, no central flash", 4, 0, 0, "ef108"},
                          {"strong: central flash with ef112", 6, 3.6f, 2, "ef112"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        auto* healing = new CHealing(kAt, 1, 2, 1, 0xc86464c8, c.bursts, c.flashSize);
        const std::uint64_t serial = healing->serial;
        UpdateAllEffects(0);
        // Frames of 1/64 s keep the summed times exact: the 30th passes 7/15.
        constexpr double kFrame = 1.0 / 64;
        // 29 frames reach 0.453 s, still short of 7/15 (0.467); the next one reaches 0.469.
        for (int frame = 1; frame < 30; ++frame) {
            UpdateAllEffects(kFrame);
            EXPECT_EQ(Count().fountain, 0u);
        }
        // Already in the throttle by now; taking it out leaves the size check below counting the
        // burst's own sound alone.
        g_soundThrottle.erase("ef071");
        UpdateAllEffects(kFrame);
        EXPECT_EQ(Count().fountain, 32u);
        EXPECT_EQ(Count().flashParticles, c.flashParticlesAtBurst);
        // With no flash pairs to wait for, the healing ends in the very update that throws the
        // fountain.
        EXPECT_EQ(Alive(healing, serial), c.bursts != 0);
        EXPECT_EQ(g_soundThrottle.size(), c.sound != nullptr ? 1u : 0u);
        if (c.sound != nullptr) {
            EXPECT_TRUE(g_soundThrottle.contains(c.sound));
        }
        for (int frame = 0; frame < 30; ++frame) UpdateAllEffects(kFrame);
        EXPECT_EQ(Count().fountain, 32u) << "never again";
        EXPECT_FALSE(Alive(healing, serial));
        // Each pair is two star flashes of two particles.
        EXPECT_EQ(Count().flashParticles, c.flashParticlesAtBurst + 4 * std::size_t(c.bursts));
    }
}

// The burst timer counts the whole frame, so pairs every 0.05 s would come to ten; the healing's
// own count of 4 caps them. Four pairs of four particles make the 16 expected, as a flashSize of 0
// adds no central flash.
TEST_F(HealingTest, ALongFrameMakesEveryPairItCoversAndEndsAmidIt) {
    auto* healing = new CHealing(kAt, 1, 2, 1, 0xc86464c8, 4, 0);
    const std::uint64_t serial = healing->serial;
    UpdateAllEffects(0);
    UpdateAllEffects(0.5);  // burst timer 0.5: ten ticks owed, four shown
    EXPECT_FALSE(Alive(healing, serial));
    EXPECT_EQ(Count().fountain, 32u);
    EXPECT_EQ(Count().flashParticles, 16u);
}

TEST_F(HealingTest, AlphaZeroEndsItBeforeAnythingIsMade) {
    for (const bool bySlot : {false, true}) {
        SCOPED_TRACE(bySlot ? "set through the holder's slot" : "in the colour");
        reset_effect_list_for_testing();
        auto* healing = new CHealing(kAt, 1, 2, 1, bySlot ? 0xc86464c8 : 0x006464c8, 6, 3.6f);
        const std::uint64_t serial = healing->serial;
        // Sets the alpha after construction, before any update has run; the other case passes a
        // colour whose top byte is already 0.
        if (bySlot) static_cast<CEffect*>(healing)->SetParam3(0);
        UpdateAllEffects(0);
        // 0.6 s is past the fountain's time and this is the strongest grade, so a healing that
        // ignored its alpha would leave particles of all three kinds.
        UpdateAllEffects(0.6);
        EXPECT_FALSE(Alive(healing, serial));
        EXPECT_TRUE(Particles(5).empty());
    }
}

TEST_F(HealingTest, ARadiusBeyondThreeGrowsTheSparkles) {
    struct Case {
        float radius, factor;
    };
    for (const Case c : {Case{1, 1}, Case{3, 1}, Case{9, 2}}) {
        SCOPED_TRACE(c.radius);
        reset_effect_list_for_testing();
        new CHealing(kAt, c.radius, 2, 0.5f, 0xc86464c8, 0, 0);
        UpdateAllEffects(0);
        UpdateAllEffects(0.2);
        for (const CBillboard* b : Particles(5)) {
            // A sparkle's half size is a random 0.4 to 1.0 times the particle size of 0.5 and the
            // radius factor: 0.2 to 0.5 for radii 1 and 3, 0.4 to 1.0 for radius 9. The small
            // margin takes up float rounding.
            EXPECT_GE(b->param.halfSize[0], 0.4f * 0.5f * c.factor - 1e-6f);
            EXPECT_LE(b->param.halfSize[0], 1.0f * 0.5f * c.factor + 1e-6f);
        }
    }
}

// Effect 22 at scale 1: "ef112", a central flash and six pairs, over near
// 0.77 s; the other rows by their table.
TEST_F(HealingTest, RowsBuildTheirHealingsAndEffectTwentyTwoRunsItsTimeLine) {
    struct Case {
        std::int32_t id;
        float height, size;
        std::uint32_t colour;
        std::int32_t bursts;
        float flashSize;
    };
    // Scale 2, value 5.
    const Case cases[] = {
        {21, 5, 1.0f, 0xc86464c8, 4, 0},     {22, 5, 1.0f, 0xc86464c8, 6, 7.2f},
        {91, 5, 0.9f, 0xc8c86496, 0, 0},     {515, 4, 0.9f, 0xc8969632, 0, 0},
        {516, 4, 1.0f, 0xc8969632, 4, 0},    {517, 4, 1.0f, 0xc8969632, 6, 7.2f},
        {518, 4, 0.9f, 0xc86464c8, 0, 0},    {519, 4, 1.0f, 0xc86464c8, 4, 0},
        {520, 4, 1.0f, 0xc86464c8, 6, 7.2f}, {521, 4, 0.9f, 0xc8643296, 0, 0},
        {522, 4, 1.0f, 0xc8643296, 4, 0},    {523, 4, 1.0f, 0xc8643296, 6, 7.2f},
        {524, 4, 0.9f, 0xc8c83296, 0, 0},    {525, 4, 1.0f, 0xc8c83296, 4, 0},
        {526, 4, 1.0f, 0xc8c83296, 6, 7.2f}, {618, 5, 1.0f, 0xc8a050f0, 4, 0},
        {619, 5, 1.0f, 0xc8a050f0, 6, 7.2f}, {694, 5, 0.9f, 0xc850c810, 0, 0},
        {695, 5, 1.0f, 0xc850c810, 4, 0},    {696, 5, 1.0f, 0xc850c810, 6, 7.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request = MakeEffectRequest(c.id, kAt, 2, nullptr);
        // The field is an unsigned integer that carries the float's bits; a plain conversion would
        // store the integer 5, which reads back as a tiny float.
        request.value = std::bit_cast<std::uint32_t>(5.0f);
        // The request hands back null for these rows, so the healing has to be looked up in the
        // effect list.
        EXPECT_EQ(CreateEffectById(request), nullptr);
        std::vector<CHealing*> made;
        for (CEffect* effect : g_effects)
            if (auto* h = dynamic_cast<CHealing*>(effect)) made.push_back(h);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->position, (std::array<float, 3>{kAt[0], kAt[1], kAt[2]}));
        EXPECT_EQ(made[0]->radius, 2);
        EXPECT_EQ(made[0]->height, c.height);
        EXPECT_FLOAT_EQ(made[0]->particleSize, c.size);
        // The healing keeps colour and alpha apart; they are joined again to compare with the
        // table's single value.
        EXPECT_EQ(made[0]->rgb | made[0]->alpha << 24, c.colour);
        EXPECT_EQ(made[0]->bursts, c.bursts);
        EXPECT_FLOAT_EQ(made[0]->flashSize, c.flashSize);
    }

    reset_effect_list_for_testing();
    g_soundThrottle.clear();
    EffectRequest request = MakeEffectRequest(22, kAt, 1, nullptr);
    request.value = std::bit_cast<std::uint32_t>(2.0f);
    CreateEffectById(request);
    auto* healing = dynamic_cast<CHealing*>(g_effects.back());
    ASSERT_NE(healing, nullptr);
    const std::uint64_t serial = healing->serial;
    UpdateAllEffects(0);
    // Frames of 1/64 s keep the summed times exact.
    constexpr double kFrame = 1.0 / 64;
    double at = 0;
    bool played = false;
    while (Alive(healing, serial)) {
        UpdateAllEffects(kFrame);
        at += kFrame;
        // Latched, so the sound counts even if its entry leaves the throttle before the healing
        // ends.
        played = played || g_soundThrottle.contains("ef112");
        ASSERT_LT(at, 1.0);
    }
    EXPECT_TRUE(played);
    EXPECT_EQ(Count().flashParticles, 2u + 6 * 4);
    // The burst comes in frame 30 and its timer already counts that frame. Six pairs need 0.3 s,
    // first reached by 20 frames (0.3125 s), so the end is frame 49, at 0.7656 s. The margin is
    // narrower than a frame: 48 frames (0.75) or 50 (0.78125) would fail.
    EXPECT_NEAR(at, 0.77, 0.01);
}

}  // namespace
