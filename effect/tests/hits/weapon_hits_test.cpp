// Weapon hits: the slash along the swing on the screen plane (and none
// without a swing), the angle's wrap and mirror, the extras, the time line
// with and without a delay, the bolt sparks' start window, the grades of the
// dispatcher rows, and the arrow's impact.
#include "effect/hits/weapon_hits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/arrow.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"
#include "graphics/device/d3d_application.h"

namespace {

using effect_testing::Particles;

const float kAt[3] = {1, 2, 10};

class WeaponHitsTest : public effect_testing::PinnedEffectTest {
protected:
    WeaponHitsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 4, 7, 4})) {}

    void SetUp() override {
        PinnedEffectTest::SetUp();
        // The effect camera faces +z, upright.
        EffectCamera().viewDir = {0, 0, 1};
        EffectCamera().viewRight = {1, 0, 0};
        if (d3d_app != nullptr) {
            saved_ = {d3d_app->view_direction, d3d_app->up};
            Look({0, 0, 1});
        }
    }
    void TearDown() override {
        if (d3d_app != nullptr) {
            d3d_app->view_direction = saved_[0];
            d3d_app->up = saved_[1];
        }
        PinnedEffectTest::TearDown();
    }
    static void Look(gpu::Vector3 direction) {
        ASSERT_NE(d3d_app, nullptr);
        d3d_app->view_direction = direction;
        d3d_app->up = {0, 1, 0};
    }

    template <typename T>
    static std::vector<T*> EffectsOf() {
        std::vector<T*> out;
        for (CEffect* effect : g_effects)
            if (auto* found = dynamic_cast<T*>(effect)) out.push_back(found);
        return out;
    }
    // The slash streaks: the particles that show the last quarter of their
    // picture.
    static std::vector<CBillboard*> Streaks() {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(5))
            if (b->param.uvRect[0] == 0.75f) out.push_back(b);
        return out;
    }
    static std::vector<std::string> DelayedSounds() {
        std::vector<std::string> names;
        for (const CEffect* effect : g_effects)
            if (auto* sound = dynamic_cast<const CSoundEffect*>(effect))
                names.push_back(sound->name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The start delays of everything the hit made, sorted.
    static std::vector<double> StartDelays() {
        std::vector<double> delays;
        for (const CBillboard* b : Particles(5)) delays.push_back(-b->time);
        for (const CEffect* e : g_effects)
            if (dynamic_cast<const CEffectModel*>(e) != nullptr) delays.push_back(-e->time);
        std::sort(delays.begin(), delays.end());
        return delays;
    }

private:
    std::array<gpu::Vector3, 2> saved_{};
};

// Camera along +x: the screen's right is world -z, its up world +y. A swing
// of 90 degrees slides from P - D spread to P + D spread, D = 1.5 size
// along the screen's right; FLT_MAX draws no streaks and keeps the rest.
TEST_F(WeaponHitsTest, TheSlashRunsAlongTheSwingOnTheScreenPlane) {
    Look({1, 0, 0});
    constexpr float kSize = 2, kSpread = 3;
    SpawnWeaponHit(kAt, true, kSize, 90, 1, kSpread, 0, false, 4, 0);
    const std::vector<CBillboard*> streaks = Streaks();
    ASSERT_EQ(streaks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const CBillboard& s = *streaks[i];
        EXPECT_NEAR(s.param.position[2], kAt[2] + 1.5f * kSize * kSpread, 1e-4f);
        EXPECT_NEAR(s.param.position[0], kAt[0], 1e-4f);
        EXPECT_NEAR(s.positionChannel.argA[2], kAt[2] - 1.5f * kSize * kSpread, 1e-4f);
        EXPECT_FLOAT_EQ(s.param.halfSize[1], 0.06f * kSize * kSpread);
        EXPECT_FLOAT_EQ(s.sizeChannel.argA[1], 2 * kSize * kSpread);
        EXPECT_EQ(s.param.colour, 0xc8a0a032u) << "gold";
        EXPECT_NEAR(s.time, -0.05 * double(i), 1e-12);
        EXPECT_EQ(s.zEnable, 0);
    }
    const std::size_t withSwing = Particles(5).size();
    reset_effect_list_for_testing();
    SpawnWeaponHit(kAt, true, kSize, FLT_MAX, 1, kSpread, 0, false, 4, 0);
    EXPECT_TRUE(Streaks().empty());
    EXPECT_EQ(Particles(5).size(), withSwing - 3);
    EXPECT_EQ(EffectsOf<CEffectModel>().size(), 2u) << "the wave rings stay";
    EXPECT_TRUE(g_soundThrottle.contains("ef909"));
}

// One turn is added to a negative angle before the mirror.
TEST_F(WeaponHitsTest, ANegativeAngleWrapsOnceBeforeTheMirror) {
    struct Case {
        float angle, facing, drawnAs;
    };
    for (const Case& c : {Case{-90, 1, 270}, Case{-90, -1, 90}, Case{30, -1, 330}}) {
        SCOPED_TRACE(testing::Message() << c.angle << " facing " << c.facing);
        reset_effect_list_for_testing();
        SpawnWeaponHit(kAt, false, 1, c.angle, c.facing, 1, 0, false, 3, 0);
        const std::vector<CBillboard*> streaks = Streaks();
        ASSERT_EQ(streaks.size(), 3u);
        const float a = c.drawnAs * 0.017453292f;
        EXPECT_FLOAT_EQ(streaks[0]->param.angle, a);
        EXPECT_NEAR(streaks[0]->param.position[0], kAt[0] - 1.5f * std::sin(a), 1e-4f);
        EXPECT_NEAR(streaks[0]->param.position[1], kAt[1] - 1.5f * std::cos(a), 1e-4f);
        EXPECT_EQ(streaks[0]->param.colour, 0xc832d732u) << "green for kind 3";
    }
}

// Any positive extra adds the same thirty bolt sparks to a weapon hit; in
// a slash hit it is the radius of the smoke swirl (160 puffs, the last step
// at 39/40 of it).
TEST_F(WeaponHitsTest, ExtraAddsBoltsToAWeaponHitAndIsTheSwirlRadiusOfASlash) {
    struct Case {
        float extra;
        std::size_t bolts;
    };
    for (const Case& c : {Case{0, 0}, Case{-1, 0}, Case{0.01f, 30}, Case{100, 30}}) {
        SCOPED_TRACE(c.extra);
        reset_effect_list_for_testing();
        SpawnWeaponHit(kAt, true, 1, FLT_MAX, FLT_MAX, 3, c.extra, true, 4, 0);
        EXPECT_EQ(EffectsOf<CLightningRun>().size(), c.bolts);
    }
    for (const float radius : {0.0f, 4.0f}) {
        SCOPED_TRACE(radius);
        reset_effect_list_for_testing();
        SpawnSlashHit(kAt, false, 1, 45, 1, 1, radius, false, false);
        std::size_t puffs = 0;
        float farthest = 0;
        for (const CBillboard* b : Particles(5)) {
            if (b->life != 0.3) continue;
            ++puffs;
            const auto& p = b->param.position;
            farthest = std::max(farthest, std::hypot(p[0] - kAt[0], p[1] - kAt[1], p[2] - kAt[2]));
            EXPECT_EQ(b->param.colour, 0xc8dc4669u);
            EXPECT_EQ(b->zEnable, 0);
        }
        EXPECT_EQ(puffs, radius > 0 ? 160u : 0u);
        EXPECT_NEAR(farthest, radius * 39 / 40, 1e-4f);
        EXPECT_TRUE(EffectsOf<CLightningRun>().empty());
    }
}

// Streaks at 0, 0.05 and 0.1 s, everything else from 0.1 s on: the same for
// both members at delay 0; a delay moves all but the first sounds.
TEST_F(WeaponHitsTest, TheTimeLineAndTheSoundsUnderADelay) {
    SpawnWeaponHit(kAt, true, 1, 45, 1, 3, 0, true, 4, 0);
    const std::vector<double> weapon = StartDelays();
    reset_effect_list_for_testing();
    SpawnSlashHit(kAt, true, 1, 45, 1, 3, 0, true, false);
    const std::vector<double> slash = StartDelays();
    ASSERT_EQ(weapon.size(), slash.size());
    ASSERT_GE(weapon.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(weapon[i], 0.05 * double(i), 1e-12);
        EXPECT_NEAR(slash[i], 0.05 * double(i), 1e-12);
    }
    for (std::size_t i = 3; i < weapon.size(); ++i) {
        EXPECT_GE(weapon[i], 0.1 - 1e-12);
        EXPECT_GE(slash[i], 0.1 - 1e-12);
    }

    reset_effect_list_for_testing();
    SpawnWeaponHit(kAt, true, 1, 45, 1, 3, 0, true, 4, 0.25);
    for (const char* now : {"ef909", "ef933", "ef082"}) EXPECT_TRUE(g_soundThrottle.contains(now));
    EXPECT_EQ(g_soundThrottle.size(), 3u);
    EXPECT_EQ(DelayedSounds(),
              (std::vector<std::string>{"ef060", "ef061", "ef063", "ef064", "ef703", "ef704"}));
    for (const CEffect* e : g_effects)
        if (dynamic_cast<const CSoundEffect*>(e) != nullptr) {
            EXPECT_NEAR(e->time, -0.35, 1e-12);
        }
    const std::vector<double> delayed = StartDelays();
    EXPECT_NEAR(delayed.front(), 0.25, 1e-12);
}

TEST_F(WeaponHitsTest, BoltSparksStartWithinTheirSpreadNeverEarlier) {
    struct Case {
        double delay, lead, from;
    };
    for (const Case& c : {Case{0.05, 0.1, 0}, Case{0.3, 0.1, 0.2}}) {
        SCOPED_TRACE(c.delay);
        reset_effect_list_for_testing();
        SpawnBoltSparks(kAt, 2, c.delay, c.lead);
        const auto bolts = EffectsOf<CLightningRun>();
        ASSERT_EQ(bolts.size(), 30u);
        for (const CLightningRun* bolt : bolts) {
            EXPECT_LE(-bolt->time, c.from + 0.3);
            EXPECT_GE(-bolt->time, c.from);
            EXPECT_EQ(bolt->zEnable, 0);
            EXPECT_EQ(bolt->segments, 15);
            const float reach =
                std::hypot(bolt->end[0] - kAt[0], bolt->end[1] - kAt[1], bolt->end[2] - kAt[2]);
            EXPECT_NEAR(reach, 4, 1e-4f) << "2 x size out";
        }
    }
}

TEST_F(WeaponHitsTest, IceShardsFlyInTheWorldXYPlane) {
    SpawnIceShards(kAt, 1, 0.5);
    const std::vector<CBillboard*> shards = Particles(5);
    ASSERT_EQ(shards.size(), 12u);
    for (const CBillboard* shard : shards) {
        const float* to = shard->positionChannel.argA.data();
        EXPECT_EQ(to[2], kAt[2]);
        const float reach = std::hypot(to[0] - kAt[0], to[1] - kAt[1]);
        EXPECT_GE(reach, 1.4f - 1e-5f);
        EXPECT_LT(reach, 2.1f);
        EXPECT_LE(shard->time, -0.5);
        EXPECT_GT(shard->time, -0.7);
    }
}

// Each number's grade: heavy sounds, screen rings, bolts or shards, slash
// colour and spread, from the rows' table.
TEST_F(WeaponHitsTest, DispatcherRowsCallTheirGrades) {
    struct Case {
        std::int32_t id;
        bool heavy, rings;
        std::size_t streaks, bolts;
        std::uint32_t slashColour;
        float spread;
        const char* extraSound;  // the member's own sound, or null
    };
    const Case cases[] = {
        {199, false, false, 3, 0, 0xc8dc4669, 1.0f, nullptr},
        {200, true, false, 3, 0, 0xc8dc4669, 1.4f, nullptr},
        {307, true, true, 3, 0, 0xc8dc4669, 3.0f, nullptr},
        {248, true, true, 3, 0, 0xc8dc4669, 3.0f, nullptr},
        {252, false, false, 3, 0, 0xc8dc4669, 1.0f, nullptr},
        {434, false, true, 3, 0, 0xc86464c8, 3.0f, nullptr},
        {308, false, false, 3, 0, 0xc85046f0, 1.0f, "ef376"},
        {310, true, true, 3, 0, 0xc85046f0, 3.0f, "ef376"},
        {321, false, false, 3, 0, 0xc8a0a032, 1.0f, nullptr},
        {322, true, false, 3, 30, 0xc8a0a032, 1.4f, nullptr},
        {323, true, true, 3, 30, 0xc8a0a032, 3.0f, nullptr},
        {468, true, true, 0, 30, 0, 0, nullptr},
        {608, true, true, 0, 0, 0, 0, nullptr},
        {609, true, true, 0, 0, 0, 0, nullptr},
        {729, true, true, 0, 30, 0, 0, "sb005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request = MakeEffectRequest(c.id, kAt, 1, nullptr);
        request.value = std::bit_cast<std::uint32_t>(60.0f);
        request.angles[0] = 1;
        ASSERT_NE(FindEffectRow(c.id), nullptr);
        EXPECT_EQ(CreateEffectById(request), nullptr);
        EXPECT_EQ(g_soundThrottle.contains("ef933"), c.heavy);
        EXPECT_EQ(g_soundThrottle.contains("ef082"), c.rings);
        if (c.extraSound != nullptr) {
            EXPECT_TRUE(g_soundThrottle.contains(c.extraSound));
        }
        const std::vector<CBillboard*> streaks = Streaks();
        EXPECT_EQ(streaks.size(), c.streaks);
        EXPECT_EQ(EffectsOf<CLightningRun>().size(), c.bolts);
        if (streaks.empty()) continue;
        EXPECT_EQ(streaks[0]->param.colour, c.slashColour);
        EXPECT_FLOAT_EQ(streaks[0]->param.halfSize[1], 0.06f * c.spread);
    }
}

// Sparks 0.1 s late, then the row's extra: a swirl, two bursts of shards
// (0 and 0.1 s) or thirty bolts.
TEST_F(WeaponHitsTest, SparkRowsAddTheirExtras) {
    struct Case {
        std::int32_t id;
        std::size_t sparks, others, bolts;
    };
    for (const Case& c : {Case{673, 12, 160, 0}, Case{674, 12, 24, 0}, Case{675, 12, 0, 30}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CreateEffectById(MakeEffectRequest(c.id, kAt, 1, nullptr));
        std::size_t sparks = 0;
        for (const CBillboard* b : Particles(5))
            sparks += dynamic_cast<const CPrimitive*>(b) != nullptr;
        EXPECT_EQ(sparks, c.sparks);
        EXPECT_EQ(Particles(5).size() - sparks, c.others);
        EXPECT_EQ(EffectsOf<CLightningRun>().size(), c.bolts);
    }
}

// An arrow that carries a weapon hit ends in one: its sounds and bolt
// sparks come when it lands.
TEST_F(WeaponHitsTest, AnArrowWithAWeaponHitEndsInOne) {
    const float from[3] = {0, 0, 10};
    const float to[3] = {4, 0, 10};
    const float apex[3] = {2, 1, 10};
    auto* arrow = new efEffect::CArrow(from, apex, to, 1, 1, 1, 0, 0, 0, 0.2);
    arrow->weaponHit = 1;
    for (int frame = 0; frame < 60 && !g_soundThrottle.contains("ef909"); ++frame)
        UpdateAllEffects(1.0 / 30);
    EXPECT_TRUE(g_soundThrottle.contains("ef909"));
    EXPECT_EQ(EffectsOf<CLightningRun>().size(), 30u);
}

}  // namespace
