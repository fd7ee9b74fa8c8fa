// Sound recipes rendered in order; bad recipes name their line.
#include <gtest/gtest.h>

#include "tools/sound_recipe.h"

namespace {

using tools::RenderSoundRecipe;

// Renders sound recipes from text and checks the samples and the error messages. Settings such as
// wave and volume hold for the sounds below them until changed, and each sound is appended to the
// same sample list. The rate must therefore be set before the first sound.
TEST(SoundRecipe, SoundsFollowOneAnotherWithTheSettingsAbove) {
    std::string error;
    const auto sound = RenderSoundRecipe(
        "rate 8000\n"
        "# a square burst, a rest, then a quieter sine\n"
        "wave square\n"
        "volume 1\n"
        "tone 2000 1\n"
        "rest 0.5\n"
        "wave sine\n"
        "volume 0.5\n"
        "tone 2000 0.5\n"
        "click 1\n",
        error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->rate, 8000u);
    const std::vector<std::int16_t> start(sound->samples.begin(), sound->samples.begin() + 16);
    // At 8000 samples a second, 1 ms is 8 samples and a 2000 Hz period is 4. The square gives 8
    // samples, the rest 4 zeros and the sine 4, whose peak is 32767 * 0.5 rounded to 16384.
    EXPECT_EQ(start, (std::vector<std::int16_t>{32767, 32767, -32767, -32767, 32767, 32767, -32767,
                                                -32767, 0, 0, 0, 0, 0, 16384, 0, -16384}));
    ASSERT_EQ(sound->samples.size(), 24u);
    // The click fills samples 16 to 23 and starts at once, without a silent first sample.
    EXPECT_NE(sound->samples[16], 0);
}

TEST(SoundRecipe, BadRecipesNameTheirLine) {
    // Recipes without a rate line still reach the later checks, so a default rate applies. With
    // the rate at 8000, 4001 Hz is just over the limit of 4000.
    const std::pair<const char*, const char*> cases[] = {
        {"rate 7999\n", "line 1: expected a whole rate of 8000 to 96000"},
        {"rate 22050.5\n", "line 1: expected a whole rate of 8000 to 96000"},
        {"rest 1\nrate 8000\n", "line 2: the rate comes before any sound"},
        {"volume 1.5\n", "line 1: expected a volume of 0 to 1"},
        {"wave noise\n", "line 1: expected sine, square, triangle or saw"},
        {"envelope 1 1 2 1\n", "line 1: expected attack, decay, sustain 0 to 1 and release"},
        {"envelope 1 1 1\n", "line 1: expected attack, decay, sustain 0 to 1 and release"},
        {"rate 8000\ntone 4001 10\n",
         "line 2: expected frequencies up to half the rate and a length"},
        {"tone 440 10 0\n", "line 1: expected frequencies up to half the rate and a length"},
        {"tone 440 -1\n", "line 1: expected frequencies up to half the rate and a length"},
        {"tone 440\n", "line 1: expected frequencies up to half the rate and a length"},
        {"click 60001\n", "line 1: expected a length"},
        {"rest ten\n", "line 1: expected a length"},
        {"beep 1\n", "line 1: unknown command beep"},
    };
    for (const auto& [recipe, expected] : cases) {
        std::string error;
        EXPECT_FALSE(RenderSoundRecipe(recipe, error)) << recipe;
        EXPECT_EQ(error, expected) << recipe;
    }
}

}  // namespace
