// The falling strike: its model collapsed above the target, the fall, the
// squash at impact, the fade and the end; one impact even from a long
// frame; no model, no strike but the sound; the tube burst's pieces and
// delays; and the rows.
#include "effect/hits/wixle_strike.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/field/field_model.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CWixleStrike;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 3};

class WixleStrikeTest : public effect_testing::PinnedEffectTest {
protected:
    WixleStrikeTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 3, 5, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
        CPathTable::Init(L"");
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    void AddWeight() {
        const std::string x = tools::FallingWeightModelX();
        AddFile("mesh\\effect\\obj033.x", std::vector<std::uint8_t>(x.begin(), x.end()));
    }
    static CModel* Model(const CWixleStrike* strike) {
        return strike->model.fieldMap ? strike->model.fieldMap->model : nullptr;
    }
    // One frame that brings `strike` from `from` to `to`.
    static void Frame(CWixleStrike* strike, double from, double to) {
        strike->time = from;
        g_soundThrottle.clear();
        UpdateAllEffects(to - from);
    }
    static gpu::Vector3 Scale(const CModel* model) {
        const gpu::Matrix& m = model->world;
        auto length = [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); };
        return {length(m.m[0][0], m.m[0][1], m.m[0][2]), length(m.m[1][0], m.m[1][1], m.m[1][2]),
                length(m.m[2][0], m.m[2][1], m.m[2][2])};
    }
    static std::size_t Smokes() { return Listed<efEffect::CSmoke>().size(); }
};

// The model waits collapsed 25 above the target, falls in 0.5 s, squashes
// to (2b, b / 2, 2b) at 0.675 s and is back to b from 0.85 s.
TEST_F(WixleStrikeTest, TheModelFallsThenSquashesAndSpringsBack) {
    AddWeight();
    auto* strike = new CWixleStrike(kAt, 7, 1, 0);
    CModel* model = Model(strike);
    ASSERT_NE(model, nullptr);
    EXPECT_NEAR(Scale(model).y, 0, 1e-6);
    EXPECT_NEAR(model->world.m[3][1], kAt[1] + 25, 1e-5);
    UpdateAllEffects(0);
    struct Case {
        double t;
        float height;
        gpu::Vector3 scale;
    };
    for (const Case& c : {Case{0.25, 12.5f, {1, 1, 1}}, Case{0.5, 0, {1, 1, 1}},
                          Case{0.675, 0, {2, 0.5f, 2}}, Case{0.9, 0, {1, 1, 1}}}) {
        SCOPED_TRACE(c.t);
        Frame(strike, c.t - 0.01, c.t);
        EXPECT_NEAR(model->world.m[3][1] - kAt[1], c.height, 1e-4);
        const gpu::Vector3 s = Scale(model);
        EXPECT_NEAR(s.x, c.scale.x, 1e-4);
        EXPECT_NEAR(s.y, c.scale.y, 1e-4);
        EXPECT_NEAR(s.z, c.scale.z, 1e-4);
    }
}

// Fading from 1.0 s to 1.5 s, gone at 1.5 s.
TEST_F(WixleStrikeTest, TheModelFadesOverTheLastHalfSecondAndTheStrikeEnds) {
    AddWeight();
    auto* strike = new CWixleStrike(kAt, 7, 1, 0);
    UpdateAllEffects(0);
    Frame(strike, 0.9, 0.95);
    EXPECT_EQ(strike->model.alphaFrom, 1.0f);
    Frame(strike, 1.2, 1.25);
    EXPECT_NEAR(strike->model.alphaFrom, 0.5f, 1e-6);
    Frame(strike, 1.45, 1.5);
    EXPECT_TRUE(Listed<CWixleStrike>().empty());
}

