// The ember bomb: its opening ring, the pulse and the burst into columns,
// the columns' flames and their meteors, which land with or without their
// trail; and the flame columns both bombs share.
#include "effect/fire/ember_bomb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/fire/big_explosion.h"
#include "effect/ice_wind_stone/frost_bomb.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CEmberBomb;
using efEffect::CEmberBombFire;
using efEffect::CEmberBombMeteo;
using efEffect::CExplode;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 3};

// Particles of a layer that live `life` seconds.
std::vector<CBillboard*> Lived(std::int32_t layer, double life) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(layer))
        if (b->life == life) out.push_back(b);
    return out;
}

// Distance in the ground plane: the height, index 1, is left out, so a column's radius does not
// depend on how high it stands.
float Horizontal(const std::array<float, 3>& a, const float* b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

// Hands a fixed engine seed to its base and empties the global sound throttle before and after
// each test, so that Played answers for the current test alone.
class EmberBombTest : public effect_testing::PinnedEffectTest {
protected:
    EmberBombTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    // One update per step, in the order given. The values are frame lengths, not points in time:
    // {0, 0.3, 0.19} ends at 0.49 s.
    static void Frames(std::initializer_list<double> steps) {
        for (const double dt : steps) UpdateAllEffects(dt);
    }
};

TEST_F(EmberBombTest, TheOpeningRingClosesOnTheBombAndTurnsOrange) {
    new CEmberBomb(kAt, 10, 2.0);
    const std::vector<CBillboard*> rings = Particles(5);
    ASSERT_EQ(rings.size(), 1u);
    // The axis fields checked below are read through CPrimitive, so the billboard has to be cast
    // first; the assert guards the reads that follow.
    const auto* ring = dynamic_cast<CPrimitive*>(rings[0]);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->life, 2.0);
    EXPECT_EQ(ring->param.colour, 0xb4286408);
    EXPECT_EQ(ring->param.position, (std::array<float, 3>{1, 2.1f, 3}));
    // The ring starts at 60, six times the bomb's size, and closes to that size of 10.
    EXPECT_FLOAT_EQ(ring->param.halfSize[0], 60);
    EXPECT_EQ(ring->lieAcrossAxis, 0) << "flat on the ground";
    EXPECT_EQ(ring->axis, (std::array<float, 3>{0, 1, 0}));
    EXPECT_FLOAT_EQ(ring->sizeChannel.argA[0], 10);
    // Closed by a fifth of its life, held from then on.
    EXPECT_FLOAT_EQ(ring->sizeChannel.curve(0.1), std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(ring->sizeChannel.curve(0.2), 1);
    EXPECT_FLOAT_EQ(ring->sizeChannel.curve(0.7), 1);
    const float orange[4] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(ring->colourChannel.argA[c], orange[c], 1e-6);
}

// The colour turns between 20 % and 50 % of a life.
TEST_F(EmberBombTest, TheColourRampRisesFromAFifthToAHalf) {
    // The ramp is halfway up at 0.35, since (0.35 - 0.2) / 0.3 = 0.5. Outside the range it is held
    // at 0 and 1, for negative input too.
    const std::pair<double, float> cases[] = {{-1, 0},      {0, 0},   {0.1, 0}, {0.2, 0},
                                              {0.35, 0.5f}, {0.5, 1}, {0.9, 1}};
    for (const auto& [x, expected] : cases) EXPECT_NEAR(CurveRamp20To50(x), expected, 1e-6) << x;
}

// Bomb of duration 2: the pulse at 0.4 s, the burst at 0.6 s, also when one
// long frame passes both.
TEST_F(EmberBombTest, ThePulseComesAtAFifthAndTheBurstAtThreeTenths) {
    struct Case {
        std::vector<double> frames;
        bool pulse, burst;
    };
    // Sounds stay in the repeat block only through frames below 0.05 s, so
    // the burst's are seen after a short last frame.
    const Case cases[] = {{{0, 0.39}, false, false},
                          {{0, 0.39, 0.02}, true, false},
                          {{0, 0.39, 0.02, 0.18}, true, false},
                          {{0, 0.39, 0.02, 0.18, 0.02}, true, true},
                          {{0, 0.7}, true, true}};
    // Adding up the steps, 0.39 s is before the pulse, 0.41 past it, 0.59 before the burst and
    // 0.61 past it; the last case jumps from 0 straight to 0.7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.size());
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        new CEmberBomb(kAt, 10, 2.0);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        // The columns' flames also live 0.7 s on layer 5, so a count of one shows too that no
        // column has thrown a flame in the frame of the burst.
        const std::vector<CBillboard*> pulses = Lived(5, 0.7);
        ASSERT_EQ(pulses.size(), c.pulse ? 1u : 0u);
        if (c.pulse) {
            EXPECT_EQ(pulses[0]->param.colour, 0x50286408);
            EXPECT_FLOAT_EQ(pulses[0]->param.halfSize[0], 10);
            EXPECT_FLOAT_EQ(pulses[0]->sizeChannel.argA[0], 18);
        }
        // The bomb goes in the same update that lays its columns, so the list holds either the
        // bomb or the 33 columns.
        EXPECT_EQ(Listed<CEmberBomb>().size(), c.burst ? 0u : 1u);
        EXPECT_EQ(Listed<CEmberBombFire>().size(), c.burst ? 33u : 0u);
        if (c.frames.back() < 0.05) {
            for (const char* sound : {"ef063", "ef064", "ef077"}) EXPECT_EQ(Played(sound), c.burst);
        }
    }
}

