// The beam head's flight, arrival, trail and sparks; the shot that fires two
// heads with the kind's colours and explosion; the kind explosion's start;
// and the cross-shaped impact grid, through their dispatcher numbers.
#include "effect/thunder_shots/beam_head.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/engine/tweens.h"
#include "effect/fire/big_explosion.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CBeamHead;
using efEffect::CExplosion;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kFrom[3] = {0, 10, 5};
constexpr float kTo[3] = {6, 0, 5};

class BeamHeadTest : public effect_testing::PinnedEffectTest {
protected:
    BeamHeadTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    static CEffect* Create(std::int32_t id, float scale, std::int32_t variant, float value) {
        EffectRequest request;
        request.id = id;
        request.position = {kFrom[0], kFrom[1], kFrom[2]};
        request.secondPoint = {kTo[0], kTo[1], kTo[2]};
        request.scale = scale;
        request.variant = variant;
        request.value = std::bit_cast<std::uint32_t>(value);
        return CreateEffectById(request);
    }
    // The falling sparks: "ball_02" billboards that drop on the square curve.
    static std::size_t Sparks() {
        std::size_t n = 0;
        for (const CBillboard* b : Particles(5))
            if (b->positionChannel.curve == EaseSquare) ++n;
        return n;
    }
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
};

TEST_F(BeamHeadTest, EachNumberHasItsRow) {
    for (const std::int32_t id : {77, 400, 401}) EXPECT_NE(FindEffectRow(id), nullptr) << id;
}

// The head is alive in every update before its time reaches the flight and
// gone in the update that reaches it, at 1/60 s frames and in one long
// frame; its beam lives on at the end point with a fading glow.
TEST_F(BeamHeadTest, TheHeadEndsInTheUpdateItsTimeReachesTheFlight) {
    struct Case {
        const char* name;
        double frame;
        int framesAlive;  // updates after the first that still return true
        double arrival;   // the head's time in the update that ends it
    };
    const Case cases[] = {{"1/60 s frames", 1.0 / 60, 29, 0.5}, {"one long frame", 0.75, 0, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        auto* head = new CBeamHead(kFrom, kTo, 1, /*tail=*/0.3, /*flight=*/0.5, 1, 0);
        UpdateAllEffects(0);
        for (int k = 0; k < c.framesAlive; ++k) {
            UpdateAllEffects(c.frame);
            ASSERT_EQ(Listed<CBeamHead>().size(), 1u) << "frame " << k;
            EXPECT_LT(head->time, 0.5);
        }
        UpdateAllEffects(c.frame);
        EXPECT_TRUE(Listed<CBeamHead>().empty());
        const std::vector<CEffectBeam*> beams = Listed<CEffectBeam>();
        ASSERT_EQ(beams.size(), 1u);
        const CEffectBeam& beam = *beams[0];
        EXPECT_EQ(beam.points[std::size_t(beam.lastIndex)], (EffectPoint{6, 0, 5}));
        ASSERT_EQ(beam.headBillboards.size(), 1u);
        const CBillboard& glow = *beam.headBillboards[0];
        // It fades out over the last 0.3 s (the tail) of a life that ends
        // 0.3 s after the arrival.
        const double t = c.arrival;
        EXPECT_NEAR(glow.life, t + 0.3, 1e-9);
        EXPECT_EQ(glow.alphaChannel.tween, TweenAlphaEnvelope);
        EXPECT_EQ(glow.alphaChannel.argA[0], 0.0f);
        EXPECT_NEAR(glow.alphaChannel.argB[0], t / (t + 0.3), 1e-6);
    }
}

// A flight of 0 arrives in the first update (0 / 0 is no number): the head
// ends at once, sitting at its end point, and nothing is NaN.
TEST_F(BeamHeadTest, AFlightOfZeroArrivesAtOnceWithoutNaN) {
    auto* head = new CBeamHead(kFrom, kTo, 1, 0.3, /*flight=*/0, 7, 0);
    const std::uint64_t serial = head->serial;
    UpdateAllEffects(0);
    EXPECT_FALSE(effects_alive(head, serial));
    const std::vector<CEffectBeam*> beams = Listed<CEffectBeam>();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->colour, 0xc82828c8u) << "kind 7's beam";
    for (std::int32_t i = 0; i <= beams[0]->lastIndex; ++i)
        for (float v : beams[0]->points[std::size_t(i)]) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(beams[0]->points[std::size_t(beams[0]->lastIndex)], (EffectPoint{6, 0, 5}));
    EXPECT_TRUE(std::isfinite(beams[0]->headBillboards[0]->alphaChannel.argB[0]));
}

