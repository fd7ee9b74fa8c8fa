// The curse rain: 350 drops a second up to 700, none in the first update,
// the drop's streak, rings, droplets and tubes, the storm of sounds and the
// dispatcher's number.
#include "effect/spells/curse_rain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CCurseRain;
using effect_testing::Listed;
using effect_testing::ModelsOfLife;
using effect_testing::Particles;

// Checks a rain of falling drops on two levels: single drops built through SpawnCurseDrop, and the
// CCurseRain effect that releases drops as its clock runs. Two tests drive the rain by hand
// through Step and read what it left in the effect list, sorting the particles of layer 2 by class
// and by faceEye. The last test goes through the dispatcher and lets UpdateAllEffects run the
// clock. A negative time means an effect is still waiting, so a start delay is read as minus time.
constexpr std::int32_t kDropLayer = 2;

// The falling streaks: the only particles that lie along their direction.
std::vector<CPrimitive*> Streaks() {
    std::vector<CPrimitive*> out;
    for (CBillboard* b : Particles(kDropLayer))
        if (auto* p = dynamic_cast<CPrimitive*>(b); p != nullptr && p->faceEye != 0)
            out.push_back(p);
    return out;
}

// Rings share the CPrimitive class with the streaks and differ here by faceEye being 0. Streaks,
// Rings and Droplets therefore split the layer with no overlap, and a particle of another kind
// added to this layer would be counted by one of them.
std::vector<CPrimitive*> Rings() {
    std::vector<CPrimitive*> out;
    for (CBillboard* b : Particles(kDropLayer))
        if (auto* p = dynamic_cast<CPrimitive*>(b); p != nullptr && p->faceEye == 0)
            out.push_back(p);
    return out;
}

std::vector<CBillboard*> Droplets() {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(kDropLayer))
        if (dynamic_cast<CPrimitive*>(b) == nullptr) out.push_back(b);
    return out;
}

// The pinned seed makes the random sizes, lives and landing points the same on each run, so the
// range checks below cannot pass on one run and fail on the next.
class CurseRainTest : public effect_testing::PinnedEffectTest {
protected:
    CurseRainTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({4, 2, 2, 7})) {}
    // Advances the rain alone, as the engine does: time first, then Update.
    static bool Step(CCurseRain& rain, double dt) {
        // Update is called directly, so a rain that reports its end by returning false is not
        // taken off the list here. That is why the tests can still read rain->count afterwards.
        rain.time += dt;
        return rain.Update(dt);
    }
};

TEST_F(CurseRainTest, DropsFollowTheClockAndStopAtSevenHundred) {
    struct Case {
        const char* name;
        std::vector<double> frames;  // after the first update of 0
        std::int32_t drops;
        bool alive;
    };
    // At 350 drops a second 0.1 s gives 35. A frame of 2.5 s would give 875 and is cut to 700.
    // After 1.5 s there are 525, so the next second may add 175, not 350.
    const Case cases[] = {
        {"first update only", {}, 0, true},
        {"a tenth of a second", {0.1}, 35, true},
        {"one frame longer than the rain", {2.5}, 700, false},
        {"1.5 s then a long frame", {1.5, 1.0}, 700, false},
    };
    const float centre[3] = {3, 1, -4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list of the previous case's particles, which would otherwise be added to
        // this case's counts.
        reset_effect_list_for_testing();
        auto* rain = new CCurseRain(centre, 1);
        bool alive = Step(*rain, 0);
        EXPECT_TRUE(Streaks().empty());
        for (const double dt : c.frames) alive = Step(*rain, dt);
        EXPECT_EQ(alive, c.alive);
        EXPECT_EQ(rain->count, c.drops);
        EXPECT_EQ(static_cast<std::int32_t>(Streaks().size()), c.drops);
        // Each drop brings six rings and four droplets, so 35 drops give 210 and 140.
        EXPECT_EQ(Rings().size(), 6u * static_cast<std::size_t>(c.drops));
        EXPECT_EQ(Droplets().size(), 4u * static_cast<std::size_t>(c.drops));
    }
}

