// Thrown spears: the path, the throw and arrival by burning and bursts, the
// smoke trail's interval and aged puffs, the owned sprite's draw, and the
// rows and spawners that raise them.
#include "effect/fire/fire_spear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "graphics/device/d3d_application.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CFireSpear;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr std::int32_t kSmokeLayer = 5;
const float kStart[3] = {0, 0, 10};
const float kHold[3] = {0, 5, 10};
const float kEnd[3] = {12, 0, 10};

class FireSpearTest : public effect_testing::PinnedEffectTest {
protected:
    FireSpearTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 5, 1, 25})) {}

    // Advances the spear alone, as the engine does: time first, then Update.
    static bool Step(CFireSpear& spear, double dt) {
        spear.time += dt;
        return spear.Update(dt);
    }
    // Steps in frames of `dt` until the time reaches `until`; the last result.
    static bool RunTo(CFireSpear& spear, double until, double dt) {
        bool alive = true;
        while (alive && spear.time + 1e-9 < until)
            alive = Step(spear, std::min(dt, until - spear.time));
        return alive;
    }
    static std::set<std::string> TakeSounds() {
        std::set<std::string> out;
        for (const auto& [name, left] : g_soundThrottle) out.insert(name);
        g_soundThrottle.clear();
        return out;
    }
    // The trail's puffs: thrown smoke of life 0.4 in the trail's colour.
    static std::vector<CBillboard*> Puffs() {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(kSmokeLayer))
            if (b->life == 0.4 && b->param.colour == 0xC8C85032u) out.push_back(b);
        return out;
    }
    // The throw bursts' streaks: flat quads across the throw direction.
    static std::vector<CPrimitive*> Streaks() {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : Particles(kSmokeLayer))
            if (auto* p = dynamic_cast<CPrimitive*>(b);
                p != nullptr && b->life == 0.6 && b->param.colour != 0x646464C8u)
                out.push_back(p);
        return out;
    }
    void AddSheets() {
        CPathTable::Init(L"");
        for (const char* name : {"spear_p", "spear_f", "spear_n", "sword_n"})
            AddFile(std::string("bmp\\effect\\") + name + ".png", Png({0xFFFFFFFFu}, 1, 1));
    }
};

void ExpectNear(const std::array<float, 3>& v, const std::array<float, 3>& expected,
                float tolerance = 1e-4f) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(v[i], expected[i], tolerance) << i;
}

// Rise 0.2 s, hold 0.2 s, thrown 0.2 s: half way up at 0.1 s, at the hold
// point until 0.4 s, half way to the end at 0.5 s, at the end at 0.6 s.
TEST_F(FireSpearTest, TheSpriteRisesWaitsAndFliesStraightAtTheEnd) {
    auto* spear = new CFireSpear("spear_n", kStart, kHold, kEnd, 3, 0, 0, 0.2, 0.2, 0.2, -1);
    ExpectNear(spear->direction, {12.0f / 13, -5.0f / 13, 0});
    EXPECT_EQ(spear->spear->faceEye, 1) << "along the throw, turned to the eye";
    EXPECT_FLOAT_EQ(spear->spear->halfSize[1], 3);
    EXPECT_FLOAT_EQ(spear->spear->halfSize[0], 3 * 14.0f / 97);
    EXPECT_EQ(spear->layer, 2);
    struct Mark {
        double at;
        std::array<float, 3> where;
    };
    Step(*spear, 0);
    for (const Mark& m :
         {Mark{0.1, {0, 2.5f, 10}}, Mark{0.3, {0, 5, 10}}, Mark{0.5, {6, 2.5f, 10}}}) {
        SCOPED_TRACE(m.at);
        EXPECT_TRUE(RunTo(*spear, m.at, 1.0 / 60));
        ExpectNear(spear->spear->position, m.where);
    }
    EXPECT_FALSE(RunTo(*spear, 0.61, 1.0 / 60)) << "ends on arriving";
    ExpectNear(spear->spear->position, {12, 0, 10});
    delete spear;
}

