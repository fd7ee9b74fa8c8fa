// The ring hits and the combo hit: the angle turns only the impact flash,
// the rows call their hits, and the combo hit's colours by variant in
// update group 2 with the hold flag clear afterwards.
#include "effect/hits/ring_hits.h"

#include <gtest/gtest.h>

#include <bit>
#include <tuple>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/hits/combo_burst.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::Particles;

// Checks the ring hits by comparing snapshots of the particles they start. A test puts the engine
// back to one pinned random state, spawns a hit, copies what every particle begins as, then does
// the same for a second spawn and compares the two lists by index. That works only if the restart
// comes before each spawn, since the hits draw from the shared random state. The combo hit is
// checked differently, by reading the fields of the single effect it leaves in the global list.
const vessik::core::xorshift128_t kPinned = vessik::core::xorshift128_t::seed({13, 14, 15, 16});

class RingHitsTest : public effect_testing::PinnedEffectTest {
protected:
    RingHitsTest() : PinnedEffectTest(kPinned) {}
    // Empties the list and starts the engine over from the pinned state.
    static void Restart() {
        reset_effect_list_for_testing();
        // Emptying the list is not enough: without the same random state the second spawn would
        // continue the sequence and its particles would differ for no real reason.
        vessik::core::global_random_state() = kPinned;
    }
};

// What a particle starts as, on every layer in order.
struct Start {
    // Values are copied, not pointers kept, so a snapshot can still be compared after Restart has
    // emptied the list.
    std::int32_t layer;
    double life, time;
    SBillboardParam param;
    bool operator==(const Start& o) const {
        // Equality is exact, with no tolerance, because both runs draw the same numbers. Tween
        // channels are not part of the snapshot, so a difference only there goes unnoticed.
        return std::tie(layer, life, time, param.position, param.halfSize, param.anchor,
                        param.angle, param.colour, param.uvRect) ==
               std::tie(o.layer, o.life, o.time, o.param.position, o.param.halfSize, o.param.anchor,
                        o.param.angle, o.param.colour, o.param.uvRect);
    }
};
std::vector<Start> Starts() {
    std::vector<Start> out;
    // Reads layers 0 to 15 in rising order, so that index i means the same particle in two runs.
    // Particles on a higher layer would be missed.
    for (std::int32_t layer = 0; layer < 16; ++layer)
        for (const CBillboard* b : Particles(layer))
            out.push_back({layer, b->life, b->time, b->param});
    return out;
}

const float kAt[3] = {1, 2, 12};

TEST_F(RingHitsTest, TheAngleTurnsOnlyTheImpactFlash) {
    for (const auto spawn :
         {SpawnBlueRingHit, SpawnBlueDoubleRingHit, SpawnFireRingHit, SpawnFireDoubleRingHit}) {
        Restart();
        spawn(kAt, 2, 0);
        std::vector<Start> level = Starts();
        Restart();
        spawn(kAt, 2, 0.7f);
        const std::vector<Start> turned = Starts();
        ASSERT_EQ(level.size(), turned.size());
        std::size_t turnedCount = 0;
        for (std::size_t i = 0; i < level.size(); ++i) {
            // A differing angle must differ by the 0.7 passed in. It is then copied across, so the
            // full comparison below still checks all the other fields of a turned particle.
            if (level[i].param.angle != turned[i].param.angle) {
                ++turnedCount;
                EXPECT_FLOAT_EQ(turned[i].param.angle - level[i].param.angle, 0.7f) << i;
                level[i].param.angle = turned[i].param.angle;
            }
            EXPECT_EQ(level[i], turned[i]) << i;
        }
        // Together the two bounds demand that some particles turn and some do not; a hit that
        // ignored the angle, or turned everything, fails.
        EXPECT_GT(turnedCount, 0u);
        EXPECT_LT(turnedCount, level.size()) << "the sparks and rings keep their angle";
    }
}