TEST_F(CurseRainTest, SixtiethFramesEndTheRainAtTwoSecondsWithEveryDropInsideTheDisc) {
    const float centre[3] = {3, 1, -4};
    auto* rain = new CCurseRain(centre, 1);
    Step(*rain, 0);
    // Counts the steps that return true. The step that ends the rain is left out, hence the frames
    // + 1 below, and the limit of 200 stops the loop if the rain does not end.
    int frames = 0;
    while (Step(*rain, 1.0 / 60) && frames < 200) ++frames;
    EXPECT_NEAR((frames + 1) / 60.0, 2.0, 1.0 / 60 + 1e-9);
    EXPECT_EQ(rain->count, 700);
    const std::vector<CPrimitive*> streaks = Streaks();
    ASSERT_EQ(streaks.size(), 700u);
    for (CPrimitive* streak : streaks) {
        // The position channel's target is where the streak lands, so the disc is measured there
        // and not at the streak's start. The distance is taken in x and z, and the height must be
        // the centre's own.
        const auto& landing = streak->positionChannel.argA;
        EXPECT_LT(std::hypot(landing[0] - centre[0], landing[2] - centre[2]), 22.0f);
        EXPECT_FLOAT_EQ(landing[1], centre[1]);
    }
}

TEST_F(CurseRainTest, ADropLaysASlantedStreakThenRingsDropletsAndTubesWhereItLands) {
    const float point[3] = {1, 2, 3};
    // 1.4 pi is 252 degrees, so the fall direction is about (-0.31, -0.95, 0): down and a little
    // towards -x.
    const float slant = 1.4f * std::numbers::pi_v<float>;
    const float fall[3] = {std::cos(slant), std::sin(slant), 0};
    SpawnCurseDrop(point, 10, slant, 0.75, 0.25);

    const std::vector<CPrimitive*> streaks = Streaks();
    ASSERT_EQ(streaks.size(), 1u);
    const CPrimitive& streak = *streaks[0];
    // The streak's first half size is also its distance from the landing point. With d = 0.5 it
    // starts near (1.15, 2.48, 3), while its axis points back up the path.
    const float d = streak.param.halfSize[0];
    EXPECT_GE(d, 0.4f);
    EXPECT_LT(d, 0.6f);
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_NEAR(streak.param.position[k], point[i] - d * fall[i], 1e-5);
        EXPECT_NEAR(streak.axis[k], -fall[i], 1e-6);
        EXPECT_FLOAT_EQ(streak.positionChannel.argA[k], point[i]);
    }
    EXPECT_EQ(streak.param.colour, 0xc8000000u);
    EXPECT_EQ(streak.lieAcrossAxis, 1);
    EXPECT_EQ(streak.zEnable, 0);
    EXPECT_DOUBLE_EQ(streak.life, 0.75);
    // The delay of 0.25 s becomes a negative start time, and the fall time of 0.75 s is the
    // streak's life.
    EXPECT_DOUBLE_EQ(streak.time, -0.25);
    EXPECT_NEAR(streak.sizeChannel.argA[0], d / 3, 1e-6);
    EXPECT_GE(streak.sizeChannel.argA[1], 8.0f);
    EXPECT_LT(streak.sizeChannel.argA[1], 12.0f);

    // Everything else waits for the landing: fall time plus delay.
    const std::vector<CPrimitive*> rings = Rings();
    ASSERT_EQ(rings.size(), 6u);
    for (CPrimitive* ring : rings) {
        EXPECT_EQ(ring->param.colour, 0x32000000u);
        EXPECT_GE(ring->param.halfSize[0], 1.0f);
        EXPECT_LT(ring->param.halfSize[0], 1.5f);
        EXPECT_FLOAT_EQ(ring->sizeChannel.argA[0], 4 * ring->param.halfSize[0]);
        // The sign is left free, so a ring may turn either way, but by no less than 0.5.
        EXPECT_LE(std::abs(ring->angleChannel.argA[0]), 1.0f);
        EXPECT_GE(std::abs(ring->angleChannel.argA[0]), 0.5f);
        EXPECT_EQ(ring->axis, (std::array<float, 3>{0, 1, 0}));
        EXPECT_DOUBLE_EQ(ring->life, 0.5);
        EXPECT_DOUBLE_EQ(ring->time, -1.0);
        EXPECT_EQ(ring->zEnable, 1);
    }
    const std::vector<CBillboard*> droplets = Droplets();
    ASSERT_EQ(droplets.size(), 4u);
    for (CBillboard* drop : droplets) {
        EXPECT_EQ(drop->param.colour & 0x00ffffffu, 0u);
        const float away =
            std::hypot(drop->param.position[0] - point[0], drop->param.position[1] - point[1],
                       drop->param.position[2] - point[2]);
        EXPECT_GE(away, 0.24f - 1e-5f);
        EXPECT_LE(away, 1.2f + 1e-5f);
        EXPECT_FLOAT_EQ(drop->positionChannel.argB[1], -16.0f);
        EXPECT_GE(drop->life, 0.4);
        EXPECT_LT(drop->life, 0.6);
        EXPECT_DOUBLE_EQ(drop->time, -1.0);
    }
    // The tubes are picked out by their life of 0.4 s and compared by index, so the order in which
    // they are listed matters: the two stronger ones first, tall before short in each pair.
    const std::vector<CEffectModel*> tubes = ModelsOfLife(0.4);
    ASSERT_EQ(tubes.size(), 4u);
    const std::uint32_t colours[] = {0x32000000, 0x32000000, 0x06000000, 0x06000000};
    const float heights[] = {8, 3.2f, 8, 3.2f};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tubes[i]->param.bottomColour, colours[i]);
        EXPECT_EQ(tubes[i]->layer, 2);
        EXPECT_FLOAT_EQ(tubes[i]->scaleChannel.argA[0], 0.4f);
        EXPECT_FLOAT_EQ(tubes[i]->scaleChannel.argA[1], heights[i]);
        EXPECT_DOUBLE_EQ(tubes[i]->time, -1.0);
    }
}

