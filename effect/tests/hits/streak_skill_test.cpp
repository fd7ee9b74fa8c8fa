// The flash lines: their ticks and their end, the shape of one line, the
// default sizes of the strikes, the yellow scheme and the rows that start
// them.
#include "effect/hits/streak_skill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CStreakSkill1;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};

// Layer-5 particles by start colour, life and the final size of their size
// channel (0 for any).
std::vector<CBillboard*> Parts(std::uint32_t colour, double life, float grow = 0) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->param.colour == colour && b->life == life &&
            (grow == 0 || b->sizeChannel.argA[0] == grow))
            out.push_back(b);
    return out;
}

class StreakSkillTest : public effect_testing::PinnedEffectTest {
protected:
    StreakSkillTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 1, 4, 2})) {}
    static void Run(const std::vector<double>& frames) {
        UpdateAllEffects(0);
        for (const double dt : frames) UpdateAllEffects(dt);
    }
    static CEffect* Start(std::int32_t id, float scale) {
        return CreateEffectById(MakeEffectRequest(id, kAt, scale, nullptr));
    }
};

TEST_F(StreakSkillTest, LinesComeEveryFourHundredthsAndTheThirdEndsTheEffect) {
    struct Case {
        std::vector<double> frames;
        std::size_t lines;
        bool alive;
    };
    const Case cases[] = {
        {{}, 0, true},                   // the first update makes nothing
        {{0.039}, 0, true},              //
        {{0.04}, 1, true},               //
        {{0.04, 0.04}, 2, true},         //
        {{0.04, 0.04, 0.04}, 3, false},  // ends with its third line
        {{0.1}, 2, true},                // one update crossing two ticks
        {{0.1, 0.1}, 3, false},          // crossing three more: one still missing
        {{0.5}, 3, false},               // a long frame makes no more than three
        {{0.02, 0.02, 0.02, 0.02, 0.04}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames.size() << " frames, " << c.lines);
        reset_effect_list_for_testing();
        new CStreakSkill1(kAt, 20, 0x78c85032, 0.3f);
        Run(c.frames);
        EXPECT_EQ(Particles(5).size(), c.lines);
        EXPECT_EQ(Listed<CStreakSkill1>().size(), c.alive ? 1u : 0u);
    }
}

TEST_F(StreakSkillTest, ALineCollapsesFromAnUprightSliverIntoAFlatStreak) {
    new CStreakSkill1(kAt, 20, 0x78c85032, 0.3f);
    Run({0.04});
    const std::vector<CBillboard*> lines = Particles(5);
    ASSERT_EQ(lines.size(), 1u);
    const CBillboard& line = *lines[0];
    EXPECT_EQ(line.life, 0.2);
    EXPECT_EQ(line.param.position, (std::array<float, 3>{1, 2, 10}));
    EXPECT_EQ(line.param.halfSize, (std::array<float, 2>{0, 3}));
    EXPECT_FLOAT_EQ(line.param.angle, 0.3f);
    EXPECT_EQ(line.param.colour, 0x78c85032u);
    EXPECT_EQ(line.sizeChannel.argA[0], 20);
    EXPECT_EQ(line.sizeChannel.argA[1], 0);
    EXPECT_EQ(line.zEnable, 0);
}

TEST_F(StreakSkillTest, EveryRowMakesTheLinesOfItsScheme) {
    struct Case {
        std::int32_t id;
        float width;
        std::uint32_t colour;
        float angle;
    };
    const Case cases[] = {
        {541, 70, 0x786464c8, -0.1f}, {542, 70, 0x786464c8, 1.4f},  {543, 40, 0x78c85032, -0.1f},
        {627, 40, 0x78969632, -0.1f}, {547, 80, 0x78c85032, -0.1f}, {628, 80, 0x78969632, -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(Start(c.id, 3), nullptr);
        const std::vector<CStreakSkill1*> made = Listed<CStreakSkill1>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->width, c.width);
        EXPECT_EQ(made[0]->colour, c.colour);
        EXPECT_FLOAT_EQ(made[0]->angle, c.angle);
        EXPECT_EQ(made[0]->position, (std::array<float, 3>{1, 2, 10}));
    }
}

TEST_F(StreakSkillTest, OnlyAScaleOfExactlyZeroTakesTheDefaultSize) {
    struct Case {
        std::int32_t id;
        float scale;
        float size;
    };
    const Case cases[] = {{543, 0, 6},  {543, 0.001f, 0.001f}, {543, 2, 2},
                          {547, 0, 12}, {547, 0.001f, 0.001f}, {547, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.scale);
        reset_effect_list_for_testing();
        Start(c.id, c.scale);
        // The orange frame's three purple puffs grow to 1.5 x the size.
        EXPECT_EQ(Parts(0x64c86496, 0.3, 1.5f * c.size).size(), 3u);
        if (c.id == 547) {
            EXPECT_EQ(Parts(0x64ffffff, 0.4, 4 * c.size).size(), 1u) << "the white puff";
            EXPECT_EQ(Parts(0x64c85032, 0.4, 2 * c.size).size(), 2u) << "the two rings";
        }
    }
}

TEST_F(StreakSkillTest, YellowSwapsTheOrangeFrameForAHalfSizeHeavyWeaponHit) {
    const float scale = 4;
    for (const bool yellow : {false, true}) {
        SCOPED_TRACE(yellow);
        reset_effect_list_for_testing();
        ResetEffectSounds();
        Start(yellow ? 627 : 543, scale);
        // The frame: purple puffs, ball sparks and red arc sparks, or none.
        EXPECT_EQ(Parts(0x64c86496, 0.3).size(), yellow ? 0u : 3u);
        std::size_t frameSparks = 0;
        for (CBillboard* b : Particles(5))
            if (b->param.colour == 0x8cc86496 || (b->param.colour & 0xffffff) == 0xc83232)
                ++frameSparks;
        EXPECT_EQ(frameSparks > 0, !yellow);
        // The heavy weapon hit: its blow and ring sounds and its white
        // screen puff of 4 x its size.
        for (const char* sound : {"ef909", "ef933", "ef082"})
            EXPECT_EQ(g_soundThrottle.contains(sound), yellow) << sound;
        EXPECT_EQ(Parts(0x64ffffff, 0.4, 4 * 0.5f * scale).size(), yellow ? 1u : 0u);
        // The glitter shell stays and only changes colour.
        EXPECT_EQ(Parts(0xc8c85032, 0.4).size(), yellow ? 0u : 32u);
        EXPECT_EQ(Parts(0xc8969632, 0.4).size(), yellow ? 32u : 0u);
    }
}

TEST_F(StreakSkillTest, SlashAndSparkStrikeMakeTheirOwnParts) {
    Start(541, 1);
    // Two blue flashes growing to 12, the second 0.05 s late.
    const std::vector<CBillboard*> flashes = Parts(0xa06464c8, 0.2, 12);
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0]->time, 0);
    EXPECT_NEAR(flashes[1]->time, -0.05, 1e-12);

    reset_effect_list_for_testing();
    ResetEffectSounds();
    Start(547, 1);
    std::size_t white = 0;
    for (CBillboard* b : Particles(5))
        if ((b->param.colour & 0xffffff) == 0xffffff && b->life >= 0.4 && b->life < 0.5 &&
            b->anchorChannel.argA[1] >= 2.7f)
            ++white;
    EXPECT_EQ(white, 24u) << "the white spark streaks";
    for (const char* sound : {"ef061", "sb006"}) EXPECT_TRUE(g_soundThrottle.contains(sound));
}

}  // namespace
