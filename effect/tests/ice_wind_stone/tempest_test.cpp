// The tempest: its model's fade in and out over the vertex heights, its hold
// on the effect camera track, the field's darkening, its sound marks and its
// lightning and stone streams, and its dispatcher row.
#include "effect/ice_wind_stone/tempest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/ice_wind_stone/catas_stone.h"
#include "effect/ice_wind_stone/iceberg.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/model_vertices.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/screen_fades.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CFieldFade;
using efEffect::CTempest;
using effect_testing::Listed;

constexpr float kAt[3] = {4, 0, -2};

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class TempestTest : public effect_testing::PinnedEffectTest {
protected:
    TempestTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({1, 4, 1, 4})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
        CPathTable::Init(L"");
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    void AddModels() {
        AddFile("mesh\\effect\\eftest_tornad.x", Bytes(tools::TornadoModelX()));
        AddFile("mesh\\effect\\space_stone01.x", Bytes(tools::StoneModelX(0)));
        AddFile("mesh\\effect\\space_stone02.x", Bytes(tools::StoneModelX(1)));
    }
    // One frame that brings `tempest` to `time`.
    static void To(const CTempest* tempest, double time) { UpdateAllEffects(time - tempest->time); }
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    static std::vector<CFieldFade*> FadesTo(float target) {
        std::vector<CFieldFade*> out;
        for (CFieldFade* fade : Listed<CFieldFade>())
            if (fade->targetValue == target) out.push_back(fade);
        return out;
    }
};

TEST_F(TempestTest, NumberFourTwentySevenRaisesATempestAtSixTenthsOfTheScale) {
    AddModels();
    EffectRequest request;
    request.id = 427;
    request.position = {kAt[0], kAt[1], kAt[2]};
    request.scale = 2;
    CreateEffectById(request);
    const std::vector<CTempest*> made = Listed<CTempest>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0]->size, 1.2f);
    EXPECT_EQ(made[0]->position, (std::array<float, 3>{kAt[0], kAt[1], kAt[2]}));
    EXPECT_TRUE(Played("ef077b"));
}

// The model is unseen for 0.8 s; then, by its vertices' height fraction c
// (0 at the foot, 1 at the top), it fades in from the top down over 2 s
// (at tau = 1 alpha = clamp(2c - 0.5, 0, 1)), stands whole, and fades out
// from the foot (at tau = 6 the same clamp(2c - 0.5, 0, 1) again).
TEST_F(TempestTest, TheModelFadesInFromTheTopAndOutFromTheFoot) {
    AddModels();
    auto* tempest = new CTempest(kAt, 0.5f);
    ASSERT_NE(tempest->mesh.fieldMap, nullptr);
    const float low = tempest->mesh.boundsMin.y, span = tempest->mesh.boundsMax.y - low;
    ASSERT_GT(span, 0);
    UpdateAllEffects(0);
    for (int frame = 0; frame < 47; ++frame) UpdateAllEffects(1.0 / 60);
    ASSERT_LT(tempest->time, 0.8);
    for (const auto& [y, alpha] : effect_testing::FieldModelAlphas(tempest->mesh))
        ASSERT_EQ(alpha, 0u) << "unseen at y " << y;
    struct Case {
        double time;
        const char* name;
        bool whole;
    };
    const Case cases[] = {{1.8, "tau 1", false}, {3.0, "tau 2.2", true}, {6.8, "tau 6", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        To(tempest, c.time);
        ASSERT_EQ(Listed<CTempest>().size(), 1u);
        const auto alphas = effect_testing::FieldModelAlphas(tempest->mesh);
        ASSERT_FALSE(alphas.empty());
        for (const auto& [y, alpha] : alphas) {
            const float fraction = (y - low) / span;
            const float expected = c.whole ? 1 : std::clamp(2 * fraction - 0.5f, 0.0f, 1.0f);
            EXPECT_NEAR(double(alpha), 255.0 * expected, 1.5) << "c " << fraction;
        }
    }
    To(tempest, 6.99);
    EXPECT_EQ(Listed<CTempest>().size(), 1u);
    To(tempest, 7.0);
    EXPECT_TRUE(Listed<CTempest>().empty());
}

// Without its model the tempest takes and gives back its hold, but its
// first update ends it and it spawns nothing.
TEST_F(TempestTest, WithoutTheModelTheFirstUpdateEndsIt) {
    new CTempest(kAt, 1);
    EXPECT_EQ(GetEffectCameraTrack().useCount, 1);
    g_soundThrottle.clear();
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CTempest>().empty());
    EXPECT_EQ(GetEffectCameraTrack().useCount, 0);
    EXPECT_EQ(effect_testing::AllParticles(), 0u);
    EXPECT_TRUE(g_soundThrottle.empty());
}

