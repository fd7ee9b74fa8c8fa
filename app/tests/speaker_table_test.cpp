// Speaker words: volume clamp, switch bits, start-up load.
#include "app/speaker_table.h"

#include <gtest/gtest.h>

#include "core/registry_values.h"

namespace {

class SpeakerTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_registry_values_for_testing();
        reset_speaker_table_for_testing();
    }
    void TearDown() override {
        reset_registry_values_for_testing();
        reset_speaker_table_for_testing();
    }
};

TEST_F(SpeakerTableTest, WordsClampTheVolumeAndFollowTheGroupSwitch) {
    ASSERT_EQ(write_registry_dword(0, L"voice", "female"), 1);
    const struct {
        int check_box;
        int volume;
        bool on;
        std::size_t index;
        std::uint32_t expected;
    } cases[] = {
        {1191, 50, true, 0, 50},                    // male group on
        {1191, 150, false, 0, 100 | kSpeakerOff},   // volume clamped
        {1036, -4, true, 1, 0 | kSpeakerGroupOff},  // female group off
        {1192, 70, false, 2, 70 | kSpeakerOff | kSpeakerGroupOff},
        {1191, -1, true, 0, 0xFFFF},  // the silent -1 is kept
        {1191, -2, true, 0, 0},
    };
    for (const auto& c : cases) {
        SetSpeakerWord(c.check_box, c.volume, c.on);
        EXPECT_EQ(speaker_table()[c.index], c.expected) << c.check_box << " " << c.volume;
    }
    const auto before = speaker_table();
    SetSpeakerWord(1000, 10, true);  // not a speaker
    EXPECT_EQ(speaker_table(), before);
}

TEST_F(SpeakerTableTest, BitsAboveTheSwitchesSurviveLoadAndChange) {
    ASSERT_EQ(write_registry_dword(0xABC40000u | kSpeakerOff | 30, L"voice", "MENS"), 1);
    load_speaker_words();
    EXPECT_EQ(speaker_table()[0], 0xABC40000u | kSpeakerOff | 30);
    SetSpeakerWord(1191, 80, /*on=*/true);
    EXPECT_EQ(speaker_table()[0], 0xABC40000u | 80);
}

TEST_F(SpeakerTableTest, StartUpLoadsStoredWordsAndDefaults) {
    // A stored group bit is taken again from the switch, which is on.
    ASSERT_EQ(write_registry_dword(0x30032, L"voice", "FEMALE_A"), 1);
    // A stored 0xFFFF is the volume -1 (silent), not a volume to clamp.
    ASSERT_EQ(write_registry_dword(0x0FFFF, L"voice", "LADIES"), 1);
    load_speaker_words();
    EXPECT_EQ(speaker_table()[0], 100u);
    EXPECT_EQ(speaker_table()[1], 50u | kSpeakerOff);
    EXPECT_EQ(speaker_table()[2], 0xFFFFu);
    EXPECT_EQ(static_cast<std::int16_t>(speaker_table()[2] & kSpeakerVolumeMask), -1);
    // The switch turned off adds the group bit to what was stored.
    ASSERT_EQ(write_registry_dword(0, L"voice", "female"), 1);
    load_speaker_words();
    EXPECT_EQ(speaker_table()[1], 50u | kSpeakerOff | kSpeakerGroupOff);
    EXPECT_EQ(speaker_table()[0], 100u);
}

}  // namespace
