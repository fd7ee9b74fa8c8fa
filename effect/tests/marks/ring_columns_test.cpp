// Ring columns: the stack of level rings building upwards, the motes rising
// through it, and the rows that start a column or the aura of columns.
#include "effect/marks/ring_columns.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Particles;

// Spawns ring columns and motes at one fixed point and checks the particles they leave in layer 5,
// sorted into rings and motes by whether each is a CPrimitive. Positions, sizes, channel targets
// and times are read straight after the spawn with no update in between, so a negative time is
// still the whole start delay. The last two tests look at groups of columns, one through numbered
// dispatcher rows and one through the aura call, and compare mainly counts, delays and distances
// from the centre.
constexpr float kAt[3] = {1, 2, 10};

std::vector<CPrimitive*> Rings() {
    std::vector<CPrimitive*> out;
    for (CBillboard* b : Particles(5))
        if (auto* ring = dynamic_cast<CPrimitive*>(b)) out.push_back(ring);
    return out;
}
// Takes exactly what fails the cast in Rings(), so the two lists never overlap and together cover
// layer 5.
std::vector<CBillboard*> Motes() {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (dynamic_cast<CPrimitive*>(b) == nullptr) out.push_back(b);
    return out;
}

class RingColumnsTest : public effect_testing::PinnedEffectTest {
protected:
    RingColumnsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({8, 6, 7, 5})) {}
};

TEST_F(RingColumnsTest, TenLevelRingsSpanTheHeightAndBuildUpwards) {
    const float size = 2, height = 5;
    SpawnRingColumn(kAt, "s_ring0", size, height);
    const std::vector<CPrimitive*> rings = Rings();
    ASSERT_EQ(rings.size(), 10u);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        SCOPED_TRACE(i);
        const CPrimitive& ring = *rings[i];
        // Ring i starts i tenths of the height up: with height 5, ring 3 sits 1.5 above the point.
        EXPECT_FLOAT_EQ(ring.param.position[1] - kAt[1], float(i) / 10 * height);
        EXPECT_EQ(ring.param.position[0], kAt[0]);
        EXPECT_EQ(ring.param.position[2], kAt[2]);
        EXPECT_EQ(ring.param.halfSize, (std::array<float, 2>{size, size}));
        // A negative time is a delay, so ring 3 waits 0.18 s and the top ring 0.54 s, which builds
        // the column from the bottom.
        EXPECT_NEAR(ring.time, -0.06 * double(i), 1e-9);
        EXPECT_FLOAT_EQ(ring.angleChannel.argA[0] - ring.param.angle, 0.4f);
        EXPECT_EQ(ring.lieAcrossAxis, 0);
        EXPECT_EQ(ring.faceEye, 0);
        EXPECT_EQ(ring.axis, (std::array<float, 3>{0, 1, 0}));
        EXPECT_EQ(ring.zEnable, 1) << "a figure in the column hides the rings behind it";
        EXPECT_EQ(ring.life, 1.4);
    }
    EXPECT_FLOAT_EQ(rings.back()->param.position[1] - kAt[1], 0.9f * height);
}

TEST_F(RingColumnsTest, MotesRiseAsTallStreaksFromInsideTheDisc) {
    const float radius = 2, height = 9, mote = 0.5f;
    for (int i = 0; i < 40; ++i) SpawnColumnMote(kAt, radius, height, mote, 0.25);
    const std::vector<CBillboard*> motes = Motes();
    ASSERT_EQ(motes.size(), 40u);
    for (const CBillboard* m : motes) {
        const auto& p = m->param.position;
        EXPECT_FLOAT_EQ(p[1] - kAt[1], height / 5);
        EXPECT_LE(std::hypot(p[0] - kAt[0], p[2] - kAt[2]), 1.2f * radius + 1e-4f);
        // The channel holds an absolute target height, so the start is subtracted to get the rise,
        // here between 7.2 and 14.4.
        const float rise = m->positionChannel.argA[1] - p[1];
        EXPECT_GE(rise, 0.8f * height - 1e-4f);
        EXPECT_LE(rise, 1.6f * height + 1e-4f);
        EXPECT_EQ(m->sizeChannel.argA[0], mote);
        // Only the second extent grows, from 0.5 to 2, which makes the tall streak.
        EXPECT_EQ(m->sizeChannel.argA[1], 4 * mote);
        EXPECT_EQ(m->time, -0.25);
        EXPECT_GE(m->life, 0.8);
        EXPECT_LT(m->life, 1.2);
    }
}

TEST_F(RingColumnsTest, RowsStartColumnsAndMotes) {
    struct Case {
        std::int32_t id;
        std::size_t rings, motes;
        std::vector<std::string> sounds;
    };
    // Row 234 gives the ten rings of a single column; the other rows give six times the rings but
    // only three times the motes, and one more sound.
    const Case cases[] = {{234, 10, 10, {"ef805", "ef071", "ef108"}},
                          {236, 60, 30, {"ef805", "ef071", "ef108", "ef107"}},
                          {263, 60, 30, {"ef805", "ef071", "ef108", "ef107"}},
                          {377, 60, 30, {"ef805", "ef071", "ef108", "ef107"}}};
    const float scale = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Without this the counts would include the particles of the case before.
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(MakeEffectRequest(c.id, kAt, scale, nullptr)), nullptr);
        EXPECT_EQ(Rings().size(), c.rings);
        const std::vector<CBillboard*> motes = Motes();
        EXPECT_EQ(motes.size(), c.motes);
        // One delay step of 0.05 s per ten motes' tenth.
        for (std::size_t j = 0; j < 10; ++j) {
            std::size_t atStep = 0;
            // Adding the step's delay back cancels it: a mote at -0.15 gives about 0 for j = 3 and
            // is counted there alone.
            for (const CBillboard* m : motes) atStep += std::abs(m->time + 0.05 * double(j)) < 1e-9;
            EXPECT_EQ(atStep, c.motes / 10) << "step " << j;
        }
        for (const std::string& name : c.sounds)
            EXPECT_TRUE(g_soundThrottle.contains(name)) << name;
    }
}

TEST_F(RingColumnsTest, TheAuraSetsFiveThinColumnsAboutAWideOne) {
    const float size = 5;
    SpawnRingColumnCircle(kAt, size);
    std::size_t wide = 0, thin = 0;
    for (const CPrimitive* ring : Rings()) {
        const float r =
            std::hypot(ring->param.position[0] - kAt[0], ring->param.position[2] - kAt[2]);
        // The wide rings carry the size unchanged, so an exact comparison picks them out; the thin
        // ones are 2 for size 5, standing 3 from the centre.
        if (ring->param.halfSize[0] == size) {
            ++wide;
            EXPECT_NEAR(r, 0, 1e-5f);
        } else {
            ++thin;
            EXPECT_FLOAT_EQ(ring->param.halfSize[0], 0.4f * size);
            EXPECT_NEAR(r, 0.6f * size, 1e-4f);
        }
    }
    EXPECT_EQ(wide, 10u);
    EXPECT_EQ(thin, 50u);
}

}  // namespace
