// The iceberg: its model, placed and frozen; its hold on the effect camera
// track and the fade it leaves behind; its marks and streams; the burst's
// fan turned to the camera; and its dispatcher row.
#include "effect/ice_wind_stone/iceberg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/engine/tweens.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/screen_fades.h"
#include "graphics/field/field_model.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CConcentrate;
using efEffect::CFieldFade;
using efEffect::CIceberg;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 3};
constexpr float kScale[3] = {0.7f, 0.25f, 0.7f};

class IcebergTest : public effect_testing::PinnedEffectTest {
protected:
    IcebergTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
        CPathTable::Init(L"");
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    void AddBerg() {
        const std::string x = tools::IcebergModelX();
        AddFile("mesh\\effect\\ice04.x", std::vector<std::uint8_t>(x.begin(), x.end()));
    }
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    static void Drop() {
        delete g_vertexMgrs[5];  // its particles with it
    }
    // One frame that brings `berg` to `time`.
    static void To(const CIceberg* berg, double time) { UpdateAllEffects(time - berg->time); }
    static CModel* Model(const CIceberg* berg) {
        return berg->mesh.fieldMap ? berg->mesh.fieldMap->model : nullptr;
    }
};

// Two holders keep the track until both are gone; each deletion leaves a
// fade of the field back to full brightness over one second.
TEST_F(IcebergTest, EachBergHoldsTheTrackWhileItLivesAndFadesTheFieldBack) {
    AddBerg();
    auto* first = new CIceberg(kAt, kScale, 1);
    auto* second = new CIceberg(kAt, kScale, 1);
    EXPECT_EQ(GetEffectCameraTrack().useCount, 2);
    delete first;
    EXPECT_EQ(GetEffectCameraTrack().useCount, 1);
    const std::vector<CFieldFade*> fades = Listed<CFieldFade>();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]->duration, 1.0);
    EXPECT_EQ(fades[0]->targetValue, 1.0f);
    EXPECT_EQ(fades[0]->hold, 0.0);
    delete second;
    EXPECT_EQ(GetEffectCameraTrack().useCount, 0);
    EXPECT_EQ(Listed<CFieldFade>().size(), 2u);
}

// Without the model the berg still takes and gives back its hold, but its
// first update ends it and nothing is spawned.
TEST_F(IcebergTest, WithoutTheModelTheFirstUpdateEndsItBareHanded) {
    new CIceberg(kAt, kScale, 1);
    EXPECT_EQ(GetEffectCameraTrack().useCount, 1);
    g_soundThrottle.clear();
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CIceberg>().empty());
    EXPECT_EQ(GetEffectCameraTrack().useCount, 0);
    EXPECT_EQ(effect_testing::AllParticles(), 0u);
    EXPECT_TRUE(g_soundThrottle.empty());
}

// The model stands scaled on the foot with its animation running, until
// 6.2 s freezes it; the spell ends at 6.8 s.
TEST_F(IcebergTest, TheModelIsPlacedAnimatedFrozenFromSixPointTwoAndTheSpellEndsAtSixPointEight) {
    AddBerg();
    auto* berg = new CIceberg(kAt, kScale, 1);
    CModel* model = Model(berg);
    ASSERT_NE(model, nullptr);
    const gpu::Vector3 top = gpu::Vec3TransformCoord({0, 60, 0}, model->world);
    EXPECT_NEAR(top.x, kAt[0], 1e-4);
    EXPECT_NEAR(top.y, kAt[1] + 60 * kScale[1], 1e-4);
    EXPECT_NEAR(top.z, kAt[2], 1e-4);
    const gpu::Vector3 side = gpu::Vec3TransformCoord({10, 0, 10}, model->world);
    EXPECT_NEAR(side.x, kAt[0] + 7, 1e-4);
    EXPECT_NEAR(side.z, kAt[2] + 7, 1e-4);
    EXPECT_NE(model->flags & kModelAutoUpdate, 0u);
    UpdateAllEffects(0);
    To(berg, 6.1);
    EXPECT_NE(model->flags & kModelAutoUpdate, 0u);
    To(berg, 6.25);
    EXPECT_EQ(model->flags & kModelAutoUpdate, 0u) << "the berg stops where it is";
    To(berg, 6.79);
    ASSERT_EQ(Listed<CIceberg>().size(), 1u);
    To(berg, 6.8);
    EXPECT_TRUE(Listed<CIceberg>().empty());
}

// A 0.05 s frame inside the rising frost makes five ticks: five twinkles
// (flickering) and ten glows (no alpha channel), climbing with the ticks.
TEST_F(IcebergTest, AFrameOfAFifthOfATenthInTheFrostMakesFiveTicks) {
    AddBerg();
    auto* berg = new CIceberg(kAt, kScale, 1);
    UpdateAllEffects(0);
    To(berg, 0.1);
    Drop();
    To(berg, 0.15);
    std::size_t twinkles = 0, glows = 0;
    for (const CBillboard* p : Particles(5)) {
        if (p->alphaChannel.tween == TweenAlphaEnvelope) {
            ++twinkles;
            EXPECT_EQ(p->alphaChannel.curve, EaseRandomOff);
        } else {
            ++glows;
            EXPECT_EQ(p->alphaChannel.tween, TweenNone);
        }
        EXPECT_EQ(p->positionChannel.tween, TweenVec3By);
        EXPECT_LT(p->positionChannel.argA[1], 0) << "frost falls";
        EXPECT_EQ(p->zEnable, 1);
    }
    EXPECT_EQ(twinkles, 5u);
    EXPECT_EQ(glows, 10u);
    To(berg, 1.3);
    Drop();
    To(berg, 1.35);
    EXPECT_TRUE(Particles(5).empty()) << "the frost ends at 1.27 s";
}

