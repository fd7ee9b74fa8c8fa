// The thrust hit: its cones once at 0.005 s, its travelling rings, its
// flashes and their limit, what a failed mesh does, the rows that start it
// and the objects they hand back, driven and dropped by a holder.
#include "effect/hits/thrust_hit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/model_vertices.h"
#include "graphics/device/d3d_application.h"

namespace {

using efEffect::CFlareBurst;
using efEffect::CHitThrust2;
using effect_testing::Listed;
using effect_testing::ModelsOfLife;
using effect_testing::Particles;
using effect_testing::RingColours;

// Three different coordinates, so a swapped axis shows up as a wrong position.
constexpr float kAt[3] = {1, 2, 10};
// A unit thrust along x, so distances travelled can be read straight off the x coordinate.
constexpr float kAlongX[3] = {1, 0, 0};

// The thrust's models by their lives: cones 0.3 s, rings 0.225 s, flashes
// 0.2 s.
std::vector<CEffectModel*> Cones() {
    // The life is the only thing that tells the three kinds of model apart here, so changing one
    // in the effect means changing it here too, and no two may become equal.
    return ModelsOfLife(0.3);
}
std::vector<CEffectModel*> Rings() {
    return ModelsOfLife(0.225);
}
std::vector<CEffectModel*> Flashes() {
    return ModelsOfLife(0.2);
}

// Drops the alpha byte, so a test can check a colour without regard to its opacity.
std::uint32_t Rgb(std::uint32_t argb) {
    return argb & 0xffffff;
}

// The fixed seed makes the random twists, delays and reaches repeat; the tests still check those
// as ranges, not as single values.
class ThrustHitTest : public effect_testing::PinnedEffectTest {
protected:
    ThrustHitTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    // The first update, then the frames.
    static void Run(const std::vector<double>& frames) {
        UpdateAllEffects(0);
        for (const double dt : frames) UpdateAllEffects(dt);
    }
    // The yaw goes in the first angle. The start time of -0.25 s differs from a default of 0 and
    // is exact in binary, so it can be compared with plain equality once it has been handed on.
    static EffectRequest Request(std::int32_t id, float yaw, float scale) {
        EffectRequest r;
        r.id = id;
        r.position = {kAt[0], kAt[1], kAt[2]};
        r.angles = {yaw, 0, 0};
        r.scale = scale;
        r.startTime = -0.25;
        return r;
    }
};

TEST_F(ThrustHitTest, ConesComeOnceInTheUpdatePassingFiveThousandths) {
    struct Case {
        std::vector<double> frames;
        std::size_t cones;
    };
    // The cones are tied to passing 0.005 s, not to a frame: 0.004 s makes none, 0.002 s more
    // reaches 0.006 s and makes both, and later frames add no further pair. All sums stay below
    // the hit's 0.35 s duration.
    const Case cases[] = {{{}, 0},    {{0.004}, 0},     {{0.004, 0.002}, 2}, {{0.005}, 2},
                          {{0.3}, 2}, {{0.3, 0.02}, 2}, {{0.01, 0.01}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " frames, " << c.cones);
        reset_effect_list_for_testing();
        new CHitThrust2(kAt, kAlongX, 0, 2);
        Run(c.frames);
        EXPECT_EQ(Cones().size(), c.cones);
    }
}

TEST_F(ThrustHitTest, ConesTwistApartInTheSchemesColours) {
    struct Case {
        std::uint8_t blue;
        std::uint32_t cone, tip;
    };
    const float size = 2;
    // A length of 1.5 rather than 1 shows whether the thrust is used as given. The cones start
    // behind the hit at z = 10 - 2.25 x 1.5 = 6.625, and their axis keeps the length of 1.5.
    const float direction[3] = {0, 0, 1.5f};
    for (const Case c : {Case{0, 0xff6446, 0xc83232}, Case{1, 0x87cdeb, 0x3232c8}}) {
        SCOPED_TRACE(int(c.blue));
        reset_effect_list_for_testing();
        new CHitThrust2(kAt, direction, c.blue, size);
        Run({0.01});
        const std::vector<CEffectModel*> cones = Cones();
        ASSERT_EQ(cones.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const CEffectModel& cone = *cones[std::size_t(i)];
            EXPECT_EQ(cone.param.position, (std::array<float, 3>{1, 2, 10 - 2.25f * 1.5f}));
            // The cones start with no width, and the scale channel's argument of 2 x 2 = 4 gives
            // the width they open to.
            EXPECT_EQ(cone.param.scale, (std::array<float, 3>{0, 3, 0}));
            EXPECT_EQ(cone.scaleChannel.argA[0], 2 * size);
            EXPECT_EQ(cone.axis, (std::array<float, 3>{0, 0, 1.5f}));
            EXPECT_EQ(cone.lieAcrossAxis, 1);
            EXPECT_EQ(cone.param.topColour, 0x64000000u | c.cone);
            EXPECT_EQ(cone.param.bottomColour, 0x64000000u | c.cone);
            // The twist is random, up to an eighth of a turn (0.785 radians), but its sign is
            // fixed: the first cone turns one way and the second the other, so the pair always
            // parts.
            const float twist = cone.angleChannel.argA[0];
            if (i == 0) {
                EXPECT_TRUE(twist >= 0 && twist < 0.7853982f) << twist;
            } else {
                EXPECT_TRUE(twist <= 0 && twist > -0.7853982f) << twist;
            }
            // The vertex colours run from white on the first ring to the scheme's tip colour on
            // the last, apart from the cone colour held in param.
            const std::vector<std::uint32_t> rings = RingColours(cone.mesh);
            EXPECT_EQ(Rgb(rings.front()), 0xffffffu);
            EXPECT_EQ(Rgb(rings.back()), c.tip);
        }
    }
}

TEST_F(ThrustHitTest, RingsTravelAlongTheThrustAndNarrowInBothSchemes) {
    const float size = 2;
    for (const std::uint8_t blue : {0, 1}) {
        SCOPED_TRACE(int(blue));
        reset_effect_list_for_testing();
        new CHitThrust2(kAt, kAlongX, blue, size);
        // Both ticks, due at 0.045 and 0.09 s, fall in one update and use its time of 0.1 s, so
        // the two rings coincide. With k = 0.1 / 0.35 = 0.286 they stand at x = 1 + 6 x 0.286 =
        // 2.71 and take a width of 0.845 x 4 = 3.38.
        Run({0.1});  // two ticks of 0.045 s at one time
        const std::vector<CEffectModel*> rings = Rings();
        ASSERT_EQ(rings.size(), 2u);
        const float k = 0.1f / 0.35f;
        for (const CEffectModel* ring : rings) {
            EXPECT_NEAR(ring->param.position[0], kAt[0] + 3 * size * k, 1e-5f);
            EXPECT_NEAR(ring->scaleChannel.argA[0], std::sqrt(1 - k) * 2 * size, 1e-5f);
            EXPECT_EQ(ring->scaleChannel.argA[1], 2);
            EXPECT_EQ(ring->param.topColour >> 24, 150u);
            EXPECT_EQ(ring->param.bottomColour >> 24, 100u);
            const std::vector<std::uint32_t> colours = RingColours(ring->mesh);
            EXPECT_EQ(Rgb(colours.front()), 0xffffffu);
            EXPECT_EQ(Rgb(colours.back()), 0x1e91ffu) << "(30, 145, 255) in either scheme";
        }
    }
}

TEST_F(ThrustHitTest, TheFlashLimitIsTestedOnceBeforeAnUpdatesTicks) {
    struct Case {
        std::vector<double> frames;
        std::size_t flashes;
    };
    // Once four flashes exist, the next update makes no more, but an update that starts below four
    // makes all that are due. So 0.3 s makes eight in one go, and 0.1 s makes two and the next 0.2
    // s the other six. After 0.15 s there are four already, and the 0.04 s that follows adds none.
    const Case cases[] = {{{0.3}, 8},
                          {{0.1, 0.2}, 8},
                          {{0.3, 0.04}, 8},
                          {{0.04, 0.04, 0.04, 0.04, 0.04, 0.04}, 4},
                          {{0.15, 0.04}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " frames, " << c.flashes);
        reset_effect_list_for_testing();
        auto* thrust = new CHitThrust2(kAt, kAlongX, 0, 2);
        // The longest run is 0.34 s, just inside the 0.35 s duration, so thrust may still be read
        // after it.
        Run(c.frames);
        EXPECT_EQ(Flashes().size(), c.flashes);
        EXPECT_EQ(thrust->flashes, std::int32_t(c.flashes));
        std::size_t ringBillboards = 0;
        // The life is compared with 0.4f widened to double because that is the stored value; a
        // plain 0.4 differs in the low digits and would match nothing.
        for (CBillboard* b : Particles(5))
            if (b->life == double(0.4f)) ++ringBillboards;
        EXPECT_EQ(ringBillboards, c.flashes);
    }
}

TEST_F(ThrustHitTest, AFlashIsATubeAndARingBillboardFacingTheThrust) {
    const float size = 2;
    new CHitThrust2(kAt, kAlongX, 0, size);
    Run({0.04});
    const std::vector<CEffectModel*> flashes = Flashes();
    ASSERT_EQ(flashes.size(), 1u);
    const CEffectModel& tube = *flashes[0];
    // The tube starts flat, with no length along y, and its scale channel's argument gives the
    // length it stretches to: 6 x 2 = 12. Its width stays at the size.
    EXPECT_EQ(tube.param.scale, (std::array<float, 3>{size, 0, size}));
    EXPECT_EQ(tube.scaleChannel.argA[1], 6 * size);
    EXPECT_EQ(tube.param.uvRect, (std::array<float, 4>{0, 0.01f, 3, 0.8f}));
    EXPECT_EQ(tube.uvRectChannel.argA, (std::array<float, 4>{0, 0, 1, 1}));
    // Top and bottom share one colour and differ only in alpha, 0x32 against 0x64, so the tube is
    // fainter at the top.
    EXPECT_EQ(tube.param.topColour, 0x32ff6446u);
    EXPECT_EQ(tube.param.bottomColour, 0x64ff6446u);
    for (const std::uint32_t ring : RingColours(tube.mesh)) EXPECT_EQ(Rgb(ring), 0xc85032u);
    // Stays null if no billboard has this life or if the one found is not a CPrimitive; the
    // assertion below catches both before anything is read through it.
    CPrimitive* billboard = nullptr;
    for (CBillboard* b : Particles(5))
        if (b->life == double(0.4f)) billboard = dynamic_cast<CPrimitive*>(b);
    ASSERT_NE(billboard, nullptr);
    EXPECT_EQ(billboard->param.colour, 0x64c89664u);
    EXPECT_EQ(billboard->lieAcrossAxis, 1);
    EXPECT_EQ(billboard->axis, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(billboard->sizeChannel.argA[0], 1.3f * size);
}

TEST_F(ThrustHitTest, AMeshThatCannotBeMadeEndsTheHitAtOnceAndWhatWasMadePlaysOut) {
    struct Case {
        const char* step;
        std::vector<double> before;  // frames with a device
        double failing;              // the frame without one
        std::size_t cones;
    };
    // The first case reaches 0.006 s without a device, so the cones fail and nothing is left. The
    // second makes its cones at 0.01 s and fails at 0.05 s, past the first ring's tick at 0.045 s;
    // the two cones already made must stay in the list.
    for (const Case& c : {Case{"cones", {0.004}, 0.002, 0}, Case{"ring", {0.01}, 0.04, 2}}) {
        SCOPED_TRACE(c.step);
        reset_effect_list_for_testing();
        new CHitThrust2(kAt, kAlongX, 0, 2);
        Run(c.before);
        gpu::Device* device = d3d_app->device;
        // The device is only hidden for this one update, not released. The pointer has to be put
        // back before the checks and the teardown, which would otherwise run without a device.
        d3d_app->device = nullptr;  // no buffer can be made
        UpdateAllEffects(c.failing);
        d3d_app->device = device;
        EXPECT_TRUE(Listed<CHitThrust2>().empty());
        EXPECT_EQ(Cones().size(), c.cones);
    }
}

TEST_F(ThrustHitTest, TheHitEndsAtItsDuration) {
    new CHitThrust2(kAt, kAlongX, 0, 2);
    // 0.34 s and then 0.36 s bracket the duration of 0.35 s.
    Run({0.34});
    EXPECT_EQ(Listed<CHitThrust2>().size(), 1u);
    UpdateAllEffects(0.02);
    EXPECT_TRUE(Listed<CHitThrust2>().empty());
}

TEST_F(ThrustHitTest, RowsPassTheYawAsAnUnnormalisedThrust) {
    // 137 and 138 thrust along (yaw, 0, 0) at half the scale; a yaw of 2
    // starts the cones twice as far back and sends the rings twice as far as
    // a yaw of 1, and 0 leaves the hit without a direction (every vertex
    // still a point).
    struct Case {
        std::int32_t id;
        float yaw;
        std::uint8_t blue;
    };
    const float scale = 4;
    for (const Case c : {Case{137, 1, 0}, Case{137, 2, 0}, Case{137, 0, 0}, Case{138, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.id << " yaw " << c.yaw);
        reset_effect_list_for_testing();
        CEffect* made = CreateEffectById(Request(c.id, c.yaw, scale));
        // The cast gives null both for a missing object and for one of another type, so the
        // assertion covers either.
        auto* thrust = dynamic_cast<CHitThrust2*>(made);
        ASSERT_NE(thrust, nullptr);
        // The object is handed back but is also in the engine's list, so this test does not delete
        // it.
        EXPECT_NE(thrust->flags & CEffect::kRegistered, 0u);
        EXPECT_EQ(thrust->direction, (std::array<float, 3>{c.yaw, 0, 0}));
        EXPECT_EQ(thrust->size, scale / 2);
        EXPECT_EQ(thrust->blue, c.blue);
        UpdateAllEffects(0);
        // A single frame just short of 0.35 s makes the cones and all the rings due, while the hit
        // is still alive.
        UpdateAllEffects(0.34);
        const std::vector<CEffectModel*> cones = Cones();
        ASSERT_EQ(cones.size(), 2u);
        EXPECT_FLOAT_EQ(kAt[0] - cones[0]->param.position[0], 2.25f * c.yaw);
        // k is 0.971 here, so a yaw of 2 carries the rings 2 x 3 x 2 x 0.971 = 11.66 along x, and
        // a yaw of 0 leaves them where they started.
        const float k = 0.34f / 0.35f;
        for (const CEffectModel* ring : Rings())
            EXPECT_NEAR(ring->param.position[0] - kAt[0], c.yaw * 3 * (scale / 2) * k, 1e-4f);
        // This matters most for yaw 0: scaling a direction of no length to unit length divides by
        // zero, and the bad numbers would reach the vertices.
        EXPECT_TRUE(effect_testing::AllVerticesFinite());
    }
}

TEST_F(ThrustHitTest, YawRowsThrustAlongTheBearingAtTheirScale) {
    // Unlike 137 and 138, these rows hand nothing back, so the thrust has to be looked up in the
    // list. The yaw is a true bearing here: 0.5 gives (sin, 0, cos) = (0.479, 0, 0.878), of unit
    // length, and the scale of 3 is not halved.
    for (const auto& [id, blue] : {std::pair{575, 0}, std::pair{576, 1}}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(id, 0.5f, 3)), nullptr);
        const std::vector<CHitThrust2*> thrusts = Listed<CHitThrust2>();
        ASSERT_EQ(thrusts.size(), 1u);
        EXPECT_NEAR(thrusts[0]->direction[0], std::sin(0.5f), 1e-6f);
        EXPECT_EQ(thrusts[0]->direction[1], 0);
        EXPECT_NEAR(thrusts[0]->direction[2], std::cos(0.5f), 1e-6f);
        EXPECT_EQ(thrusts[0]->size, 3);
        EXPECT_EQ(thrusts[0]->blue, blue);
    }
}

TEST_F(ThrustHitTest, SparkBurstThrowsTwentyFourLateSparksAndIceAddsTwelveShards) {
    const EffectRequest r = Request(138, 1, 2);
    SpawnSparkBallBurst(r);
    std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 24u);
    for (const CBillboard* spark : sparks) {
        // A time between -0.2 and 0 is a random wait, so the sparks start one after another within
        // the first fifth of a second.
        EXPECT_LE(spark->time, 0);
        EXPECT_GT(spark->time, -0.2);
        EXPECT_GE(spark->param.colour >> 24, 160u);
        EXPECT_LT(spark->param.colour >> 24, 240u);
        EXPECT_GE(spark->life, 0.4);
        EXPECT_LT(spark->life, 0.5);
    }
    EXPECT_TRUE(g_soundThrottle.contains("ef061"));
    EXPECT_TRUE(g_soundThrottle.contains("sb006"));