TEST_F(CurseRainTest, DropletAlphasStayBetweenSeventyAndOneHundredTwentyNine) {
    const float point[3] = {0, 0, 0};
    // Two hundred drops give 800 droplets for 60 possible alphas, enough to expect values near
    // both ends.
    for (int i = 0; i < 200; ++i) SpawnCurseDrop(point, 1, 0, 0.75, 0);
    // Starting from the opposite extremes makes the last two checks fail if there are no droplets
    // at all.
    std::uint32_t low = 255;
    std::uint32_t high = 0;
    for (CBillboard* drop : Droplets()) {
        low = std::min(low, drop->param.colour >> 24);
        high = std::max(high, drop->param.colour >> 24);
    }
    EXPECT_GE(low, 70u);
    EXPECT_LE(high, 129u);
    EXPECT_LT(low, 75u) << "the spread reaches down to the low end";
    EXPECT_GT(high, 124u) << "and up to the high end";
}

// At scale 0 the drops are invisible, yet the rain runs its two seconds and
// its whole storm of sounds is scheduled.
TEST_F(CurseRainTest, TheDispatchedRainAtScaleZeroLastsTwoSecondsWithEverySound) {
    EffectRequest request;
    request.id = 422;
    request.position = {0, 0, 5};
    request.scale = 0;
    CreateEffectById(request);
    ASSERT_EQ(Listed<CCurseRain>().size(), 1u);
    EXPECT_EQ(Listed<CCurseRain>()[0]->position, request.position);
    EXPECT_EQ(Listed<CCurseRain>()[0]->scale, 0.0f);
    EXPECT_FALSE(Listed<CCurseRain>()[0]->mirrored);

    EXPECT_TRUE(g_soundThrottle.contains("ef940"));
    EXPECT_TRUE(g_soundThrottle.contains("ef077"));
    std::map<std::string, std::vector<double>> later;
    // Sounds still waiting are listed as effects with negative times, while those already started
    // are looked up in the throttle. ef077 appears in both, at once and again after 1 and 2 s.
    for (CSoundEffect* sound : Listed<CSoundEffect>()) later[sound->name].push_back(-sound->time);
    EXPECT_EQ(later["ef077"], (std::vector<double>{1, 2}));
    // These delays are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(later["ef807z"], (std::vector<double>{0.75, 1.25, 1.75, 2.25, 2.75}));
    for (const char* name : {"ef703", "ef704"}) {
        SCOPED_TRACE(name);
        // Indexing the map with a missing name makes an empty entry, so an absent sound fails this
        // size check.
        ASSERT_EQ(later[name].size(), 40u);
        for (const double delay : later[name]) {
            EXPECT_GE(delay, 0.75);
            EXPECT_LT(delay, 2.75);
        }
    }

    double t = 0;
    UpdateAllEffects(0);
    // The rain has to leave the list by itself; the limit of 3 s keeps a rain that does not end
    // from hanging the test.
    while (!Listed<CCurseRain>().empty() && t < 3) {
        UpdateAllEffects(1.0 / 60);
        t += 1.0 / 60;
    }
    EXPECT_NEAR(t, 2.0, 1.0 / 60 + 1e-9);
    for (CPrimitive* streak : Streaks()) EXPECT_EQ(streak->sizeChannel.argA[1], 0.0f);
}

}  // namespace
