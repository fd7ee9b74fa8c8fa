// The planet thunder's schedule (four beams 10 degrees apart, the bombs and
// explosions once at 1.4 s, the end at 3.2 s even through masked frames),
// its dispatcher row, and the bomb's arcs, bolts and sparks.
#include "effect/thunder_shots/planet_thunder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/thunder_beam.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/lightning.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

using efEffect::CPlanetThunderSpark;
using efEffect::CThunderBeam;
using efEffect::CThunderBomb;

constexpr float kAt[3] = {1, 2, 10};

// Finds effects of type T or derived from it. The result is a copy, so a caller may delete the
// effects in it while looping.
template <typename T>
std::vector<T*> Listed() {
    std::vector<T*> out;
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<T*>(effect)) out.push_back(found);
    return out;
}

// The holder's frame: the time advances by dt whatever the group mask.
bool HolderStep(CEffect& effect, double dt) {
    // The time moves before the update, which therefore covers the span from time - dt to time.
    // The bomb tests below set the time by hand on the same terms.
    effect.time += dt;
    return effect.Update(dt);
}

// The fixed seed makes the random radii, arcs and bolts the same in each run.
class PlanetThunderTest : public effect_testing::PinnedEffectTest {
protected:
    PlanetThunderTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
};

// The spark lives on the stack, outside the effect list, and the test steps it as its holder. Its
// constructor fires the first beam; the updates fire the other three.
TEST_F(PlanetThunderTest, FiresFourBeamsTenDegreesApartOneAFifthOfASecond) {
    CPlanetThunderSpark spark(kAt, 0);
    EXPECT_FALSE(spark.flags & CEffect::kRegistered);
    ASSERT_EQ(Listed<CThunderBeam>().size(), 1u) << "the first beam at once";
    HolderStep(spark, 0);
    std::vector<double> firedAt;
    constexpr double kStep = 1.0 / 32;  // exact steps: no multiple of 0.2 is hit exactly
    // Forty steps reach 1.25 s: past 0.8 s, where a fifth beam would show, yet short of the bombs
    // at 1.4 s. The beams come in frames 7, 13 and 20, at 0.21875, 0.40625 and 0.625 s.
    for (int frame = 1; frame <= 40; ++frame) {
        const std::size_t before = Listed<CThunderBeam>().size();
        HolderStep(spark, kStep);
        // Only the spark is stepped here, not the listed beams, so the count grows with each new
        // beam and none ends in between.
        if (Listed<CThunderBeam>().size() > before) firedAt.push_back(frame * kStep);
    }
    ASSERT_EQ(firedAt.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(firedAt[i], 0.2 * double(i + 1)) << "in the update that passes it";
        EXPECT_LT(firedAt[i], 0.2 * double(i + 1) + kStep);
    }
    std::vector<float> phases;
    for (CThunderBeam* beam : Listed<CThunderBeam>()) {
        EXPECT_EQ(beam->position, (std::array<float, 3>{1, 2, 10}));
        EXPECT_FLOAT_EQ(beam->radius, 20);
        EXPECT_FLOAT_EQ(beam->width, 0.4f);
        phases.push_back(beam->phase);
    }
    // Sorted so that the test does not depend on the list order. The expected phases are 0, 10, 20
    // and 30 degrees in radians.
    std::sort(phases.begin(), phases.end());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(phases[i], float(i) * 10 * 3.14159265f / 180, 1e-6f);
}

// The step from 0 to 0.5 s crosses both 0.2 and 0.4, yet adds one beam to the constructor's, which
// makes two.
TEST_F(PlanetThunderTest, ALongFrameFiresOnlyOneFurtherBeam) {
    CPlanetThunderSpark spark(kAt, 0);
    HolderStep(spark, 0);
    HolderStep(spark, 0.5);
    EXPECT_EQ(spark.beamCount, 2u);
    EXPECT_EQ(Listed<CThunderBeam>().size(), 2u);
}

