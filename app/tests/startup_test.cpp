// The start-up and shut-down order with recording fakes, and the log header.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "app/speaker_table.h"
#include "app/tests/hook_steps.h"
#include "app/volume_scale.h"
#include "core/registry_values.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"

namespace {

// Runs the whole start-up and shut-down sequence against recording hooks and checks its order, its
// early exits and the settings it reads and writes. A test first stores values or replaces hooks,
// then calls RunProgram, then looks at `calls`, `boxes` and the stored values. Two states are
// shared and differ: the registry store, and the settings record filled from it when the settings
// hook runs. Resetting only the record therefore imitates a second start with the same stored
// settings. The log header tests at the end call the formatting functions directly.
std::int32_t ReadDword(const char* name, std::int32_t missing = -1) {
    std::int32_t value = missing;
    settings_values();  // keeps the record alive across reads
    read_setting_dword(name, &value);
    return value;
}

// ASSERT_EQ needs a function that returns void, and a failure here leaves only this helper; the
// calling test goes on.
void Store(const char* name, std::uint32_t value) {
    ASSERT_EQ(write_registry_dword(value, L"main", name), 1);
}

// SetUp fills the hooks with lambdas that read the members below when they are called, so a test
// can still change an answer such as device_ok after SetUp. Some hooks, such as check_for_update
// and set_cursor_image, are left unassigned here and are set by the tests that need them.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        reset_speaker_table_for_testing();
        reset_volume_scale_for_testing();
        // The returned lambda copies `this` and the name pointer, because it outlives SetUp; the
        // names are string literals, so the pointer stays valid.
        auto step = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        // The same recorder for hooks that report success; returning true lets start-up go on to
        // the next step.
        auto passing = [this](const char* name) {
            return [this, name] {
                calls.push_back(name);
                return true;
            };
        };
        hooks.claim_single_instance = passing("instance");
        hooks.init_path_tables = step("paths");
        hooks.emergency_dialog = [this] {
            calls.push_back("emergency");
            return emergency_answer;
        };
        hooks.start_fresh_log = step("fresh log");
        hooks.mount_packs = step("packs");
        hooks.environment_report = step("environment");
        hooks.log_header = step("header");
        hooks.load_direct3d = [this](bool use_9on12) {
            calls.push_back("direct3d");
            direct3d_on_12 = use_9on12;
            return true;
        };
        // Uses the real reader, so values a test has stored reach the settings record at this
        // point of the sequence and not before.
        hooks.read_settings = [this] {
            calls.push_back("settings");
            read_settings_values(settings_values());
        };
        // Boxes are kept apart from `calls`, so the network question of a first run does not
        // disturb the expected order of steps.
        hooks.message_box = [this](const char* caption, const char*, win::Uint) {
            boxes.push_back(caption);
            return app::kIdYes;
        };
        hooks.launcher = [this] {
            calls.push_back("launcher");
            return launcher_answer;
        };
        hooks.wait_for_packs = step("wait packs");
        hooks.cursor_table_bytes = [this] {
            calls.push_back("cursor table");
            return cursor_bytes;
        };
        hooks.load_message_font = step("message font");
        hooks.create_main_window = passing("window");
        hooks.start_sound = step("sound");
        hooks.create_device = [this] {
            calls.push_back("device");
            return device_ok;
        };
        hooks.start_input = step("input");
        hooks.start_gdiplus = passing("gdiplus");
        hooks.place_full_screen_window = step("full-screen window");
        hooks.prepare_scenario = step("prepare scenario");
        hooks.start_entry_script = step("entry script");
        // Reads the mark while the program counts as running, then clears it. The 0 found after a
        // normal run is thus written here, and a run that ends at a failed device keeps its 1.
        hooks.run_loop = [this] {
            calls.push_back("loop");
            safety_quit_in_loop = ReadDword("SafetyQuit");
            write_registry_dword(0, L"main", "SafetyQuit");
            return 0;
        };
        hooks.reset_scenario = step("reset scenario");
        hooks.close_script_state = step("close script");
        hooks.set_quitting = step("quitting");
        hooks.release_direct3d = step("release direct3d");
        hooks.release_sound = step("release sound");
    }
    void TearDown() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        reset_speaker_table_for_testing();
        reset_volume_scale_for_testing();
        // The screen mode is reset only here and not in SetUp, so this call is what keeps a
        // changed size from reaching the next test.
        app::reset_screen_mode_for_testing();
    }

    bool Called(const std::string& name) const {
        for (const std::string& call : calls)
            if (call == name) return true;
        return false;
    }

    // Must stay declared before `steps`, since members are built in order of declaration and
    // `steps` is built from it.
    app_testing::startup_hooks_t hooks;
    // Built before SetUp fills the hooks, so it has to see changes made to them later.
    app_testing::hook_steps_t steps{hooks};
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
    int emergency_answer = app::kIdOk;
    int launcher_answer = app::kIdOk;
    std::uint32_t cursor_bytes = 0;
    bool device_ok = true;
    std::int32_t safety_quit_in_loop = -1;
    // Starts as true, so a false found after a run was set by the Direct3D hook.
    bool direct3d_on_12 = true;
};

