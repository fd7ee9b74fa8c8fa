// The upper-cut pillar: its tubes and streaks over its life, the shared
// rainbow cursors, and the dispatcher numbers that raise it.
#include "effect/hits/upper_pillar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/fire/ground_flames.h"
#include "effect/marks/enchant.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

class UpperPillarTest : public effect_testing::PinnedEffectTest {
protected:
    UpperPillarTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({4, 3, 4, 3})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        ResetCursors();
    }
    void TearDown() override {
        ResetCursors();
        PinnedEffectTest::TearDown();
    }
    static void ResetCursors() {
        efEffect::CUpper::tubeCursor = 0;
        efEffect::CUpper::streakCursor = 0;
    }
};

std::vector<CPrimitive*> Streaks(std::int32_t layer) {
    std::vector<CPrimitive*> out;
    for (CBillboard* particle : Particles(layer))
        if (auto* streak = dynamic_cast<CPrimitive*>(particle)) out.push_back(streak);
    return out;
}

bool Alive(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

const float kAt[3] = {1, 2, 10};

// Six 0.05 s frames reach 0.3 s: sixty streaks, about six tubes, and the pillar
// ends in that frame; a pillar of size 0 makes them all the same, with no
// extent and nothing that is not a number.
TEST_F(UpperPillarTest, ThreeTenthsOfASecondMakeSixtyStreaksAndSixTubes) {
    for (const float size : {2.0f, 0.0f}) {
        SCOPED_TRACE(size);
        ClearAllEffects();
        auto* pillar = new efEffect::CUpper(kAt, size, 0xc8c85032, 1.0f, false, 5);
        UpdateAllEffects(0);
        EXPECT_TRUE(Particles(5).empty());
        // Tubes are counted as they come: the first has ended by the last
        // frame.
        std::set<std::uint64_t> tubes;
        for (int frame = 0; frame < 6; ++frame) {
            ASSERT_TRUE(Alive(pillar)) << frame;
            UpdateAllEffects(0.05);
            for (const CEffectModel* tube : Listed<CEffectModel>()) tubes.insert(tube->serial);
        }
        EXPECT_FALSE(Alive(pillar));
        const std::vector<CPrimitive*> streaks = Streaks(5);
        EXPECT_EQ(streaks.size(), 60u);
        // About six: 0.3 / 0.05 falls just short of 6 in doubles.
        EXPECT_GE(tubes.size(), 5u);
        EXPECT_LE(tubes.size(), 6u);
        for (const CPrimitive* streak : streaks) {
            for (const float v : streak->param.position) EXPECT_TRUE(std::isfinite(v));
            for (const float v : streak->axis) EXPECT_TRUE(std::isfinite(v));
            if (size == 0) {
                EXPECT_EQ(streak->param.halfSize[1], 0);
            }
        }
        for (const CEffectModel* tube : Listed<CEffectModel>()) {
            EXPECT_EQ(tube->layer, 5);
            if (size == 0) {
                EXPECT_EQ(tube->param.scale[1], 0);
            }
        }
    }
}

// One 0.1 s frame: two tubes and twenty streaks, all from the pillar's
// point; a point handed later moves what comes after.
TEST_F(UpperPillarTest, OneLongFrameMakesTwoTubesAndTwentyStreaksAtOnePlace) {
    auto* pillar = new efEffect::CUpper(kAt, 1.0f, 0xc8c83232, 1.0f, false, 5);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);
    ASSERT_EQ(Listed<CEffectModel>().size(), 2u);
    for (const CEffectModel* tube : Listed<CEffectModel>())
        EXPECT_EQ(tube->param.position, (std::array<float, 3>{1, 2, 10}));
    const std::vector<CPrimitive*> streaks = Streaks(5);
    ASSERT_EQ(streaks.size(), 20u);
    for (const CPrimitive* streak : streaks) {
        // Streaks start on a ring of at most the size around the point, at
        // its height, and fly up.
        EXPECT_EQ(streak->param.position[1], 2);
        EXPECT_LE(std::hypot(streak->param.position[0] - 1, streak->param.position[2] - 10),
                  1.0f + 1e-5f);
        EXPECT_GT(streak->axis[1], 0);
        EXPECT_EQ(streak->param.colour, 0xc8c83232u);
    }
    const float moved[3] = {5, 0, 0};
    pillar->SetPosition(moved);
    UpdateAllEffects(0.05);
    EXPECT_EQ(Listed<CEffectModel>().back()->param.position, (std::array<float, 3>{5, 0, 0}));
}