TEST_F(EmberBombTest, TheBurstLaysTwoCirclesOfSixteenColumnsAndOneInTheMiddle) {
    new CEmberBomb(kAt, 10, 2.0);
    Frames({0, 0.7});
    const std::vector<CEmberBombFire*> columns = Listed<CEmberBombFire>();
    ASSERT_EQ(columns.size(), 33u);
    int outer = 0, inner = 0, middle = 0;
    for (const CEmberBombFire* column : columns) {
        const float radius = Horizontal(column->position, kAt);
        EXPECT_FLOAT_EQ(column->position[1], kAt[1]);
        if (column->centre != 0) {
            ++middle;
            EXPECT_NEAR(radius, 0, 1e-6);
            EXPECT_FLOAT_EQ(column->size, 3);
            // At 1.6 s the middle column outlasts the side columns, whose durations stay below 1.4
            // s, so its meteor starts last.
            EXPECT_EQ(column->duration, 1.6);
            EXPECT_EQ(column->loud, 1);
            continue;
        }
        EXPECT_FLOAT_EQ(column->size, 1);
        EXPECT_GE(column->duration, 0.6);
        EXPECT_LT(column->duration, 1.4);
        // The tolerance takes up rounding in the circle's coordinates. A misplaced outer column
        // falls into the else branch and fails the radius check of 5 there.
        if (std::abs(radius - 10) < 1e-4f) {
            ++outer;
            EXPECT_EQ(column->loud, 1);
        } else {
            ++inner;
            EXPECT_NEAR(radius, 5, 1e-4);
            EXPECT_EQ(column->loud, 0);
        }
    }
    EXPECT_EQ(outer, 16);
    EXPECT_EQ(inner, 16);
    EXPECT_EQ(middle, 1);
}

// One flame per 0.05 s boundary crossed, none for a step of 0, for the
// columns of both bombs.
TEST_F(EmberBombTest, AColumnEmitsOneFlamePerTwentiethOfASecondCrossed) {
    struct Case {
        std::vector<double> frames;
        std::size_t flames;
    };
    // What counts is the running total: 0.12 + 0.14 = 0.26 s passes 0.05, 0.10, 0.15, 0.20 and
    // 0.25, five flames over two frames. Four sixtieths make 0.067 s, one flame. Landing exactly
    // on 0.05 counts as crossed.
    const Case cases[] = {{{0}, 0},
                          {{0, 0, 0}, 0},
                          {{0, 0.04}, 0},
                          {{0, 0.05}, 1},
                          {{0, 0.12}, 2},
                          {{0, 0.12, 0.14}, 5},
                          {{0, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60}, 1}};
    // These are factories and not ready objects, because each case needs a fresh column after the
    // list has been reset.
    const std::function<void()> makers[] = {
        [] { new CEmberBombFire(1.0, kAt, 2, /*centre=*/0, /*loud=*/0); },
        [] { new efEffect::CFrostBombFire(1.0, kAt, 2, 0xc85032c8); }};
    for (std::size_t m = 0; m < 2; ++m) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "column " << m << ", frames " << c.frames.size());
            reset_effect_list_for_testing();
            makers[m]();
            for (const double dt : c.frames) UpdateAllEffects(dt);
            const std::vector<CBillboard*> flames = Lived(5, 0.7);
            ASSERT_EQ(flames.size(), c.flames);
            for (const CBillboard* flame : flames) {
                EXPECT_EQ(flame->param.colour, m == 0 ? 0xc8c85032 : 0xc85032c8);
                // The half width is 0.4 to 0.6 times the column's size of 2; the flame then grows
                // to 2.4 times its own start.
                EXPECT_GE(flame->param.halfSize[0], 0.8f);
                EXPECT_LT(flame->param.halfSize[0], 1.2f);
                EXPECT_FLOAT_EQ(flame->sizeChannel.argA[0], 2.4f * flame->param.halfSize[0]);
                EXPECT_EQ(flame->zEnable, 0);
                // It rises by its size per life at first and is pulled up.
                EXPECT_FLOAT_EQ(flame->positionChannel.argA[1], 2 / 0.7f);
                EXPECT_GT(flame->positionChannel.argB[1], 0);
            }
        }
    }
}

