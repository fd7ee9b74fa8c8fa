// Explosion sheets, rubble bursts and fire hits: the sheet's last cell at
// the end of life, a held-back start, rubble counts and alphas, and what
// the big and the small fire hit are made of.
#include "effect/fire/fire_hits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/explosion.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Particles;

constexpr float kAt[3] = {0, 0, 10};
// The left, top, right and bottom edges of cell 15 in a sheet of 4 by 4: column 3 and row 3 both
// begin at 0.75.
constexpr std::array<float, 4> kLastCell = {0.75f, 0.75f, 1, 1};

// Gathers the sheets from both layers they may be on. Other particles there are passed over by the
// cast.
std::vector<CBBSprite*> Sprites() {
    std::vector<CBBSprite*> out;
    for (std::int32_t layer : {2, 5})
        for (CBillboard* particle : Particles(layer))
            if (auto* sprite = dynamic_cast<CBBSprite*>(particle)) out.push_back(sprite);
    return out;
}

class FireHitsTest : public effect_testing::PinnedEffectTest {
protected:
    FireHitsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({6, 2, 8, 3})) {}
};

TEST_F(FireHitsTest, BothSheetsPlayOnceOverTheirLifeAfterAnyHeldBackStart) {
    // A negative start holds the sheets back by that many seconds; once it has run out, both cases
    // must go through the same cells.
    for (const double start : {0.0, -0.5}) {
        SCOPED_TRACE(start);
        reset_effect_list_for_testing();
        SpawnExplosionSprites(kAt, 1, 0.8, 3, start);
        ASSERT_EQ(Sprites().size(), 2u);
        UpdateAllEffects(0);
        if (start < 0) {
            // Brings the clock from -0.5 to -0.05, still before the start; the next 0.05 s brings
            // it to zero.
            UpdateAllEffects(0.45);
            for (CBBSprite* sprite : Sprites()) EXPECT_LT(sprite->time, 0);
            UpdateAllEffects(0.05);
        }
        // Half of 16 cells is cell 8, the first in the third row, so its corner is at 0 across and
        // 0.5 down.
        UpdateAllEffects(0.4);  // half the life: cell 8 of 16
        for (CBBSprite* sprite : Sprites()) {
            EXPECT_FLOAT_EQ(sprite->uvRect[0], 0);
            EXPECT_FLOAT_EQ(sprite->uvRect[1], 0.5f);
        }
        // 0.7999 of 0.8 s is 15.998 cells, which must still show cell 15. Stopping just short of
        // the end keeps the sprites alive to be looked at.
        UpdateAllEffects(0.3999);
        const std::vector<CBBSprite*> sprites = Sprites();
        // Without this check the loop below would pass on an empty list.
        ASSERT_EQ(sprites.size(), 2u);
        for (CBBSprite* sprite : sprites) EXPECT_EQ(sprite->uvRect, kLastCell);
    }
}

TEST_F(FireHitsTest, RubbleComesInItsCountWithAlphaNeverAboveFull) {
    struct Case {
        std::int32_t count;
        std::uint32_t colour;
    };
    // A count of zero must make no pieces. The two alphas test the upper limit from both sides:
    // 255 would go beyond full when raised, 128 has room.
    for (const Case& c : {Case{0, 0xffc86432}, Case{40, 0xffc86432}, Case{40, 0x80c86432}}) {
        SCOPED_TRACE(c.count);
        reset_effect_list_for_testing();
        SpawnRubbleBurst("stone_01", kAt, 2, 5, 1, c.colour, 2, c.count, 1, 0);
        const std::vector<CBillboard*> pieces = Particles(2);
        ASSERT_EQ(pieces.size(), std::size_t(c.count));
        const std::uint32_t alpha = c.colour >> 24;
        for (CBillboard* piece : pieces) {
            const std::uint32_t a = piece->param.colour >> 24;
            // Each piece varies its alpha by up to 30 percent either way. For 128 that allows 89
            // to 167, the added 1 leaving room for rounding; for 255 it allows 178 up to the limit
            // of 255. The other three colour bytes must stay as given.
            EXPECT_GE(a, alpha * 7 / 10);
            EXPECT_LE(a, std::min<std::uint32_t>(255, alpha * 13 / 10 + 1));
            EXPECT_EQ(piece->param.colour & 0xffffff, 0xc86432u);
        }
    }
}

// Stones go to layer 2 and the explosion is an effect; embers are the
// layer-5 balls in the fire's colour, the glow ring the 0x64c89664 pop.
TEST_F(FireHitsTest, TheBigHitThrowsStonesAndExplodesTheSmallOneSendsEmbersAndAGlow) {
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big);
        reset_effect_list_for_testing();
        // Nothing is updated after this call, so the particles are examined with the colours they
        // were created with.
        SpawnFireHit(kAt, big, 0.5, 2, 9, 1);
        std::size_t explosions = 0;
        for (CEffect* effect : g_effects)
            explosions += dynamic_cast<efEffect::CExplode*>(effect) != nullptr;
        std::size_t embers = 0, glows = 0;
        // Embers and glow share layer 5 and are told apart by colour. An ember also needs an alpha
        // of at least 140, while the glow's must be exactly 0x64, which is 100.
        for (CBillboard* particle : Particles(5)) {
            const std::uint32_t colour = particle->param.colour;
            embers += (colour & 0xffffff) == 0xc86432 && colour >> 24 >= 140;
            glows += (colour & 0xffffff) == 0xc89664 && colour >> 24 == 0x64;
        }
        // The two kinds of hit exclude each other's parts: 16 stones and one explosion for the big
        // one, 8 embers and one glow for the small one.
        EXPECT_EQ(Particles(2).size(), big ? 16u : 0u);
        EXPECT_EQ(explosions, big ? 1u : 0u);
        EXPECT_EQ(embers, big ? 0u : 8u);
        EXPECT_EQ(glows, big ? 0u : 1u);
        EXPECT_GT(AllParticles(), 0u);
    }
}

}  // namespace
