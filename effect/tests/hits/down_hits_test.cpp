// The down hit's sizes, balls and streaks, the two rings about it, the
// directed impact's flashes and cones, the two waves and the rows that start
// them.
#include "effect/hits/down_hits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/engine/tweens.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/explosion.h"

namespace {

using efEffect::CDirImpact;
using efEffect::CDownHitEx;
using efEffect::CWaveImpact;
using effect_testing::Listed;
using effect_testing::ModelsOfLife;
using effect_testing::Particles;

// Three different, nonzero coordinates, so a mixed-up axis or a height measured from 0 shows up in
// the checks.
constexpr float kAt[3] = {1, 2, 10};
constexpr double kPi = 3.14159265358979;

// The fountain's balls: thrown on a ballistic path.
std::vector<CBillboard*> Balls() {
    std::vector<CBillboard*> out;
    // The path function itself is compared, which singles out the balls among the other layer 5
    // particles whatever their colour or size.
    for (CBillboard* b : Particles(5))
        if (b->positionChannel.tween == TweenVec3Ballistic) out.push_back(b);
    return out;
}

// The big hit's streaks: eye-facing quads in the streak colour.
std::vector<CBillboard*> Streaks() {
    std::vector<CBillboard*> out;
    // Goes through every layer, so the helper does not depend on which one the streaks are put on.
    // The colour is compared without its alpha byte.
    for (std::size_t layer = 0; layer < g_vertexMgrs.size(); ++layer)
        for (CBillboard* b : Particles(std::int32_t(layer)))
            if (auto* quad = dynamic_cast<CPrimitive*>(b);
                quad != nullptr && quad->faceEye != 0 && (b->param.colour & 0xffffff) == 0xc84146)
                out.push_back(b);
    return out;
}

class DownHitsTest : public effect_testing::PinnedEffectTest {
protected:
    DownHitsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 8, 6, 1})) {}
    // Begins with an update of 0, so the steps listed in the tables are counted from after an
    // effect's first update. An empty list still runs that one update.
    static void Run(const std::vector<double>& frames) {
        UpdateAllEffects(0);
        for (const double dt : frames) UpdateAllEffects(dt);
    }
    // The yaw is in radians and goes into the first angle. The result is handed on as it is, since
    // some rows return null although they start an effect.
    static CEffect* Start(std::int32_t id, float scale, float yaw = 0) {
        EffectRequest request = MakeEffectRequest(id, kAt, scale, nullptr);
        request.angles[0] = yaw;
        return CreateEffectById(request);
    }
};

TEST_F(DownHitsTest, ASmallDownHitIsOnlyItsConstruction) {
    struct Case {
        float size;
        bool big;
    };
    // The two sizes sit on either side of the limit: 2.5 itself already counts as big, 2.4 does
    // not.
    for (const Case c : {Case{2.4f, false}, Case{2.5f, true}}) {
        SCOPED_TRACE(c.size);
        reset_effect_list_for_testing();
        // The small case expects two sounds to be absent, so names heard in another case must not
        // linger.
        ResetEffectSounds();
        new CDownHitEx(kAt, c.size);
        // No update has run yet, so the wave, cloud, balls and sounds checked from here on all
        // come from the constructor.
        EXPECT_EQ(ModelsOfLife(0.9).size(), 1u) << "the wave";
        const std::vector<efEffect::CExplode*> clouds = Listed<efEffect::CExplode>();
        ASSERT_EQ(clouds.size(), 1u);
        // For size 2.5 the cloud stands at height 2 + 1.75 = 3.75 and has an outer radius of 5.6.
        EXPECT_FLOAT_EQ(clouds[0]->position[1], kAt[1] + 0.7f * c.size);
        EXPECT_FLOAT_EQ(clouds[0]->outerRadius, 2.24f * c.size);
        EXPECT_EQ(clouds[0]->depthTest, 1);
        EXPECT_EQ(Balls().size(), 24u);
        for (const char* sound : {"ef073", "ef060", "ef061"})
            EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
        for (const char* sound : {"ef803", "ef078b"})
            EXPECT_EQ(g_soundThrottle.contains(sound), c.big) << sound;

        Run({});
        // A small hit is gone after its first update; a big one stays in the list to throw its
        // streaks.
        EXPECT_EQ(Listed<CDownHitEx>().size(), c.big ? 1u : 0u);
        Run({0.1});
        EXPECT_EQ(Streaks().empty(), !c.big);
    }
}

