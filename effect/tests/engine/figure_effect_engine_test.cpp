/*
 * Follows an engine effect through the hands of a figure's effect part, from its start to its
 * release. The fixture installs an engine adapter, and placing a visible part makes it ask that
 * adapter for an effect, which then runs in the global effect list. Later placements hand the
 * position on to the effect. A finished effect leaves the list but lives on until its part lets go
 * of it. The adapter has to be installed before a part is placed.
 */
#include "effect/engine/figure_effect_engine.h"

#include <gtest/gtest.h>

#include <bit>

#include "effect/engine/effect_list.h"
#include "figure/effect_part.h"

namespace {

using vessik::puppet::effect_start_t;
using vessik::puppet::effect_t;

// An effect that runs for half a second and notes what its holder hands it.
class HalfSecondEffect final : public CEffect {
public:
    // Mode 0 means the constructor does not put the effect in the list; that happens on the way to
    // the part. Layer 7 differs from the figure layer 2, so the tests can tell which of the two
    // was used.
    HalfSecondEffect() : CEffect(7, 1, 1, 0, 0) {}
    void SetPosition(const float* at) override { x = at[0]; }
    void SetParam1(std::uint32_t value) override { param = value; }
    bool Update(double) override { return time < 0.5; }
    float x = 0;
    std::uint32_t param = 0;
};

// The engine adapter with number 1 building the half-second effect (the
// wired rows build effects of their own families).
class OneNumberEngine final : public figure_effect_engine_t {
public:
    CEffect* CreateEffectById(const effect_start_t& start) override {
        // Numbers other than 1 take the ordinary route, which the last test needs.
        if (start.number != 1) return figure_effect_engine_t::CreateEffectById(start);
        return new HalfSecondEffect();
    }
};

class FigureEffectEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_effect_list_for_testing();
        vessik::puppet::set_effect_engine(&engine_);
    }
    void TearDown() override {
        // The engine is held by pointer and dies with the fixture, so it is taken out before that.
        vessik::puppet::set_effect_engine(nullptr);
        reset_effect_list_for_testing();
    }
    static void place(effect_t& part, float x, std::uint32_t alpha) {
        // The alpha goes into the top byte of a white colour; 0 there hides the part.
        part.place(nullptr, {x, 0, 0}, {2.0f, 2.0f, 1}, 0, 0, 0, (alpha << 24) | 0xFFFFFFu);
    }
    static void frame(double dt) { UpdateAllEffects(dt); }
    static bool listed(const CEffect* effect) {
        for (const CEffect* entry : g_effects)
            if (entry == effect) return true;
        return false;
    }

    OneNumberEngine engine_;
};

TEST_F(FigureEffectEngineTest, APartStartsKeepsAndReleasesAnEngineEffect) {
    effect_t part(1, /*own_layer=*/false, 0, 0, 0);
    place(part, 3.0f, 0xFF);
    auto* effect = dynamic_cast<HalfSecondEffect*>(part.effect());
    ASSERT_NE(effect, nullptr);
    const std::uint64_t serial = effect->serial;
    EXPECT_EQ(effect->layer, 2) << "made under the figure-layer switch";
    EXPECT_EQ(g_effectFigureLayer, 0) << "the switch is restored";
    EXPECT_TRUE(listed(effect));
    EXPECT_EQ(effect->flags & CEffect::kKept, CEffect::kKept);
    EXPECT_EQ(effect->x, 3.0f);
    // The scale arrives as the bit pattern of a float and not as the whole number 2.
    EXPECT_EQ(effect->param, std::bit_cast<std::uint32_t>(2.0f));

    // The first update counts as time 0 whatever the step, so an empty frame comes first. The next
    // one brings the time to 0.6, past the half second.
    frame(0);
    frame(0.6);
    EXPECT_FALSE(listed(effect)) << "finished: it leaves the list";
    EXPECT_EQ(live_effect_serial(effect), serial) << "but the part still holds it";
    place(part, 4.0f, 0xFF);
    EXPECT_EQ(effect->x, 4.0f);

    // Hiding deletes the effect, so from here on the pointer serves only as an address to ask
    // about and must not be followed.
    place(part, 4.0f, 0x00);
    EXPECT_EQ(part.effect(), nullptr);
    EXPECT_FALSE(live_effect_serial(effect).has_value()) << "hiding the figure deletes it";
}

TEST_F(FigureEffectEngineTest, AnEffectOfItsOwnLayerAndOneClearedByTheEngine) {
    effect_t part(1, /*own_layer=*/true, 0, 0, 0);
    place(part, 0, 0xFF);
    ASSERT_NE(part.effect(), nullptr);
    EXPECT_EQ(part.effect()->layer, 7);
    // Clearing deletes effects that are marked as kept too, so the part is left with a pointer to
    // a deleted effect.
    ClearAllEffects();
    place(part, 1.0f, 0xFF);  // must not touch the deleted effect
    EXPECT_EQ(part.effect(), nullptr);
    // A visible placement alone does not start the effect again; the part has to be hidden first
    // and then shown.
    place(part, 1.0f, 0x00);
    place(part, 1.0f, 0xFF);
    EXPECT_NE(part.effect(), nullptr) << "shown again it restarts";
}

TEST_F(FigureEffectEngineTest, NumbersWithoutAHandedBackEffectHoldNothing) {
    for (const std::int32_t number : {0, 106, 730}) {
        effect_t part(number, false, 0, 0, 0);
        place(part, 0, 0xFF);
        EXPECT_EQ(part.effect(), nullptr) << number;
    }
}

}  // namespace
