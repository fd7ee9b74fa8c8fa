// The voice page through a scripted player: the rows of the speakers, the
// group switches, the speaker's volume dialog with its sample, the reset.
#include "app/voice_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/speaker_table.h"
#include "app/tests/settings_page_fixture.h"
#include "app/tests/shell_fakes.h"
#include "app/volume_sample.h"
#include "core/registry_values.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"

namespace {

using namespace app_testing;

// Drives the voice page by clicking its controls and compares what it shows with three stores: the
// registry's "voice" values, speaker_table() and settings_values(). A test first writes registry
// words, loads them where it needs the table to match, then opens the page through OnPage and
// reads the stores after it closes. A speaker's word holds the volume in its low 16 bits and
// switch marks above them. The recorded samples show what the volume dialog played.
constexpr int kMaleRow = 1191;
constexpr int kFemaleRow = 1036;
constexpr int kLadiesRow = 1192;

class VoicePageTest : public SettingsPageTest {
protected:
    // Hides the fixture's OnPage and calls it with the voice page's command. `others` maps a
    // dialog's id to the script run when the page opens that dialog.
    static void OnPage(const std::function<void(win::Hwnd)>& script,
                       std::map<int, std::function<void(win::Hwnd)>> others = {}) {
        SettingsPageTest::OnPage(app::kCommandConfigVoice, script, std::move(others));
    }
    // A missing value also reads as 0, so a test that must tell the two apart passes `present`.
    static win::Dword StoredWord(const char* key, bool* present = nullptr) {
        win::Dword word = 0;
        const bool found = read_registry_dword(L"voice", win::kHkeyCurrentUser, key, &word);
        if (present != nullptr) *present = found;
        return word;
    }
    // Lives as long as the test, so calls pile up over several openings of the page unless they
    // are cleared.
    RecordingSamples samples;
    app_testing::FakeScenario scenario;
};

TEST_F(VoicePageTest, AStoredWordShowsItsSwitchAndVolume) {
    // 0x10032 is the mark 0x10000 plus 0x32, which is 50: the box is unchecked, yet its volume is
    // still shown, on a disabled button.
    write_registry_dword(0x10032, L"voice", "LADIES");
    OnPage([](win::Hwnd page) {
        EXPECT_FALSE(win::RecordOf(Item(page, kLadiesRow)).checked);
        EXPECT_EQ(win::GetWindowTextW(Item(page, 1102)), L"50 %");
        EXPECT_FALSE(win::IsWindowEnabled(Item(page, 1102)));
        // Nothing is stored for this speaker, so the row shows the defaults: checked, at 100 %.
        EXPECT_TRUE(win::RecordOf(Item(page, kFemaleRow)).checked);
        EXPECT_EQ(win::GetWindowTextW(Item(page, kFemaleRow)), Wide("女性キャラクターA"));
        EXPECT_EQ(win::GetWindowTextW(Item(page, 1101)), L"100 %");
        // The button sits at the check box's right end.
        EXPECT_EQ(win::RecordOf(Item(page, 1101)).rect.top,
                  win::RecordOf(Item(page, kFemaleRow)).rect.top);
        EXPECT_LT(win::RecordOf(Item(page, kFemaleRow)).rect.right,
                  win::RecordOf(Item(page, 1101)).rect.left);
    });
}

TEST_F(VoicePageTest, FemaleOffGreysBothFemaleRowsAndMarksOnlyStoredWords) {
    write_registry_dword(80, L"voice", "FEMALE_A");
    load_speaker_words();
    OnPage([](win::Hwnd page) {
        win::UserClick(Item(page, 1308));
        for (int id : {kFemaleRow, kLadiesRow, 1101, 1102})
            EXPECT_FALSE(win::IsWindowEnabled(Item(page, id))) << id;
        EXPECT_TRUE(win::IsWindowEnabled(Item(page, kMaleRow)));
        EXPECT_TRUE(win::IsWindowEnabled(Item(page, 1100)));
    });
    // The group mark is added to the word, so the volume of 80 survives the switch.
    EXPECT_EQ(StoredWord("FEMALE_A"), 80u | kSpeakerGroupOff);
    // Starts as true, so the check below fails unless StoredWord really reports the value as
    // missing.
    bool present = true;
    StoredWord("LADIES", &present);
    EXPECT_FALSE(present);
    // The speaker without a stored word gets the mark in memory alone; the registry stays without
    // it.
    EXPECT_EQ(speaker_table()[2], kSpeakerDefaultWord | kSpeakerGroupOff);
    EXPECT_EQ(StoredWord("female"), 0u);
    EXPECT_EQ(settings_values().female, 0);
    // Turning it on again clears the mark; "male" was never stored.
    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1308)); });
    EXPECT_EQ(StoredWord("FEMALE_A"), 80u);
    StoredWord("male", &present);
    EXPECT_FALSE(present);
}

