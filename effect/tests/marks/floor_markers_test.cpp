// Floor markers a holder keeps (square trap, flower light, yin-yang aura,
// trap marker) and the talisman seal: their emission clocks, colours and
// layers, the holder's setters, and what the dispatcher hands back.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/marks/square_trap.h"
#include "effect/marks/trap_marker.h"
#include "effect/marks/yinyang.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Particles;

class FloorMarkersTest : public effect_testing::PinnedEffectTest {
protected:
    FloorMarkersTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 9, 2, 5})) {}
};

const float kAt[3] = {1, 0, 10};

// Compares addresses only and never looks inside `effect`, so it answers for effects on the stack
// as well as listed ones.
bool Listed(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

// Colours are packed with alpha in the top byte, so 0x24ffffff gives 0x24, or 36.
std::uint32_t AlphaOf(const CBillboard* particle) {
    return particle->param.colour >> 24;
}

// Particles of `layer` whose param size is `half` wide: the way to tell a
// marker's squares apart, since tests run without textures.
std::vector<CBillboard*> OfHalfSize(std::int32_t layer, float half) {
    // The match allows 1e-4 because callers pass float products such as 1.2f * 5, which need not
    // equal the stored size bit for bit.
    std::vector<CBillboard*> out;
    for (CBillboard* p : Particles(layer))
        if (std::abs(p->param.halfSize[0] - half) < 1e-4f) out.push_back(p);
    return out;
}

// Advances a held effect the way its holder does.
bool Step(CEffect& effect, double dt) {
    // The time moves before Update runs, so a tick lying inside this step counts as crossed by
    // this call.
    effect.time += dt;
    return effect.Update(dt);
}

// The same with the time set to `target` exactly, so that boundaries are
// crossed where the test says.
bool StepTo(CEffect& effect, double target) {
    // The step must be taken from the old time before that is overwritten. Assigning the target,
    // instead of adding to the time, keeps rounding errors from building up over many steps.
    const double dt = target - effect.time;
    effect.time = target;
    return effect.Update(dt);
}

TEST_F(FloorMarkersTest, SquareTrapEmitsOnItsThreeClocksWithTheColoursAlpha) {
    // The marker is on the effect list once made, so it is created with new and the test does not
    // delete it.
    auto& trap = *new efEffect::CSquareTrap(kAt, 10, 0xc832c832);
    ASSERT_TRUE(Step(trap, 0));
    EXPECT_EQ(AllParticles(), 0u) << "the first update emits nothing";
    struct Case {
        double upTo;
        std::size_t glow, shadow, spread;
    };
    // Counts after the frame that reaches `upTo`.
    const Case cases[] = {{0.05, 0, 0, 0}, {0.1, 1, 0, 0},  {0.15, 1, 0, 0},
                          {0.2, 2, 1, 0},  {0.85, 8, 4, 0}, {0.9, 9, 4, 1}};
    // The clocks tick every 0.1 s (glow), 0.2 s (shadow) and 0.9 s (spread). The long frame from
    // 0.2 to 0.85 crosses six glow ticks and three shadow ticks, taking the counts from 2 and 1 to
    // 8 and 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upTo);
        ASSERT_TRUE(StepTo(trap, c.upTo));
        // The half sizes follow from the marker's size of 10: glow 0.9 x 10 = 9, shadow 1.2 x 10 =
        // 12, while the spreading square starts at 0 and grows to 10.
        EXPECT_EQ(OfHalfSize(5, 9).size(), c.glow);
        EXPECT_EQ(OfHalfSize(2, 12).size(), c.shadow);
        EXPECT_EQ(OfHalfSize(5, 0).size(), c.spread);
    }
    // A = 200: shadow trunc(120 x 200 / 255), glow trunc(0.3 x 200),
    // spreading trunc(0.7 x 200).
    EXPECT_EQ(Particles(2).front()->param.colour, 94u << 24);
    EXPECT_EQ(OfHalfSize(5, 9).front()->param.colour, 60u << 24 | 0x32c832);
    CBillboard* spread = OfHalfSize(5, 0).front();
    EXPECT_EQ(spread->param.colour, 140u << 24 | 0x32c832);
    EXPECT_FLOAT_EQ(spread->sizeChannel.argA[0], 10);
    EXPECT_EQ(spread->life, 2.4);
}