// One frame from the start to past 2.0 s fires the 0.5 s mark and the
// 2.0 s mark once each, in that order; a later frame fires neither again.
TEST_F(IcebergTest, AFrameSpanningSeveralMarksFiresEachOnceInOrder) {
    AddBerg();
    auto* berg = new CIceberg(kAt, kScale, 1);
    UpdateAllEffects(0);
    To(berg, 2.05);
    EXPECT_EQ(Listed<CEffectModel>().size(), 3u) << "two waves at 0.5 s, one at 2.0 s";
    const std::vector<CConcentrate*> lines = Listed<CConcentrate>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0]->position[1], kAt[1] + 15) << "at the top";
    std::vector<const CBillboard*> flares;
    for (const CBillboard* p : Particles(5))
        if (p->param.angle == 0.7853982f && p->sizeChannel.curve == EaseSqrt) flares.push_back(p);
    ASSERT_EQ(flares.size(), 2u) << "the 0.5 s flares";
    EXPECT_EQ(flares[0]->zEnable, 0);
    To(berg, 2.1);
    EXPECT_EQ(Listed<CConcentrate>().size(), 1u);
}

// The burst's turn from the camera's view direction.
TEST_F(IcebergTest, TheBurstTurnsItsFanTowardsTheCamera) {
    struct Case {
        gpu::Vector3 view;
        gpu::Vector3 up;  // where the y axis goes
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, -1, 0}, {0, 1, 0}},   // looking straight down: identity, fans up
        {{0, 1, 0}, {0, -1, 0}},   // straight up: a half turn, fans down
        {{0, 0, 1}, {0, 0, -1}},   // level: the fan opens back at the camera
        {{r, -r, 0}, {-r, r, 0}},  // from above at 45 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.x << " " << c.view.y << " " << c.view.z);
        EffectCamera().viewDir = c.view;
        const gpu::Matrix m = CIceberg::FacingCamera();
        const gpu::Vector3 y = gpu::Vec3TransformNormal({0, 1, 0}, m);
        EXPECT_NEAR(y.x, c.up.x, 1e-5);
        EXPECT_NEAR(y.y, c.up.y, 1e-5);
        EXPECT_NEAR(y.z, c.up.z, 1e-5);
    }
    EffectCamera().viewDir = {0, -1, 0};
    const gpu::Matrix identity = CIceberg::FacingCamera();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(identity.m[i][j], i == j ? 1 : 0, 1e-6);
}

// At 4.9 s: 64 after-image sparks and 64 shards, all flying away from the
// foot upwards (the camera looks straight down), the shards on the allowed
// quarters of their sheets.
TEST_F(IcebergTest, TheBurstThrowsSixtyFourSparksAndSixtyFourShardsUpwards) {
    AddBerg();
    EffectCamera().viewDir = {0, -1, 0};
    auto* berg = new CIceberg(kAt, kScale, 1);
    UpdateAllEffects(0);
    To(berg, 4.89);
    Drop();
    g_soundThrottle.clear();
    To(berg, 4.9);  // a short frame, so that the sounds' blocks are still on
    std::size_t sparks = 0, shards = 0;
    for (const CBillboard* p : Particles(5)) {
        const bool spark = dynamic_cast<const CBBAfter*>(p) != nullptr;
        const bool shard = p->angleChannel.tween == TweenFloatBy;
        if (!spark && !shard) continue;
        EXPECT_EQ(p->positionChannel.tween, TweenVec3To);
        EXPECT_GE(p->positionChannel.argA[1], kAt[1]) << "upwards";
        if (spark) {
            ++sparks;
            continue;
        }
        ++shards;
        const std::array<float, 4> uv = p->param.uvRect;
        EXPECT_FLOAT_EQ(uv[2] - uv[0], 0.5f);
        EXPECT_FLOAT_EQ(uv[3] - uv[1], 0.5f);
        EXPECT_FALSE(uv[0] == 0 && uv[1] == 0.5f) << "the empty lower left quarter";
    }
    EXPECT_EQ(sparks, 64u);
    EXPECT_EQ(shards, 64u);
    for (const char* sound : {"ef093", "ef095", "ef376", "ef382", "ef806"})
        EXPECT_TRUE(Played(sound)) << sound;
}

TEST_F(IcebergTest, EffectFourTwentyFiveScalesTheBergByTheRequest) {
    AddBerg();
    EffectRequest request;
    request.id = 425;
    request.position = {4, 5, 6};
    request.scale = 2;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    const std::vector<CIceberg*> bergs = Listed<CIceberg>();
    ASSERT_EQ(bergs.size(), 1u);
    EXPECT_FLOAT_EQ(bergs[0]->size, 0.7f);
    EXPECT_FLOAT_EQ(bergs[0]->width, 98);
    EXPECT_FLOAT_EQ(bergs[0]->height, 30);
    EXPECT_EQ(bergs[0]->position, (std::array<float, 3>{4, 5, 6}));
}

}  // namespace
