// Bolts, running lightning, beams and thunder balls on the recording device:
// their segment counts, fades, visible ranges, point lists, ribbon strips and
// ends.
#include "effect/toolkit/lightning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random_engine.h"
#include "core/random_uniform_int.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "graphics/device/d3d_application.h"

namespace {

// The path is a straight line along x at depth 2. Its length of 4 is what the automatic segment
// count is worked out from, so moving a point changes the expected counts below.
constexpr float kStart[3] = {-2, 0, 2};
constexpr float kThrough[3] = {0, 0, 2};
constexpr float kEnd[3] = {2, 0, 2};

// Runs lightning effects on the recording device, so a test can read the draw calls and vertices
// back instead of looking at pixels.
class LightningTest : public effect_testing::EffectDeviceTest {
protected:
    // Triangle counts of the strips drawn by `effect` alone.
    std::vector<std::uint32_t> DrawnStrips(CEffect& effect) {
        // Earlier records must go first, or the strips of a previous draw would be counted with
        // those of this effect.
        backend_->ClearRecords();
        d3d_app->device->BeginScene();
        effect.Draw();
        d3d_app->device->EndScene();
        std::vector<std::uint32_t> strips;
        for (const gpu::RecordedDraw& draw : backend_->draws()) {
            // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a
            // function returning a vector cannot do.
            EXPECT_EQ(draw.call.type, gpu::PrimitiveType::kTriangleStrip);
            strips.push_back(draw.call.primitive_count);
        }
        return strips;
    }
    // Counts the bolts still in the effect list, so a bolt that has already ended is not included.
    static int CountBolts() {
        int count = 0;
        for (CEffect* effect : g_effects)
            if (dynamic_cast<CLightningVolt*>(effect) != nullptr) ++count;
        return count;
    }
};

TEST_F(LightningTest, SegmentCountsAreClampedAndAWidthWithoutSizeTakesOneSegment) {
    struct Case {
        float width;
        std::int32_t asked;
        std::int32_t built;
    };
    // A request of 40 is cut to 32 and 5 is kept. A request of 0 derives the count from length and
    // width: 4 / 0.1 / 5 = 8. With a width of zero or less that division has no useful result, and
    // one segment is built.
    const Case cases[] = {
        {0.1f, 40, 32}, {0.1f, 5, 5},  {0.1f, 0, 8},  // length 4 / 0.1 / 5
        {0.0f, 0, 1},   {-1.0f, 0, 1},
    };
    for (const Case& c : cases) {
        CLightningVolt bolt(kStart, kThrough, kEnd, c.width, 0.1f, c.asked, 1.0);
        EXPECT_EQ(bolt.segments, c.built) << c.width << " " << c.asked;
        EXPECT_EQ(bolt.builtSegments, c.built);
    }
}

TEST_F(LightningTest, VoltFadesOverItsLifeStopsFlickeringAfterEightTenthsAndEnds) {
    auto* bolt = new CLightningVolt(kStart, kThrough, kEnd, 0.1f, 0.5f, 8, 1.0);
    // The serial is read while the bolt still exists. Later checks hand pointer and serial to
    // effects_alive, so the test itself does not dereference a bolt that may be gone.
    const std::uint64_t serial = bolt->serial;
    UpdateAllEffects(0);
    EXPECT_EQ(bolt->colour >> 24, 255u);
    double t = 0;
    // Turns a point in time into the step since the last one; targets must therefore not go
    // backwards.
    const auto advanceTo = [&](double target) {
        UpdateAllEffects(target - t);
        t = target;
    };
    advanceTo(0.5);
    // Halfway through a life of 1 the alpha is 255 x 0.5 = 127.5, cut down to 127. The glow fades
    // in step.
    EXPECT_EQ(bolt->colour >> 24, 127u);
    EXPECT_EQ(bolt->glowColour >> 24, 127u);
    auto before = bolt->points;
    advanceTo(0.6);  // crosses multiples of 0.03: re-jittered
    EXPECT_NE(bolt->points, before);
    advanceTo(0.85);
    // The copy is taken past 0.8 of the life. Multiples of 0.03 such as 0.87 and 0.9 are crossed
    // before 0.95, yet the points must stay as they are.
    before = bolt->points;
    advanceTo(0.95);
    EXPECT_EQ(bolt->points, before);
    advanceTo(1.0);
    // Reaching the full life does not end the bolt yet; the step beyond it does.
    EXPECT_TRUE(effects_alive(bolt, serial));
    advanceTo(1.01);
    EXPECT_FALSE(effects_alive(bolt, serial));
}

TEST_F(LightningTest, RunShowsItsTrailingPartOfThePath) {
    auto* run = CLightningRun::Create(nullptr, kStart, kThrough, kEnd, 0.1f, 0.1f, 8, 1.0, 0.25f);
    UpdateAllEffects(0);
    EXPECT_TRUE(DrawnStrips(*run).empty());
    UpdateAllEffects(0.8);
    // The visible part is 0.25 of 8 segments, that is 2, here points 6 to 8. Two triangles per
    // segment make one strip of 4. At time 0 nothing is visible and no strip is drawn.
    EXPECT_EQ(run->firstPoint, 6);
    EXPECT_EQ(run->lastPoint, 8);
    EXPECT_EQ(DrawnStrips(*run), (std::vector<std::uint32_t>{4}));
}

TEST_F(LightningTest, PointBehindTheCameraSplitsTheRibbonIntoTwoStrips) {
    CLightningVolt bolt(kStart, kThrough, kEnd, 0.1f, 0.1f, 6, 1.0);
    bolt.Unregister();
    // Point 3 lies behind the camera, so neither segment touching it can be drawn. Points 0 to 2
    // and 4 to 6 remain, two segments or 4 triangles each.
    const float depths[7] = {1, 1, 1, -1, 1, 1, 1};
    for (int i = 0; i < 7; ++i) bolt.points[i] = {float(i) - 3, 0, depths[i]};
    EXPECT_EQ(DrawnStrips(bolt), (std::vector<std::uint32_t>{4, 4}));
}

TEST_F(LightningTest, BeamKeepsItsLast129PointsAndTheirTextureRun) {
    CEffectBeam beam(0xFFFFFFFF, 0, 1.0, 0.5f, 0);
    beam.Unregister();
    for (int i = 0; i < 200; ++i) {
        const float point[3] = {float(i), 0, 1};
        beam.AddPoint(point);
    }
    // Indices 0 to 128 hold 129 points. Of the 200 added, the first 71 (x = 0 to 70) drop out, so
    // the list now starts at x = 71 and ends at 199.
    EXPECT_EQ(beam.lastIndex, 128);
    EXPECT_FLOAT_EQ(beam.points[0][0], 71.0f);
    EXPECT_FLOAT_EQ(beam.points[128][0], 199.0f);
    // One unit apart at width 0.5: the texture runs on by 1 per point.
    EXPECT_FLOAT_EQ(beam.texCoords[128] - beam.texCoords[127], 1.0f);
}

TEST_F(LightningTest, BeamWithoutWidthKeepsItsTextureCoordinate) {
    for (const float width : {0.0f, -2.0f}) {
        CEffectBeam beam(0xFFFFFFFF, 0, 1.0, width, 0);
        beam.Unregister();
        const float a[3] = {0, 0, 1}, b[3] = {3, 0, 1};
        beam.AddPoint(a);
        beam.AddPoint(b);
        // The texture step depends on distance relative to width; with no positive width the
        // coordinate stays at 0 even though the points are 3 units apart.
        EXPECT_EQ(beam.texCoords[1], 0.0f) << width;
    }
}

TEST_F(LightningTest, BeamPointsNarrowOrFadeWithTheirAge) {
    struct Case {
        const char* name;
        std::uint8_t fadeMode;
        double time;
        float halfWidths[2];  // pixels, for ages 0.5 and 0 of a life of 1
        std::uint32_t alphas[2];
    };
    // Age 0.5 of a life of 1 leaves half: a half width of 2 pixels becomes 1, or alpha 255 becomes
    // 127. While the beam is still in its first life the older point is fainter, 63, about a
    // quarter. The point of age 0 keeps full width and alpha in all three cases.
    const Case cases[] = {
        {"narrowing", 0, 2.0, {1, 2}, {255, 255}},
        {"fading after the first life", 1, 2.0, {2, 2}, {127, 255}},
        {"fading in during the first life", 1, 0.625, {2, 2}, {63, 255}},
    };
    for (const Case& c : cases) {
        CEffectBeam beam(0xFFFFFFFF, c.fadeMode, 1.0, 0.2f, 0);
        beam.Unregister();
        const float a[3] = {-1, 0, 1}, b[3] = {1, 0, 1};
        beam.AddPoint(a);
        beam.AddPoint(b);
        // Ages and time are set by hand instead of by updates, so each case draws one exact state.
        beam.ages = {0.5, 0.0};
        beam.time = c.time;
        backend_->ClearRecords();
        d3d_app->device->BeginScene();
        beam.Draw();
        d3d_app->device->EndScene();
        ASSERT_EQ(backend_->draws().size(), 1u) << c.name;
        // The recorded vertices are raw bytes in SBatchVertex layout. Each beam point gives two
        // neighbouring vertices, its two edges, so point i sits at 2 * i and 2 * i + 1. The beam
        // runs along x, which makes the y difference its full width, twice the half width.
        const auto* v = reinterpret_cast<const SBatchVertex*>(backend_->draws()[0].vertices.data());
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(v[2 * i].y - v[2 * i + 1].y, 2 * c.halfWidths[i]) << c.name << i;
            EXPECT_EQ(v[2 * i].diffuse >> 24, c.alphas[i]) << c.name << i;
        }
    }
}