TEST_F(FloorMarkersTest, MarkersEndOnAlphaZeroOnlyAndResumeAfterBeingShown) {
    auto* square = new efEffect::CSquareTrap(kAt, 10, 0xc832c832);
    auto* flower = new efEffect::CFlowerLight(kAt, 10);
    for (CEffect* marker : std::vector<CEffect*>{square, flower}) {
        marker->SetParam3(255);
        EXPECT_TRUE(Step(*marker, 0.05));
        marker->SetSwitch(0, 0);
        // Taken afresh for each marker, as the particles of the one before are still listed.
        const std::size_t before = AllParticles();
        // This step goes from 0.05 s to 0.15 s and so passes the 0.1 s tick while hidden. That
        // tick is not made up later: the step to 0.16 s, after the marker is shown again, still
        // adds nothing.
        EXPECT_TRUE(Step(*marker, 0.1));
        EXPECT_EQ(AllParticles(), before) << "hidden: nothing emitted";
        marker->SetSwitch(1, 0);
        EXPECT_TRUE(Step(*marker, 0.01)) << "0.16 s: no boundary crossed";
        EXPECT_EQ(AllParticles(), before);
        EXPECT_TRUE(Step(*marker, 0.05)) << "0.21 s crosses 0.2 s";
        EXPECT_GT(AllParticles(), before);
        marker->SetParam3(0);
        // False is how Update tells its caller that the effect is over; being hidden by the switch
        // still answered true.
        EXPECT_FALSE(Step(*marker, 0.01));
    }
    // The flower light: per 0.1 s tick two glows, a streak and a mote.
    auto* fresh = new efEffect::CFlowerLight(kAt, 10);
    // Counted as a difference, because the layer still holds what the two earlier markers emitted.
    const std::size_t before = Particles(5).size();
    Step(*fresh, 0);
    Step(*fresh, 0.1);
    EXPECT_EQ(Particles(5).size() - before, 4u);
    // The square has already answered false, yet stays listed: the test calls Update itself, so
    // nothing acts on that answer here.
    EXPECT_TRUE(Listed(square));
    EXPECT_TRUE(Listed(fresh));
}

TEST_F(FloorMarkersTest, YinyangAlternatesDarkAndLightAndNeverEnds) {
    auto* aura = SpawnYinyang(kAt, 4);
    ASSERT_TRUE(Listed(aura));
    ASSERT_TRUE(StepTo(*aura, 0));
    ASSERT_TRUE(StepTo(*aura, 0.03));
    ASSERT_EQ(Particles(2).size(), 1u) << "the emblem starts with the first 0.03 s tick";
    EXPECT_EQ(Particles(2).front()->param.colour, 0x24ffffffu);
    EXPECT_EQ(Particles(6).size(), 0u);
    ASSERT_TRUE(StepTo(*aura, 0.06));  // crosses the first 0.05 s tick
    // The first streak and mote are dark: layer 6, alphas 240 and 90.
    std::multiset<std::uint32_t> dark;
    for (const CBillboard* p : Particles(6)) dark.insert(p->param.colour);
    // A multiset compares colours whatever their order but still counts duplicates, so exactly one
    // streak and one mote must be there.
    EXPECT_EQ(dark, (std::multiset<std::uint32_t>{240u << 24 | 0x808080, 90u << 24 | 0x808080}));
    ASSERT_TRUE(StepTo(*aura, 0.69));
    // Rings are 0.8 x 4 = 3.2 in half size and come every 0.7 s: none by 0.69 s, the first by 0.72
    // s, the second by 1.41 s. The layer tells dark (6) from light (5).
    EXPECT_EQ(OfHalfSize(6, 3.2f).size() + OfHalfSize(5, 3.2f).size(), 0u);
    ASSERT_TRUE(StepTo(*aura, 0.72));  // the first ring, dark
    ASSERT_EQ(OfHalfSize(6, 3.2f).size(), 1u);
    EXPECT_EQ(AlphaOf(OfHalfSize(6, 3.2f).front()), 224u);
    ASSERT_TRUE(StepTo(*aura, 1.41));  // the second, light
    ASSERT_EQ(OfHalfSize(5, 3.2f).size(), 1u);
    EXPECT_EQ(AlphaOf(OfHalfSize(5, 3.2f).front()), 112u);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(Step(*aura, 0.05)) << "never ends";
}

struct TrapFrame {
    std::size_t shadows = 0, rings = 0, discs = 0, sparks = 0, domes = 0;
};