TEST_F(DownHitsTest, BallsAreThrownUpFromTheDiscAndFallBack) {
    const float size = 4;
    // Half the size, here 2. The upward throw is checked against q squared and the downward pull
    // against q.
    const float q = size / 2;
    new CDownHitEx(kAt, size);
    for (const CBillboard* ball : Balls()) {
        // The balls start anywhere on the disc, so the size is only an upper limit; the big hit's
        // streaks start exactly on its rim.
        EXPECT_LE(std::hypot(ball->param.position[0] - kAt[0], ball->param.position[2] - kAt[2]),
                  size + 1e-4f);
        EXPECT_EQ(ball->param.position[1], kAt[1]);
        EXPECT_EQ(ball->param.colour & 0xffffff, 0xc86432u);
        const std::uint32_t alpha = ball->param.colour >> 24;
        EXPECT_GE(alpha, 140u);
        EXPECT_LT(alpha, 255u);
        EXPECT_GE(ball->life, 0.8);
        EXPECT_LT(ball->life, 1.2);
        EXPECT_EQ(ball->zEnable, 1);
        // Up at (7 .. 14) q, give or take the small random push.
        EXPECT_GT(ball->positionChannel.argA[1], (7 - 1.8f) * q * q);
        EXPECT_FLOAT_EQ(ball->positionChannel.argB[1], -15 * q);
    }
}

TEST_F(DownHitsTest, BigHitThrowsAStreakPerHundredthUntilAQuarterSecond) {
    const float size = 3;
    new CDownHitEx(kAt, size);
    struct Step {
        // Sixteenths and eighths of a second are exact in binary, so the running clock has no
        // rounding error and reaches exactly 0.5 at the end.
        double dt;
        std::size_t streaks;  // made so far (all still alive)
    };
    // An update that starts before 0.25 s makes all its streaks, also those
    // after 0.25 s; one that starts later makes none.
    const Step steps[] = {{0, 0}, {0.0625, 6}, {0.125, 18}, {0.125, 31}, {0.0625, 31}};
    // The clock reads 0, 0.0625, 0.1875, 0.3125 and 0.375 after each step. At 0.0625 the
    // hundredths 0.01 to 0.06 have passed, hence 6 streaks. The fourth step starts at 0.1875,
    // before the limit, and so goes on to 0.31, hence 31; the fifth starts too late and adds none.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dt);
        UpdateAllEffects(step.dt);
        EXPECT_EQ(Streaks().size(), step.streaks);
        // The hit stays listed after its last streak, until 0.5 s.
        EXPECT_EQ(Listed<CDownHitEx>().size(), 1u);
    }
    for (const CBillboard* streak : Streaks()) {
        const std::array<float, 3>& from = streak->param.position;
        EXPECT_NEAR(std::hypot(from[0] - kAt[0], from[2] - kAt[2]), size, 1e-4f);
        EXPECT_EQ(from[1], kAt[1]);
        // Flung out and mostly up: the upward part is 5 to 10 times the
        // outward one.
        const std::array<float, 4>& to = streak->positionChannel.argA;
        const float out = std::hypot(to[0] - from[0], to[2] - from[2]);
        // The bound of 4.9 sits a little under the smallest ratio of 5, to leave room for
        // rounding.
        EXPECT_GT(to[1] - from[1], 4.9f * out);
    }
    // Brings the clock from 0.375 to exactly 0.5.
    UpdateAllEffects(0.125);
    EXPECT_TRUE(Listed<CDownHitEx>().empty()) << "ends at 0.5 s";
}