// Size 0 still starts the flash, the sparks and a ring, all of size 0.
TEST_F(RingHitsTest, SizeZeroStillStartsEverything) {
    for (const auto spawn : {SpawnBlueRingHit, SpawnFireRingHit}) {
        Restart();
        spawn(kAt, 2, 0);
        const std::size_t full = Starts().size();
        Restart();
        spawn(kAt, 0, 0);
        EXPECT_EQ(Starts().size(), full);
    }
}

// Each row makes exactly what its hit makes from the same engine state.
TEST_F(RingHitsTest, RowsCallTheirHits) {
    struct Case {
        // The red hit takes no angle, so it does not fit this pointer type and is called
        // separately.
        std::int32_t id;
        void (*hit)(const float*, float, float);  // null: the red one
    };
    const Case cases[] = {{13, SpawnBlueRingHit},
                          {14, SpawnBlueDoubleRingHit},
                          {15, SpawnFireRingHit},
                          {16, SpawnFireDoubleRingHit},
                          {17, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Restart();
        EffectRequest request = MakeEffectRequest(c.id, kAt, 2, nullptr);
        // The row receives its angle as the bits of a float inside an integer field; a plain
        // conversion of 0.5 would arrive as 0.
        request.value = std::bit_cast<std::uint32_t>(0.5f);
        EXPECT_EQ(CreateEffectById(request), nullptr);
        const std::vector<Start> byRow = Starts();
        Restart();
        if (c.hit != nullptr) {
            c.hit(kAt, 2, 0.5f);
        } else {
            SpawnRedRingHit(kAt, 2);
        }
        EXPECT_FALSE(byRow.empty());
        EXPECT_TRUE(byRow == Starts());
    }
}

TEST_F(RingHitsTest, TheComboHitTakesItsVariantsColoursInGroupTwo) {
    struct Case {
        std::int32_t variant;
        std::uint32_t a, b;
    };
    // Variants 1 to 7 have their own colours, 2 and 7 the same pair. Values outside that range,
    // here 0, -1, 8 and 1000, fall back to grey.
    const Case cases[] = {
        {1, 0x64c85050, 0x78c83232}, {2, 0x646464c8, 0x783232c8},    {3, 0x5064fa14, 0x60145014},
        {4, 0x64969632, 0x783c3c14}, {5, 0x78643296, 0x9028143c},    {6, 0x64c86432, 0x78502814},
        {7, 0x646464c8, 0x783232c8}, {0, 0x46a0a0a0, 0x54808080},    {-1, 0x46a0a0a0, 0x54808080},
        {8, 0x46a0a0a0, 0x54808080}, {1000, 0x46a0a0a0, 0x54808080},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t holdBefore : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.variant << " / hold " << int(holdBefore));
            Restart();
            g_effectHold = holdBefore;
            SpawnComboHit(kAt, c.variant, 3);
            EXPECT_EQ(g_effectHold, 0) << "cleared, not restored";
            ASSERT_EQ(g_effects.size(), 1u);
            auto* combo = dynamic_cast<efEffect::CCombo*>(g_effects[0]);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->colourA, c.a);
            EXPECT_EQ(combo->colourB, c.b);
            // The mask is a set of bits.
            EXPECT_EQ(combo->updateMask, 2u);
            EXPECT_EQ(combo->size, 3);
            EXPECT_EQ(combo->particleLayer, 5);
            EXPECT_EQ(combo->soundOn, 1);
        }
    }
    // Effect 5 passes the request's variant.
    Restart();
    // The scale of 2 must come out as the combo's size, and variant 3 as the first colour of its
    // table entry.
    EffectRequest request = MakeEffectRequest(5, kAt, 2, nullptr);
    request.variant = 3;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    ASSERT_EQ(g_effects.size(), 1u);
    auto* combo = dynamic_cast<efEffect::CCombo*>(g_effects[0]);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->colourA, 0x5064fa14u);
    EXPECT_EQ(combo->size, 2);
}

}  // namespace
