// The settings record against a fresh registry store.
#include "app/settings_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/environment_report.h"

namespace {

// Writes four bytes typed as a DWORD. The gtest ASSERT macros need a function returning void, and
// a failure leaves just this helper, not the test that called it.
void StoreDword(const char* name, std::uint32_t value, const wchar_t* section = L"main") {
    ASSERT_EQ(write_registry_value(section, win::kHkeyCurrentUser, name, win::kRegDword, &value, 4),
              1);
}

void StoreBytes(const char* name, const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(write_registry_value(L"main", win::kHkeyCurrentUser, name, win::kRegBinary,
                                   bytes.data(), static_cast<win::Dword>(bytes.size())),
              1);
}

// Lays out each value as four bytes, lowest first: 120 becomes 78 00 00 00 and -3 becomes FD FF FF
// FF. Three values therefore make 12 bytes and four make 16, the difference the window colour test
// relies on.
std::vector<std::uint8_t> Le32s(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t v : values) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return bytes;
}

class SettingsValuesTest : public ::testing::Test {
protected:
    // The store and the settings record are shared by the whole process, so both are reset before
    // and after each test.
    void SetUp() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
    }
    void TearDown() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
    }
};

TEST_F(SettingsValuesTest, FreshStoreGivesEveryDefaultAndStoresOnlyTheImageCache) {
    settings_values_t& settings = settings_values();
    read_settings_values(settings);
    // A default-constructed record serves as the reference, so changing a default in the struct
    // needs no change here.
    const settings_values_t defaults;
    for (const setting_entry_t& entry : integer_settings()) {
        EXPECT_EQ(settings.*entry.field, defaults.*entry.field) << entry.name;
    }
    EXPECT_TRUE(settings.UserAccount.empty());
    EXPECT_EQ(current_window_colour_hsv(), kDefaultWindowColourHsv);

    store_settings_values(settings);
    // The image cache entry is expected in the store only on a machine with at least 1 GiB (2^30
    // bytes) of memory; below that, no integer setting may be written.
    const bool large_memory = total_physical_memory() >= (1ull << 30);
    for (const setting_entry_t& entry : integer_settings()) {
        const bool expected = large_memory && std::strcmp(entry.name, "EnableImageCache") == 0;
        EXPECT_EQ(registry_value_exists(entry.section, entry.name), expected ? 1 : 0) << entry.name;
    }
    EXPECT_EQ(registry_value_exists(L"main", "WndColorHSV"), 0);
}

TEST_F(SettingsValuesTest, StoredValuesAreReadAndOversizedVolumesFallBack) {
    // The same 150 goes into three volumes to show that they differ: sound falls back to 95, music
    // to 35, and the master volume keeps 150. Voice and back test the edge, where 101 is replaced
    // and 100 stays.
    StoreDword("SoundVolume", 150);
    StoreDword("MusicVolume", 150);
    StoreDword("MasterVolume", 150);
    StoreDword("VoiceVolume", 101);
    StoreDword("BackVolume", 100);
    StoreDword("TextSpeed", 12);
    // All bits set comes back as -1, because the fields are signed.
    StoreDword("EvrMode2", 0xFFFFFFFF);
    StoreDword("female", 0, L"voice");
    StoreDword("TextureFilterMin", 0);
    StoreBytes("BtlSortMode", {1, 0});  // not 4 bytes: ignored
    StoreBytes("UserAccount", {1, 2, 3});

    settings_values_t settings;
    read_settings_values(settings);
    EXPECT_EQ(settings.SoundVolume, 95);
    EXPECT_EQ(settings.MusicVolume, 35);
    EXPECT_EQ(settings.MasterVolume, 150);
    EXPECT_EQ(settings.VoiceVolume, 100);
    EXPECT_EQ(settings.BackVolume, 100);
    EXPECT_EQ(settings.TextSpeed, 12);
    EXPECT_EQ(settings.EvrMode2, -1);
    // The group switches and the texture filters wait for their own steps.
    EXPECT_EQ(settings.female, 1);
    EXPECT_EQ(settings.TextureFilterMin, 1);
    // These two calls fill what `read_settings_values` left at its defaults: `female` goes from 1
    // to 0 and `TextureFilterMin` from 1 to 0 only now.
    read_voice_group_switches(settings);
    read_texture_filters(settings);
    EXPECT_EQ(settings.female, 0);
    EXPECT_EQ(settings.male, 1);
    EXPECT_EQ(settings.TextureFilterMin, 0);
    // 2 is the default, kept because the stored value had two bytes instead of four.
    EXPECT_EQ(settings.BtlSortMode, 2);
    EXPECT_EQ(settings.UserAccount, (std::vector<std::uint8_t>{1, 2, 3}));
}

