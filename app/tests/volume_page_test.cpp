// The volume page through a scripted player: the rows, their mutes, the
// samples while dragging, the layout without background voices, the reset and
// what closing stores.
#include "app/volume_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/tests/settings_page_fixture.h"
#include "app/tests/shell_fakes.h"
#include "app/volume_scale.h"
#include "core/registry_values.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/folders.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"

namespace {

using app_testing::Item;
using app_testing::RecordingSamples;
using app_testing::Stored;
using app_testing::Text;

// Operates the volume page's sliders, edits and mute boxes and follows each change through three
// places. settings_values() takes the percentages at once, effective_volumes() holds the resulting
// levels from 0 to 10000, and the registry is checked after the page has closed. The levels and
// the page's own state are process-wide, so the fixture resets them around each test. These names
// are the values the page may store, for tests that expect none of them.
constexpr const char* kStoredNames[] = {"MasterVolume", "SoundVolume", "MusicVolume", "VoiceVolume",
                                        "BackVolume",   "MasterMute",  "SoundMute",   "MusicMute",
                                        "VoiceMute",    "BackMute",    "VoicePower"};

class VolumePageTest : public app_testing::SettingsPageTest {
protected:
    // The base fixture is set up first and torn down last, so both resets run inside its
    // environment.
    void SetUp() override {
        SettingsPageTest::SetUp();
        ResetVolumes();
    }
    void TearDown() override {
        ResetVolumes();
        SettingsPageTest::TearDown();
    }
    static void ResetVolumes() {
        reset_volume_scale_for_testing();
        app::reset_volume_page_for_testing();
    }
    // Opens the dialog on the volume page and runs `script` on the page.
    static void OnPage(const std::function<void(win::Hwnd)>& script) {
        // The qualified name is needed: an unqualified OnPage would find this one-argument
        // function and not the fixture's.
        SettingsPageTest::OnPage(app::kCommandConfigSound, script);
    }
    RecordingSamples samples;
};

TEST_F(VolumePageTest, EditTakesDigitsOnlyAndLimitsTo100) {
    OnPage([](win::Hwnd page) {
        // The limited value is written back, so the edit, the slider and the setting agree on 100.
        win::UserReplaceText(Item(page, 1241), L"150");
        EXPECT_EQ(settings_values().SoundVolume, 100);
        EXPECT_EQ(Text(page, 1241), L"100");
        EXPECT_EQ(win::RecordOf(Item(page, 1240)).position, 100);
        // A minus sign never reaches the edit: no negative volume is stored.
        win::UserReplaceText(Item(page, 1241), L"-5");
        EXPECT_EQ(settings_values().SoundVolume, 5);
        win::UserReplaceText(Item(page, 1233), L"20");
        EXPECT_EQ(settings_values().MasterVolume, 20);
    });
    // The row's 5 % is multiplied by the master's 20 %: 100 / 10000 is a ratio of 0.01, which the
    // logarithmic scale turns into 3360.
    EXPECT_EQ(effective_volumes().sound, RatioToVolume(5 * 20 / 10000.0));
}

TEST_F(VolumePageTest, MasterMuteDisablesEveryRowAndUnmutingKeepsOwnMutes) {
    settings_values().MusicMute = 1;
    OnPage([](win::Hwnd page) {
        // The controls of one row per line, the master's own first. The master mute box, 1231, is
        // left out because it must stay usable to undo the mute.
        const int rows[][3] = {{1232, 1233, 1234},
                               {1236, 1237, 1238},
                               {1240, 1241, 1242},
                               {1244, 1245, 1246},
                               {1252, 1254, 1256}};
        win::UserClick(Item(page, 1231));
        EXPECT_EQ(settings_values().MasterMute, 1);
        for (const auto& row : rows)
            for (int id : row) EXPECT_FALSE(win::IsWindowEnabled(Item(page, id))) << id;
        win::UserClick(Item(page, 1231));
        for (const auto& row : rows)
            for (int id : row)
                EXPECT_EQ(win::IsWindowEnabled(Item(page, id)) != 0, row[0] != 1236) << id;
    });
    EXPECT_EQ(effective_volumes().music, 0);
}

TEST_F(VolumePageTest, DraggingPlaysTheSampleUntilReleaseAndSetsTheLevel) {
    OnPage([&](win::Hwnd page) {
        // Leaves the slider held, so the sample has started but not stopped, while the level
        // already follows the drag.
        win::UserDragSlider(Item(page, 1240), 40);
        EXPECT_EQ(samples.calls, (std::vector<std::string>{"start sound"}));
        EXPECT_EQ(effective_volumes().sound, RatioToVolume(0.4));
        // Moving to the place it already has counts as letting go, which stops the sample.
        win::UserMoveSlider(Item(page, 1240), 40);
        EXPECT_EQ(samples.calls, (std::vector<std::string>{"start sound", "stop sound"}));
        win::UserMoveSlider(Item(page, 1236), 50);
        // Music takes the percentage straight, 50 giving 5000, where the sound scale would give
        // 9001 for the same half.
        EXPECT_EQ(effective_volumes().music, 5000);  // linear
        EXPECT_EQ(Text(page, 1237), L"50");
    });
    EXPECT_EQ(settings_values().SoundVolume, 40);
}

TEST_F(VolumePageTest, VoicePowerPlaysTheVoiceSampleOnceWithItsGain) {
    OnPage([&](win::Hwnd page) {
        win::UserClick(Item(page, 1247));
        win::UserClick(Item(page, 1247));
    });
    // The first click turns the doubling on and the second turns it off, and either one plays the
    // sample with the factor just chosen.
    EXPECT_EQ(samples.factors, (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(settings_values().VoicePower, 0);
}

TEST_F(VolumePageTest, WithoutBackgroundVoicesTheirRowHidesAndTheOthersMoveDown) {
    const auto folder = std::filesystem::path(std::getenv("SOLVENK_HOME")) / "program";
    std::filesystem::create_directories(folder);
    win::OverrideProgramFolder(folder);
    const int ids[] = {1231, 1386, 1235, 1239, 1243};
    // The tops of the rows and whether the background-voice slider shows.
    const auto layout = [&](bool pack) {
        std::filesystem::remove(folder / "backvoice.pak");
        if (pack) std::ofstream(folder / "backvoice.pak") << "x";
        app::reset_volume_page_for_testing();
        std::vector<int> tops;
        OnPage([&](win::Hwnd page) {
            for (int id : ids) tops.push_back(win::RecordOf(Item(page, id)).rect.top);
            tops.push_back(win::IsWindowVisible(Item(page, 1252)) != 0 ? 1 : 0);
        });
        return tops;
    };
    const std::vector<int> with = layout(true);
    const std::vector<int> without = layout(false);
    // Guards the indexing below: the lists would be empty if the script had never run.
    ASSERT_EQ(with.size(), 6u);
    ASSERT_EQ(without.size(), 6u);
    // Pixels by which each row moves down once the background-voice row is gone; the master row
    // stays where it is.
    const int shifts[] = {0, 8, 16, 32, 48};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(without[i] - with[i], shifts[i]) << ids[i];
    EXPECT_EQ(with[5], 1);
    EXPECT_EQ(without[5], 0);
    // The override is process-wide, so it is taken back for the tests that follow.
    win::OverrideProgramFolder({});
}

TEST_F(VolumePageTest, ClosingStoresOnlyWhatChangedAndTheResetDeletesEverything) {
    // Opening and closing without a change must not write the defaults into the registry.
    OnPage([](win::Hwnd) {});
    for (const char* name : kStoredNames) EXPECT_FALSE(Stored(name)) << name;

    OnPage([](win::Hwnd page) {
        win::UserMoveSlider(Item(page, 1236), 60);
        win::UserClick(Item(page, 1243));
    });
    std::int32_t value = 0;
    ASSERT_TRUE(read_setting_dword("MusicVolume", &value));
    EXPECT_EQ(value, 60);
    EXPECT_TRUE(Stored("VoiceMute"));
    // An untouched row stays absent even though others were stored on the same closing.
    EXPECT_FALSE(Stored("SoundVolume"));

    app_testing::ScriptedAnswers yes;
    yes.answer = win::kIdYesAnswer;
    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1248)); });
    EXPECT_EQ(yes.captions, (std::vector<std::string>{"確認"}));
    EXPECT_EQ(settings_values().MusicVolume, 35);
    EXPECT_EQ(settings_values().VoiceMute, 0);
    // Checked after the page has closed, so it also shows that closing does not write the restored
    // defaults back.
    for (const char* name : kStoredNames) EXPECT_FALSE(Stored(name)) << name;
}

}  // namespace
