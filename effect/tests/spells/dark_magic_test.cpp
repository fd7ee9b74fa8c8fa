// Dark magic and the fatal hit: the burst's parts by form, the black holes'
// disc facing the camera, the fatal hit's alpha steps and its three strikes.
#include "effect/spells/dark_magic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/spells/vortex_orbs.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CBlackHole;
using efEffect::CDarkMagic;
using efEffect::CFatalHit;
using effect_testing::Listed;
using effect_testing::Particles;

// Checks two effects by running them on the engine's clock and examining what they leave in the
// global effect list. CDarkMagic gathers for a while, then ends in a burst that makes black holes
// and a ring. SpawnFatalHit makes stars and glows at once and starts a CFatalHit, which adds
// slashes as its time passes. Particles carry no label, so the tests tell them apart by colour,
// life, target size or curve. The sound throttle and the camera are shared state, which the
// fixture sets before each test.
constexpr float kAt[3] = {1, 2, 3};

class DarkMagicTest : public effect_testing::PinnedEffectTest {
protected:
    DarkMagicTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    void SetUp() override {
        // The base is set up first and torn down last, so the camera direction and the cleared
        // throttle set here are what the test starts with.
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
        EffectCamera().viewDir = {0, 0, 1};
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    // Returns the names without their times, as a set, so the comparison ignores the order in
    // which the sounds were started.
    static std::set<std::string> Sounds() {
        std::set<std::string> names;
        for (const auto& [name, when] : g_soundThrottle) names.insert(name);
        return names;
    }
    static void Build(std::int32_t id, float scale) {
        EffectRequest request;
        request.id = id;
        std::copy_n(kAt, 3, request.position.begin());
        request.scale = scale;
        CreateEffectById(request);
    }
};

// Each form's burst: the ring and the large hole always, the small holes
// by count, and the sounds the flags add.
TEST_F(DarkMagicTest, BurstFormsByNumber) {
    struct Case {
        std::int32_t id;
        std::size_t holes;
        std::set<std::string> sounds;
    };
    // Sounds of the burst frame (the gathering's have left the repeat block).
    const std::set<std::string> plain = {"ef098", "ef153", "ef073"};
    // The set is taken by value, so each case extends its own copy and plain stays as it is.
    auto with = [](std::set<std::string> a, std::initializer_list<const char*> more) {
        for (const char* m : more) a.insert(m);
        return a;
    };
    for (const Case& c :
         {Case{345, 0, plain}, Case{346, 16, with(plain, {"ef931", "ef077b"})},
          Case{459, 16, with(plain, {"ef931", "ef077b"})},
          Case{347, 20, with(plain, {"ef931", "ef077b", "ef044", "ef082", "ef147"})}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        Build(c.id, 2);
        ASSERT_EQ(Listed<CDarkMagic>().size(), 1u);
        // The dispatched size is 2.5 times the request's scale: 2 gives 5.
        EXPECT_FLOAT_EQ(Listed<CDarkMagic>()[0]->size, 5);
        UpdateAllEffects(0);
        // The burst is due at 1 s. This frame stops at 0.99 s, with nothing burst yet, and the
        // next one reaches 1.01 s.
        UpdateAllEffects(0.99);
        EXPECT_TRUE(Listed<CBlackHole>().empty());
        // Layer 5 holds other particles as well, so the ring is recognised by its exact colour.
        auto rings = [] {
            std::size_t n = 0;
            for (CBillboard* b : Particles(5))
                if (b->param.colour == 0xa0643296) ++n;
            return n;
        };
        EXPECT_EQ(rings(), 0u);
        // Without this the set would also hold names recorded during the gathering, and the
        // comparison with the burst's own sounds would fail.
        g_soundThrottle.clear();
        UpdateAllEffects(0.02);
        EXPECT_TRUE(Listed<CDarkMagic>().empty());
        // The extra one is the large hole, which is there even when the count of small holes is 0.
        EXPECT_EQ(Listed<CBlackHole>().size(), c.holes + 1);
        EXPECT_EQ(rings(), 1u);
        EXPECT_EQ(Sounds(), c.sounds);
    }
}

TEST_F(DarkMagicTest, SmallHolesFillADiscFacingTheCamera) {
    // Here the burst comes after 0.5 s, the size is 2 and 16 small holes are asked for.
    new CDarkMagic(kAt, 0, 16, 0, 0.5, 2);
    UpdateAllEffects(0);
    UpdateAllEffects(0.5);
    const std::vector<CBlackHole*> holes = Listed<CBlackHole>();
    ASSERT_EQ(holes.size(), 17u);
    std::size_t small = 0;
    for (CBlackHole* h : holes) {
        // The fixture's view direction is +z, so a disc facing the camera lies in the plane z = 3
        // and its radius is measured in x and y alone.
        const float dx = h->position[0] - kAt[0];
        const float dy = h->position[1] - kAt[1];
        EXPECT_NEAR(h->position[2], kAt[2], 1e-5);  // across the view direction
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 2 + 1e-5);
        // Life tells the two kinds apart: 1 s for a small hole, 2 s for the large one.
        if (h->duration == 1.0) {
            EXPECT_GE(h->size, 0.6f);
            EXPECT_LT(h->size, 0.8f);
            ++small;
        } else {
            EXPECT_EQ(h->duration, 2.0);
            EXPECT_FLOAT_EQ(h->size, 2);
        }
    }
    EXPECT_EQ(small, 16u);
}

// Stars take 4/5 and slashes 3/5 of the alpha, the glow half of it, in
// whole steps.
TEST_F(DarkMagicTest, FatalHitAlphaSteps) {
    struct Case {
        // The division by 5 comes before the multiplication. For 200 that is 40, then 160 for the
        // stars and 120 for the slashes; for 4 it is 0, so both vanish while the glow keeps 2.
        std::uint32_t alpha, glow, star, slash;
    };
    for (const Case c :
         {Case{0xc8, 0x64, 0xa0, 0x78}, Case{4, 2, 0, 0}, Case{0xff, 0x7f, 0xcc, 0x99}}) {
        SCOPED_TRACE(c.alpha);
        reset_effect_list_for_testing();
        SpawnFatalHit(kAt, c.alpha << 24 | 0xc83232, 1, 0x80102030);
        std::size_t stars = 0, glows = 0;
        for (CBillboard* b : Particles(5)) {
            // Stars share their red, green and blue with the glows, so they must be matched first
            // by life and target size, or they would be counted as glows.
            if (b->life == 0.2 && b->sizeChannel.argA[0] == 1.6f) {
                ++stars;
                EXPECT_EQ(b->param.colour, c.star << 24 | 0xc83232);
            } else if ((b->param.colour & 0xffffff) == 0xc83232) {
                ++glows;
                EXPECT_EQ(b->param.colour >> 24, c.glow);
            }
        }
        EXPECT_EQ(stars, 2u);
        EXPECT_EQ(glows, 2u);
        ASSERT_EQ(Listed<CFatalHit>().size(), 1u);
        // No slash exists yet; the alpha for them waits in the CFatalHit that will make them.
        EXPECT_EQ(Listed<CFatalHit>()[0]->colour, c.slash << 24 | 0xc83232);
        EXPECT_FLOAT_EQ(Listed<CFatalHit>()[0]->length, 6);
    }
}

// Strikes at 0.04, 0.08 and 0.12 s, two slashes each; a long frame strikes
// several times and the third ends it.
TEST_F(DarkMagicTest, FatalHitStrikesThreeTimes) {
    struct Case {
        std::vector<double> frames;
        std::size_t slashes;
        bool alive;
    };
    // The cases stop between strikes: 0.05 s is past one and 0.09 s past two, whether reached in
    // one frame or in two. A frame of 1 s still gives six slashes, not more.
    for (const Case& c : {Case{{0.03}, 0, true}, Case{{0.05}, 2, true}, Case{{0.05, 0.04}, 4, true},
                          Case{{0.09}, 4, true}, Case{{0.13}, 6, false}, Case{{1.0}, 6, false}}) {
        reset_effect_list_for_testing();
        new CFatalHit(kAt, 6, 0x78c83232, -0.1f, 1);
        UpdateAllEffects(0);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        const std::vector<CBillboard*> slashes = Particles(5);
        EXPECT_EQ(slashes.size(), c.slashes) << c.frames.back();
        EXPECT_EQ(Listed<CFatalHit>().size(), c.alive ? 1u : 0u) << c.frames.back();
        for (CBillboard* s : slashes) {
            EXPECT_FLOAT_EQ(s->param.halfSize[1], 0.3f);
            EXPECT_FLOAT_EQ(s->sizeChannel.argA[0], 6);
        }
    }
}

TEST_F(DarkMagicTest, FatalHitNumbersAndDarkBurst) {
    Build(330, 1);
    EXPECT_EQ(Listed<CFatalHit>().size(), 1u);
    reset_effect_list_for_testing();
    // This number starts the same fatal hit and adds a thunder ball.
    Build(394, 1);
    EXPECT_EQ(Listed<CFatalHit>().size(), 1u);
    EXPECT_EQ(Listed<CThunderBall>().size(), 1u);
    reset_effect_list_for_testing();
    Build(676, 1);
    std::size_t balls = 0;
    // Colour, life and both curves together single out the burst's balls from anything else in the
    // layer.
    for (CBillboard* b : Particles(5))
        if (b->param.colour == 0xc8643296 && b->life == 0.4 && b->sizeChannel.curve == &EaseSqrt &&
            b->positionChannel.curve == &EaseLinear)
            ++balls;
    EXPECT_EQ(balls, 32u);
}

}  // namespace
