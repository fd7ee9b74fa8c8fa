// Ice spike clusters and the tower: the nine spikes' lives and leans, the
// tilt's turn, the wind switch, the delay, and the sounds of a ring of
// clusters.
#include "effect/ice_wind_stone/ice_spike_clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// Spawns clusters, a tower and a ring of ice spikes and inspects the effects they leave in the
// shared list, without running any updates. What should happen later is therefore read from stored
// fields: a delay shows as a negative time, and a sound still to come shows as a CSoundEffect in
// the list. Spikes are found by list position, nine to a cluster with the upright centre first.
// Tests that spawn more than once reset the list in between, or the counts would add up.
constexpr float kAt[3] = {3, 1, -2};
constexpr float kPi = 3.14159265f;

std::map<std::string, int> DelayedSounds() {
    std::map<std::string, int> out;
    // A name not seen before starts at zero and becomes 1. Sounds that were not listed have no
    // key, so comparing the whole map also catches unexpected ones.
    for (CSoundEffect* sound : Listed<CSoundEffect>()) ++out[sound->name];
    return out;
}

class IceSpikeClustersTest : public effect_testing::EffectDeviceTest {};

TEST_F(IceSpikeClustersTest, NineSpikesLiveFromEightTenthsDownInHundredthsAndTheCentreStandsUp) {
    for (const float lean : {0.0f, 1.0f, 2.5f}) {
        SCOPED_TRACE(lean);
        reset_effect_list_for_testing();
        // The return value equals the life of the first spike, the longest of the nine. The others
        // follow in steps of 0.01 down to 0.72 for the last.
        EXPECT_DOUBLE_EQ(SpawnIceSpikeCluster(kAt, 0.6f, 0, 0, lean, 4, 0), 0.8);
        const std::vector<CEffectModel*> spikes = Listed<CEffectModel>();
        ASSERT_EQ(spikes.size(), 9u);
        for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(spikes[k]->life, 0.8 - 0.01 * k, 1e-12);
        EXPECT_FLOAT_EQ(spikes[0]->axis[1], 1.0f);
        EXPECT_FLOAT_EQ(spikes[0]->param.position[0], kAt[0]);
        // The spike at +q on z leans outwards along +z, more as lean grows.
        // (0, 14, 0) + lean (0, 0, 4), normalised.
        EXPECT_FLOAT_EQ(spikes[1]->param.position[2], kAt[2] + 4);
        // The spacing 4 is multiplied by the lean and set against a rise of 14. Lean 1 gives 4 /
        // sqrt(212), about 0.27; lean 2.5 gives 10 / sqrt(296), about 0.58; lean 0 leaves the
        // spike upright.
        const float push = 4 * lean;
        EXPECT_NEAR(spikes[1]->axis[2], push / std::sqrt(14 * 14 + push * push), 1e-6);
        EXPECT_NEAR(spikes[1]->axis[0], 0, 1e-6);
    }
}

TEST_F(IceSpikeClustersTest, TiltTurnsEveryLeanAboutTheVertical) {
    SpawnIceSpikeCluster(kAt, 0.6f, 0, 0, 1, 4, 0);
    const std::vector<CEffectModel*> straight = Listed<CEffectModel>();
    std::vector<std::array<float, 3>> before;
    // The axes are copied by value, so the comparison below does not need the first cluster's
    // spikes after the list is reset.
    for (CEffectModel* spike : straight) before.push_back(spike->axis);
    reset_effect_list_for_testing();
    SpawnIceSpikeCluster(kAt, 0.6f, 0, kPi / 4, 1, 4, 0);
    const std::vector<CEffectModel*> turned = Listed<CEffectModel>();
    ASSERT_EQ(turned.size(), 9u);
    // Spike 0 is left out because it stands upright: its horizontal length is zero, and the cosine
    // below would divide by zero.
    for (std::size_t k = 1; k < 9; ++k) {
        SCOPED_TRACE(k);
        const std::array<float, 3>& a = before[k];
        const std::array<float, 3>& b = turned[k]->axis;
        EXPECT_NEAR(b[1], a[1], 1e-6) << "the rise is kept";
        const float horizontal = std::hypot(a[0], a[2]);
        EXPECT_NEAR(std::hypot(b[0], b[2]), horizontal, 1e-6);
        // The dot product of the two horizontal parts, divided by the product of their lengths.
        // The lengths were just found equal, so one squared is enough.
        const float cosine = (a[0] * b[0] + a[2] * b[2]) / (horizontal * horizontal);
        EXPECT_NEAR(cosine, std::cos(kPi / 4), 1e-5) << "turned by 45 degrees";
    }
}