// Dust, rings and sounds once, in the frame that reaches 0.5 s, however
// long that frame is.
TEST_F(WixleStrikeTest, TheImpactComesOnceEvenFromALongFrame) {
    AddWeight();
    struct Case {
        double from, to;
        std::size_t smokes;
    };
    for (const Case& c : {Case{0.49, 0.51, 2}, Case{0.1, 0.9, 2}, Case{0.5, 0.6, 0},
                          Case{0.52, 0.53, 0}, Case{0.3, 0.4, 0}}) {
        SCOPED_TRACE(c.from);
        reset_effect_list_for_testing();
        auto* strike = new CWixleStrike(kAt, 7, 1, 0);
        UpdateAllEffects(0);
        Frame(strike, c.from, c.to);
        EXPECT_EQ(Smokes(), c.smokes);
        EXPECT_EQ(Listed<CEffectModel>().size(), c.smokes);  // the shock rings
        // A sound's block outlasts only frames shorter than 0.05 s.
        if (c.to - c.from < kSoundRepeatBlock) {
            EXPECT_EQ(g_soundThrottle.contains("ef803"), c.smokes != 0);
        }
    }
}

TEST_F(WixleStrikeTest, WithoutTheModelTheRowStillSoundsAndTheStrikeEndsAtOnce) {
    EffectRequest request;
    request.id = 208;
    request.position = {1, 2, 3};
    request.scale = 7;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    EXPECT_TRUE(g_soundThrottle.contains("ef70z"));
    ASSERT_EQ(Listed<CWixleStrike>().size(), 1u);
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CWixleStrike>().empty());
    EXPECT_EQ(effect_testing::AllParticles(), 0u);
}

TEST_F(WixleStrikeTest, TheRowScalesTheModelBySeventhsAndTurnsItHalfRound) {
    AddWeight();
    EffectRequest request;
    request.id = 208;
    request.position = {1, 2, 3};
    request.angles = {0.5f, 0, 0};
    request.scale = 14;
    CreateEffectById(request);
    const std::vector<CWixleStrike*> strikes = Listed<CWixleStrike>();
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0]->modelScale, 2.0f);
    EXPECT_EQ(strikes[0]->size, 14.0f);
    EXPECT_NEAR(strikes[0]->turn, 0.5f + 3.14159265f, 1e-6);
}

// Number 180: six tubes and six floor flashes 0.05 s apart in two rows
// 0.2 s apart, two shock rings and two smoke rings, all at once.
TEST_F(WixleStrikeTest, TheTubeBurstMakesSixDelayedPassesRingsAndSmoke) {
    EffectRequest request;
    request.id = 180;
    request.position = {1, 2, 3};
    request.scale = 2;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    std::vector<double> tubeStarts, flashStarts;
    std::size_t waves = 0;
    for (const CEffectModel* model : Listed<CEffectModel>()) {
        if (model->mesh.segments == 16)
            tubeStarts.push_back(model->time);
        else
            ++waves;
    }
    for (CBillboard* p : Particles(5))
        if (p->life == 0.29) flashStarts.push_back(p->time);
    const std::vector<double> expected = {-0.0, -0.05, -0.1, -0.2, -0.25, -0.3};
    ASSERT_EQ(tubeStarts.size(), 6u);
    ASSERT_EQ(flashStarts.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(tubeStarts[k], expected[k], 1e-12);
        EXPECT_NEAR(flashStarts[k], expected[k], 1e-12);
    }
    EXPECT_EQ(waves, 2u);
    EXPECT_EQ(Smokes(), 2u);
    for (const efEffect::CSmoke* smoke : Listed<efEffect::CSmoke>()) EXPECT_EQ(smoke->time, 0.2);
    for (const char* sound : {"se910", "ef060", "ef073"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

// 222 adds two red floor flashes, the second 0.08 s late, and a white one.
TEST_F(WixleStrikeTest, TheFlashRowAddsThreePuffs) {
    EffectRequest request;
    request.id = 222;
    request.position = {1, 2, 3};
    request.scale = 1;
    CreateEffectById(request);
    std::vector<double> redStarts;
    std::size_t white = 0;
    for (CBillboard* p : Particles(5)) {
        if (p->life != 0.4) continue;
        if (p->param.colour == 0x64c86432) redStarts.push_back(p->time);
        if (p->param.colour == 0x64ffffff) ++white;
    }
    EXPECT_EQ(redStarts, (std::vector<double>{0, -0.08}));
    EXPECT_EQ(white, 1u);
}

}  // namespace
