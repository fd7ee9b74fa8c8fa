// The floor markers: the circle trap's warm-up and emission, alpha, masking
// and recolouring, the filled barrier, and a holder keeping a marker.
#include "effect/marks/trap_markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Particles;

// Follows the floor markers from construction to deletion. A circle trap throws its first second
// of particles while it is being built, without entering g_effects; once RegisterEffect has listed
// it, UpdateAllEffects advances its clock and the ticks add more. The tests tell particles apart
// by layer, life and whether they are CPrimitive quads, and read from a particle's colour which
// colour and alpha were in force when it was made. A marker created on the heap is deleted by the
// test that holds it.
class TrapMarkersTest : public effect_testing::EffectDeviceTest {};

constexpr float kAt[3] = {0, 0, 10};

// The ages of the particles of `layer` with `life`, flat or standing.
std::vector<double> Ages(std::int32_t layer, double life, bool flat) {
    // The life is matched exactly, so callers must pass the very value the particle was given,
    // such as 1.4.
    std::vector<double> out;
    for (CBillboard* b : Particles(layer))
        if (b->life == life && (dynamic_cast<CPrimitive*>(b) != nullptr) == flat)
            out.push_back(b->time);
    std::sort(out.begin(), out.end());
    return out;
}

// Sorts only the expected list, so ages has to arrive in ascending order, as Ages() returns it.
// The sizes are asserted first because the loop indexes both lists by the same i. A failed assert
// leaves this helper but not the calling test.
void ExpectAges(const std::vector<double>& ages, std::vector<double> expected) {
    ASSERT_EQ(ages.size(), expected.size());
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < ages.size(); ++i) EXPECT_NEAR(ages[i], expected[i], 1e-9);
}

// Compares addresses without looking into the object.
bool Listed(const CEffect* effect) {
    return std::find(g_effects.begin(), g_effects.end(), effect) != g_effects.end();
}

TEST_F(TrapMarkersTest, TheCircleTrapWarmsUpASecondOfParticlesUnregistered) {
    efEffect::CCircleTrap trap(kAt, 2.0f);
    EXPECT_FALSE(Listed(&trap));
    EXPECT_DOUBLE_EQ(trap.time, 1.0);
    // Shadows come every 0.2 s, rings and sparks every 0.1 s, and the disc once. Ages above the
    // life of 0.5 are still present because no update has run to remove them.
    ExpectAges(Ages(2, 0.5, true), {1.0, 0.8, 0.6, 0.4, 0.2});                            // shadows
    ExpectAges(Ages(5, 0.5, true), {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1});   // rings
    ExpectAges(Ages(5, 1.6, true), {1.0});                                                // disc
    ExpectAges(Ages(5, 1.4, false), {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1});  // sparks
    // The default colour 0x64ffffff at alpha 255: rings and sparks 0.6, the disc 0.7 of it.
    for (CBillboard* b : Particles(5)) {
        const std::uint32_t expected = b->life == 1.6 ? 70u : 60u;
        EXPECT_EQ(b->param.colour, expected << 24 | 0xffffffu);
    }
    for (CBillboard* b : Particles(2)) EXPECT_EQ(b->param.colour, 0x78000000u);
}

// Sparks in a colour no earlier particle has.
std::size_t SparksColoured(std::uint32_t colour) {
    std::size_t count = 0;
    for (CBillboard* b : Particles(5))
        if (b->life == 1.4 && b->param.colour == colour) ++count;
    return count;
}

TEST_F(TrapMarkersTest, AlphaZeroPausesAndAPositiveAlphaResumesAtTheNextTick) {
    auto* trap = new efEffect::CCircleTrap(kAt, 1.0f);
    trap->RegisterEffect(1);
    UpdateAllEffects(0);
    // The 1 in the blue byte marks every later particle, since the earlier ones are white or
    // black. At full alpha a spark would be 0x78000001, as 0.6 of 200 is 120.
    trap->SetParam2(0xc8000001);
    trap->SetParam3(0);
    UpdateAllEffects(0.3);
    EXPECT_EQ(AllParticles() > 0, true) << "earlier particles fade out on their own";
    EXPECT_EQ(SparksColoured(0x78000001) + SparksColoured(0), 0u) << "nothing new while at 0";
    trap->SetParam3(128);    // 0xc8 x 128 / 255 = 100; sparks take 0.6 of it
    UpdateAllEffects(0.05);  // 1.35 s: no tick passed
    // The ticks that went by during the pause are not made up for when the alpha returns; the next
    // spark waits for 1.4 s.
    EXPECT_EQ(SparksColoured(0x3c000001), 0u);
    UpdateAllEffects(0.05);  // 1.4 s: a 0.1 s tick
    EXPECT_EQ(SparksColoured(0x3c000001), 1u);
    delete trap;
}

TEST_F(TrapMarkersTest, AMaskedTrapGetsNoTicks) {
    auto* trap = new efEffect::CCircleTrap(kAt, 1.0f);
    trap->RegisterEffect(1);
    UpdateAllEffects(0);
    const std::size_t before = AllParticles();
    // The selector outlives this test, so its value is kept and put back before the checks.
    const int saved = vessik::core::effect_group_selector();
    vessik::core::effect_group_selector() = 2;
    UpdateAllEffects(0.5);
    vessik::core::effect_group_selector() = saved;
    // The trap's clock stands still while it is masked, so the half second is not added to the 1.0
    // of the warm-up.
    EXPECT_DOUBLE_EQ(trap->time, 1.0);
    EXPECT_LE(AllParticles(), before);
    delete trap;
}

