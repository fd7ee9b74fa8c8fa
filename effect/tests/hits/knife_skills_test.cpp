// The knife cuts: the three flashes of a cut, the colours and aim a cut
// derives from its arguments, the delayed burst against the plain one, and
// the dispatcher's knife rows.
#include "effect/hits/knife_skills.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CKnifeSkill;
using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 9};

// Pins the random numbers and empties the global sound map around each test, so that Sounds()
// reports just what the test itself set off.
class KnifeSkillsTest : public effect_testing::PinnedEffectTest {
protected:
    KnifeSkillsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    // Collects the names held in the throttle map. The time left for each is dropped, and a set
    // has no order, so the tests compare which sounds were started, not when or how often.
    static std::set<std::string> Sounds() {
        std::set<std::string> out;
        for (const auto& [name, left] : g_soundThrottle) out.insert(name);
        return out;
    }
};

TEST_F(KnifeSkillsTest, ACutFlashesEveryFortyMillisecondsAndEndsOnTheThird) {
    struct Case {
        std::vector<double> updates;
        std::size_t flashes;
        bool alive;
    };
    // Flashes fall due at 0.04, 0.08 and 0.12 s. Steps of 0.05 s cross one mark each, and a single
    // step of 0.2 s crosses all three, so one update has to make several flashes to catch up. Each
    // flash lives 0.2 s, long enough to be still there when counted.
    for (const Case& c : {Case{{0}, 0, true}, Case{{0, 0.03}, 0, true}, Case{{0, 0.05}, 1, true},
                          Case{{0, 0.05, 0.05}, 2, true}, Case{{0, 0.05, 0.05, 0.05}, 3, false},
                          Case{{0, 0.2}, 3, false}}) {
        SCOPED_TRACE(c.updates.size());
        reset_effect_list_for_testing();
        // The constructor puts the cut on the effect list, where Listed finds it, so the pointer
        // is not kept here.
        new CKnifeSkill(kAt, 10, 0x78112233, 0.5f, 0.7f);
        for (double dt : c.updates) UpdateAllEffects(dt);
        EXPECT_EQ(Particles(5).size(), c.flashes);
        EXPECT_EQ(Listed<CKnifeSkill>().size(), c.alive ? 1u : 0u);
    }
}

TEST_F(KnifeSkillsTest, AFlashStartsAsAThinUprightLineAndWidensWhileItThins) {
    new CKnifeSkill(kAt, 10, 0x78112233, 0.5f, 0.7f);
    UpdateAllEffects(0);
    UpdateAllEffects(0.05);
    const std::vector<CBillboard*> flashes = Particles(5);
    ASSERT_EQ(flashes.size(), 1u);
    const CBillboard& f = *flashes[0];
    EXPECT_DOUBLE_EQ(f.life, 0.2);
    EXPECT_FLOAT_EQ(f.param.position[2], 9);
    EXPECT_EQ(f.param.halfSize[0], 0);
    // Size times stretch over 20: 10 * 0.7 / 20 = 0.35. The other half size grows from 0 to 10
    // while this one shrinks to 0.
    EXPECT_FLOAT_EQ(f.param.halfSize[1], 10 * 0.7f / 20);
    EXPECT_FLOAT_EQ(f.param.angle, 0.5f);
    EXPECT_EQ(f.param.colour, 0x78112233u);
    EXPECT_FLOAT_EQ(f.sizeChannel.argA[0], 10);
    EXPECT_EQ(f.sizeChannel.argA[1], 0);
    EXPECT_EQ(f.zEnable, 0);
}

TEST_F(KnifeSkillsTest, DerivedColoursKeepTheRgbAndScaleTheAlpha) {
    struct Case {
        std::uint32_t alpha, ring, star, knife;
    };
    // The ring takes half the alpha, the star four fifths and the flash three fifths, in whole
    // numbers: 200 gives 100, 160 and 120. The division comes before the multiplication, so an
    // alpha of 4 gives 4 / 5 * 4 = 0 for the star, where multiplying first would give 3.
    for (const Case& c :
         {Case{0xc8, 100, 160, 120}, Case{0x04, 2, 0, 0}, Case{0xff, 127, 204, 153}}) {
        SCOPED_TRACE(c.alpha);
        const std::uint32_t colour = c.alpha << 24 | 0x643296;
        EXPECT_EQ(KnifeRingColour(colour), c.ring << 24 | 0x643296);
        EXPECT_EQ(KnifeStarColour(colour), c.star << 24 | 0x643296);
        EXPECT_EQ(KnifeFlashColour(colour), c.knife << 24 | 0x643296);
    }
}