TEST_F(VoicePageTest, VolumeDialogPlaysTheSpeakersSampleAndOkStoresTheVolume) {
    // The drag leaves the slider held and the move to the same place lets it go. The script does
    // not close the dialog itself, and its volume ends up stored, unlike with UserClose further
    // down.
    const auto drag_to_40 = [](win::Hwnd dialog) {
        win::UserDragSlider(Item(dialog, 1244), 40);
        EXPECT_EQ(win::GetWindowTextW(Item(dialog, 1245)), L"40");
        win::UserMoveSlider(Item(dialog, 1244), 40);
    };
    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1100)); },
           {{app::kDialogSpeakerVolume, drag_to_40}});
    // "その他（男性）" has no sample.
    EXPECT_TRUE(samples.calls.empty());
    EXPECT_EQ(StoredWord("MENS"), 40u);

    OnPage(
        [](win::Hwnd page) {
            win::UserClick(Item(page, 1101));
            EXPECT_EQ(win::GetWindowTextW(Item(page, 1101)), L"40 %");
        },
        {{app::kDialogSpeakerVolume, drag_to_40}});
    // One start and one stop for the whole drag, at factor 1 because VoicePower is off.
    EXPECT_EQ(samples.calls, (std::vector<std::string>{"start Fa00039 1.000000", "stop"}));
    EXPECT_EQ(samples.percents.back(), 40);
    EXPECT_EQ(speaker_table()[1], 40u);

    samples.calls.clear();
    // The second entry belongs to the speaker at index 1, FEMALE_A, and replaces the sample
    // Fa00039 heard before.
    scenario.last_voices = {"", "Fa01234"};
    // Doubles the sample's factor, from 1.000000 to 2.000000.
    settings_values().VoicePower = 1;
    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1101)); },
           {{app::kDialogSpeakerVolume, [](win::Hwnd dialog) {
                 // The slider is still held at 70 when the dialog closes; the sample must stop all
                 // the same, and the 70 is dropped.
                 win::UserDragSlider(Item(dialog, 1244), 70);
                 win::UserClose(dialog);
             }}});
    EXPECT_EQ(samples.calls, (std::vector<std::string>{"start Fa01234 2.000000", "stop"}));
    // Closing keeps the stored volume.
    EXPECT_EQ(StoredWord("FEMALE_A"), 40u);
}

// A stored 0xFFFF is the volume -1 (silent): the row shows it, OK alone
// keeps it, and only a volume chosen in the dialog replaces it.
TEST_F(VoicePageTest, AStoredSilentVolumeSurvivesOkAndGivesWayToAChosenOne) {
    write_registry_dword(0xFFFF, L"voice", "LADIES");
    load_speaker_words();
    OnPage(
        [](win::Hwnd page) {
            EXPECT_EQ(win::GetWindowTextW(Item(page, 1102)), L"-1 %");
            win::UserClick(Item(page, 1102));
            EXPECT_EQ(win::GetWindowTextW(Item(page, 1102)), L"-1 %");
        },
        {{app::kDialogSpeakerVolume,
          [](win::Hwnd dialog) { EXPECT_EQ(win::GetWindowTextW(Item(dialog, 1245)), L"-1"); }}});
    // Expecting 0xFFFF and not 0xFFFFFFFF shows that the -1 was not sign-extended into the upper
    // bits, where the switch marks are kept.
    EXPECT_EQ(StoredWord("LADIES"), 0xFFFFu);
    EXPECT_EQ(speaker_table()[2], 0xFFFFu);

    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1102)); },
           {{app::kDialogSpeakerVolume,
             [](win::Hwnd dialog) { win::UserMoveSlider(Item(dialog, 1244), 30); }}});
    EXPECT_EQ(StoredWord("LADIES"), 30u);
    EXPECT_EQ(speaker_table()[2], 30u);
}

TEST_F(VoicePageTest, TheResetLeavesNeverStoredValuesAbsent) {
    // Switched off at volume 16 (0x10 below the mark 0x10000), so the reset has both a mark and a
    // volume to undo.
    write_registry_dword(0x10010, L"voice", "MENS");
    write_registry_dword(0, L"voice", "female");
    write_registry_dword(1, L"main", "VoiceSkip");
    settings_values().VoiceSkip = 1;
    // Has to exist before the page opens, so that the reset's question is answered with Yes.
    app_testing::ScriptedAnswers yes;
    yes.answer = win::kIdYesAnswer;
    OnPage([](win::Hwnd page) {
        win::UserClick(Item(page, 1310));
        EXPECT_TRUE(win::RecordOf(Item(page, 1308)).checked);
        EXPECT_TRUE(win::IsWindowEnabled(Item(page, 1101)));
        EXPECT_FALSE(win::RecordOf(Item(page, 1309)).checked);
    });
    // A speaker word that was stored is rewritten as plain 100, without its mark, whereas the
    // stored "female" and "VoiceSkip" values are deleted.
    EXPECT_EQ(StoredWord("MENS"), 100u);
    for (const char* key : {"FEMALE_A", "LADIES", "female", "male"}) {
        bool present = true;
        StoredWord(key, &present);
        EXPECT_FALSE(present) << key;
    }
    EXPECT_EQ(registry_value_exists(L"main", "VoiceSkip"), 0);
}

TEST_F(VoicePageTest, SpeakerBoxStoresItsWordAndVoiceSkipIsStoredOnClosing) {
    OnPage([](win::Hwnd page) {
        win::UserClick(Item(page, kMaleRow));
        EXPECT_FALSE(win::IsWindowEnabled(Item(page, 1100)));
        win::UserClick(Item(page, 1309));
    });
    // Nothing was stored before, so the mark is added to the default word and the full volume is
    // kept for switching on again.
    EXPECT_EQ(StoredWord("MENS"), kSpeakerDefaultWord | kSpeakerOff);
    EXPECT_EQ(settings_values().VoiceSkip, 1);
    EXPECT_EQ(registry_value_exists(L"main", "VoiceSkip"), 1);
}

}  // namespace