    reset_effect_list_for_testing();
    SpawnIceThrustHit(r);
    std::size_t shards = 0;
    for (const CBillboard* b : Particles(5)) {
        // Shards are told from the sparks by their exact colour, alpha included.
        if (b->param.colour != 0xc86464c8) continue;
        ++shards;
        // Flung out in the x-y plane, 0.8 to 1.2 scales away.
        EXPECT_EQ(b->positionChannel.argA[2], kAt[2]);
        // The reach is measured to the position channel's argument, the place a shard is flung to,
        // not to where it is now. For a scale of 2 it lies between 1.6 and 2.4.
        const float dx = b->positionChannel.argA[0] - kAt[0];
        const float dy = b->positionChannel.argA[1] - kAt[1];
        const float reach = std::sqrt(dx * dx + dy * dy);
        EXPECT_GE(reach, 0.8f * 2 - 1e-5f);
        EXPECT_LE(reach, 1.2f * 2 + 1e-5f);
        EXPECT_EQ(b->zEnable, 0);
    }
    EXPECT_EQ(shards, 12u);
    // The ice hit is the whole spark burst plus the shards, 36 particles in all.
    EXPECT_EQ(Particles(5).size(), 12u + 24u);
}

TEST_F(ThrustHitTest, HandedBackObjectsLiveWithTheirHolderAndLeaveNothingBehind) {
    // A holder keeps a registered thrust with the kept bit and asks the
    // engine whether it still runs; it drives an unregistered flare itself.
    for (const std::int32_t id : {137, 138, 144}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        CEffect* held = CreateEffectById(Request(id, 1, 2));
        ASSERT_NE(held, nullptr);
        // Taken while the object is surely alive. An address can be used again by a later effect,
        // so the serial is what proves it is still the same one.
        const std::uint64_t serial = held->serial;
        int frames = 0;
        if ((held->flags & CEffect::kRegistered) != 0) {
            // With this bit the engine takes the finished effect out of its list without deleting
            // it, which leaves the delete below to the holder. Without it the object would be
            // deleted twice.
            held->flags |= CEffect::kKept;
            UpdateAllEffects(0);
            while (effects_alive(held, serial) && frames++ < 100) UpdateAllEffects(1.0 / 30);
            // The cap keeps an effect that never ends from hanging the test: the loop then stops
            // with frames above 100 and this check fails.
            EXPECT_LT(frames, 100);
            EXPECT_EQ(live_effect_serial(held), serial) << "kept: left the list, not deleted";
        } else {
            std::vector<SEffectRect> rects;
            // An unregistered effect is not in the engine's list, so the holder collects its draw
            // records and moves its clock itself.
            held->CollectRecords(rects);
            EXPECT_EQ(rects.size(), 1u);
            // Skips the wait of 0.25 s that the request's start time asks for. From here the loop
            // adds each frame to the time until Update returns false.
            held->time = 0;
            while (held->Update(1.0 / 30) && frames++ < 100) held->time += 1.0 / 30;
            EXPECT_LT(frames, 100);
        }
        delete held;
        EXPECT_FALSE(live_effect_serial(held).has_value());
        // Another 1.33 s of frames lets the cones, rings and flashes left in the list play out
        // after their maker is gone, so one that still leaned on it would show here.
        for (int i = 0; i < 40; ++i) UpdateAllEffects(1.0 / 30);
    }
}