// Colour 0xc8000000 on layer 5 walks the seven rainbow colours, tubes and
// streaks each on their own cursor, and a second pillar continues the cycle;
// tubes keep 0.8 of the alpha (0xa0). On layer 2 the pillar stays black.
TEST_F(UpperPillarTest, BlackOnLayerFiveWalksTheRainbowSharedByAllPillars) {
    const std::uint32_t rainbow[7] = {0xc83232, 0xc86432, 0x969632, 0x32c832,
                                      0x5fbeff, 0x3232c8, 0x643296};
    new efEffect::CUpper(kAt, 1.0f, 0xc8000000, 1.0f, false, 5);
    new efEffect::CUpper(kAt, 1.0f, 0xc8000000, 1.0f, false, 5);
    new efEffect::CUpper(kAt, 1.0f, 0xc8000000, 1.0f, false, 2);
    UpdateAllEffects(0);
    UpdateAllEffects(0.05);
    std::vector<std::uint32_t> tubeColours;
    for (const CEffectModel* tube : Listed<CEffectModel>())
        if (tube->layer == 5) {
            tubeColours.push_back(tube->param.bottomColour);
        } else {
            EXPECT_EQ(tube->param.bottomColour, 0xa0000000u);
        }
    EXPECT_EQ(tubeColours, (std::vector<std::uint32_t>{0xa0c83232, 0xa0c86432}));
    const std::vector<CPrimitive*> streaks = Streaks(5);
    ASSERT_EQ(streaks.size(), 20u);
    for (std::size_t i = 0; i < streaks.size(); ++i)
        EXPECT_EQ(streaks[i]->param.colour, 0xc8000000u | rainbow[i % 7]) << i;
    const std::vector<CPrimitive*> black = Streaks(2);
    ASSERT_EQ(black.size(), 10u);
    for (const CPrimitive* streak : black) EXPECT_EQ(streak->param.colour, 0xc8000000u);
}

// The tube's height is 4 x size x speed; a speed of 0 counts as 1.0.
TEST_F(UpperPillarTest, SpeedZeroActsAsOne) {
    struct Case {
        float speed, height;
    };
    for (const Case c : {Case{0, 8}, Case{1, 8}, Case{0.3f, 2.4f}}) {
        SCOPED_TRACE(c.speed);
        ClearAllEffects();
        new efEffect::CUpper(kAt, 2.0f, 0xc8c85032, c.speed, false, 5);
        UpdateAllEffects(0);
        UpdateAllEffects(0.05);
        ASSERT_EQ(Listed<CEffectModel>().size(), 1u);
        EXPECT_FLOAT_EQ(Listed<CEffectModel>()[0]->param.scale[1], c.height);
    }
}

// The wave spawners: three waves 0.3 s apart, each a black and a coloured
// pillar on layer 2, at their own speeds.
TEST_F(UpperPillarTest, WavesStartThreePairsThreeTenthsApart) {
    struct Case {
        void (*spawn)(const float*, float);
        float speed;
        std::uint32_t second;
    };
    for (const Case c :
         {Case{SpawnUpperWaves, 1.0f, 0xc8c85032}, Case{SpawnSlowUpperWaves, 0.3f, 0xc8c83232}}) {
        ClearAllEffects();
        c.spawn(kAt, 1.0f);
        const std::vector<efEffect::CUpper*> pillars = Listed<efEffect::CUpper>();
        ASSERT_EQ(pillars.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(pillars[i]->colour, i % 2 == 0 ? 0xc8000000u : c.second);
            EXPECT_EQ(pillars[i]->particleLayer, 2);
            EXPECT_FLOAT_EQ(pillars[i]->speed, c.speed);
            EXPECT_DOUBLE_EQ(pillars[i]->time, -0.3 * static_cast<double>(i / 2));
        }
    }
}