TEST_F(LightningTest, BeamEndsOnceItsPointsExpiredAndItsHeadsAreGone) {
    auto* beam = new CEffectBeam(0xFFFFFFFF, 1, 0.5, 0.5f, 0);
    const std::uint64_t serial = beam->serial;
    const float point[3] = {0, 0, 1};
    beam->AddPoint(point);
    SBillboardParam param;
    const float size[2] = {1, 1}, rect[4] = {0, 0, 1, 1};
    SBillboardParam::Set(param, 0, point, size, 0xFFFFFFFF, rect);
    // This head lives 0.7, longer than the beam's point at 0.5, so the two conditions for ending
    // are met at different times.
    beam->headBillboards.push_back(new CBillboard(0.7, param, 5));
    UpdateAllEffects(0);
    UpdateAllEffects(0.6);  // the point's age passes 0.5, the head lives on
    EXPECT_TRUE(effects_alive(beam, serial));
    // At 0.8 in total the head has expired as well, and the beam ends in this same update.
    UpdateAllEffects(0.2);
    EXPECT_FALSE(effects_alive(beam, serial));
}

TEST_F(LightningTest, ThunderBallOfLifeOneEndsAfterThirtyFiveBolts) {
    struct Case {
        const char* name;
        std::vector<double> frames;
    };
    // Bolts come every 0.015, so 35 of them take 0.525; the three lists last 0.6, 1.0 and 0.675
    // and all run past that. The total must not depend on how time is cut up: with three bolts a
    // frame, 11 frames give 33 and the twelfth stops after 2 more.
    const Case cases[] = {
        {"one bolt a frame", std::vector<double>(40, 0.015)},
        {"one long frame", {1.0}},
        {"frames of three bolts", std::vector<double>(15, 0.045)},
    };
    for (const Case& c : cases) {
        reset_effect_list_for_testing();
        const float position[3] = {0, 0, 5};
        CThunderBall* ball = CThunderBall::Create(position, 18, 1, /*blueStyle=*/1, 1.0);
        ball->withSparks = 0;
        const std::uint64_t serial = ball->serial;
        UpdateAllEffects(0);
        for (double dt : c.frames) {
            // Stops as soon as the ball has ended, so its bolts are not aged further before they
            // are counted.
            if (!effects_alive(ball, serial)) break;
            UpdateAllEffects(dt);
        }
        EXPECT_FALSE(effects_alive(ball, serial)) << c.name;
        EXPECT_EQ(CountBolts(), 35) << c.name;
    }
}