// Sorts one trap's output by shape, as `size` fixes the widths: for 5, shadows are 6 and rings
// 4.5. Discs are found by their starting size of zero, sparks by not being a CPrimitive. Shadows
// lie on layer 2 and domes are models, so neither depends on `layer`.
TrapFrame CountTrap(std::int32_t layer, float size) {
    TrapFrame out;
    out.shadows = OfHalfSize(2, 1.2f * size).size();
    out.rings = OfHalfSize(layer, 0.9f * size).size();
    for (CBillboard* p : Particles(layer)) {
        if (std::abs(p->param.halfSize[0]) < 1e-6f) ++out.discs;
        if (dynamic_cast<CPrimitive*>(p) == nullptr) ++out.sparks;
    }
    for (CEffect* effect : g_effects)
        if (dynamic_cast<CEffectModel*>(effect) != nullptr) ++out.domes;
    return out;
}

TEST_F(FloorMarkersTest, TrapMarkerFramesMakeWhatTheirTicksCross) {
    efEffect::CTrap trap(kAt, 0xF02828FF, 0, 0, 5);
    EXPECT_FALSE(Listed(&trap)) << "kept by its holder, not the list";
    // A trap already emits in its first update, unlike the square trap. This frame holds two ring
    // ticks, at 0.1 s and 0.2 s.
    ASSERT_TRUE(Step(trap, 0.25));
    const TrapFrame f = CountTrap(5, 5);
    EXPECT_EQ(f.shadows, 1u);
    EXPECT_EQ(f.rings, 2u);
    EXPECT_EQ(f.sparks, 2u) << "one rising spark per ring";
    EXPECT_EQ(f.discs, 0u);
    // Particles from different ticks of one long frame are not given a head start for the tick
    // they belong to.
    for (CBillboard* p : Particles(5)) EXPECT_EQ(p->time, 0) << "all start together";
    // A' = 0xF0: rings and sparks 0.6 A' = 144.
    EXPECT_EQ(OfHalfSize(5, 4.5f).front()->param.colour, 144u << 24 | 0x2828FF);
    EXPECT_EQ(Particles(2).front()->param.colour, 0x78000000u);
    ASSERT_TRUE(Step(trap, 0.5));  // 0.75 s crosses 0.6 s
    EXPECT_EQ(CountTrap(5, 5).discs, 1u);
}

TEST_F(FloorMarkersTest, BlackTrapIsWhiteOnTheDarkLayerAndStaysBlackWhenRecoloured) {
    efEffect::CTrap trap(kAt, 0x78000000, 0, 0, 5);
    // A colour with no RGB is turned to white at construction, keeping its alpha, and the trap
    // moves to layer 6.
    EXPECT_EQ(trap.colour, 0x78FFFFFFu);
    EXPECT_EQ(trap.particleLayer, 6);
    Step(trap, 0.25);
    EXPECT_EQ(Particles(2).front()->param.colour, 0x3C000000u);
    EXPECT_EQ(OfHalfSize(6, 4.5f).front()->param.colour & 0xFFFFFFu, 0xFFFFFFu);
    trap.SetParam2(0x78000000);
    Step(trap, 0.1);
    EXPECT_EQ(trap.particleLayer, 6);
    // The newest ring is checked, since white ones from before the recolouring are still listed.
    // SetParam2 does not turn black into white as the constructor does.
    EXPECT_EQ(OfHalfSize(6, 4.5f).back()->param.colour & 0xFFFFFFu, 0u) << "stays black";
}

TEST_F(FloorMarkersTest, TrapAlphaAndTimeGroupGateTheEmission) {
    efEffect::CTrap paused(kAt, 0xF02828FF, 1, 0, 5);
    paused.SetParam3(0);
    // At alpha 0 the trap still answers true, where the square trap and flower light end.
    EXPECT_TRUE(Step(paused, 0.5));
    EXPECT_EQ(AllParticles(), 0u) << "alpha 0: nothing at all";
    paused.SetParam3(255);
    EXPECT_TRUE(Step(paused, 0.15));  // 0.65 s: resumes at the next tick
    EXPECT_GT(AllParticles(), 0u);

    // Clears the particles only; `paused` is on the stack and was never listed.
    reset_effect_list_for_testing();

    // Here the zero alpha is in the colour, not set through SetParam3: particles are still made,
    // only with alpha 0.
    efEffect::CTrap clear(kAt, 0x002828FF, 1, 0, 5);
    Step(clear, 1.0);
    EXPECT_GT(Particles(2).size(), 0u);
    for (CBillboard* p : Particles(2))
        EXPECT_EQ(p->param.colour, 0x78000000u) << "shadows keep theirs";
    for (std::int32_t layer : {5, 6})
        for (CBillboard* p : Particles(layer)) EXPECT_EQ(AlphaOf(p), 0u) << "layer " << layer;

    reset_effect_list_for_testing();
    efEffect::CTrap stopped(kAt, 0xF02828FF, 0, 1, 5);
    stopped.updateMask = 0;  // a group no update mask enables
    Step(stopped, 1.0);
    EXPECT_EQ(AllParticles(), 0u);
    EXPECT_EQ(CountTrap(5, 5).domes, 0u);
}