// An iceberg and a tempest share the track: deleting the tempest leaves the
// track and its keys to the iceberg; the last holder empties it. Each
// deletion fades the field back to full brightness over one second.
TEST_F(TempestTest, WithAnIcebergAliveDeletingTheTempestKeepsTheTrack) {
    const float scale[3] = {1, 1, 1};
    auto* berg = new efEffect::CIceberg(kAt, scale, 1);
    auto* tempest = new CTempest(kAt, 1);
    CameraPath& track = GetEffectCameraTrack();
    track.keys.resize(2);
    track.keyTimes = {0, 1};
    EXPECT_EQ(track.useCount, 2);
    delete tempest;
    EXPECT_EQ(track.useCount, 1);
    EXPECT_EQ(track.keys.size(), 2u);
    const std::vector<CFieldFade*> fades = FadesTo(1.0f);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]->duration, 1.0);
    delete berg;
    EXPECT_EQ(track.useCount, 0);
    EXPECT_TRUE(track.keys.empty());
    EXPECT_EQ(FadesTo(1.0f).size(), 2u);
}

// The field darkens at 1.5 s; the sound marks each play once in the frame
// that crosses them.
TEST_F(TempestTest, TheFieldDarkensAtOneAndAHalfSecondsAndTheSoundsKeepTheirMarks) {
    AddModels();
    auto* tempest = new CTempest(kAt, 1);
    UpdateAllEffects(0);
    g_soundThrottle.clear();
    To(tempest, 0.79);
    EXPECT_TRUE(g_soundThrottle.empty());
    To(tempest, 0.81);
    EXPECT_TRUE(Played("ef117b"));
    EXPECT_TRUE(Played("ef940b"));
    To(tempest, 1.49);
    EXPECT_TRUE(FadesTo(0.0f).empty());
    To(tempest, 1.51);
    const std::vector<CFieldFade*> dark = FadesTo(0.0f);
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(dark[0]->duration, 1.0);
    To(tempest, 1.6);
    EXPECT_EQ(FadesTo(0.0f).size(), 1u) << "once";
    To(tempest, 3.13);  // a short frame over the mark: the record outlives it
    g_soundThrottle.clear();
    To(tempest, 3.14);
    EXPECT_TRUE(Played("ef077b"));
}

// Lightning every 0.2 s of tau from tau 1.4 to 4.9, two bolts a tick from
// the tornado's top to a point 0.1 to 0.7 radii from its foot; stones every
// 0.1 s of time until tau 3.5. A 0.4 s frame runs two bolt ticks and four
// stone ticks.
TEST_F(TempestTest, LightningAndStonesRunInTheirWindows) {
    AddModels();
    auto* tempest = new CTempest(kAt, 0.5f);
    UpdateAllEffects(0);
    To(tempest, 2.15);  // tau 1.35: before both
    EXPECT_TRUE(Listed<CLightningVolt>().empty());
    EXPECT_TRUE(Listed<efEffect::CCatasStone>().empty());
    To(tempest, 2.35);
    const std::size_t volts = Listed<CLightningVolt>().size();
    const std::size_t stones = Listed<efEffect::CCatasStone>().size();
    To(tempest, 2.75);  // tau 1.55 to 1.95
    const std::vector<CLightningVolt*> bolts = Listed<CLightningVolt>();
    EXPECT_EQ(bolts.size(), volts + 4);
    EXPECT_EQ(Listed<efEffect::CCatasStone>().size(), stones + 4);
    for (const CLightningVolt* bolt : bolts) {
        EXPECT_FLOAT_EQ(bolt->start[1], kAt[1] + tempest->height);
        EXPECT_FLOAT_EQ(bolt->end[1], kAt[1]);
        const float d = std::hypot(bolt->end[0] - kAt[0], bolt->end[2] - kAt[2]);
        EXPECT_GE(d, 0.1f * tempest->radius - 1e-3f);
        EXPECT_LE(d, 0.7f * tempest->radius + 1e-3f);
        EXPECT_EQ(bolt->life, 0.7);
    }
    To(tempest, 4.5);  // tau 3.7: stones are over
    const std::size_t stonesAfter = Listed<efEffect::CCatasStone>().size();
    To(tempest, 4.9);
    EXPECT_LE(Listed<efEffect::CCatasStone>().size(), stonesAfter);
    To(tempest, 5.75);  // tau 4.95: lightning is over too
    To(tempest, 6.5);   // and the last bolts have faded
    EXPECT_TRUE(Listed<CLightningVolt>().empty());
}

}  // namespace