TEST_F(IceSpikeClustersTest, WindSwirlsOnlyAboveZeroAndEverythingWaitsTheDelay) {
    struct Case {
        float wind;
        std::size_t swirls;
    };
    // Zero and negative wind both give no swirls. Any swirls come four to a spike, so 0.9 gives
    // 36.
    for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{0.9f, 9 * 4}}) {
        SCOPED_TRACE(c.wind);
        reset_effect_list_for_testing();
        SpawnIceSpikeCluster(kAt, 0.6f, c.wind, 0, 1, 4, 0.25);
        EXPECT_EQ(Particles(2).size(), c.swirls);
        for (CBillboard* particle : Particles(2)) EXPECT_DOUBLE_EQ(particle->time, -0.25);
        for (CEffectModel* spike : Listed<CEffectModel>()) EXPECT_DOUBLE_EQ(spike->time, -0.25);
        // A glow and two glints per spike.
        std::size_t glows = 0;
        // Only lights that start exactly at the delay are counted, as others in this group may
        // start at another time. The exact comparison works because -0.25 has an exact binary
        // form.
        for (CBillboard* particle : Particles(5))
            if (particle->time == -0.25) ++glows;
        EXPECT_GE(glows, 27u);
        EXPECT_EQ(DelayedSounds(),
                  (std::map<std::string, int>{{"ef051", 1}, {"ef095", 1}, {"ef376", 2}}));
    }
}

TEST_F(IceSpikeClustersTest, GlintsAndFlashesRiseStraightAboveTheFeetWhateverTheLean) {
    SpawnIceSpikeCluster(kAt, 0.6f, 0, 0, 2.5f, 4, 0);
    const float q = 4, h = 2;
    // The centre, four feet at distance q along the axes, and four on the diagonals at half of q
    // in each direction.
    const float feet[9][2] = {{0, 0},  {0, q},  {0, -q},  {q, 0}, {-q, 0},
                              {h, -h}, {-h, h}, {-h, -h}, {h, h}};
    const std::vector<CBillboard*> lights = Particles(5);
    // With no lights the loop below would check nothing and still pass.
    ASSERT_FALSE(lights.empty());
    for (CBillboard* light : lights) {
        const float x = light->param.position[0] - kAt[0], z = light->param.position[2] - kAt[2];
        const bool onAFoot = std::any_of(std::begin(feet), std::end(feet), [&](const float* f) {
            return std::fabs(x - f[0]) < 1e-5f && std::fabs(z - f[1]) < 1e-5f;
        });
        EXPECT_TRUE(onAFoot) << x << "," << z;
        const float rise = light->param.position[1] - kAt[1];
        EXPECT_GE(rise, 0);
        EXPECT_LT(rise, 24 * 0.6f);
    }
}

TEST_F(IceSpikeClustersTest, TheTowerStacksFiveTurnedClustersWithItsOwnSwirls) {
    SpawnIceSpikeTower(kAt, 1.0f, 0);
    const std::vector<CEffectModel*> spikes = Listed<CEffectModel>();
    ASSERT_EQ(spikes.size(), 45u);
    for (int level = 0; level < 5; ++level) {
        // Each level adds nine spikes, so its centre is at level * 9. The centres rise from 0 to
        // 16 above the foot, and each level waits 0.1 s longer than the one below, up to 0.4 s.
        const CEffectModel& centre = *spikes[std::size_t(level) * 9];
        EXPECT_FLOAT_EQ(centre.param.position[1], kAt[1] + 4.0f * level);
        EXPECT_NEAR(centre.time, -0.1 * level, 1e-12);
    }
    // The clusters make no swirls; the tower two pairs per level.
    EXPECT_EQ(Particles(2).size(), 5u * 4u);
    // Lean 2.5 below, 1 above; turned by 45 degrees the +z spike's lean
    // lies on a diagonal.
    const std::array<float, 3>& low = spikes[1]->axis;
    // Index 10 is spike 1 of the second level, the counterpart of spikes[1] on the lowest.
    const std::array<float, 3>& high = spikes[10]->axis;
    EXPECT_NEAR(std::fabs(low[0]), std::fabs(low[2]), 1e-6);
    EXPECT_GT(std::hypot(low[0], low[2]), std::hypot(high[0], high[2]));
    const std::map<std::string, int> sounds = DelayedSounds();
    EXPECT_EQ(sounds.at("ef806"), 1);
    EXPECT_EQ(sounds.at("ef803"), 1);
}

TEST_F(IceSpikeClustersTest, TheRingOfClustersHearsEachClustersClosingSounds) {
    StartEffectAt(414, kAt);
    // Nine clusters of nine spikes.
    EXPECT_EQ(Listed<CEffectModel>().size(), 81u);
    const std::map<std::string, int> sounds = DelayedSounds();
    // One for each of the nine clusters and one more for the ring as a whole. The two sounds below
    // come once, however many clusters there are.
    EXPECT_EQ(sounds.at("ef095"), 9 + 1);
    EXPECT_EQ(sounds.at("ef376"), 9 + 1);
    EXPECT_EQ(sounds.at("ef806"), 1);
    EXPECT_EQ(sounds.at("ef803"), 1);
}

}  // namespace