// The middle column throws no flames, only its glow half a second before it
// launches its meteor.
TEST_F(EmberBombTest, TheMiddleColumnGlowsButThrowsNoFlames) {
    new CEmberBombFire(1.0, kAt, 2, /*centre=*/1, /*loud=*/1);
    // Stops at 0.49 s, where a side column would have thrown nine flames and the glow is still
    // 0.01 s away.
    Frames({0, 0.3, 0.19});
    EXPECT_TRUE(Particles(5).empty());
    Frames({0.02});  // passes 0.5 s
    const std::vector<CBillboard*> glow = Lived(5, 1.0);
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0]->param.colour, 0xffc86432);
    EXPECT_FLOAT_EQ(glow[0]->param.halfSize[0], 2.8f);
    EXPECT_EQ(Particles(5).size(), 1u) << "no flame";
}

TEST_F(EmberBombTest, AColumnEndsInRubbleAndAMeteorThatKeepsItsSwitches) {
    for (const std::uint8_t centre : {0, 1}) {
        SCOPED_TRACE(int(centre));
        reset_effect_list_for_testing();
        new CEmberBombFire(0.2, kAt, 2, centre, /*loud=*/0);
        Frames({0, 0.19});
        EXPECT_TRUE(Listed<CEmberBombMeteo>().empty());
        // Reaching the duration of 0.2 s is enough: the column goes and its meteor appears in one
        // update.
        Frames({0.01});
        EXPECT_TRUE(Listed<CEmberBombFire>().empty());
        const std::vector<CEmberBombMeteo*> meteors = Listed<CEmberBombMeteo>();
        ASSERT_EQ(meteors.size(), 1u);
        EXPECT_EQ(meteors[0]->duration, 1.0);
        EXPECT_FLOAT_EQ(meteors[0]->size, 1.4f);
        EXPECT_FLOAT_EQ(meteors[0]->height, 30);
        EXPECT_EQ(meteors[0]->centre, centre);
        EXPECT_EQ(meteors[0]->loud, 0);
        std::size_t rubble = 0;  // the flames live 0.7 s, the rubble 0.8 to 1.2 s
        // A middle column's glow lives 1 s and would pass this filter, so four in both cases shows
        // that a column of just 0.2 s makes no glow. Each comparison adds 0 or 1.
        for (const CBillboard* b : Particles(5)) rubble += b->life >= 0.8;
        EXPECT_EQ(rubble, 4u) << "four embers of rubble";
    }
}

// The side meteor's trail starts on the ground, the middle one's at the top,
// which waits there for the first half of the flight.
TEST_F(EmberBombTest, TheMiddleMeteorAddsNoTrailPointInTheFirstHalf) {
    struct Case {
        std::uint8_t centre;
        float firstHeight;
        bool pointsInFirstHalf;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, 30, false}}) {
        SCOPED_TRACE(int(c.centre));
        reset_effect_list_for_testing();
        auto* meteor = new CEmberBombMeteo(kAt, 1.0, 1.4f, 30, c.centre, 0);
        CEffectBeam* beam = meteor->Beam();
        ASSERT_NE(beam, nullptr);
        // lastIndex is the index of the newest point, so 0 means that the trail already has one
        // point, not that it is empty.
        EXPECT_EQ(beam->lastIndex, 0);
        EXPECT_FLOAT_EQ(beam->points[0][1], kAt[1] + c.firstHeight);
        EXPECT_EQ(beam->headBillboards.size(), 1u);
        EXPECT_EQ(beam->zEnable, 0);
        UpdateAllEffects(0);
        // In these 29 steps a side trail must gain more than 20 points, while the middle one must
        // still have its first point alone.
        for (int frame = 0; frame < 29; ++frame) UpdateAllEffects(1.0 / 60);  // to 0.483 s
        const std::int32_t atHalf = beam->lastIndex;
        EXPECT_EQ(atHalf > 20, c.pointsInFirstHalf) << atHalf;
        if (!c.pointsInFirstHalf) {
            EXPECT_EQ(atHalf, 0);
        }
        for (int frame = 0; frame < 3; ++frame) UpdateAllEffects(1.0 / 60);  // past 0.5 s
        EXPECT_GT(beam->lastIndex, atHalf);
        // Up to the top at half the flight, back to the ground at its end.
        EXPECT_NEAR(beam->points[std::size_t(beam->lastIndex)][1], kAt[1] + 30, 0.5f);
    }
}