// The throw and the arrival, in 1/60 s frames and in long frames: a spear
// that never burns never smokes, throws in blue and ends in a red ring hit;
// a burning one throws in orange and ends in a fire; without bursts the
// throw plays only "ef037".
TEST_F(FireSpearTest, ThrowAndArrivalFollowBurningAndBursts) {
    struct Case {
        const char* name;
        double burnTime;
        std::int32_t bursts;
        double frame;  // seconds per frame
        std::uint32_t streakColour;
        std::set<std::string> beforeThrow, atThrow, atArrival;
    };
    const Case cases[] = {
        {"cold, no bursts, 1/60 s", -1, 0, 1.0 / 60, 0, {}, {"ef037"}, {"sb020"}},
        {"cold, no bursts, long", -1, 0, 0.3, 0, {}, {"ef037"}, {"sb020"}},
        {"cold, two bursts", -1, 2, 1.0 / 60, 0x786464C8, {}, {"ef037", "ef044"}, {"sb020"}},
        {"burning, one burst, 1/60 s",
         0.1,
         1,
         1.0 / 60,
         0x78C85032,
         {"ef063", "ef064"},
         {"ef037", "ef044"},
         {"ef063", "ef064", "ef704", "ef703"}},
        {"burning, one burst, long",
         0.1,
         1,
         0.3,
         0x78C85032,
         {"ef063", "ef064"},
         {"ef037", "ef044"},
         {"ef063", "ef064", "ef704", "ef703"}},
    };
    constexpr float kImpact = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        auto* spear = new CFireSpear("spear_f", kStart, kHold, kEnd, 5, kImpact, c.bursts, 0.2, 0.2,
                                     0.2, c.burnTime);
        Step(*spear, 0);
        EXPECT_TRUE(RunTo(*spear, 0.3, c.frame));
        EXPECT_EQ(TakeSounds(), c.beforeThrow);
        EXPECT_TRUE(Streaks().empty());
        EXPECT_TRUE(RunTo(*spear, 0.5, std::min(c.frame, 0.2)));
        EXPECT_EQ(TakeSounds(), c.atThrow);
        const std::vector<CPrimitive*> streaks = Streaks();
        ASSERT_EQ(streaks.size(), std::size_t(5 * c.bursts));
        for (std::size_t k = 0; k < streaks.size(); ++k) {
            const double share = double(k % 5) / 5;
            EXPECT_EQ(streaks[k]->param.colour, c.streakColour);
            EXPECT_NEAR(streaks[k]->time, -(0.1 * double(k / 5) + 0.05 * share), 1e-6);
            EXPECT_EQ(streaks[k]->lieAcrossAxis, 1) << "flat across the throw";
        }
        EXPECT_FALSE(RunTo(*spear, 0.8, c.frame));
        EXPECT_EQ(TakeSounds(), c.atArrival);
        const std::vector<efEffect::CFire*> fires = Listed<efEffect::CFire>();
        if (c.burnTime < 0) {
            EXPECT_TRUE(fires.empty());
            EXPECT_TRUE(Puffs().empty()) << "a cold spear never smokes";
        } else {
            ASSERT_EQ(fires.size(), 1u);
            const efEffect::CFire& fire = *fires[0];
            ExpectNear(fire.position, {12, 0, 10});
            EXPECT_FLOAT_EQ(fire.smokeSize, kImpact / 2);
            EXPECT_FLOAT_EQ(fire.ballSize, 0.075f * kImpact);
            EXPECT_FLOAT_EQ(fire.hopHeight, 1.5f * kImpact);
            EXPECT_EQ(fire.ballCount, 13);
            EXPECT_EQ(fire.highLayer, 1);
            EXPECT_FALSE(Puffs().empty());
        }
        delete spear;
    }
}