TEST_F(StartupTest, NormalRunFollowsTheOrderAndEndsCleanly) {
    EXPECT_EQ(app::RunProgram(steps), 0);
    // Comparing the full list catches a missing, extra or swapped step. "emergency" is absent
    // because the store is empty and holds no mark of a crash.
    const std::vector<std::string> expected = {"instance",
                                               "paths",
                                               "fresh log",
                                               "packs",
                                               "environment",
                                               "header",
                                               "direct3d",
                                               "settings",
                                               "launcher",
                                               "wait packs",
                                               "cursor table",
                                               "message font",
                                               "window",
                                               "sound",
                                               "device",
                                               "input",
                                               "gdiplus",
                                               "full-screen window",
                                               "prepare scenario",
                                               "entry script",
                                               "loop",
                                               "reset scenario",
                                               "close script",
                                               "quitting",
                                               "release direct3d",
                                               "release sound"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(safety_quit_in_loop, 1);
    EXPECT_EQ(ReadDword("SafetyQuit"), 0);
    // The effective volumes follow the settings: music 100% x 35% (linear).
    EXPECT_EQ(effective_volumes().music, 3500);
}

TEST_F(StartupTest, MessageFontIsLoadedAtTheBaseFontSizeBeforeTheRunningMark) {
    hooks.compute_screen_size = [] { app::base_screen_size() = {1920, 1080}; };
    std::int32_t safety_quit_at_font = 0;
    int font_size_at_font = 0;
    hooks.load_message_font = [&] {
        safety_quit_at_font = ReadDword("SafetyQuit");
        font_size_at_font = app::base_font_size();
    };
    app::RunProgram(steps);
    // -1 is ReadDword's value for a missing entry: the mark had not been written when the font was
    // loaded.
    EXPECT_EQ(safety_quit_at_font, -1);
    EXPECT_EQ(font_size_at_font, 37);  // 25 x 1.5, truncated
    EXPECT_EQ(app::BaseFontSize(1280, 720), 25);
    EXPECT_EQ(app::BaseFontSize(1366, 768), 26);  // min(1.067, 1.067)
    // 1024 / 1280 = 0.8 gives 25 x 0.8 = 20, while the height, 768 / 720, would give 26; the
    // smaller scale is used.
    EXPECT_EQ(app::BaseFontSize(1024, 768), 20);  // the width decides
}

TEST_F(StartupTest, TextureFiltersAndVoiceValuesAreReadAfterTheDevice) {
    Store("TextureFilterMin", 0);
    Store("TextureFilterMag", 0);
    ASSERT_EQ(write_registry_dword(0, L"voice", "male"), 1);
    // 0x10032 is the volume 50 (0x32) together with the bit kSpeakerOff.
    ASSERT_EQ(write_registry_dword(0x10032, L"voice", "MENS"), 1);
    std::vector<std::int32_t> filters;
    std::vector<std::uint32_t> mens;
    // Run at four points of start-up, this takes a sample of the values at each, so the position
    // where a sample changes shows between which two steps the values were read.
    const auto observe = [&] {
        filters.push_back(settings_values().TextureFilterMin + settings_values().TextureFilterMag);
        mens.push_back(speaker_table()[0]);
    };
    hooks.start_input = observe;
    hooks.place_full_screen_window = observe;
    hooks.prepare_scenario = observe;
    hooks.start_entry_script = observe;
    app::RunProgram(steps);
    // The filters still add up to 2 at the input step and to the stored 0 from the full-screen
    // step on, so they are read between the two.
    EXPECT_EQ(filters, (std::vector<std::int32_t>{2, 0, 0, 0}));
    // The group bit is not in the stored word; it comes from the switch "male", stored as 0. The
    // word appears only in the last sample, so it is loaded after the scenario is prepared and
    // before the entry script.
    const std::uint32_t stored = 50 | kSpeakerOff | kSpeakerGroupOff;
    EXPECT_EQ(mens, (std::vector<std::uint32_t>{100, 100, 100, stored}));
    EXPECT_EQ(settings_values().male, 0);
    EXPECT_EQ(speaker_table()[1], 100u);  // a female speaker: its group stays on
}

// The setting counts only if the hook reports that the feature exists. Without it, the first run
// passes false to Direct3D and also turns the setting in the record to 0.
TEST_F(StartupTest, NineOnTwelveIsHonouredOnlyWhereItExists) {
    Store("D3D9On12", 1);
    app::RunProgram(steps);
    EXPECT_FALSE(direct3d_on_12);
    EXPECT_EQ(settings_values().D3D9On12, 0);

    // Only the record is reset. The second run reads the store again, so it passes only if the
    // first run left the stored 1 in place.
    reset_settings_values_for_testing();
    hooks.nine_on_twelve_available = [] { return true; };
    app::RunProgram(steps);
    EXPECT_TRUE(direct3d_on_12);
}

// A mark of 1 at start means that the last run did not reach its end. With SafetyPause also at 1,
// PauseInactive must become 1 both in the store and in the record.
TEST_F(StartupTest, CrashStateShowsTheEmergencyDialogAndPausesWhenInactive) {
    Store("SafetyQuit", 1);
    Store("SafetyPause", 1);
    app::RunProgram(steps);
    // Guards the index below: the dialog comes third, after "instance" and "paths".
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[2], "emergency");
    EXPECT_EQ(ReadDword("PauseInactive"), 1);
    EXPECT_EQ(settings_values().PauseInactive, 1);
}