// Values outside the ranges the pages offer are kept: the code that uses a
// value as an index or a bound limits it there.
TEST_F(SettingsValuesTest, ValuesOutsideTheirRangesAreTakenAsRead) {
    const struct {
        const char* name;
        std::int32_t stored;
    } cases[] = {
        {"CursorSpeed", 0},        {"CursorSpeed", 9},
        {"TextSpeed", -3},         {"TextSpeed", 13},
        {"BalloonTime", 99999},    {"TextureFilterMag", 6},
        {"WindowDisguiseType", 4}, {"FullScreenDisguiseType", 3},
        {"BtlSortMode", -1},       {"CursorImage", 1000},
        {"CaptureFormat", 77},
    };
    for (const auto& c : cases) {
        // Clears the value of the case before, so that each case reads a store holding one entry.
        reset_registry_values_for_testing();
        StoreDword(c.name, static_cast<std::uint32_t>(c.stored));
        settings_values_t settings;
        read_settings_values(settings);
        // Needed for the TextureFilterMag case, as texture filters are read in a step of their
        // own.
        read_texture_filters(settings);
        // The table ties a registry name to a member pointer, which lets one loop check whichever
        // field the case names.
        for (const setting_entry_t& entry : integer_settings()) {
            if (std::strcmp(entry.name, c.name) == 0) {
                EXPECT_EQ(settings.*entry.field, c.stored) << c.name;
            }
        }
    }
}

TEST_F(SettingsValuesTest, SpeakerValuesLiveInTheVoiceSection) {
    // 0x10032 has a bit above the low 16, and the value must come back whole. A speaker without an
    // entry in section "voice" gets 100.
    StoreDword("MENS", 0x10032, L"voice");
    StoreDword("LADIES", 40);  // section "main": not a speaker value
    EXPECT_EQ(speaker_voice_setting("MENS"), 0x10032);
    EXPECT_EQ(speaker_voice_setting("LADIES"), 100);
    EXPECT_EQ(speaker_voice_setting("FEMALE_A"), 100);
}

TEST_F(SettingsValuesTest, WindowColourComesFromSixteenBytesOnly) {
    StoreDword("WndColor", 0xFFFF0000);
    StoreBytes("WndColorHSV", Le32s({120, 255, 255}));  // 12 bytes: ignored
    settings_values_t settings;
    read_settings_values(settings);
    // With the 12-byte entry ignored, the colour is derived from WndColor: opaque red gives hue 0
    // and 255 for the other three parts.
    EXPECT_EQ(current_window_colour_hsv(), (window_colour_hsv_t{0, 255, 255, 255}));
    EXPECT_EQ(static_cast<std::uint32_t>(settings.WndColor), 0xFFFF0000u);

    StoreBytes("WndColorHSV", Le32s({120, 255, 255, 128}));
    read_settings_values(settings);
    EXPECT_EQ(current_window_colour_hsv(), (window_colour_hsv_t{120, 255, 255, 128}));
    // A 16-byte entry wins over the stored WndColor. Hue 120 at full saturation and value is pure
    // green, and 128 becomes the top byte 0x80.
    EXPECT_EQ(static_cast<std::uint32_t>(settings.WndColor), 0x8000FF00u);

    // Out of range: kept as read; the conversion limits it.
    StoreBytes("WndColorHSV", Le32s({-7000, 900, -3, 300}));
    read_settings_values(settings);
    EXPECT_EQ(current_window_colour_hsv(), (window_colour_hsv_t{-7000, 900, -3, 300}));
    // The limits show in the result: 300 is cut to 255, giving the top byte FF, and the value -3
    // is raised to 0, which makes the colour black whatever the hue.
    EXPECT_EQ(static_cast<std::uint32_t>(settings.WndColor), 0xFF000000u);
}