// Rise 0.25 s and hold 0.5 s, so the throw comes at 0.75 s: a batch of
// eight puffs every 0.15 s before it and every 0.025 s after it. In a long
// frame the batches come together, the earliest as old as the frame.
TEST_F(FireSpearTest, TheSmokeTrailQuickensAtTheThrowAndLatePuffsStartAged) {
    constexpr float kSize = 4;
    auto* spear =
        new CFireSpear("spear_f", kStart, kHold, kEnd, kSize, 0, 0, 0.25, 0.5, 0.25, 0.01);
    std::vector<double> held, flying;  // batch times
    std::set<CBillboard*> seen;
    const auto fresh = [&] {
        std::vector<CBillboard*> made;
        for (CBillboard* puff : Puffs())
            if (seen.insert(puff).second) made.push_back(puff);
        return made;
    };
    Step(*spear, 0);
    while (Step(*spear, 1.0 / 60)) {
        const std::vector<CBillboard*> made = fresh();
        ASSERT_EQ(made.size() % 8, 0u);
        for (std::size_t b = 0; b < made.size(); b += 8) {
            const double at = spear->time - made[b]->time;
            (at < 0.75 - 1e-9 ? held : flying).push_back(at);
        }
    }
    EXPECT_GE(held.size(), 4u);
    EXPECT_LE(held.size(), 5u);
    EXPECT_GE(flying.size(), 8u);
    EXPECT_LE(flying.size(), 11u);
    delete spear;

    reset_effect_list_for_testing();
    seen.clear();
    spear = new CFireSpear("spear_f", kStart, kHold, kEnd, kSize, 0, 0, 0.25, 0.5, 0.25, 0.01);
    Step(*spear, 0);
    Step(*spear, 0.5);
    fresh();
    Step(*spear, 0.3);  // thrown at 0.75: the frame before ran from 0.2 to 0.5
    const std::vector<CBillboard*> late = fresh();
    ASSERT_EQ(late.size(), 8u * 12u) << "every 0.025 s of (0.2, 0.5]";
    for (std::size_t b = 0; b < 12; ++b) {
        SCOPED_TRACE(b);
        EXPECT_NEAR(late[8 * b]->time, 0.3 - 0.025 * double(b), 1e-9) << "aged";
        // Eight puffs along the spear from the path point, 0.125 of its length
        // apart.
        for (std::size_t i = 1; i < 8; ++i)
            for (std::size_t axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(late[8 * b + i]->position[axis] - late[8 * b]->position[axis],
                            spear->direction[axis] * 0.125f * kSize * float(i), 1e-4f);
    }
    delete spear;
}

// Lighting off and the world at identity around the sprite's draw; both
// come back after it. A spear without its sprite draws nothing.
TEST_F(FireSpearTest, DrawPutsLightingAndTheWorldBack) {
    gpu::Device* device = d3d_app->device;
    device->SetRenderState(gpu::kRsLighting, 1);
    const gpu::Matrix moved = gpu::MatrixTranslation(1, 2, 3);
    device->SetTransform(gpu::kTsWorld, &moved);
    d3d_app->world = moved;
    auto* spear = new CFireSpear("spear_n", kStart, kHold, kEnd, 3, 0, 0, 0.2, 0.2, 0.2, -1);
    Step(*spear, 0);
    backend_->ClearRecords();
    device->BeginScene();
    EXPECT_TRUE(spear->Draw());
    device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    const auto& draw = backend_->draws()[0];
    EXPECT_EQ(draw.state.render[gpu::kRsLighting], 0u);
    EXPECT_FLOAT_EQ(d3d_app->world.m[3][0], 0) << "the application's copy at identity";
    std::uint32_t lighting = 0;
    device->GetRenderState(gpu::kRsLighting, &lighting);
    EXPECT_EQ(lighting, 1u);
    gpu::Matrix world;
    device->GetTransform(gpu::kTsWorld, &world);
    EXPECT_FLOAT_EQ(world.m[3][1], 2);

    spear->spear.reset();
    backend_->ClearRecords();
    EXPECT_TRUE(spear->Draw());
    EXPECT_TRUE(backend_->draws().empty());
    EXPECT_TRUE(Step(*spear, 0.1)) << "the update skips the missing sprite";
    delete spear;
}

// Effect 436 and the thrown weapons: held 5.75 units behind the caster
// (away from the target on the ground) and 4.5 to 6.5 units up.
TEST_F(FireSpearTest, RowsThrowOneWeaponFromBehindTheCaster) {
    AddSheets();
    struct Case {
        std::int32_t id;
        const char* sheet;
        float size;
        std::int32_t bursts;
        double duration;
        std::set<std::string> sounds;
    };
    const Case cases[] = {{436, "spear_p", 5, 3, 1.25, {"ef075b", "ef109b"}},
                          {448, "spear_n", 3, 0, 0.6, {}},
                          {449, "sword_n", 3, 0, 0.6, {}}};
    const float at[3] = {2, 1, 3};
    const float target[3] = {2, 4, 13};  // straight ahead along z
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        EXPECT_EQ(CreateEffectById(MakeEffectRequest(c.id, at, 2, target)), nullptr);
        const std::vector<CFireSpear*> spears = Listed<CFireSpear>();
        ASSERT_EQ(spears.size(), 1u);
        const CFireSpear& s = *spears[0];
        gpu::Ref<D3DTexture> sheet;
        ASSERT_TRUE(GetEffectTexture(sheet, c.sheet));
        EXPECT_EQ(s.spear->texture.Get(), sheet.Get());
        EXPECT_FLOAT_EQ(s.size, c.size);
        EXPECT_EQ(s.burstCount, c.bursts);
        EXPECT_FLOAT_EQ(s.impact, 0);
        EXPECT_FALSE(s.burning);
        EXPECT_NEAR(s.duration, c.duration, 1e-12);
        ExpectNear(s.start, {2, 1, 3});
        ExpectNear(s.end, {2, 4, 13});
        EXPECT_NEAR(s.holdPoint[0], 2, 1e-5);
        EXPECT_NEAR(s.holdPoint[2], 3 - 5.75f, 1e-5);
        EXPECT_GE(s.holdPoint[1], 1 + 4.5f);
        EXPECT_LT(s.holdPoint[1], 1 + 6.5f);
        EXPECT_EQ(TakeSounds(), c.sounds);
    }
}

