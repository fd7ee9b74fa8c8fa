// The laser: its beam along the firing angle, the muzzle rings and tubes
// every 0.05 s until 90 % of its life, its end; the talisman's jump curve,
// its pieces 0.7 s late and its finite frame at size 0; and their rows.
#include "effect/thunder_shots/laser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/hits/combo_burst.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/model_vertices.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using efEffect::CLaser;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kMuzzle[3] = {1, 2, 3};
constexpr float kHalfPi = 1.57079633f;

class LaserTest : public effect_testing::EffectDeviceTest {
protected:
    void SetUp() override {
        EffectDeviceTest::SetUp();
        g_soundThrottle.clear();
        EffectCamera().viewDir = {0, -1, 0};  // looking down on the beam
    }
    void TearDown() override {
        g_soundThrottle.clear();
        EffectDeviceTest::TearDown();
    }
    // The quad corners `particle` writes now.
    static std::vector<gpu::Vector3> Corners(CBillboard& particle) {
        SWorldVertex vertices[4];
        EXPECT_EQ(particle.WriteVertices(reinterpret_cast<std::uint8_t*>(vertices)), 4u);
        std::vector<gpu::Vector3> out;
        for (const SWorldVertex& v : vertices) out.push_back({v.x, v.y, v.z});
        return out;
    }
};

TEST_F(LaserTest, TheTalismanCurveJumpsToThreeAndSettlesAtOne) {
    const std::pair<double, float> cases[] = {{0, 0},       {0.15, 2.1213203f}, {0.3, 3},
                                              {0.45, 2.5f}, {0.6, 1},           {1, 1}};
    for (const auto& [x, y] : cases) EXPECT_NEAR(CurveOvershootThree(x), y, 1e-5) << x;
}

// The beam hangs from the muzzle along the firing angle: 0 along +z, a
// quarter turn along +x.
TEST_F(LaserTest, TheBeamRunsFromTheMuzzleAlongTheFiringAngle) {
    struct Case {
        float angle;
        gpu::Vector3 along;
    };
    for (const Case& c : {Case{0, {0, 0, 1}}, Case{kHalfPi, {1, 0, 0}}}) {
        SCOPED_TRACE(c.angle);
        reset_effect_list_for_testing();
        new CLaser(kMuzzle, c.angle, 20, 2, 2.0);
        UpdateAllEffects(0);
        UpdateAllEffects(0.5);  // open: half width 1, length 20
        std::vector<CBillboard*> layer = Particles(5);
        CPrimitive* beam = nullptr;
        for (CBillboard* p : layer)
            if (p->life == 2.0) beam = dynamic_cast<CPrimitive*>(p);
        ASSERT_NE(beam, nullptr);
        float nearest = 1e9f, farthest = -1e9f;
        for (const gpu::Vector3& corner : Corners(*beam)) {
            const gpu::Vector3 d = {corner.x - kMuzzle[0], corner.y - kMuzzle[1],
                                    corner.z - kMuzzle[2]};
            const float a = d.x * c.along.x + d.y * c.along.y + d.z * c.along.z;
            nearest = std::min(nearest, a);
            farthest = std::max(farthest, a);
            const gpu::Vector3 side = {d.x - a * c.along.x, d.y - a * c.along.y,
                                       d.z - a * c.along.z};
            EXPECT_LE(std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z), 1.0001f);
        }
        EXPECT_NEAR(nearest, 0, 1e-4);
        EXPECT_GE(farthest, 20);
    }
}

// Rings and tubes come one pair per 0.05 s crossed, and none once the
// previous update lay past 90 % of the duration.
TEST_F(LaserTest, MuzzlePairsFollowTheTicksUntilNinetyPercent) {
    struct Case {
        double from, to;
        std::size_t pairs;
    };
    for (const Case& c : {Case{0, 0.5, 10}, Case{0.88, 0.98, 1}, Case{0.95, 0.99, 0}}) {
        SCOPED_TRACE(c.from);
        reset_effect_list_for_testing();
        auto* laser = new CLaser(kMuzzle, 0, 20, 2, 1.0);
        UpdateAllEffects(0);
        laser->time = c.from;
        UpdateAllEffects(c.to - c.from);
        EXPECT_EQ(Listed<CEffectModel>().size(), c.pairs);
        EXPECT_EQ(Particles(5).size(), c.pairs + 1) << "the rings beside the beam";
        for (const CEffectModel* tube : Listed<CEffectModel>()) {
            EXPECT_EQ(tube->axis, (std::array<float, 3>{0, 0, 1}));
            EXPECT_EQ(tube->lieAcrossAxis, 1);
            EXPECT_EQ(tube->param.topColour, 0x00c86432u);
        }
    }
}

TEST_F(LaserTest, EndsWhenItsTimeReachesTheDurationAndAZeroDurationMakesNoRings) {
    new CLaser(kMuzzle, 0, 20, 2, 0.0);
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CLaser>().empty());
    EXPECT_TRUE(Listed<CEffectModel>().empty());
    EXPECT_LE(Particles(5).size(), 1u) << "only the beam";

    new CLaser(kMuzzle, 0, 20, 2, 1.0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.99);
    EXPECT_EQ(Listed<CLaser>().size(), 1u);
    UpdateAllEffects(0.01);
    EXPECT_TRUE(Listed<CLaser>().empty());
}

TEST_F(LaserTest, TheRowPlaysFiveSoundsAndFiresTwoHundredUnitsForTwoSeconds) {
    EffectRequest request;
    request.id = 220;
    request.position = {1, 2, 3};
    request.angles = {kHalfPi, 0, 0};
    request.scale = 1.5f;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    const std::vector<CLaser*> lasers = Listed<CLaser>();
    ASSERT_EQ(lasers.size(), 1u);
    EXPECT_EQ(lasers[0]->length, 200);
    EXPECT_EQ(lasers[0]->width, 1.5f);
    EXPECT_EQ(lasers[0]->duration, 2.0);
    EXPECT_NEAR(lasers[0]->direction[0], 1, 1e-6);
    for (const char* sound : {"ef925b", "ef077c", "ef048", "ef082", "ef810"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

// The talisman jumps at once; its two combo flashes wait 0.7 s.
TEST_F(LaserTest, TheTalismanJumpsNowAndItsFlashesFollowLater) {
    EffectRequest request;
    request.id = 718;
    request.position = {1, 2, 3};
    request.scale = 2;
    CreateEffectById(request);
    const std::vector<CBillboard*> papers = Particles(2);
    ASSERT_FALSE(papers.empty());
    auto* paper = dynamic_cast<CPrimitive*>(papers[0]);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->axis, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(paper->positionChannel.argA[1], 4.0f);
    const std::vector<efEffect::CCombo*> combos = Listed<efEffect::CCombo>();
    ASSERT_EQ(combos.size(), 2u);
    for (const efEffect::CCombo* combo : combos) EXPECT_EQ(combo->time, -0.7);
    EXPECT_EQ(combos[0]->colourA, 0x643232c8u);
    EXPECT_EQ(combos[1]->particleLayer, 2);
}

// At size 0 the way up has no length: the talisman has no size and every
// corner it writes is a finite point.
TEST_F(LaserTest, ATalismanOfSizeZeroWritesNoNaN) {
    SpawnShikigami(kMuzzle, 0);
    std::vector<CBillboard*> papers = Particles(2);
    ASSERT_FALSE(papers.empty());
    UpdateAllEffects(0);
    UpdateAllEffects(0.2);
    EXPECT_TRUE(effect_testing::AllVerticesFinite());
}

}  // namespace
