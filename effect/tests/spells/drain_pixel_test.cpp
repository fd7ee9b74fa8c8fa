// A drain drawn off-screen: its beam lies along the head's path where the
// path projects, in the beam's blue, narrowing towards its older end, and
// the screen above, below and behind it stays dark.
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/spells/drain.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/toolkit/lightning.h"

namespace {

class DrainPixelTest : public effect_testing::EffectPixelTest {
protected:
    static bool Lit(int x, int y) { return (Pixel(x, y) & 0xFFFFFFu) != 0; }
};

// The head leaves (-9, 0, 10) along +x for (9, 0, 10): 3.2 pixels a unit,
// the path on row 32 from column 3. After a quarter second the head has
// passed the centre; its glow square (4.2 units each way, untextured here)
// covers columns 21 and up, and the beam's trail runs left of it.
TEST_F(DrainPixelTest, TheBeamTrailsAlongTheProjectedPathAndNarrowsWithAge) {
    PinRandom(vessik::core::xorshift128_t::seed({5, 3, 5, 3}));
    const float source[3] = {-9, 0, 10};
    const float target[3] = {9, 0, 10};
    const float across[3] = {1, 0, 0};
    new efEffect::CDrain(source, target, across, 1.0f, 1.0, efEffect::CDrain::kBlue, 0, 0);
    UpdateAllEffects(0);
    for (int i = 0; i < 15; ++i) UpdateAllEffects(1.0 / 60);
    // The falling sparks stay in draw group 1; the beam is drawn alone.
    const auto beams = effect_testing::Listed<CEffectBeam>();
    ASSERT_EQ(beams.size(), 1u);
    beams[0]->drawMask = 2;
    ClearAndDrawLayer(5, 2);

    for (const int x : {5, 10, 15, 19}) {
        SCOPED_TRACE(x);
        const std::uint32_t on = Pixel(x, 32);
        EXPECT_GT(int(on & 0xff), int(on >> 16 & 0xff) + 64) << std::hex << on << " blue";
        EXPECT_FALSE(Lit(x, 26)) << "above the beam";
        EXPECT_FALSE(Lit(x, 38)) << "below the beam";
    }
    // Newer trail points are wider than older ones.
    EXPECT_TRUE(Lit(12, 31));
    EXPECT_FALSE(Lit(6, 31));
    EXPECT_FALSE(Lit(1, 32)) << "nothing behind the source";
}

}  // namespace