TEST_F(SettingsValuesTest, ValuesAreWrittenWhenChangedOrStoredBefore) {
    settings_values_t settings;
    // Differs from the default, so it is written although nothing was stored; TextSpeed is neither
    // changed nor stored and stays out.
    settings.MsgUseRuby = 0;
    store_settings_values(settings);
    EXPECT_EQ(registry_value_exists(L"main", "MsgUseRuby"), 1);
    EXPECT_EQ(registry_value_exists(L"main", "TextSpeed"), 0);

    StoreDword("TextSpeed", 3);
    settings.TextSpeed = 8;  // back to the default: still rewritten
    store_settings_values(settings);
    std::int32_t stored = 0;
    ASSERT_TRUE(read_setting_dword("TextSpeed", &stored));
    EXPECT_EQ(stored, 8);

    // The colour is kept apart from the record passed in, so it is changed through its own setter
    // before storing.
    set_current_window_colour_hsv({10, 20, 30, 40});
    store_settings_values(settings);
    EXPECT_EQ(registry_value_exists(L"main", "WndColorHSV"), 1);
}

TEST(WindowColour, ConversionsBothWays) {
    struct Case {
        std::uint32_t argb;
        window_colour_hsv_t hsv;
    };
    // The fourth part is the top byte unchanged, such as 0x99 for 153. Greys have no hue of their
    // own, so white and black expect hue 0 and saturation 0. These colours convert exactly in both
    // directions.
    const Case cases[] = {
        {0x99FFFFFF, {0, 0, 255, 153}},     {0xFFFF0000, {0, 255, 255, 255}},
        {0x8000FF00, {120, 255, 255, 128}}, {0x000000FF, {240, 255, 255, 0}},
        {0x12000000, {0, 0, 0, 18}},        {0xFFFF00FF, {300, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(argb_to_hsv(c.argb), c.hsv) << std::hex << c.argb;
        EXPECT_EQ(hsv_to_argb(c.hsv.hue, c.hsv.saturation, c.hsv.value, c.hsv.fourth), c.argb)
            << std::hex << c.argb;
    }
    // Integer rounding: an orange keeps its hue within a degree or two.
    const window_colour_hsv_t orange = argb_to_hsv(0xFFFF8000);
    // Green 0x80 is 128 of 255, and 60 * 128 / 255 is 30.1, cut to 30. On the way back half of 255
    // is 127.5, cut to 0x7F, so this colour does not return to itself.
    EXPECT_EQ(orange.hue, 30);
    EXPECT_EQ(hsv_to_argb(30, 255, 255, 255), 0xFFFF7F00u);
}

TEST(EffectiveVolumes, MusicIsLinearAndTheRestLogarithmic) {
    settings_values_t settings;
    settings.MasterVolume = 50;
    settings.MusicVolume = 100;
    settings.SoundVolume = 100;
    settings.VoiceVolume = 1;
    settings.BackMute = 1;
    EffectiveVolumes volumes = compute_effective_volumes(settings);
    // Music follows the ratio directly: 0.5 * 1.0 of 10000 is 5000. Sound has the same ratio but
    // lands at 9001 on the logarithmic scale.
    EXPECT_EQ(volumes.music, 5000);
    EXPECT_EQ(volumes.sound, 9001);
    // The ratio is the product of both percentages, 0.50 * 0.01.
    EXPECT_EQ(volumes.voice, 2361);  // ratio 0.005
    EXPECT_EQ(volumes.back, 0);
    settings.MasterMute = 1;
    // The result is a separate struct, so it has to be computed again after the mute is set.
    volumes = compute_effective_volumes(settings);
    EXPECT_EQ(volumes.music, 0);
    EXPECT_EQ(volumes.sound, 0);
}

TEST(EffectiveVolumes, WithPercentScalesTheSettingsAndHonoursMutes) {
    // Both functions take their volumes from the shared settings record, and this test has no
    // fixture, so it resets the record itself at both ends.
    reset_settings_values_for_testing();
    settings_values().MasterVolume = 100;
    settings_values().SoundVolume = 100;
    settings_values().VoiceVolume = 50;
    EXPECT_EQ(SoundVolumeWithPercent(50.0), 9001);    // ratio 0.5
    EXPECT_EQ(SoundVolumeWithPercent(300.0), 10000);  // limited to 1
    // 50 percent voice volume at 100 percent gives the same ratio 0.5 as the first check, hence
    // the same 9001.
    EXPECT_EQ(VoiceVolumeWithPercent(100.0), 9001);
    EXPECT_EQ(SoundVolumeWithPercent(-5.0), 0);
    settings_values().VoiceMute = 1;
    EXPECT_EQ(VoiceVolumeWithPercent(100.0), 0);
    // The voice mute leaves sound alone; the master mute below silences it.
    EXPECT_EQ(SoundVolumeWithPercent(100.0), 10000);
    settings_values().MasterMute = 1;
    EXPECT_EQ(SoundVolumeWithPercent(100.0), 0);
    reset_settings_values_for_testing();
}

}  // namespace
