// The volume scale and the volume limits.
#include "app/volume_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the mapping from ratios to levels of 0 to 10000 and the limits that lower them.
// AddVolumeLimit returns an id that RemoveVolumeLimit takes back, and the getters apply the lowest
// limit in force for their kind. Limits, music level and id counter are process-wide, so they are
// reset before and after each test.
class VolumeScaleTest : public ::testing::Test {
protected:
    void SetUp() override { reset_volume_scale_for_testing(); }
    void TearDown() override { reset_volume_scale_for_testing(); }
};

TEST_F(VolumeScaleTest, RatioToVolumeMapsLogarithmically) {
    struct Case {
        double ratio;
        std::int32_t volume;
    };
    // The results fit 10000 + 3320 * log10(ratio): 0.1 gives 6680 and 0.01 gives 3360. 0.0001
    // would give -3280 and is held at 0, as is NaN.
    const Case cases[] = {
        {0.5, 9001},  {0.01, 3360}, {0.0001, 0},
        {1.5, 10000}, {1.0, 10000}, {0.0, 0},
        {-0.2, 0},    {0.1, 6680},  {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RatioToVolume(c.ratio), c.volume) << c.ratio;
}

TEST_F(VolumeScaleTest, WithoutLimitsVolumesPassUnchanged) {
    effective_volumes().music = 4321;
    EXPECT_EQ(ScaleSoundVolume(7000), 7000);
    EXPECT_EQ(GetMusicVolume(), 4321);
    EXPECT_EQ(UpdateVolumeLimits().music_limited, false);
    EXPECT_EQ(UpdateVolumeLimits().sound_limited, false);
}

TEST_F(VolumeScaleTest, SoundLimitScalesSoundsOnly) {
    effective_volumes().music = 8000;
    const std::int32_t id = AddVolumeLimit(0.5, /*music=*/false, /*sound=*/true);
    // Sounds are limited on the logarithmic scale, so half leaves 9001 and not 5000.
    EXPECT_EQ(ScaleSoundVolume(10000), 9001);
    EXPECT_EQ(ScaleSoundVolume(0), 0);
    EXPECT_EQ(GetMusicVolume(), 8000);
    RemoveVolumeLimit(id);
    EXPECT_EQ(ScaleSoundVolume(10000), 10000);
}

TEST_F(VolumeScaleTest, LowestMusicLimitWinsUntilRemoved) {
    effective_volumes().music = 10000;
    const std::int32_t low = AddVolumeLimit(0.3, /*music=*/true, /*sound=*/false);
    AddVolumeLimit(0.6, /*music=*/true, /*sound=*/false);
    // Music is limited linearly: 10000 * 0.3.
    EXPECT_EQ(GetMusicVolume(), 3000);
    RemoveVolumeLimit(low);
    EXPECT_EQ(GetMusicVolume(), 6000);
    EXPECT_TRUE(UpdateVolumeLimits().music_limited);
    EXPECT_FALSE(UpdateVolumeLimits().sound_limited);
}

TEST_F(VolumeScaleTest, LevelsAreClampedAndNaNIsRefused) {
    effective_volumes().music = 10000;
    // Id 0 means that no limit was added.
    EXPECT_EQ(AddVolumeLimit(std::numeric_limits<double>::quiet_NaN(), true, true), 0);
    EXPECT_FALSE(UpdateVolumeLimits().music_limited);
    AddVolumeLimit(-3.0, /*music=*/true, /*sound=*/false);
    EXPECT_EQ(GetMusicVolume(), 0);
    AddVolumeLimit(7.0, /*music=*/false, /*sound=*/true);  // clamped to 1: no limit
    EXPECT_FALSE(UpdateVolumeLimits().sound_limited);
}

TEST_F(VolumeScaleTest, IdsSkipZeroWhenTheCounterWraps) {
    // The counter steps to -1, then passes over 0 to 1, because 0 marks a refusal.
    set_volume_limit_counter_for_testing(-2);
    EXPECT_EQ(AddVolumeLimit(0.5, true, true), -1);
    EXPECT_EQ(AddVolumeLimit(0.5, true, true), 1);
    EXPECT_EQ(AddVolumeLimit(0.5, true, true), 2);
}

}  // namespace