// The landing: the flash ring always; the middle meteor a big explosion,
// the side ones fire puffs and stones, with sounds when loud.
TEST_F(EmberBombTest, AMeteorLandsInARingAndAnExplosionByItsKind) {
    struct Case {
        std::uint8_t centre, loud;
    };
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << int(c.centre) << int(c.loud));
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        new CEmberBombMeteo(kAt, 1.0, 2, 30, c.centre, c.loud);
        // The launch sound comes from the constructor, so it can be checked before any update has
        // run.
        EXPECT_EQ(Played("ef933"), c.loud != 0);
        Frames({0, 0.5, 0.49});
        EXPECT_TRUE(Listed<CExplode>().empty());
        EXPECT_TRUE(Listed<efEffect::CExplosion>().empty());
        // Emptied just before the landing, so the checks below hear the landing's sounds and not
        // the launch's. The 0.02 s step that follows is short enough to keep them listed.
        g_soundThrottle.clear();
        Frames({0.02});  // lands
        const std::vector<CBillboard*> rings = Lived(5, 0.7);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(rings[0]->param.colour, 0xc8c85032);
        // With a meteor of size 2 the ring grows to ten times that size; further down the
        // explosion is five times and the puff scale three times as large.
        EXPECT_FLOAT_EQ(rings[0]->sizeChannel.argA[0], 20);
        const std::vector<efEffect::CExplosion*> big = Listed<efEffect::CExplosion>();
        const std::vector<CExplode*> puffs = Listed<CExplode>();
        if (c.centre != 0) {
            ASSERT_EQ(big.size(), 1u);
            EXPECT_FLOAT_EQ(big[0]->size, 10);
            // Checks the switch handed on and not the sounds, since the explosion plays them in
            // its own first update.
            EXPECT_EQ(big[0]->withSounds, c.loud);
            EXPECT_EQ(big[0]->palette, 1);
            EXPECT_EQ(Lived(5, 0.66).size(), 2u) << "two glows";
            EXPECT_TRUE(puffs.empty());
        } else {
            ASSERT_EQ(puffs.size(), 1u);
            EXPECT_FLOAT_EQ(puffs[0]->puffScale, 6);
            EXPECT_EQ(puffs[0]->duration, 0.5);
            EXPECT_EQ(puffs[0]->colour, 0x8cc85032);
            EXPECT_EQ(Particles(2).size(), 2u) << "two stones";
            EXPECT_TRUE(big.empty());
            EXPECT_EQ(Played("ef060"), c.loud != 0);
            EXPECT_EQ(Played("ef061"), c.loud != 0);
        }
    }
}

// Without its trail the meteor still lands and lives its after-time.
TEST_F(EmberBombTest, AMeteorWithoutItsBeamStillLandsAndEndsAfterTheTrailLife) {
    for (const std::uint8_t centre : {0, 1}) {
        SCOPED_TRACE(int(centre));
        reset_effect_list_for_testing();
        auto* meteor = new CEmberBombMeteo(kAt, 1.0, 2, 30, centre, 0);
        // The beam is an effect of its own and can go before its meteor. Beam() must then answer
        // null and not the freed pointer, as the updates below run without the trail.
        delete meteor->Beam();
        EXPECT_EQ(meteor->Beam(), nullptr);
        Frames({0, 0.5, 0.5});  // lands at 1 s
        EXPECT_EQ(Lived(5, 0.7).size(), 1u) << "the landing ring";
        // The sum is one for either kind: the middle meteor leaves an explosion, a side meteor its
        // fire puffs.
        EXPECT_EQ(Listed<efEffect::CExplosion>().size() + Listed<CExplode>().size(), 1u);
        // After landing at 1 s the meteor lives 0.6 s more: still listed at 1.5999 s, gone at
        // 1.6001 s.
        Frames({0.5, 0.0999});  // 1.5999 s
        EXPECT_EQ(Listed<CEmberBombMeteo>().size(), 1u);
        Frames({0.0002});
        EXPECT_TRUE(Listed<CEmberBombMeteo>().empty());
    }
}