// Nine burning spears in a half ring: each catches fire 1.6 s after the
// call and they are thrown from 2.0 s on, 0.1 s apart.
TEST_F(FireSpearTest, TheSpearFanBurnsTogetherAndThrowsInTurn) {
    const float at[3] = {0, 0, 0};
    const float target[3] = {0, 0, 20};
    CreateEffectById(MakeEffectRequest(439, at, 3, target));
    const std::vector<CFireSpear*> spears = Listed<CFireSpear>();
    ASSERT_EQ(spears.size(), 9u);
    std::vector<double> throws;
    for (const CFireSpear* s : spears) {
        const double delay = -s->time;
        EXPECT_NEAR(delay + s->burnTime, 1.6, 1e-12);
        throws.push_back(delay + s->throwShare * s->duration);
        EXPECT_FLOAT_EQ(s->impact, 3);
        EXPECT_EQ(s->burstCount, 1);
        ExpectNear(s->end, {0, 0, 20});
        EXPECT_LT(s->holdPoint[2], 0) << "behind the caster";
    }
    std::sort(throws.begin(), throws.end());
    for (std::size_t i = 0; i < throws.size(); ++i)
        EXPECT_NEAR(throws[i], 2.0 + 0.1 * double(i), 1e-6);
    EXPECT_EQ(TakeSounds(), (std::set<std::string>{"ef075", "ef109b"}));
}