TEST_F(KnifeSkillsTest, RingBurstAimFromDegreesAndFacing) {
    struct Case {
        float degrees, facing, aimDegrees;
    };
    // A negative angle first gains 360, and a facing of -1 then mirrors it as 360 minus the angle:
    // -90 becomes 270, then 90. Zero mirrors to 360, not 0, so multiplying by the facing and
    // wrapping afterwards would not match.
    for (const Case& c : {Case{-90, 1, 270}, Case{-90, -1, 90}, Case{30, 1, 30}, Case{30, -1, 330},
                          Case{0, -1, 360}}) {
        SCOPED_TRACE(c.degrees * c.facing);
        reset_effect_list_for_testing();
        SpawnKnifeRingBurstBlue(kAt, 1, c.degrees, c.facing);
        const std::vector<CKnifeSkill*> cuts = Listed<CKnifeSkill>();
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_NEAR(cuts[0]->angle, c.aimDegrees * 3.14159265f / 180, 1e-5f);
        EXPECT_EQ(cuts[0]->colour, 0x786464c8u);
        EXPECT_FLOAT_EQ(cuts[0]->size, 7.5f);
    }
}

TEST_F(KnifeSkillsTest, ASingleCutTakesItsColoursAndSounds) {
    SpawnKnifeHit(kAt, 0xc8643296, 2);
    const std::vector<CKnifeSkill*> cuts = Listed<CKnifeSkill>();
    ASSERT_EQ(cuts.size(), 1u);
    // The plain hit makes its cut four fifths of the base size: 7.5 * 0.8 * 2 = 12.
    EXPECT_FLOAT_EQ(cuts[0]->size, 7.5f * 0.8f * 2);
    EXPECT_EQ(cuts[0]->colour, 0x78643296u);
    EXPECT_FLOAT_EQ(cuts[0]->angle, -0.1f);
    EXPECT_FLOAT_EQ(cuts[0]->stretch, 1);
    std::set<std::uint32_t> colours;
    for (CBillboard* p : Particles(5)) colours.insert(p->param.colour);
    EXPECT_TRUE(colours.count(0x64643296u)) << "the rings at half alpha";
    EXPECT_TRUE(colours.count(0xa0643296u)) << "the stars at four fifths";
    EXPECT_EQ(Sounds(), (std::set<std::string>{"ef908", "sb020"}));
}

// Both bursts draw the same numbers in the same order: the same particles
// in the same places, the delayed one in its own colours, later, and
// without the cut.
TEST_F(KnifeSkillsTest, TheDelayedBurstIsThePlainBurstLaterInBlueWithoutTheCut) {
    // Saves the generator's state before the first burst. Restoring it before the second is what
    // makes the two comparable particle by particle.
    const vessik::core::xorshift128_t start = vessik::core::global_random_state();
    SpawnKnifeBurst(kAt, 0xc8112233, 2, 15, 0.3f);
    // Positions are copied out because the particles themselves do not outlast the reset below.
    std::vector<std::array<float, 3>> plain;
    for (const CBillboard* p : Particles(5)) plain.push_back(p->param.position);
    const std::size_t plainAll = AllParticles();
    EXPECT_EQ(Listed<CKnifeSkill>().size(), 1u);

    reset_effect_list_for_testing();
    vessik::core::global_random_state() = start;
    SpawnKnifeBurstDelayed(kAt, 2, 0.25);
    const std::vector<CBillboard*> delayed = Particles(5);
    // The totals match although one burst has a cut and the other none: a cut adds its flashes in
    // updates, and no update runs here.
    EXPECT_EQ(AllParticles(), plainAll);
    EXPECT_TRUE(Listed<CKnifeSkill>().empty());
    ASSERT_EQ(delayed.size(), plain.size());
    std::size_t blueBalls = 0;
    for (std::size_t i = 0; i < delayed.size(); ++i) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(delayed[i]->param.position[k], plain[i][k]);
        // The delay is added to whatever wait a particle already has, so it is a bound and not an
        // exact start.
        EXPECT_LE(delayed[i]->time, -0.25 + 1e-9);
        if (delayed[i]->param.colour == 0xc86464c8u) ++blueBalls;
    }
    EXPECT_EQ(blueBalls, 32u);
}