TEST_F(DownHitsTest, RingsComeAtOnceThenInsideThenOutsideTurnedByAnEighthPi) {
    // A size of 0 stands for 6, and the smash in the middle gets half of that, as the last check
    // here shows.
    SpawnDownHitRings(kAt, 0);
    const float size = 6;
    // The first circle of each ring burst: half of 0xdc alpha, growing to
    // 1.5 x the burst's size.
    struct Ring {
        double time;
        // Distance from the point, turn of the whole ring in radians, and the size its circles
        // grow to.
        float radius, turn, grow;
        std::size_t count;
    };
    // In numbers: one burst in the middle growing to 9, then eight at radius 6 and eight at radius
    // 12, both growing to 6.3. They start after 0, 0.15 and 0.3 s.
    const Ring rings[] = {{0, 0, 0, 1.5f * size, 1},
                          {-0.15, size, 0, 1.5f * 0.7f * size, 8},
                          {-0.3, 2 * size, float(kPi / 8), 1.5f * 0.7f * size, 8}};
    for (const Ring& ring : rings) {
        SCOPED_TRACE(ring.time);
        std::size_t count = 0;
        for (const CBillboard* b : Particles(5)) {
            // Other circles share the layer, so colour, start time and growth together pick out
            // the wanted ones. The growth is compared exactly: an expected value that rounds
            // differently would skip its circle and show up as a low count.
            if (b->param.colour != 0x6ec85032 || std::abs(b->time - ring.time) > 1e-9 ||
                b->sizeChannel.argA[0] != ring.grow)
                continue;
            ++count;
            const float dx = b->param.position[0] - kAt[0];
            const float dz = b->param.position[2] - kAt[2];
            EXPECT_NEAR(std::hypot(dx, dz), ring.radius, 1e-4f);
            // The middle burst has no direction from the point, so an angle means nothing for it.
            if (ring.radius > 0) {
                // On the ring's eight points, pi/4 apart from its turn.
                const double steps = (std::atan2(dz, dx) - ring.turn) / (kPi / 4);
                // A point at 3 pi/8 on the outer ring gives (3 pi/8 - pi/8) / (pi/4) = 1. atan2
                // can return negative angles, so the number of steps may be negative, but it must
                // be whole.
                EXPECT_NEAR(steps, std::round(steps), 1e-4);
            }
        }
        EXPECT_EQ(count, ring.count);
    }
    const std::vector<CDownHitEx*> hits = Listed<CDownHitEx>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->size, 3);
}

TEST_F(DownHitsTest, DirectedImpactFiresAtMostEightConesAndFourFlashes) {
    struct Case {
        std::vector<double> frames;
        std::int32_t flashes, cones;
        bool alive;
    };
    // Two steps of 0.17 s and a single one of 1 s give the same totals, so the number of flashes
    // and cones does not depend on the frame length.
    const Case cases[] = {
        {{}, 0, 0, true},             // nothing in the first update
        {{0.04}, 0, 1, true},         //
        {{0.07}, 1, 1, true},         //
        {{0.17}, 2, 4, true},         // one update crossing several ticks
        {{0.17, 0.17}, 4, 8, false},  // ends with the eighth cone
        {{1.0}, 4, 8, false},         // never more than eight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " frames, " << c.cones);
        reset_effect_list_for_testing();
        const float d[3] = {0, 0, 1};
        auto* impact = new CDirImpact(kAt, d, 2);
        // Made by the constructor, before any update. Its life of 0.56 keeps it out of the count
        // of later models, which live 0.4.
        EXPECT_EQ(ModelsOfLife(0.56).size(), 1u) << "the first cone";
        Run(c.frames);
        // Flashes and later cones have the same life and are counted together: the row {0.17}
        // expects 2 + 4 = 6.
        EXPECT_EQ(ModelsOfLife(0.4).size(), std::size_t(c.flashes + c.cones));
        const std::vector<CDirImpact*> alive = Listed<CDirImpact>();
        EXPECT_EQ(alive.size(), c.alive ? 1u : 0u);
        // The counters are read through the pointer only while the impact is still listed. Once it
        // has ended, the models alone have to prove the totals.
        if (c.alive) {
            EXPECT_EQ(impact->flashes, c.flashes);
            EXPECT_EQ(impact->cones, c.cones);
        }
    }
}

TEST_F(DownHitsTest, ConesStepAlongTheDirectionAndShrink) {
    const float s = 2;
    const float d[3] = {0, 0, 1};
    new CDirImpact(kAt, d, s);
    // One long step is enough to make all eight cones, and they are taken below in the order they
    // were made.
    Run({1.0});
    std::vector<CEffectModel*> cones;
    for (CEffectModel* model : ModelsOfLife(0.4))
        if (model->param.topColour >> 24 == 0) cones.push_back(model);  // the flashes' is 0x1e
    ASSERT_EQ(cones.size(), 8u);
    for (std::size_t n = 0; n < cones.size(); ++n) {
        SCOPED_TRACE(n);
        const CEffectModel& cone = *cones[n];
        // Shrinks by a twelfth per cone, from 1 for the first to 5/12 for the eighth.
        const float f = float(12 - int(n)) / 12;
        // Where the cone ends up. With s = 2 the cones are 0.25 apart, from 10.5 to 12.25.
        const float k = kAt[2] + float(n + 2) * s / 8;
        // Each cone starts 0.4 s beyond its end point, here 0.8, and so moves back against the
        // direction: the first goes from 11.3 to 10.5.
        EXPECT_FLOAT_EQ(cone.param.position[2], k + 0.4f * s);
        EXPECT_FLOAT_EQ(cone.positionChannel.argA[2], k);
        EXPECT_FLOAT_EQ(cone.param.scale[0], 0.2f * s * f);
        EXPECT_FLOAT_EQ(cone.param.scale[1], -8 * f);
        EXPECT_EQ(cone.axis, (std::array<float, 3>{0, 0, 1}));
    }
}

