// The point cure: wind streaks until 0.3 s, the burst and the end at 0.4 s.
#include "effect/healing/point_cure.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// The tests step a point cure through chosen frame times and check what it leaves in layer 5: wind
// streaks while it runs, then a burst in the update that also takes it off the effect list.
// Streaks and BurstParts split the layer between them by type, so each particle falls in exactly
// one. The checks rest on counts, colours and fixed sizes, and the last test starts cures by
// effect number to compare the fields each row sets.
class PointCureTest : public effect_testing::EffectDeviceTest {};

// A streak is a CPrimitive, which is itself a CBillboard, so only the dynamic type tells it from
// the burst's parts.
std::vector<CPrimitive*> Streaks() {
    std::vector<CPrimitive*> out;
    for (CBillboard* b : Particles(5))
        if (auto* quad = dynamic_cast<CPrimitive*>(b)) out.push_back(quad);
    return out;
}

// The burst's plain billboards: the sparkles, crosses and ring.
std::vector<CBillboard*> BurstParts() {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (dynamic_cast<CPrimitive*>(b) == nullptr) out.push_back(b);
    return out;
}

// The frames are the lengths of successive updates, not points in time.
struct FrameCase {
    const char* name;
    std::vector<double> frames;
    std::size_t streaks;
    bool burst;
};

TEST_F(PointCureTest, WindStreaksRunUntilThreeTenthsAndTheBurstEndsIt) {
    // One streak falls due every 0.03 s: 0.29 s holds nine, 0.2 s holds six. Where a frame ends
    // decides what it makes: one ending at 0.31 drops the tick due at 0.30, and one from 0.2 to
    // 0.41 drops those due from 0.21 on and goes straight to the burst.
    const FrameCase cases[] = {
        {"first update", {0}, 0, false},
        {"first tick", {0, 0.03}, 1, false},
        {"nine ticks in one frame", {0, 0.29}, 9, false},
        {"a frame reaching 0.3 makes none", {0, 0.29, 0.02}, 9, false},
        {"from 0.29 past 0.4: burst, no streak", {0, 0.29, 0.12}, 9, true},
        {"from 0.2 past 0.4: burst, no streak", {0, 0.2, 0.21}, 6, true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        const float at[3] = {0, 0, 10};
        new efEffect::CPointCure(at, 1.0f, 0xc8c86496, false, 1.0f);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(Streaks().size(), c.streaks);
        EXPECT_EQ(BurstParts().size(), c.burst ? 33u : 0u);  // 32 sparkles and a cross
        EXPECT_EQ(Listed<efEffect::CPointCure>().size(), c.burst ? 0u : 1u);
    }
}

TEST_F(PointCureTest, SlotFourReachesLaterStreaksAndHalvedSparklesNeverTheCross) {
    const float at[3] = {0, 0, 10};
    auto* cure = new efEffect::CPointCure(at, 1.0f, 0xc8c86496, false, 1.0f);
    UpdateAllEffects(0);
    UpdateAllEffects(0.03);
    cure->SetParam3(0x164);  // only the low byte counts
    UpdateAllEffects(0.03);
    const std::vector<CPrimitive*> streaks = Streaks();
    ASSERT_EQ(streaks.size(), 2u);
    // The first streak keeps the alpha it was made with; the new value 0x64 shows only in the one
    // made after the call.
    EXPECT_EQ(streaks[0]->param.colour, 0xc8c86496u);
    EXPECT_EQ(streaks[1]->param.colour, 0x64c86496u);
    // Takes the cure from 0.06 to 0.46 s, past both limits, so this frame adds the burst and no
    // streak.
    UpdateAllEffects(0.4);
    std::size_t sparkles = 0, crosses = 0;
    for (CBillboard* b : BurstParts()) {
        // Sparkles take half the cure's alpha, 0x64 to 0x32, while the cross stays at full alpha
        // whatever the slot holds.
        if (b->param.colour == 0x32c86496u) ++sparkles;
        if (b->param.colour == 0xffc86496u) ++crosses;
    }
    EXPECT_EQ(sparkles, 32u);
    EXPECT_EQ(crosses, 1u);
}

TEST_F(PointCureTest, TheStrongVariantAddsACrossAndARingScaledByTheFlash) {
    const float at[3] = {0, 0, 10};
    new efEffect::CPointCure(at, 2.0f, 0xffff6446, true, 1.2f);
    UpdateAllEffects(0);
    UpdateAllEffects(0.41);
    std::vector<float> crossAngles;
    std::size_t rings = 0;
    for (CBillboard* b : BurstParts()) {
        // Keeps the crosses and the ring: the sparkles' halved alpha can't match a colour whose
        // top byte is 0xff.
        if (b->param.colour != 0xffff6446u || b->life != 0.7) continue;
        // Crosses and ring share colour and life, so the size curve tells them apart. With size 2
        // and flash 1.2 a cross grows to 4.8 and the ring to 6.
        if (b->sizeChannel.curve == &EaseSinHalf) {
            crossAngles.push_back(b->param.angle);
            EXPECT_FLOAT_EQ(b->sizeChannel.argA[0], 2 * 2.0f * 1.2f);
        } else {
            ++rings;
            EXPECT_FLOAT_EQ(b->sizeChannel.argA[0], 2.5f * 2.0f * 1.2f);
        }
    }
    // The order matters too: the cross turned by an eighth of a circle is listed before the
    // upright one.
    EXPECT_EQ(crossAngles, (std::vector<float>{0.785398185f, 0.0f}));
    EXPECT_EQ(rings, 1u);
}

TEST_F(PointCureTest, HandedNumbersComeBackRegisteredAboveThePoint) {
    struct Row {
        std::int32_t id;
        // True where the caller gets the effect back; such a cure is in the effect list as well.
        bool handed;
        std::uint32_t colour;
        bool strong;
        float flash;
    };
    const Row rows[] = {
        {213, true, 0xc8c86496, false, 1.0f},  {214, true, 0xc8c85032, true, 1.0f},
        {689, false, 0xc864fa14, false, 1.0f}, {690, false, 0xc864fa14, true, 1.2f},
        {691, false, 0xc8ffd700, false, 1.0f}, {692, false, 0xffff6446, false, 1.0f},
        {693, false, 0xffff6446, true, 1.2f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        reset_effect_list_for_testing();
        const float at[3] = {1, 2, 10};
        CEffect* handed = StartEffect(row.id, at, 3.0f);
        const std::vector<efEffect::CPointCure*> made = Listed<efEffect::CPointCure>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(handed, row.handed ? made[0] : nullptr);
        // The handed rows sit 3 above the given y of 2; the others stay on the point.
        EXPECT_FLOAT_EQ(made[0]->position[1], row.handed ? 5.0f : 2.0f);
        EXPECT_EQ(made[0]->size, 3.0f);
        EXPECT_EQ(made[0]->colour, row.colour);
        EXPECT_EQ(made[0]->strong != 0, row.strong);
        EXPECT_FLOAT_EQ(made[0]->flashScale, row.flash);
    }
}

}  // namespace
