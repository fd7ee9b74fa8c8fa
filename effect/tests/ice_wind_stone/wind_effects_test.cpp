// The wind spells: the standing tornado's swirl clock and end, the sweeping
// tornado's carrier and rectangle, and the sonic blast's rings and pulses.
#include "effect/ice_wind_stone/wind_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CMoveTornado;
using efEffect::CTornado;
using efEffect::CWindSonic;
using effect_testing::Particles;

// Creates the wind effects directly with new, steps them with UpdateAllEffects in frames of chosen
// length and checks the particles and state they leave. A new effect enters g_effects by itself,
// so Find can fetch it there, and one that has ended is gone from the list. The tests therefore
// look the effect up again after a frame that may have ended it, and use no older pointer. The
// cases of a test share that list, so each case empties it first.
constexpr float kAt[3] = {1, 2, 10};

// Gives the first match in list order, or null when none is left, which the tests read as the
// effect having ended.
template <typename Effect>
Effect* Find() {
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<Effect*>(effect)) return found;
    return nullptr;
}

// Swirls are world-space quads; the tornado's centre rings are billboards.
std::size_t Swirls(std::int32_t layer) {
    std::size_t count = 0;
    for (CBillboard* particle : Particles(layer))
        if (dynamic_cast<CPrimitive*>(particle) != nullptr) ++count;
    return count;
}

class WindEffectsTest : public effect_testing::PinnedEffectTest {
protected:
    WindEffectsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 6, 7, 8})) {}
};