TEST_F(DownHitsTest, WaveImpactMakesExactlyTwoWaves) {
    struct Case {
        std::vector<double> frames;
        std::size_t waves;
        bool alive;
    };
    // The second wave comes after 0.05 s and by 0.1 s, and the impact ends with it. A single long
    // step makes no extra wave, and neither do updates after the end.
    const Case cases[] = {{{}, 1, true},
                          {{0.05}, 1, true},
                          {{0.05, 0.05}, 2, false},
                          {{0.3}, 2, false},
                          {{0.1, 0.1, 0.1}, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " frames, " << c.waves);
        reset_effect_list_for_testing();
        ResetEffectSounds();
        // Null although the impact has started. Its sound is checked before any update, so it
        // belongs to the start.
        EXPECT_EQ(Start(552, 5), nullptr);
        EXPECT_TRUE(g_soundThrottle.contains("ef073"));
        Run(c.frames);
        const std::vector<CEffectModel*> waves = ModelsOfLife(0.4);
        EXPECT_EQ(waves.size(), c.waves);
        for (const CEffectModel* wave : waves) EXPECT_EQ(wave->param.position[0], kAt[0]);
        EXPECT_EQ(Listed<CWaveImpact>().size(), c.alive ? 1u : 0u);
    }
}

TEST_F(DownHitsTest, RowsStartTheirBlows) {
    // 553: the impact of size 15 along the request's yaw.
    Start(553, 1, float(kPi / 2));
    const std::vector<CDirImpact*> impacts = Listed<CDirImpact>();
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0]->size, 15);
    // A yaw of pi/2 turns the direction onto the x axis. The tolerance is needed because pi/2 as a
    // float is not exact, so the z part need not come out as exactly 0.
    EXPECT_NEAR(impacts[0]->direction[0], 1, 1e-6f);
    EXPECT_NEAR(impacts[0]->direction[2], 0, 1e-6f);
    const std::vector<CEffectModel*> first = ModelsOfLife(0.56);
    ASSERT_EQ(first.size(), 1u);
    // The first cone stands half the size along that direction, at 1 + 7.5 = 8.5.
    EXPECT_FLOAT_EQ(first[0]->param.position[0], kAt[0] + 7.5f);

    // 606, 607: a smash of half the scale.
    for (const std::int32_t id : {606, 607}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        EXPECT_EQ(Start(id, 6), nullptr);
        const std::vector<CDownHitEx*> hits = Listed<CDownHitEx>();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]->size, 3);
    }

    // 631: the rings about a smash of half the scale.
    reset_effect_list_for_testing();
    Start(631, 4);
    ASSERT_EQ(Listed<CDownHitEx>().size(), 1u);
    EXPECT_EQ(Listed<CDownHitEx>()[0]->size, 2);
}

TEST_F(DownHitsTest, PurpleBurstHasItsShellTwoLateWavesAndSounds) {
    const float size = 2;
    Start(555, size);
    std::size_t shell = 0;
    // The shell has no type of its own to look for, so its particles are recognised by their exact
    // colour and life.
    for (const CBillboard* b : Particles(5))
        if (b->param.colour == 0xc8c86496 && b->life == 0.4) ++shell;
    EXPECT_EQ(shell, 32u);
    const std::vector<CEffectModel*> waves = ModelsOfLife(0.6);
    ASSERT_EQ(waves.size(), 2u);
    // No update has run, so time still holds the start: the first wave plays at once and the
    // second waits a tenth of a second.
    EXPECT_EQ(waves[0]->time, 0);
    EXPECT_NEAR(waves[1]->time, -0.1, 1e-12);
    for (const char* sound : {"ef061", "sb006", "sb023"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

}  // namespace
