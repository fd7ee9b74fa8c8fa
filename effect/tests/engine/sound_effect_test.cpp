// The effect sounds: the repeat block, the volume formula and the delayed
// one-shot effect, heard through the sound layer's list of playing sounds.
#include "effect/engine/sound_effect.h"

#include "audio_input/tests/audio_fixture.h"

namespace {

// Plays one sound by name through PlaySoundEffect and checks what reaches the sound layer's list.
// Immediate plays show there at once, while delayed ones wait in g_effects until UpdateAllEffects
// has counted their delay down. The effect list is emptied before and after each test, which also
// lifts the repeat block. g_volumePercent is a shared global, so tests that change it put it back
// to 100.
class SoundEffectTest : public audio_test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        reset_effect_list_for_testing();
        WriteSound("sound\\ef051.wav");
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        AudioTest::TearDown();
    }
};

TEST_F(SoundEffectTest, ANamePlaysOnceWithinTheRepeatBlock) {
    EXPECT_GE(PlaySoundEffect("ef051", 100, 0), 0);
    EXPECT_EQ(SoundCount(), 1u);
    EXPECT_EQ(PlaySoundEffect("ef051", 100, 0), 1) << "blocked: nothing plays, still true";
    EXPECT_EQ(SoundCount(), 1u);
    UpdateAllEffects(0.06);
    EXPECT_GE(PlaySoundEffect("ef051", 100, 0), 0);
    EXPECT_EQ(SoundCount(), 2u) << "the block ran out after 0.05 s";
}

TEST_F(SoundEffectTest, TheVolumeIsThePercentOfTheEffectVolume) {
    struct Case {
        std::int32_t percent, effectPercent;
        sound::Long attenuation;
    };
    // Attenuation is hundredths of the percent missing from 100: 50% of 50% is 25%, so (25 - 100)
    // * 100 = -7500. 200% is capped at 0.
    const Case cases[] = {{100, 50, -5000}, {50, 50, -7500}, {200, 100, 0}, {33, 100, -6700}};
    for (const Case& c : cases) {
        // Lifts the repeat block, or the second case would play nothing.
        reset_effect_list_for_testing();
        g_volumePercent = c.effectPercent;
        ASSERT_GE(PlaySoundEffect("ef051", c.percent, 0), 0);
        ASSERT_FALSE(DirectSound::GetSoundList().empty());
        EXPECT_EQ(DirectSound::GetSoundList().back()->volume(), c.attenuation)
            << c.percent << "% of " << c.effectPercent << "%";
    }
    g_volumePercent = 100;
}

TEST_F(SoundEffectTest, NothingPlaysWhenTheEffectVolumeIsZero) {
    g_volumePercent = 0;
    EXPECT_EQ(PlaySoundEffect("ef051", 100, 0), 1);
    g_volumePercent = 100;
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(SoundEffectTest, ADelayedSoundPlaysOnceWhenItsDelayRunsOut) {
    EXPECT_EQ(PlaySoundEffect("ef051", 100, 0.3), 1);
    ASSERT_EQ(g_effects.size(), 1u);
    UpdateAllEffects(0.2);
    EXPECT_EQ(SoundCount(), 0u);
    UpdateAllEffects(0.2);
    EXPECT_EQ(SoundCount(), 1u);
    // The slot stays in the list as null instead of being erased.
    EXPECT_EQ(g_effects[0], nullptr) << "gone after the update it played in";
    UpdateAllEffects(0.2);
    EXPECT_EQ(SoundCount(), 1u);
}

}  // namespace