TEST_F(StartupTest, CrashWithoutInactivePauseLeavesPauseInactiveAlone) {
    Store("SafetyQuit", 1);
    app::RunProgram(steps);
    EXPECT_TRUE(Called("emergency"));
    // -1 means that no entry was written at all, which differs from a stored 0.
    EXPECT_EQ(ReadDword("PauseInactive"), -1);
}

// Cancelling returns 0 without running the release steps, and the mark stays at 1, so the next
// start finds the crash state again.
TEST_F(StartupTest, EmergencyCancelEndsBeforeAnythingElse) {
    Store("SafetyQuit", 1);
    emergency_answer = app::kIdCancel;
    EXPECT_EQ(app::RunProgram(steps), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"instance", "paths", "emergency"}));
    EXPECT_EQ(ReadDword("SafetyQuit"), 1);
}

// The running first copy has its mark at 1, so a second copy that checked for a crash before
// claiming the instance would take it for one. The claim must therefore come first, and its
// failure ends the run with no further step.
TEST_F(StartupTest, SecondCopyEndsSilentlyBeforeTheCrashCheckAndTheLog) {
    Store("SafetyQuit", 1);
    hooks.claim_single_instance = [this] {
        calls.push_back("instance");
        return false;
    };
    app::RunProgram(steps);
    EXPECT_EQ(calls, (std::vector<std::string>{"instance"}));
}

TEST_F(StartupTest, FirstRunAsksTheNetworkQuestionOnce) {
    app::RunProgram(steps);
    // One question settles two settings: the answer yes is stored for ConnectNetwork and for
    // AutoUpdate.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], app::kNetworkQuestionCaption);
    EXPECT_EQ(ReadDword("ConnectNetwork"), 1);
    EXPECT_EQ(ReadDword("AutoUpdate"), 1);

    boxes.clear();
    // The record is emptied but the store keeps the answers, as on a second start, so the question
    // must not return.
    reset_settings_values_for_testing();
    app::RunProgram(steps);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StartupTest, AutoUpdateFollowsANoAnswer) {
    hooks.message_box = [](const char*, const char*, win::Uint) { return app::kIdNo; };
    bool update_checked = false;
    // Its result does not matter here; the hook only notes whether the check was reached, which a
    // no must prevent.
    hooks.check_for_update = [&] {
        update_checked = true;
        return false;
    };
    app::RunProgram(steps);
    EXPECT_EQ(ReadDword("ConnectNetwork"), 0);
    EXPECT_EQ(ReadDword("AutoUpdate"), 0);
    EXPECT_FALSE(update_checked);
}

// Start-up's settings reach the store file in two saves: the crash mark with
// everything before it, before the window and the device are made, and the
// rest at the end of start-up.
TEST_F(StartupTest, StartUpSavesTheSettingsAtTheCrashMarkAndAtItsEnd) {
    int saves = 0;
    const auto count_saves = [&saves] {
        // The callback runs when the store is saved; reporting success counts the save without
        // making it fail.
        win::SetRegistryWriteFaultForTesting([&saves] {
            ++saves;
            return win::Dword{win::kErrorSuccess};
        });
    };
    count_saves();
    // -1 tells a hook that never ran from one that saw no saves.
    int saves_at_window = -1, saves_at_loop = -1;
    std::int32_t mark_on_disk = -1, answer_on_disk = -1;
    hooks.create_main_window = [&] {
        saves_at_window = saves;
        // A crash here keeps only what is on disk.
        win::ResetRegistryStoreForTesting();
        mark_on_disk = ReadDword("SafetyQuit");
        answer_on_disk = ReadDword("ConnectNetwork");
        // Installed again after the store reset. `saves` is captured by reference, so the count
        // goes on from 1 and does not start over.
        count_saves();
        return true;
    };
    // This value and InputMark are written after the first save, so they can reach the disk only
    // through the second.
    hooks.apply_screen_mode = [] { Store("WindowMark", 1); };
    hooks.start_input = [] { Store("InputMark", 2); };
    hooks.run_loop = [&] {
        saves_at_loop = saves;
        return 0;
    };
    app::RunProgram(steps);
    // The callback refers to the local `saves`, so it must be removed before the test returns and
    // TearDown touches the store.
    win::SetRegistryWriteFaultForTesting(nullptr);
    EXPECT_EQ(saves_at_window, 1);
    EXPECT_EQ(mark_on_disk, 1);
    EXPECT_EQ(answer_on_disk, 1);
    EXPECT_EQ(saves_at_loop, 2);
    // Drops what is held in memory, so the two reads below see only what was saved to disk.
    win::ResetRegistryStoreForTesting();
    EXPECT_EQ(ReadDword("WindowMark"), 1);
    EXPECT_EQ(ReadDword("InputMark"), 2);
}