// The flame's draws in order: size, angle, throw bearing, throw reach,
// brake and pull, each from the program-wide engine.
TEST_F(EmberBombTest, AFlameTakesItsDrawsInOrder) {
    // The engine's state is copied, six numbers are drawn and the state is put back, so the flame
    // draws the same six. Without the restore it would take the next ones and the expected values
    // would not match.
    const vessik::core::xorshift128_t saved = vessik::core::global_random_state();
    float r[6];
    for (float& draw : r) draw = vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
    vessik::core::global_random_state() = saved;

    constexpr float size = 2, twoPi = 6.28318531f;
    constexpr double life = 0.5;
    CBillboard* flame = battle_effects::SpawnFlameParticle(kAt, 0xc8c85032, life, size, 0.25);
    ASSERT_NE(flame, nullptr);
    const float p = (0.4f + 0.2f * r[0]) * size;
    EXPECT_FLOAT_EQ(flame->param.halfSize[0], p);
    EXPECT_FLOAT_EQ(flame->param.angle, twoPi * r[1]);
    // The indices follow the order of the draws, not of their use here: r[2] is the bearing and
    // r[3] the reach, so swapping two draws in the flame code fails this test.
    const float reach = 5 * r[3] * size, b = twoPi * r[2];
    const float brake = -1.3f - 0.30000007f * r[4], pull = (5 + 3 * r[5]) * size;
    const float l = 0.5f;
    // Speeds are given per life and divided by the life of 0.5 s once, which doubles them; the
    // argB terms are divided twice, which makes them four times as large. The brake is negative
    // and works against the throw, while the pull adds to the rise.
    EXPECT_NEAR(flame->positionChannel.argA[0], reach * std::cos(b) / l, 1e-4);
    EXPECT_NEAR(flame->positionChannel.argA[1], size / l, 1e-5);
    EXPECT_NEAR(flame->positionChannel.argA[2], reach * std::sin(b) / l, 1e-4);
    EXPECT_NEAR(flame->positionChannel.argB[0], brake * reach * std::cos(b) / (l * l), 1e-3);
    EXPECT_NEAR(flame->positionChannel.argB[1], pull / (l * l), 1e-3);
    EXPECT_NEAR(flame->positionChannel.argB[2], brake * reach * std::sin(b) / (l * l), 1e-3);
    EXPECT_EQ(flame->time, 0.25) << "its start time";
    EXPECT_EQ(flame->alphaChannel.argA[0], 0.2f);
    EXPECT_EQ(flame->alphaChannel.argB[0], 0.6f);
}

// In the falling half a 0.05 s frame makes five spark streaks that lie
// along their flight, rising beside the head.
TEST_F(EmberBombTest, TheFallingHalfThrowsASparkPerHundredthOfASecond) {
    auto* meteor = new CEmberBombMeteo(kAt, 1.0, 2, 30, 0, 0);
    Frames({0, 0.245, 0.2405});
    // Streaks are picked by type and by a set faceEye, which keeps the other particles of layer 5
    // out. The lambda reads the list afresh, as it is called before and after the frame that makes
    // them.
    const auto streaks = [] {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : Particles(5))
            if (auto* p = dynamic_cast<CPrimitive*>(b); p != nullptr && p->faceEye != 0)
                out.push_back(p);
        return out;
    };
    EXPECT_TRUE(streaks().empty()) << "none while rising";
    // The boundaries are 0.49, 0.50, 0.51, 0.52 and 0.53 s. The first two do not lie past the
    // middle of the flight, yet they count, as this frame ends beyond it.
    Frames({0.05});  // 0.4855 to 0.5355 s: five hundredths crossed
    EXPECT_EQ(streaks().size(), 5u);
    for (const CPrimitive* spark : streaks()) {
        EXPECT_EQ(spark->param.colour & 0x00ffffff, 0xff5032u);
        EXPECT_GE(spark->param.colour >> 24, 153u);
        const std::array<float, 4>& to = spark->positionChannel.argA;
        const float d[3] = {to[0] - spark->param.position[0], to[1] - spark->param.position[1],
                            to[2] - spark->param.position[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The way from start to target is divided by its length because the axis is expected to be
        // a unit vector.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(spark->axis[std::size_t(i)], d[i] / length, 1e-5);
        EXPECT_EQ(spark->lieAcrossAxis, 1);
        EXPECT_GT(to[1], spark->param.position[1]) << "rising";
    }
    EXPECT_NE(meteor, nullptr);
}

}  // namespace