// The dispatcher's pillars: colour, layer and speed by number; 350 to 354
// raise nothing when the request has a value, 372 still hands back its
// enchant aura.
TEST_F(UpperPillarTest, DispatcherNumbersRaiseTheirPillars) {
    struct Case {
        std::int32_t id;
        float value;
        std::size_t pillars;
        std::uint32_t colour;
        std::int32_t layer;
    };
    const Case cases[] = {
        {41, 0, 1, 0xc8c85032, 5},  {42, 0, 1, 0xc8c83232, 5},  {43, 0, 1, 0xc8643296, 5},
        {44, 0, 1, 0xc83232c8, 5},  {45, 0, 1, 0xc8ffffff, 5},  {85, 0, 1, 0xc8000000, 5},
        {86, 0, 1, 0xc8000000, 2},  {148, 0, 1, 0xc8ffffff, 5}, {350, 0, 1, 0xc8c83232, 5},
        {351, 0, 1, 0xc8c86432, 5}, {352, 0, 1, 0xc8643296, 5}, {353, 0, 1, 0xc864f064, 5},
        {354, 0, 1, 0xc83232c8, 5}, {350, 1, 0, 0, 0},          {354, 0.5f, 0, 0, 0},
        {372, 0, 1, 0xc8000000, 5}, {372, 2, 0, 0, 0},          {656, 0, 1, 0xc832c832, 5},
        {657, 0, 1, 0xc8c83232, 2}, {460, 0, 6, 0xc8000000, 2}, {725, 0, 6, 0xc8000000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ClearAllEffects();
        EffectRequest request = MakeEffectRequest(c.id, kAt, 1.5f, nullptr);
        request.value = std::bit_cast<std::uint32_t>(c.value);
        request.height = 2;
        CEffect* handed = CreateEffectById(request);
        const std::vector<efEffect::CUpper*> pillars = Listed<efEffect::CUpper>();
        ASSERT_EQ(pillars.size(), c.pillars);
        if (c.pillars > 0) {
            EXPECT_EQ(pillars[0]->colour, c.colour);
            EXPECT_EQ(pillars[0]->particleLayer, c.layer);
            EXPECT_EQ(pillars[0]->size, 1.5f);
            EXPECT_EQ(pillars[0]->position, (std::array<float, 3>{1, 2, 10}));
        }
        if (c.id == 372) {
            auto* enchant = dynamic_cast<efEffect::CEffectEnchant*>(handed);
            ASSERT_NE(enchant, nullptr);
            EXPECT_FLOAT_EQ(enchant->size, 3.0f);
            if (c.pillars > 0) {
                EXPECT_FLOAT_EQ(pillars[0]->speed, 2.0f);
            }
            delete enchant;
        }
    }
}

// A strong ground flame raises an orange pillar on its column, and the
// pillar now stands its tubes.
TEST_F(UpperPillarTest, StrongGroundFlameShowsItsPillar) {
    EffectRequest request = MakeEffectRequest(143, kAt, 1.0f, nullptr);
    request.value = std::bit_cast<std::uint32_t>(1.0f);
    std::unique_ptr<CEffect> row(CreateEffectById(request));
    ASSERT_NE(row, nullptr);
    for (int step = 0; step < 20 && Listed<efEffect::CUpper>().empty(); ++step) {
        row->time += 0.05;
        UpdateAllEffects(0.05);
        row->Update(0.05);
    }
    ASSERT_EQ(Listed<efEffect::CUpper>().size(), 1u);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);
    std::size_t orangeTubes = 0;
    for (const CEffectModel* tube : Listed<CEffectModel>())
        orangeTubes += tube->param.bottomColour == 0xa0c85032u;
    EXPECT_EQ(orangeTubes, 2u);
}

}  // namespace