TEST_F(FloorMarkersTest, DomeTrapHasHalfAlphaRingsAndNoDiscOrSparks) {
    efEffect::CTrap trap(kAt, 0xF02828FF, 0, 1, 5);
    Step(trap, 1.0);
    const TrapFrame f = CountTrap(5, 5);
    EXPECT_EQ(f.discs, 0u);
    EXPECT_EQ(f.sparks, 0u);
    EXPECT_EQ(f.rings, 10u);
    // Three pairs: at the first update, 0.5 s and 1.0 s. No disc comes although 0.6 s, the tick
    // that gave the plain trap its disc, has passed.
    EXPECT_EQ(f.domes, 6u) << "the first update's pair and two 0.5 s ticks";
    // 72 is half of the 144 that a plain trap's rings have with the same colour.
    EXPECT_EQ(OfHalfSize(5, 4.5f).front()->param.colour, 72u << 24 | 0x2828FF);
}

TEST_F(FloorMarkersTest, TalismanSealLandsAfterItsDelayWhateverItDoes) {
    for (std::uint8_t stick : {0, 1}) {
        reset_effect_list_for_testing();
        // The answer is the moment of landing: the delay of 0.16 s plus 0.7 s for the landing
        // card.
        EXPECT_DOUBLE_EQ(SpawnTalismanSeal(kAt, 0, 2, stick, 0.16), 0.86);
        const std::vector<CBillboard*> cards = Particles(2);
        // A seal that sticks has one card more, and only it makes the two cross bursts.
        ASSERT_EQ(cards.size(), stick != 0 ? 3u : 2u);
        EXPECT_DOUBLE_EQ(cards[0]->time, -0.16);
        for (std::size_t i = 1; i < cards.size(); ++i)
            EXPECT_DOUBLE_EQ(cards[i]->time, -0.86) << "starts as the landing card ends";
        EXPECT_EQ(Particles(5).size(), stick != 0 ? 2u : 0u) << "the cross bursts";
    }
    // Kinds on either side of 1 to 7 give opaque white.
    for (std::int32_t kind : {0, 8, -1}) EXPECT_EQ(TalismanColour(kind), 0xFFFFFFFFu);
    EXPECT_EQ(TalismanColour(1), 0xFFFA5A32u);
    EXPECT_EQ(TalismanColour(7), 0xFF64B4FAu);
}

TEST_F(FloorMarkersTest, DispatcherHandsMarkersBackAndSealsNothing) {
    EffectRequest request;
    request.position = {kAt[0], kAt[1], kAt[2]};
    request.scale = 3;
    // One request serves every id: only the id changes between calls, so position and scale stay
    // the same.
    const auto start = [&request](std::int32_t id) {
        request.id = id;
        return CreateEffectById(request);
    };
    for (std::int32_t id : {402, 598, 719}) {
        CEffect* held = start(id);
        ASSERT_NE(held, nullptr) << id;
        EXPECT_TRUE(Listed(held)) << id << " comes back registered";
    }
    for (std::int32_t id = 469; id <= 480; ++id) {
        CEffect* trap = start(id);
        auto* marker = dynamic_cast<efEffect::CTrap*>(trap);
        ASSERT_NE(marker, nullptr) << id;
        // These traps are not on the list, so the caller owns them and the test deletes each one;
        // the three ids above are listed and are left alone.
        EXPECT_FALSE(Listed(trap)) << id;
        EXPECT_EQ(marker->tall, id == 480 ? 1 : 0);
        // Expected to be set for 473 to 477 and for 480, and clear for 469 to 472, 478 and 479.
        EXPECT_EQ(marker->twinkle, (id >= 473 && id <= 477) || id == 480 ? 1 : 0) << id;
        delete trap;
    }
    for (std::int32_t id : {658, 659, 660}) {
        reset_effect_list_for_testing();
        EXPECT_EQ(start(id), nullptr);
        // The id sets the number of seals: 658 makes one, 659 two and 660 three, at two cards
        // each, so 2, 4 and 6. The reset above keeps one id's cards out of the next count.
        EXPECT_EQ(Particles(2).size(), std::size_t(id - 657) * 2) << "landing and falling cards";
    }
}

}  // namespace
