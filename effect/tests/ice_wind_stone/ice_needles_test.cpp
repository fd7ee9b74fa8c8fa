// Ice needles and the ice pillar: how many needles a request lights, their
// widths and places, when the first comes, the pillar's rows and hit area,
// and the order of their random draws.
#include "effect/ice_wind_stone/ice_needles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"

namespace {

using efEffect::CIceNeedle;
using efEffect::CIceSpecial;
using vessik::core::kUnitFloatRange;
using vessik::core::random_u32;
using vessik::core::random_uniform_float;
using vessik::core::xorshift128_t;

// Steps ice needles by hand and checks what they light. The tests obtain a needle or pillar from a
// create function or a constructor, move it on through Advance, and find the crystals it made in
// the shared g_effects list. List order matters throughout: crystals are read in blocks of five,
// needle by needle, so index c * 5 + j is crystal j of needle c. The last test also rewinds the
// global random state and repeats the draws itself, so it depends on the exact order of every
// draw.
constexpr float kAt[3] = {1, 2, 10};

std::vector<CEffectModel*> Crystals() {
    std::vector<CEffectModel*> out;
    for (CEffect* effect : g_effects)
        if (auto* model = dynamic_cast<CEffectModel*>(effect)) out.push_back(model);
    return out;
}

// Advances a held effect the way its holder does.
bool Advance(CEffect& effect, double dt) {
    // The time moves before Update runs, so Update sees the new time. The result is Update's own:
    // true while the effect goes on, false once it has ended.
    effect.time += dt;
    return effect.Update(dt);
}

class IceNeedlesTest : public effect_testing::PinnedEffectTest {
protected:
    IceNeedlesTest() : PinnedEffectTest(xorshift128_t::seed({3, 1, 4, 1})) {}
    static EffectRequest Request(float value, float yaw, float scale) {
        EffectRequest request;
        request.id = 99;
        std::copy_n(kAt, 3, request.position.begin());
        request.angles[0] = yaw;
        request.scale = scale;
        // The float travels as its raw bits, so sign and fraction survive. A numeric conversion
        // would turn 2.9 into 2 before the code under test could do its own rounding.
        request.value = std::bit_cast<std::uint32_t>(value);
        return request;
    }
};

TEST_F(IceNeedlesTest, TheRequestValueGivesTheNeedleCountAndItsSignTheLean) {
    struct Case {
        float value;
        std::uint32_t count;
        float lean;
    };
    // The count is the value without sign and fraction, but at least one: 0.5 drops to 0 and is
    // raised to 1, and -3 gives 3. The minus sign of -3 also turns the yaw 0.5 into a lean of
    // -0.5.
    for (const Case& c :
         {Case{0, 1, 0.5f}, Case{0.5f, 1, 0.5f}, Case{-3, 3, -0.5f}, Case{2.9f, 2, 0.5f}}) {
        SCOPED_TRACE(c.value);
        reset_effect_list_for_testing();
        std::unique_ptr<CIceNeedle> needle(CreateIceNeedle(Request(c.value, 0.5f, 1)));
        EXPECT_TRUE(g_effects.empty()) << "handed back, not registered";
        EXPECT_EQ(needle->count, c.count);
        EXPECT_FLOAT_EQ(needle->lean, c.lean);
        // The first step has zero length, because the first needle comes on an update at time 0.
        // After that the needle runs in 0.05 s steps until Update reports its end, so lit is final
        // when it is compared.
        for (double t = 0; Advance(*needle, t == 0 ? 0 : 0.05); t += 0.05) {
        }
        EXPECT_EQ(needle->lit, c.count);
    }
}

TEST_F(IceNeedlesTest, NeedlesGrowAlongTheRowAndStandFurtherOut) {
    CIceNeedle needle(kAt, 3, false, 0, 1, 6);
    Advance(needle, 0);
    EXPECT_EQ(needle.lit, 1u) << "the first needle comes on the first update";
    Advance(needle, 0.1);
    EXPECT_EQ(needle.lit, 1u);
    Advance(needle, 0.1);  // 0.2: the second
    EXPECT_EQ(needle.lit, 2u);
    Advance(needle, 0.2);  // 0.4: the third
    ASSERT_EQ(needle.lit, 3u);
    const std::vector<CEffectModel*> crystals = Crystals();
    ASSERT_EQ(crystals.size(), 15u);
    // With size 6 the widths follow 6 * (c + 4) / 6, giving 4, 5 and 6. The offsets equal 1.5 * c
    // * width: 0, then 1.5 * 5 = 7.5, then 3 * 6 = 18.
    const float widths[3] = {4, 5, 6};
    const float offsets[3] = {0, 7.5f, 18};
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t j = 0; j < 5; ++j) {
            const CEffectModel& crystal = *crystals[c * 5 + j];
            EXPECT_FLOAT_EQ(crystal.param.position[0] - kAt[0], offsets[c]) << c;
            EXPECT_FLOAT_EQ(crystal.scaleChannel.argA[0], widths[c]) << c;
        }
        // The middle crystal is the tallest.
        EXPECT_FLOAT_EQ(crystals[c * 5]->scaleChannel.argA[1], 3 * widths[c] * 2.3f);
    }
    std::vector<SEffectRect> records;
    needle.CollectRecords(records);
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(IceNeedlesTest, ThePillarStacksSixRowsFromTheTopAndHangsItsHitArea) {
    EffectRequest request = Request(0, 0, 1);
    request.id = 149;
    std::unique_ptr<CIceSpecial> pillar(CreateIceSpecial(request));
    std::vector<CIceNeedle*> needles;
    for (CEffect* effect : g_effects)
        if (auto* needle = dynamic_cast<CIceNeedle*>(effect)) needles.push_back(needle);
    ASSERT_EQ(needles.size(), 18u);
    for (std::size_t i = 0; i < needles.size(); ++i) {
        // Needles are listed row by row, three to a row. Row 0 is 30 above the foot and row 5 is
        // level with it. A negative time is a wait, so row 5, at -0.2 s, comes last.
        const std::size_t row = i / 3;
        EXPECT_FLOAT_EQ(needles[i]->position[1] - kAt[1], 30 - 6 * float(row)) << i;
        EXPECT_NEAR(needles[i]->time, -0.04 * double(row), 1e-12) << i;
        EXPECT_EQ(needles[i]->count, 1u);
    }
    EXPECT_FLOAT_EQ(needles[0]->lean, 1);
    EXPECT_FLOAT_EQ(needles[1]->lean, -1);
    EXPECT_FLOAT_EQ(needles[2]->lean, 0);
    EXPECT_FLOAT_EQ(needles[2]->size, 2.25f);

    Advance(*pillar, 0);
    std::vector<SEffectRect> records;
    pillar->CollectRecords(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(records[0].y0 - kAt[1], 52.8f, 1e-4) << "hangs from the top";
    // The pillar is still running at 1.1 s and has ended by 1.3 s.
    EXPECT_TRUE(Advance(*pillar, 1.1));
    EXPECT_FALSE(Advance(*pillar, 0.2));
}

// A pinned engine replays each needle's draws in the order the recipe names
// them: per crystal the segment bit and the frost slide, then the swirl size
// and the two swirls' own draws.
TEST_F(IceNeedlesTest, PinnedEngineGivesTheFirstThreeNeedlesTheirDrawsInOrder) {
    // This is a copy of the engine's state, taken before the needle is made, so that the draws can
    // be repeated from the same point.
    const xorshift128_t start = vessik::core::global_random_state();
    std::unique_ptr<CIceNeedle> needle(CreateIceNeedle(Request(3, 0.4f, 2)));
    Advance(*needle, 0);
    Advance(*needle, 0.2);
    Advance(*needle, 0.2);
    const std::vector<CEffectModel*> crystals = Crystals();
    ASSERT_EQ(crystals.size(), 15u);
    const std::vector<CBillboard*> swirls = effect_testing::Particles(2);
    ASSERT_EQ(swirls.size(), 6u);
    const xorshift128_t after = vessik::core::global_random_state();

    vessik::core::global_random_state() = start;
    const auto u = [] { return random_uniform_float(kUnitFloatRange); };
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // The widths are 4/3, 5/3 and 2, so the end value, 2 * w cut to a whole number, is 2, 3
        // and 4.
        const float w = 2 * float(c + 1 + 3) / 6;
        for (std::size_t j = 0; j < 5; ++j) {
            const CEffectModel& crystal = *crystals[c * 5 + j];
            // The replay has to make its calls in the effect's own order. Each needle takes 22:
            // three for each of five crystals, one for the swirl size and three for each of two
            // swirls. Swapping or dropping one shifts every value after it.
            EXPECT_EQ(crystal.mesh.segments, 3 + (random_u32() & 1));
            const float u0 = 0.1f * u();
            const float v0 = 0.1f + 0.2f * u();
            EXPECT_FLOAT_EQ(crystal.uvRectChannel.argA[0], u0);
            EXPECT_FLOAT_EQ(crystal.uvRectChannel.argA[1], v0);
            EXPECT_EQ(crystal.onLifeEndValue, static_cast<std::uint32_t>(2 * w));
        }
        const float y = 2.8f * w * (0.8f + 0.4f * u());
        EXPECT_FLOAT_EQ(swirls[2 * c]->sizeChannel.argA[0], y);
        EXPECT_FLOAT_EQ(swirls[2 * c + 1]->sizeChannel.argA[0], 0.7f * y);
        for (int swirl = 0; swirl < 2; ++swirl) {
            // These results are not compared. They are drawn only to keep the engine in step for
            // the next needle and for the final state check.
            u();  // its turn and spin
            u();
            random_u32();
        }
    }
    // Nothing else was drawn.
    EXPECT_EQ(vessik::core::global_random_state(), after);
}

}  // namespace