TEST_F(ThrustHitTest, TheFlareIsAnUnregisteredWhiteBillboardOfTheFacingAndSize) {
    const EffectRequest r = Request(144, 0.5f, 2);
    auto* flare = dynamic_cast<CFlareBurst*>(CreateEffectById(r));
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->flags & CEffect::kRegistered, 0u);
    EXPECT_EQ(flare->time, r.startTime);
    ASSERT_NE(flare->billboard, nullptr);
    const CBillboard& b = *flare->billboard;
    EXPECT_EQ(b.param.halfSize, (std::array<float, 2>{1.4f * 2, 1.2f * 2}));
    // The anchor follows the yaw: -0.6 x 0.5 = -0.3 across and nothing in height.
    EXPECT_EQ(b.param.anchor, (std::array<float, 2>{-0.6f * 0.5f, 0}));
    EXPECT_EQ(b.param.colour, 0xffffffffu);
    EXPECT_DOUBLE_EQ(b.life, 0.6);
    EXPECT_EQ(b.flags & CBillboard::kRegistered, 0u);
    EXPECT_EQ(Listed<CHitThrust2>().size(), 1u) << "the row's own thrust runs in the list";
    // Neither the flare nor its billboard is registered, so the test deletes the flare itself.
    delete flare;
}

}  // namespace