TEST_F(WindEffectsTest, ATornadoMakesFiveSwirlsPerTickUpToSixPerUnitOfHeight) {
    struct Case {
        float height;
        std::size_t swirls;  // after one 0.1 s frame: 7 ticks of 0.02 / 1.5 s
    };
    // The cap is cut to a whole number: height 5 allows 30 swirls, fewer than the 7 x 5 = 35 its
    // ticks would make, and height 0.1 allows 0.6, so none. At height 36 the cap of 216 is still
    // far off.
    for (const Case& c : {Case{36, 35}, Case{5, 30}, Case{0.1f, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.height);
        reset_effect_list_for_testing();
        new CTornado(kAt, 10.8f, c.height);
        UpdateAllEffects(0);
        UpdateAllEffects(0.1);
        EXPECT_EQ(Swirls(2), c.swirls);
        EXPECT_EQ(Particles(2).size(), c.swirls);
        UpdateAllEffects(0.05);  // the first centre ring at 0.2 / 1.5 s
        // The taller tornado adds more swirls in this frame, so they are subtracted to leave the
        // ring. It is due at 0.133 s, between the checks at 0.1 s and 0.15 s, and comes even
        // without any swirls.
        EXPECT_EQ(Particles(2).size() - Swirls(2), 1u);
    }
}

TEST_F(WindEffectsTest, ATornadoEndsOnceAllSwirlsAreOutAndTwoThirdsOfASecondPassed) {
    for (const float height : {0.0f, 0.1f, 36.0f}) {
        SCOPED_TRACE(height);
        reset_effect_list_for_testing();
        new CTornado(kAt, 10.8f, height);
        UpdateAllEffects(0);
        // 66 frames reach 0.66 s, just short of 0.667 s. Height 36 needs 216 / 5, so 44 ticks or
        // about 0.59 s; the time limit thus decides the end in all three cases.
        for (int i = 0; i < 66; ++i) UpdateAllEffects(0.01);
        ASSERT_NE(Find<CTornado>(), nullptr);
        EXPECT_EQ(Find<CTornado>()->emitted, Find<CTornado>()->total);
        UpdateAllEffects(0.01);
        EXPECT_EQ(Find<CTornado>(), nullptr);
    }
}

TEST_F(WindEffectsTest, AMovingTornadoCarriesItsRectangleAlongXForFifteenUnits) {
    struct Case {
        float direction;
        double speed;
        double life;
        float travelAtHalf;
    };
    // The life is 15 units divided by the speed, so 10 gives 1.5 s. Direction 0 stays in place but
    // still lives its 3 s.
    const Case cases[] = {
        {1, 5, 3, 7.5f},
        {0, 5, 3, 0},
        {-1, 10, 1.5, -7.5f},
        {1, 0, 3, 7.5f},  // no speed: the dispatcher's 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        SCOPED_TRACE(c.speed);
        reset_effect_list_for_testing();
        new CMoveTornado(kAt, c.direction, 2, c.speed, 0);
        // The constructor makes all the swirls, before any update has run.
        EXPECT_EQ(Swirls(2), 120u);
        UpdateAllEffects(0);
        UpdateAllEffects(c.life / 2);
        auto* tornado = Find<CMoveTornado>();
        ASSERT_NE(tornado, nullptr);
        EXPECT_NEAR(tornado->carrier->position[0], kAt[0] + c.travelAtHalf, 1e-4);
        EXPECT_FLOAT_EQ(tornado->carrier->position[2], kAt[2] - 1);

        float full[4];
        tornado->carrier->GetRect(full);
        // Both rectangles are read after the same frame, so they belong to one carrier position. A
        // full width of 10 would leave 6 in the record.
        std::vector<SEffectRect> records;
        tornado->CollectRecords(records);
        ASSERT_EQ(records.size(), 1u);
        const float w = full[2] - full[0], h = full[3] - full[1];
        EXPECT_NEAR(records[0].x0, full[0] + 0.2f * w, 1e-4);
        EXPECT_NEAR(records[0].x1, full[2] - 0.2f * w, 1e-4);
        EXPECT_NEAR(records[0].y0, full[1] + 0.2f * h, 1e-4);
        EXPECT_NEAR(records[0].y1, full[3] - 0.2f * h, 1e-4);

        UpdateAllEffects(c.life / 2 - 0.01);
        EXPECT_NE(Find<CMoveTornado>(), nullptr);
        UpdateAllEffects(0.02);
        EXPECT_EQ(Find<CMoveTornado>(), nullptr);
    }
}

// Rings close in for 0.3 s (24, one per 0.015 s), a burst, then pulses at
// 0.4, 0.6 and 0.8 s, the last ending the blast. "ef044" marks the strong
// kind's pulses; a fresh play shows as the name coming back to the block.
TEST_F(WindEffectsTest, ASonicBlastChargesAndPulsesThreeTimesWhateverItsAlpha) {
    struct Case {
        bool strong;
        float alpha;
        int extraPlays;
    };
    for (const Case& c : {Case{true, 1, 3}, Case{false, 1, 0}, Case{true, 0, 3}}) {
        SCOPED_TRACE(c.strong);
        SCOPED_TRACE(c.alpha);
        reset_effect_list_for_testing();
        new CWindSonic(kAt, c.strong, c.alpha, 0, 2);
        UpdateAllEffects(0);
        int plays = 0, pulsesSeen = 0;
        bool was = false;
        double endedAt = -1;
        for (int frame = 1; frame <= 100; ++frame) {
            UpdateAllEffects(0.01);
            // Sampled before the lookup below, because the third pulse ends the blast in its own
            // frame and its play would be missed after the break. Counting the change from absent
            // to present takes a name that stays for several frames once.
            const bool is = g_soundThrottle.contains("ef044");
            if (is && !was) ++plays;
            was = is;
            auto* blast = Find<CWindSonic>();
            if (blast == nullptr) {
                endedAt = frame * 0.01;
                break;
            }
            // The counter runs one ahead of the pulses fired.
            pulsesSeen = blast->pulses - 1;
            // 0.29 s holds 19 whole steps of 0.015 s, and the burst at 0.3 s is still to come.
            if (frame == 29) {
                EXPECT_EQ(blast->ringsEmitted, 19);
                for (CBillboard* ring : Particles(5)) {
                    EXPECT_EQ(ring->param.colour >> 24, c.alpha == 0 ? 0u : 200u);
                }
            }
            if (frame == 40) {
                EXPECT_EQ(blast->ringsEmitted, 24);
            }
        }
        EXPECT_EQ(pulsesSeen, 2);  // the third ends it
        // Summed steps of 0.01 may fall a hair short of 0.8, so the end may come one frame late. A
        // blast that never ends leaves -1 and fails here.
        EXPECT_NEAR(endedAt, 0.8, 0.011);
        EXPECT_EQ(plays, c.extraPlays);
    }
}

}  // namespace