TEST_F(LightningTest, ThunderBallThrowsTwoSparksOfItsStylePerBolt) {
    struct Case {
        std::uint8_t blueStyle;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{1, 0xFF6464C8u}, Case{0, 0xFFC86432u}}) {
        reset_effect_list_for_testing();
        const float position[3] = {0, 0, 5};
        CThunderBall::Create(position, 18, 1, c.blueStyle, 1.0);
        UpdateAllEffects(0);
        // 0.031 is just over two intervals of 0.015, so two bolts appear, and with two sparks
        // each, 4 sparks.
        UpdateAllEffects(0.031);  // two bolts
        EXPECT_EQ(CountBolts(), 2);
        ASSERT_NE(g_vertexMgrs[5], nullptr);
        int sparks = 0;
        for (const CBillboard* spark : g_vertexMgrs[5]->billboards()) {
            // The manager's list can hold empty slots, which are not sparks.
            if (spark == nullptr) continue;
            ++sparks;
            EXPECT_EQ(spark->param.colour, c.colour);
            EXPECT_EQ(spark->zEnable, 0);
            EXPECT_GE(spark->life, 0.5);
            EXPECT_LT(spark->life, 0.8);
        }
        EXPECT_EQ(sparks, 4);
    }
}

TEST_F(LightningTest, ThunderBallBoltDrawsWidthDirectionSegmentsAndJitterInThatOrder) {
    const float position[3] = {1, 2, 5};
    CThunderBall* ball = CThunderBall::Create(position, 36, 2, /*blueStyle=*/1, 1.0);
    ball->withSparks = 0;
    UpdateAllEffects(0);
    // The reach grows with the fourth root of time and is 0 at time 0, so the first bolt says
    // nothing about direction. The second one is tested instead.
    UpdateAllEffects(0.015);  // the first bolt, of reach 0
    const vessik::core::xorshift128_t saved = vessik::core::global_random_state();
    const auto seeded = vessik::core::xorshift128_t::seed({5, 6, 7, 8});

    // The expected values are drawn from the seed first; then the same seed is restored and the
    // ball draws for itself. Both sides agree only if they draw in the same order, so adding,
    // dropping or moving a draw here or in the ball shifts the values after it.
    vessik::core::global_random_state() = seeded;
    const auto unit = [] {
        return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
    };
    const float widthDraw = unit();
    const float a = 2 * 3.14159265f * unit(), b = 2 * 3.14159265f * unit();
    // The remainder is 0 to 3, so a bolt has 5 to 8 segments.
    const std::int32_t segments = 5 + vessik::core::random_uniform_int({0, 2147483647}) % 4;
    const float jitterDraw = unit();

    vessik::core::global_random_state() = seeded;
    UpdateAllEffects(0.015);  // the second bolt at time 0.015
    // Puts the generator back where it was, so the fixed seed does not leak into later draws.
    vessik::core::global_random_state() = saved;

    CLightningVolt* bolt = nullptr;
    // The first bolt is still in the list; the highest serial marks the newest one.
    for (CEffect* effect : g_effects)
        if (auto* volt = dynamic_cast<CLightningVolt*>(effect); volt != nullptr)
            if (bolt == nullptr || volt->serial > bolt->serial) bolt = volt;
    ASSERT_NE(bolt, nullptr);
    const float unitSize = 36.0f / 18;
    EXPECT_NEAR(bolt->width, (0.6f + 0.4f * widthDraw) * unitSize * 2, 1e-5f);
    // With these numbers: 36 x 2 = 72, times the fourth root of 0.03 (about 0.416), gives a reach
    // of about 30.
    const float reach = 36 * unitSize * std::pow(0.015f / 0.5f, 0.25f);
    EXPECT_NEAR(bolt->end[0], 1 + std::cos(b) * std::cos(a) * reach, 1e-3f);
    EXPECT_NEAR(bolt->end[1], 2 + std::sin(a) * reach, 1e-3f);
    EXPECT_NEAR(bolt->end[2], 5 + std::sin(b) * std::cos(a) * reach, 1e-3f);
    EXPECT_EQ(bolt->segments, segments);
    EXPECT_NEAR(bolt->jitter, (1.8f + 0.4f * jitterDraw) * unitSize, 1e-5f);
    EXPECT_EQ(bolt->taperEnds, 1);
    EXPECT_EQ(bolt->zEnable, 0);
}

}  // namespace