TEST_F(KnifeSkillsTest, CrossHitAndShockwaveShareTheirRingsButNotTheCut) {
    SpawnKnifeCrossHit(kAt, 1);
    const std::vector<CKnifeSkill*> cuts = Listed<CKnifeSkill>();
    ASSERT_EQ(cuts.size(), 2u);
    // Both cuts lie at -pi/2 - 0.1, a quarter turn from the -0.1 tilt of the single hit.
    for (const CKnifeSkill* cut : cuts) EXPECT_FLOAT_EQ(cut->angle, -1.6707964f);
    EXPECT_EQ(Particles(6).size(), 6u) << "the grey rings";
    EXPECT_EQ(Sounds(),
              (std::set<std::string>{"sb006", "ef908", "ef909", "ef933", "ef044", "ef703"}));

    reset_effect_list_for_testing();
    // Resetting the effects is not enough for the sound check: ef908 and ef909 from the cross hit
    // would still be in the map and spoil the exact comparison.
    g_soundThrottle.clear();
    SpawnShockwaveHit(kAt, 1);
    EXPECT_TRUE(Listed<CKnifeSkill>().empty());
    EXPECT_EQ(Particles(6).size(), 6u);
    EXPECT_EQ(Sounds(),
              (std::set<std::string>{"sb005", "sb001", "sb006", "ef933", "ef044", "ef703"}));
}

EffectRequest Request(std::int32_t id, float value, float yaw) {
    EffectRequest request;
    request.id = id;
    request.position = {0, 0, 5};
    request.scale = 1;
    // Sends the float as raw bits. For the aimed rows it is the angle in degrees, and the first of
    // the request's angles acts as the facing.
    request.value = std::bit_cast<std::uint32_t>(value);
    request.angles[0] = yaw;
    return request;
}

TEST_F(KnifeSkillsTest, KnifeRowsMakeTheirCuts) {
    struct Case {
        std::int32_t id;
        std::size_t cuts;
        float cutSize;
    };
    for (const Case& c :
         {Case{65, 1, 52.5f}, Case{157, 1, 6}, Case{203, 1, 6}, Case{250, 1, 6}, Case{303, 1, 6},
          Case{204, 1, 7.5f}, Case{251, 1, 7.5f}, Case{304, 1, 7.5f}, Case{720, 1, 7.5f},
          Case{159, 2, 7.5f}, Case{243, 2, 7.5f}, Case{376, 2, 7.5f}, Case{398, 2, 7.5f},
          Case{435, 2, 7.5f}, Case{654, 0, 0}, Case{723, 0, 0}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(c.id), nullptr);
        // These rows return null even when they succeed. The row lookup before it is what tells a
        // known id from an unknown one.
        EXPECT_EQ(CreateEffectById(Request(c.id, -90, -1)), nullptr);
        const std::vector<CKnifeSkill*> cuts = Listed<CKnifeSkill>();
        ASSERT_EQ(cuts.size(), c.cuts);
        for (const CKnifeSkill* cut : cuts) EXPECT_FLOAT_EQ(cut->size, c.cutSize);
        EXPECT_GT(Particles(5).size(), 0u);
    }
    reset_effect_list_for_testing();
    CreateEffectById(Request(720, -90, -1));
    // Alpha 0x84 is 132, which is three fifths of 220.
    EXPECT_EQ(Listed<CKnifeSkill>().at(0)->colour, 0x84c85032u) << "orange at three fifths";
    EXPECT_NEAR(Listed<CKnifeSkill>().at(0)->angle, 3.14159265f / 2, 1e-5f);
    reset_effect_list_for_testing();
    CreateEffectById(Request(398, 0, 0));
    EXPECT_EQ(Listed<efEffect::CConcentrate>().size(), 1u);
}

// Three bursts 0.15 s apart: every ball of the k-th burst waits at least
// 0.15 k s.
TEST_F(KnifeSkillsTest, TheBurstTrainStartsItsBurstsAFifteenthApart) {
    CreateEffectById(Request(654, 0, 0));
    std::vector<double> ballStarts;
    for (CBillboard* p : Particles(5))
        if (p->param.colour == 0xc86464c8u) ballStarts.push_back(-p->time);
    // Three bursts of 32 balls each.
    ASSERT_EQ(ballStarts.size(), 96u);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 32; ++i) {
            // Balls are grouped by their order in the list, not by time, because the windows
            // overlap: the second burst's runs from 0.15 to 0.35 s and the third's from 0.3 to 0.5
            // s. Sorting the starts first would mix the bursts.
            EXPECT_GE(ballStarts[32 * k + i], 0.15 * k - 1e-9);
            EXPECT_LE(ballStarts[32 * k + i], 0.15 * k + 0.2 + 1e-9);
        }
}

}  // namespace