// The rain falls from one point 13 up onto a disc of radius 14 around the
// point; the volley keeps each weapon's offset from its cloud's centre to
// the target. Spears (even) carry the impact and a burst, swords neither.
TEST_F(FireSpearTest, RainAndVolleyAlternateSpearsAndSwords) {
    AddSheets();
    const float at[3] = {1, 0, 2};
    const float target[3] = {1, 0, 22};
    struct Case {
        std::int32_t id;
        std::size_t count;
    };
    gpu::Ref<D3DTexture> spearSheet, swordSheet;
    ASSERT_TRUE(GetEffectTexture(spearSheet, "spear_n"));
    ASSERT_TRUE(GetEffectTexture(swordSheet, "sword_n"));
    for (const Case c : {Case{438, 30}, Case{440, 60}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CreateEffectById(MakeEffectRequest(c.id, at, 2, target));
        const std::vector<CFireSpear*> weapons = Listed<CFireSpear>();
        ASSERT_EQ(weapons.size(), c.count);
        for (std::size_t k = 0; k < weapons.size(); ++k) {
            SCOPED_TRACE(k);
            const CFireSpear& w = *weapons[k];
            const bool spear = k % 2 == 0;
            EXPECT_EQ(w.spear->texture.Get(), spear ? spearSheet.Get() : swordSheet.Get());
            EXPECT_FLOAT_EQ(w.impact, spear ? 2 : 0);
            EXPECT_EQ(w.burstCount, spear ? 1 : 0);
            EXPECT_NEAR(w.time, -0.01 * double(k), 1e-12);
            if (c.id == 438) {
                ExpectNear(w.start, {1, 13, 2});
                const float dx = w.end[0] - 1, dz = w.end[2] - 2;
                const float r = std::hypot(dx, dz);
                EXPECT_GE(r, 1 - 1e-4f);
                EXPECT_LE(r, 14 + 1e-4f);
                EXPECT_FLOAT_EQ(w.end[1], 0);
                EXPECT_FLOAT_EQ(w.holdPoint[1], 13);
                EXPECT_NEAR(std::hypot(w.holdPoint[0] - 1, w.holdPoint[2] - 2), r + 7, 1e-3f);
            } else {
                ExpectNear(w.start, {1, 0, 2});
                // The cloud's centre is 7 units behind the caster.
                const float ox = w.end[0] - 1, oz = w.end[2] - 22;
                EXPECT_LE(std::hypot(ox, oz), 14 + 1e-4f);
                EXPECT_NEAR(w.holdPoint[0] - 1, ox, 1e-4f);
                EXPECT_NEAR(w.holdPoint[2] - (2 - 7), oz, 1e-4f);
                EXPECT_GE(w.holdPoint[1], 6.5f);
                EXPECT_LT(w.holdPoint[1], 13.0f);
            }
        }
    }
    // Sounds at the arrival time: the rain's after 1.5 s, the volley's twice.
    std::vector<double> later;
    for (CSoundEffect* sound : Listed<CSoundEffect>())
        if (sound->name == "sb022") later.push_back(-sound->time);
    std::sort(later.begin(), later.end());
    ASSERT_EQ(later.size(), 2u);
    EXPECT_NEAR(later[0], 1.75, 1e-12);
    EXPECT_NEAR(later[1], 2.25, 1e-12);
}

// A volley onto its own point and a spear thrown from its hold point at it
// have no direction: it stays zero and everything stays finite.
TEST_F(FireSpearTest, ZeroDirectionsStayZeroNeverNaN) {
    const float at[3] = {3, 0, 3};
    CreateEffectById(MakeEffectRequest(440, at, 1, at));
    auto* still = new CFireSpear("spear_n", kHold, kHold, kHold, 3, 2, 1, 0.2, 0.2, 0.2, 0.1);
    ExpectNear(still->direction, {0, 0, 0});
    for (CFireSpear* w : Listed<CFireSpear>())
        for (const float v : w->holdPoint) EXPECT_TRUE(std::isfinite(v));
    UpdateAllEffects(0);
    for (int i = 0; i < 30; ++i) UpdateAllEffects(0.1);
    for (std::int32_t layer : {2, 5})
        for (CBillboard* b : Particles(layer))
            for (const float v : b->position) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