TEST_F(StartupTest, DeviceFailureShowsTheMessageAndLeavesTheRunningMark) {
    // With both answers stored the network question is not asked, which leaves the device failure
    // as the only box.
    Store("ConnectNetwork", 0);
    Store("AutoUpdate", 0);
    device_ok = false;
    app::RunProgram(steps);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], app::kDeviceFailureCaption);
    EXPECT_FALSE(Called("input"));
    EXPECT_FALSE(Called("loop"));
    EXPECT_TRUE(Called("release direct3d"));
    // The mark is set before the device is created and the loop that clears it never ran, so the
    // next start will see a crash.
    EXPECT_EQ(ReadDword("SafetyQuit"), 1);
}

// Unlike a cancelled emergency dialog, leaving here still runs the release steps, because Direct3D
// was already loaded; the steps between are skipped.
TEST_F(StartupTest, LeavingTheLauncherGoesToTheShutDown) {
    launcher_answer = app::kIdCancel;
    app::RunProgram(steps);
    EXPECT_FALSE(Called("wait packs"));
    EXPECT_FALSE(Called("window"));
    EXPECT_TRUE(Called("release sound"));
}

TEST_F(StartupTest, PacksAreAwaitedEvenWithoutALauncher) {
    hooks.launcher = nullptr;
    app::RunProgram(steps);
    const auto wait = std::find(calls.begin(), calls.end(), "wait packs");
    const auto cursor = std::find(calls.begin(), calls.end(), "cursor table");
    ASSERT_NE(wait, calls.end());
    // Both iterators point into `calls`, so the smaller one is the earlier step.
    EXPECT_LT(wait, cursor);
}

TEST_F(StartupTest, CursorImageIsLimitedToTheTable) {
    Store("CursorImage", 7);
    cursor_bytes = 3 * app::kCursorRecordBytes + 100;  // a partial record is ignored
    std::int32_t applied = -1;
    hooks.set_cursor_image = [&](std::int32_t image) { applied = image; };
    app::RunProgram(steps);
    // Three whole records allow the images 0 to 2, so the stored 7 becomes 2.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(app::ClampCursorImage(1, 3), 1);
    // A count of 0 means that there is no table to limit by, and the value passes unchanged.
    EXPECT_EQ(app::ClampCursorImage(7, 0), 7);
}

TEST(LogHeaderTest, ProductLineLetters) {
    // With 0 a space takes the place of the letter, so the line ends in a blank; 3 gives c.
    EXPECT_EQ(app::ProductLine("Game", 1, 2, 0), "Product:         Game Ver.1.02 ");
    EXPECT_EQ(app::ProductLine("Game", 1, 2, 3), "Product:         Game Ver.1.02c");
}

TEST(LogHeaderTest, TimeLineOffsets) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so the 11 below is December.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 12;
    local.tm_hour = 7;
    local.tm_min = 5;
    local.tm_sec = 9;
    // Offsets are seconds east of UTC. For -12600 the sign is written first and the rest split
    // into 3 hours and 30 minutes; 0 is written as +00:00, while TimeLineUtc writes Z.
    const struct {
        long offset;
        const char* expected;
    } cases[] = {
        {5 * 3600 + 30 * 60, "Time:            2026-12-12T07:05:09+05:30"},
        {9 * 3600, "Time:            2026-12-12T07:05:09+09:00"},
        {-(3 * 3600 + 30 * 60), "Time:            2026-12-12T07:05:09-03:30"},
        {0, "Time:            2026-12-12T07:05:09+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::TimeLine(local, c.offset), c.expected) << c.offset;
    EXPECT_EQ(app::TimeLineUtc(local), "Time:            2026-12-12T07:05:09Z");
}

}  // namespace