TEST_F(TrapMarkersTest, SizeZeroStillEmitsParticlesOfSizeZero) {
    efEffect::CCircleTrap trap(kAt, 0.0f);
    // Shadows, rings, disc and sparks, in the same numbers as at any other size.
    ASSERT_EQ(AllParticles(), 5u + 10u + 1u + 10u);
    for (std::int32_t layer : {2, 5})
        for (CBillboard* b : Particles(layer)) {
            EXPECT_EQ(b->param.halfSize[0], 0.0f);
            EXPECT_EQ(b->sizeChannel.argA[0], 0.0f);
        }
}

TEST_F(TrapMarkersTest, SlotThreeRecoloursLaterParticlesOnly) {
    auto* trap = new efEffect::CCircleTrap(kAt, 1.0f);
    trap->RegisterEffect(1);
    UpdateAllEffects(0);
    trap->SetParam2(0xc8ff0000);
    UpdateAllEffects(0.1);
    std::size_t old = 0, recoloured = 0;
    for (CBillboard* b : Particles(5)) {
        if (b->life != 1.4) continue;
        // The default alpha of 100 gives sparks 60 (0x3c), and the new alpha of 200 gives 120
        // (0x78), so the two generations can be counted separately.
        if (b->param.colour == 0x3cffffffu) ++old;
        if (b->param.colour == 0x78ff0000u) ++recoloured;  // 0.6 of 0xc8
    }
    EXPECT_GE(old, 1u);
    EXPECT_EQ(recoloured, 1u);
    delete trap;
}

TEST_F(TrapMarkersTest, TheDarkLayerUsesTheFaintShadowAndTheOtherSpark) {
    SpawnCircleMarkerParticles(kAt, 1.0f, 255, 0xffffffff, 6, false, 0.2, 0.2);
    // The shadows stay in layer 2 with half the usual alpha, 60 against 120, while the sparks are
    // found in layer 6.
    for (CBillboard* b : Particles(2)) EXPECT_EQ(b->param.colour, 0x3c000000u);
    EXPECT_EQ(Ages(6, 1.4, false).size(), 2u);
}

TEST_F(TrapMarkersTest, TheDispatcherFillsTheBarrierWithItsSixYoungestBubbles) {
    CEffect* barrier = StartEffect(711, kAt, 1.0f);
    ASSERT_NE(barrier, nullptr);
    EXPECT_FALSE(Listed(barrier));
    EXPECT_EQ(dynamic_cast<efEffect::CMagicBarrier*>(barrier)->colour, 0xc8c85032u);
    UpdateAllEffects(0);  // the particles older than their life go
    EXPECT_EQ(Particles(5).size(), 6u);
    delete barrier;
}

TEST_F(TrapMarkersTest, MarkerNumbersHandBackUnregisteredObjectsWithTheirSetters) {
    for (const std::int32_t id : {709, 710, 711, 712}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        CEffect* marker = StartEffect(id, kAt, 1.5f);
        auto* held = dynamic_cast<efEffect::CMarker*>(marker);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->slot, -1);
        EXPECT_FLOAT_EQ(held->size, 1.5f);
        // The holder's protocol: register (kept), move and resize, run, delete.
        held->RegisterEffect(1);
        held->flags |= CEffect::kKept;
        const float moved[3] = {4, 0, 10};
        held->SetPosition(moved);
        // The setter takes the size as the bits of a float in an integer. Passing 2.5f directly
        // would convert it to the integer 2, whose bits are a float close to 0.
        held->SetParam1(std::bit_cast<std::uint32_t>(2.5f));
        UpdateAllEffects(0);
        UpdateAllEffects(0.5);
        EXPECT_TRUE(Listed(held)) << "a marker never ends by itself";
        EXPECT_EQ(held->position[0], 4.0f);
        EXPECT_EQ(held->size, 2.5f);
        held->Unregister();
        delete held;
        EXPECT_FALSE(Listed(held));
    }
}

TEST_F(TrapMarkersTest, TheSmokeTestThrowsPuffsOnlyWhenUpdated) {
    efEffect::CSmokeTest* smoke = efEffect::CSmokeTest::Create(kAt, 1.0f);
    smoke->RegisterEffect(1);
    UpdateAllEffects(0);
    // Unlike the circle trap, this one has no warm-up: being created and updated by zero throws
    // nothing.
    EXPECT_EQ(AllParticles(), 0u);
    UpdateAllEffects(0.13);  // two 0.06 s ticks
    EXPECT_GT(AllParticles(), 0u);
    smoke->SetParam3(0);
    // The count is taken after the alpha is set to 0, and from there it may fall as puffs end but
    // must not grow.
    const std::size_t before = AllParticles();
    UpdateAllEffects(0.001);
    EXPECT_LE(AllParticles(), before);
    delete smoke;
}

}  // namespace