// Each update adds one point to the beam and drops at most one spark, even
// over a frame that crosses many 1/45 s boundaries.
TEST_F(BeamHeadTest, OnePointAndAtMostOneSparkPerUpdate) {
    new CBeamHead(kFrom, kTo, 1, 0.3, /*flight=*/10, 1, 0);
    UpdateAllEffects(0);
    const CEffectBeam& beam = *Listed<CEffectBeam>().at(0);
    EXPECT_EQ(beam.lastIndex, 1) << "the first point and the first update's";
    EXPECT_EQ(Sparks(), 0u) << "no boundary crossed at time 0";
    UpdateAllEffects(0.5);
    EXPECT_EQ(beam.lastIndex, 2);
    EXPECT_EQ(Sparks(), 1u);
    UpdateAllEffects(0.001);  // no boundary crossed
    EXPECT_EQ(beam.lastIndex, 3);
    EXPECT_EQ(Sparks(), 1u);
    for (int k = 0; k < 4; ++k) UpdateAllEffects(1.0 / 45);
    EXPECT_EQ(beam.lastIndex, 7);
    EXPECT_EQ(Sparks(), 5u);
}

// 400: two heads of size 1.2 whatever the scale, in the kind's colours; the
// explosion of palette `kind` at the scale waits for their arrival; kinds
// without colours of their own are green.
TEST_F(BeamHeadTest, TheShotFiresTwoHeadsOfFixedSizeAndAnExplosionOnArrival) {
    struct Case {
        std::int32_t kind;
        std::uint32_t beam;
    };
    const Case cases[] = {{1, 0xc8b42828}, {4, 0xc88c8c28}, {5, 0xc87828b4}, {7, 0xc82828c8},
                          {2, 0xc828a028}, {3, 0xc828a028}, {6, 0xc828a028}, {0, 0xc828a028}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        Create(400, 3, c.kind, 0.4f);
        const std::vector<CBeamHead*> heads = Listed<CBeamHead>();
        ASSERT_EQ(heads.size(), 2u);
        for (const CBeamHead* head : heads) {
            EXPECT_EQ(head->size, 1.2f);
            EXPECT_EQ(head->flight, static_cast<double>(0.4f));
            EXPECT_EQ(head->tail, 0.3);
            EXPECT_EQ(head->end, (std::array<float, 3>{6, 0, 5}));
        }
        const std::vector<CExplosion*> explosions = Listed<CExplosion>();
        ASSERT_EQ(explosions.size(), 1u);
        EXPECT_EQ(explosions[0]->palette, c.kind);
        EXPECT_EQ(explosions[0]->size, 3.0f);
        EXPECT_EQ(explosions[0]->time, -static_cast<double>(0.4f));
        EXPECT_EQ(explosions[0]->position, (std::array<float, 3>{6, 0, 5}));
        for (const char* sound : {"ef044", "ef082", "ef933"}) EXPECT_TRUE(Played(sound)) << sound;
        UpdateAllEffects(0);
        for (const CEffectBeam* beam : Listed<CEffectBeam>()) EXPECT_EQ(beam->colour, c.beam);
    }
}

// 77: the kind-1 explosion at the scale at once, with its three puffs.
TEST_F(BeamHeadTest, TheKindExplosionStartsItsPuffsAndExplosion) {
    Create(77, 2, 0, 0);
    const std::vector<CExplosion*> explosions = Listed<CExplosion>();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->palette, 1);
    EXPECT_EQ(explosions[0]->waveAlpha, 1.0f);
    std::vector<double> puffTimes;
    for (const CBillboard* b : Particles(5)) puffTimes.push_back(b->time);
    std::sort(puffTimes.begin(), puffTimes.end());
    ASSERT_EQ(puffTimes.size(), 3u);
    EXPECT_DOUBLE_EQ(puffTimes[0], -0.08);
    EXPECT_EQ(puffTimes[2], 0.0);
}

// 401: the impacts lie 5 units apart out to 10 units each way from the
// point, whatever the scale; the outer ones start 0.2 s late.
TEST_F(BeamHeadTest, TheImpactGridSpansTenUnitsEachWayAtAnyScale) {
    for (const float scale : {0.5f, 1.0f, 4.0f}) {
        SCOPED_TRACE(scale);
        reset_effect_list_for_testing();
        Create(401, scale, 0, 0);
        float xMin = 1e9f, xMax = -1e9f, zMin = 1e9f, zMax = -1e9f;
        for (const CBillboard* b : Particles(5)) {
            xMin = std::min(xMin, b->param.position[0]);
            xMax = std::max(xMax, b->param.position[0]);
            zMin = std::min(zMin, b->param.position[2]);
            zMax = std::max(zMax, b->param.position[2]);
            const float reach = std::max(std::abs(b->param.position[0] - kFrom[0]),
                                         std::abs(b->param.position[2] - kFrom[2]));
            if (reach > 9.9f) {
                EXPECT_LE(b->time, -0.2 + 1e-9) << "an outer point";
            }
        }
        EXPECT_FLOAT_EQ(xMin, kFrom[0] - 10);
        EXPECT_FLOAT_EQ(xMax, kFrom[0] + 10);
        EXPECT_FLOAT_EQ(zMin, kFrom[2] - 10);
        EXPECT_FLOAT_EQ(zMax, kFrom[2] + 10);
    }
    for (const char* sound : {"ef044", "sb001", "sb022", "ef703"}) EXPECT_TRUE(Played(sound));
}

}  // namespace