TEST_F(PlanetThunderTest, BombsAndExplosionsComeOnceWhenTheTimePassesOnePointFour) {
    CPlanetThunderSpark spark(kAt, 0);
    HolderStep(spark, 0);
    // Thirteen steps of 0.1 s reach 1.3 s, one step short of the bombs.
    for (int frame = 0; frame < 13; ++frame) HolderStep(spark, 0.1);
    EXPECT_TRUE(Listed<CThunderBomb>().empty()) << "not before 1.4 s";
    // Forgets the sounds of the constructor and the beams, so that those found below come from the
    // next update.
    g_soundThrottle.clear();
    HolderStep(spark, 0.9);  // 1.3 s to 2.2 s in one update
    std::vector<CThunderBomb*> bombs = Listed<CThunderBomb>();
    ASSERT_EQ(bombs.size(), 2u);
    for (CThunderBomb* bomb : bombs) {
        EXPECT_FLOAT_EQ(bomb->scale, 2);
        EXPECT_EQ(bomb->position, (std::array<float, 3>{1, 2, 10}));
    }
    // Inner and outer radius of each explosion, sorted because the order in which the two are made
    // does not matter here.
    std::vector<std::pair<float, float>> radii;
    for (efEffect::CExplode* explosion : Listed<efEffect::CExplode>())
        radii.emplace_back(explosion->innerRadius, explosion->outerRadius);
    std::sort(radii.begin(), radii.end());
    EXPECT_EQ(radii, (std::vector<std::pair<float, float>>{{4, 2}, {6, 3}}));
    for (const char* sound : {"ef146b", "ef153", "ef931", "ef803"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    HolderStep(spark, 0.1);
    EXPECT_EQ(Listed<efEffect::CExplode>().size(), 2u) << "no second set";
}

// In steps of 0.25 s the time is 3.0 after twelve and 3.25 after thirteen, the first at or past
// 3.2. The masked case must end in the same step, since the holder advances the time itself.
TEST_F(PlanetThunderTest, EndsInTheFirstUpdateAtOrPastThreePointTwo) {
    struct Case {
        const char* name;
        int selector;  // update groups receiving time
    };
    for (const Case c : {Case{"running", -1}, Case{"group masked", 0}}) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        CPlanetThunderSpark spark(kAt, 0);
        // The selector is shared by the whole program, so it is put back before the checks;
        // otherwise later tests would run with groups masked.
        const int saved = vessik::core::effect_group_selector();
        vessik::core::effect_group_selector() = c.selector;
        HolderStep(spark, 0);
        double t = 0;
        bool running = true;
        // The bound of 5 s ends the loop even if the spark never reports its end.
        while (running && t < 5) {
            t += 0.25;
            running = HolderStep(spark, 0.25);
        }
        vessik::core::effect_group_selector() = saved;
        EXPECT_FALSE(running);
        EXPECT_NEAR(t, 3.25, 1e-9);
    }
}

// Without a timer the update returns false even at time 0, so the holder drops the spark.
TEST_F(PlanetThunderTest, WithoutItsTimerEndsAtItsFirstUpdate) {
    CPlanetThunderSpark spark(kAt, 0);
    spark.timer.reset();
    EXPECT_FALSE(HolderStep(spark, 0));
}

TEST_F(PlanetThunderTest, RowHandsBackTheSparkOverTheLookAtPoint) {
    const gpu::Vector3 saved = d3d_app->at;
    d3d_app->at = {5, 20, 30};
    EffectRequest request;
    request.id = 105;
    request.position = {1, 2, 10};
    request.startTime = -0.3;
    g_soundThrottle.clear();
    CEffect* made = CreateEffectById(request);
    // Put back before the first assertion that could leave the test early, because the application
    // object is shared.
    d3d_app->at = saved;
    auto* spark = dynamic_cast<CPlanetThunderSpark*>(made);
    ASSERT_NE(spark, nullptr);
    EXPECT_TRUE(std::find(g_effects.begin(), g_effects.end(), made) == g_effects.end());
    // x and y come from the look-at point, but z is neither its 30 nor the request's 10.
    EXPECT_EQ(spark->position, (std::array<float, 3>{5, 20, 9}));
    EXPECT_DOUBLE_EQ(spark->time, -0.3);
    EXPECT_EQ(spark->layer, 5);
    // The first beam is fired on construction, although the start time is still negative.
    EXPECT_EQ(spark->beamCount, 1u);
    for (const char* sound : {"ef075", "ef077b", "ef940"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    std::vector<SEffectRect> rects;
    spark->CollectRecords(rects);
    EXPECT_EQ(rects.size(), 1u) << "the timer's rectangle";
    // The spark was handed back outside the effect list, so the test has to delete it.
    delete made;
}

float Distance(const EffectPoint& a, const std::array<float, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// At scale 2 the sphere's radius is 5 x 2 = 10, give or take 10 %. Runs that start at the centre
// are bolts; the others are arcs with both ends on the growing sphere.
TEST_F(PlanetThunderTest, BombCrawlsArcsOnItsSphereAndShootsBoltsOutwards) {
    g_soundThrottle.clear();
    auto* bomb = new CThunderBomb(kAt, 2);
    EXPECT_EQ(bomb->layer, 16);
    for (const char* sound : {"ef153", "ef931", "ef933", "ef060", "ef073"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << "with its shock wave: " << sound;
    UpdateAllEffects(0);
    // Clears the runs made so far, so that the counts below cover just the one update that
    // follows.
    for (CEffect* effect : Listed<CLightningRun>()) delete effect;
    // Ticks from 0.5 s: the sphere has grown to 0.4 + 0.6 x 0.5 / 0.7 of
    // its radius 5 s (+-10 %) or more.
    const float grown = 0.4f + 0.6f * 0.5f / 0.7f;
    // Time 0.6 with a step of 0.1 covers 0.5 to 0.6 s, which holds five ticks of 0.02 s and ten of
    // 0.01 s.
    bomb->time = 0.6;
    ASSERT_TRUE(bomb->Update(0.1));
    int arcs = 0, bolts = 0;
    for (CLightningRun* run : Listed<CLightningRun>()) {
        EXPECT_EQ(run->zEnable, 0);
        if (Distance(run->start, bomb->position) < 1e-4f) {
            ++bolts;
            EXPECT_EQ(run->taperEnds, 1);
            // Five times a radius of 5 s x 0.9..1.1 x 0.8..1.2.
            EXPECT_GE(Distance(run->end, bomb->position), 5 * 10 * 0.9f * 0.8f - 1e-3f);
            // Together the two bounds allow a bolt length of 36 to 66.
            EXPECT_LE(Distance(run->end, bomb->position), 5 * 10 * 1.1f * 1.2f + 1e-3f);
        } else {
            ++arcs;
            for (const EffectPoint& p : {run->start, run->end}) {
                // The sphere has grown to about 0.829 of its full size at 0.5 s, so the lower
                // bound is 10 x 0.9 x 0.829, about 7.46; the upper one is 11.
                EXPECT_GE(Distance(p, bomb->position), 10 * 0.9f * grown - 1e-3f);
                EXPECT_LE(Distance(p, bomb->position), 10 * 1.1f + 1e-3f);
            }
        }
    }
    EXPECT_EQ(arcs, 5) << "one a 0.02 s tick";
    EXPECT_LE(bolts, 10) << "at most one a 0.01 s tick";
    bomb->time = 0.7;
    EXPECT_FALSE(bomb->Update(0.1)) << "ends at its life";
    // Calling the update directly only reports the end and leaves the bomb in place, so the test
    // deletes it.
    delete bomb;
}

TEST_F(PlanetThunderTest, FirstTwoSparksOfAFrameAreOrangeRedTheOthersYellow) {
    auto* bomb = new CThunderBomb(kAt, 1);
    UpdateAllEffects(0);
    std::vector<CBillboard*> before = effect_testing::Particles(5);
    // Remembers the particles already in the layer, so that only those made by the next update are
    // counted.
    const std::set<CBillboard*> old(before.begin(), before.end());
    // The update covers 0.0025 to 0.0525 s. Both ends lie half a tick away from a multiple of
    // 0.005, so rounding cannot add or lose a spark.
    bomb->time = 0.0525;
    bomb->Update(0.05);  // ticks at 0.005 to 0.05: ten
    std::vector<std::uint32_t> colours;
    for (CBillboard* particle : effect_testing::Particles(5))
        if (!old.contains(particle)) colours.push_back(particle->param.colour & 0xFFFFFF);
    ASSERT_EQ(colours.size(), 10u);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0xc85032u), 2);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x969632u), 8);
    // Relies on the layer listing its particles in the order they were made.
    EXPECT_EQ(colours[0], 0xc85032u);
    EXPECT_EQ(colours[1], 0xc85032u);
    delete bomb;
}

}  // namespace
