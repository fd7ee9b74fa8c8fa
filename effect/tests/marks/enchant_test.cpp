// Enchant sparks, the enchant aura, star flashes and colour bursts: the
// process-wide colour cycle, the burst's colours by type, and the aura's
// sparks from where its holder put it.
#include "effect/marks/enchant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Particles;

class EnchantTest : public effect_testing::PinnedEffectTest {
protected:
    // A fixed seed makes the random parts of an effect, such as where a spark starts on its ring,
    // repeat from run to run.
    EnchantTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({1, 2, 3, 5})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        // Must be read before the reset below, which loses it; TearDown needs the value to rebuild
        // the cycle.
        savedIndex_ = EnchantColourIndex();
        reset_enchant_colour_cycle_for_testing();
    }
    void TearDown() override {
        // The cycle is process-wide: put it back where the test found it.
        reset_enchant_colour_cycle_for_testing();
        const float nowhere[3] = {0, 0, 0};
        // The index is walked back to its old place: each spawn with colour 0 moves the cycle one
        // step. A saved index of 3 is restored by the reset to 0 and then three spawns.
        for (std::int32_t i = 0; i < savedIndex_; ++i) SpawnEffect687(nowhere, 0, 1, 1);
        PinnedEffectTest::TearDown();
    }

private:
    std::int32_t savedIndex_ = 0;
};

const float kAt[3] = {0, 0, 10};

TEST_F(EnchantTest, SparksWithoutRgbWalkTheColourCycleAndOthersLeaveIt) {
    // Seven colours with the first repeated at the end, so eight colourless spawns also show the
    // wrap and leave the index at 8 - 7 = 1.
    const std::uint32_t cycle[] = {0x64c83232, 0x64c86432, 0x64969632, 0x6432c832,
                                   0x645fbeff, 0x643232c8, 0x64643296, 0x64c83232};
    for (int i = 0; i < 8; ++i) {
        SpawnEffect687(kAt, 0x64000000, 3, 1);
        // This colour is also the cycle's third entry, so it shows that giving any RGB leaves the
        // cycle alone, even one the cycle itself would produce.
        SpawnEffect687(kAt, 0x64969632, 3, 1);
    }
    const std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 16u);
    // Relies on the particles coming back in spawn order: even places hold the colourless sparks,
    // odd places the coloured ones.
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sparks[2 * i]->param.colour, cycle[i]);
        EXPECT_EQ(sparks[2 * i + 1]->param.colour, 0x64969632u);
    }
    EXPECT_EQ(EnchantColourIndex(), 1) << "eight cycle steps, none for the coloured sparks";
}

TEST_F(EnchantTest, ColourBurstsTakeTheirTypesColour) {
    struct Case {
        std::int32_t type;
        std::uint32_t colour;
    };
    for (const Case& c :
         {Case{0, 0xc8ffffff}, Case{7, 0xc8ffffff}, Case{3, 0x5064fa14}, Case{6, 0x64c86432}}) {
        SCOPED_TRACE(c.type);
        reset_effect_list_for_testing();
        SpawnEffect407(kAt, c.type);
        const std::vector<CBillboard*> puffs = Particles(5);
        ASSERT_EQ(puffs.size(), 6u);
        for (std::size_t i = 0; i < puffs.size(); ++i) {
            EXPECT_EQ(puffs[i]->param.colour, c.colour);
            // The integer division groups the six puffs in pairs that start at 0, -0.06 and -0.12;
            // a time below zero is a wait before the start.
            EXPECT_NEAR(puffs[i]->time, -0.06 * double(i / 2), 1e-12);
        }
        std::vector<std::uint32_t> lines;
        for (CEffect* effect : g_effects)
            if (auto* found = dynamic_cast<efEffect::CConcentrate*>(effect))
                lines.push_back(found->colour);
        EXPECT_EQ(lines, (std::vector<std::uint32_t>{0x78ffffff, 0x78ffffff, c.colour}));
    }
}

// The holder moves the aura, then hands it 0.2 s: four sparks, each starting
// on the ring around the new point (0.5 to 0.8 radii out, up to half a
// radius up).
TEST_F(EnchantTest, TheAuraSparksFromWhereItsHolderPutIt) {
    constexpr float kRadius = 2;
    efEffect::CEffectEnchant aura(kAt, kRadius, 0x64c86432);
    EXPECT_EQ(aura.layer, 5);
    EXPECT_EQ(aura.flags & CEffect::kRegistered, 0u);
    // The first update comes before the move. A spark made here would lie around kAt and break the
    // count of four below.
    EXPECT_TRUE(aura.Update(0));
    const float moved[3] = {4, 1, 12};
    aura.SetPosition(moved);
    // Update does not replace this step: the holder moves the clock on first, then passes the same
    // step to Update.
    aura.time += 0.2;
    EXPECT_TRUE(aura.Update(0.2));
    const std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 4u);
    for (const CBillboard* spark : sparks) {
        const auto& p = spark->param.position;
        const float out = std::hypot(p[0] - moved[0], p[2] - moved[2]);
        EXPECT_GE(out, 0.5f * kRadius - 1e-4f);
        EXPECT_LE(out, 0.8f * kRadius + 1e-4f);
        EXPECT_GE(p[1], moved[1]);
        EXPECT_LE(p[1], moved[1] + 0.5f * kRadius);
        EXPECT_EQ(spark->life, 0.4);
        const auto* primitive = dynamic_cast<const CPrimitive*>(spark);
        ASSERT_NE(primitive, nullptr);
        EXPECT_EQ(primitive->lieAcrossAxis, 1);
        EXPECT_EQ(primitive->faceEye, 1);
    }
}

TEST_F(EnchantTest, StarFlashesSwellHoldAndShrink) {
    struct Case {
        double x;
        float value;
    };
    // The samples cover the start, half way up, two points on the hold, half way down and the end.
    for (const Case& c : {Case{0, 0}, Case{0.0375, 0.5f}, Case{0.15, 1}, Case{0.59, 1},
                          Case{0.8, 0.5f}, Case{1, 0}}) {
        EXPECT_NEAR(EaseRiseHoldFall(c.x), c.value, 1e-6) << c.x;
    }
    SpawnEffect177(kAt, 0xc8ff4646, 2);
    const std::vector<CBillboard*> parts = Particles(5);
    ASSERT_EQ(parts.size(), 5u);
    // Alpha 0xc8 is 200: a third is 66.7, cut to 66 (0x42), and half is 100 (0x64).
    EXPECT_EQ(parts[3]->param.colour, 0x42ff4646u) << "a third of the alpha";
    EXPECT_EQ(parts[4]->param.colour, 0x64ffffffu) << "white, half the alpha";
    EXPECT_EQ(parts[4]->time, -0.05);
    EXPECT_DOUBLE_EQ(parts[4]->life + 0.05, 0.95) << "over after 0.95 s";
    for (const CBillboard* part : parts) EXPECT_EQ(part->sizeChannel.curve, &EaseRiseHoldFall);
}

}  // namespace
