// The environment page: the summary's texts, the drive list, the details
// view with the log, and the fresh store every page leaves alone.
#include "app/environment_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/dialog_box_mode.h"
#include "app/settings_devices.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/tests/settings_page_fixture.h"
#include "app/tests/shell_fakes.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/message_queue.h"
#include "vlib/file_access.h"

namespace {

using namespace app_testing;

// The log is a file on the host, which lives on from one test to the next. It is removed on both
// sides of a test so that the details view shows only what that test wrote.
class EnvironmentPageTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        RemoveLog();
    }
    void TearDown() override {
        RemoveLog();
        SettingsPageTest::TearDown();
    }
    static void RemoveLog() {
        std::error_code ignored;
        // The error goes into a variable because a log that does not exist is a normal case here
        // and must not throw.
        std::filesystem::remove(win::ToHostPath(log_file_path()), ignored);
    }
};

TEST(EnvironmentTextsTest, ClockAndDriverVersionTexts) {
    // The clock is counted in steps of 10 kHz: 360000 steps are 3.6 GHz. The unit changes at
    // 100000, so 99950 still reads 999.50MHz.
    const struct {
        std::uint32_t clock;
        const char* text;
    } clocks[] = {{360000, "3.60GHz"}, {99950, "999.50MHz"}, {100000, "1.00GHz"}, {0, "0.00MHz"}};
    for (const auto& c : clocks) EXPECT_EQ(app::FormatClock(c.clock), c.text) << c.clock;
    // The version packs four 16-bit numbers, the highest first; they are written with at least 1,
    // 2, 2 and 4 digits.
    EXPECT_EQ(app::FormatDriverVersion(0x0001000200030004ull), "1.02.03.0004");
    EXPECT_EQ(app::FormatDriverVersion(0), "0.00.00.0000");
}

TEST_F(EnvironmentPageTest, SummaryShowsTheMachineAndTheTemporaryDrive) {
    FakeDevices devices;
    devices.adapter = app::driver_summary_t{"Test Adapter", 0x0001000200030004ull};
    OnPage(app::kCommandConfigEnvironment, [](win::Hwnd page) {
        EXPECT_EQ(Text(page, 1224), L"Test Adapter");
        EXPECT_EQ(Text(page, 1225), L"1.02.03.0004");
        // Without a sound device.
        EXPECT_EQ(Text(page, 1226), L"");
        EXPECT_EQ(Text(page, 1227), L"0.00.00.0000");
        // This text, like the ones at 1221 and 1223, depends on the machine, so the test asks only
        // that it is filled in or how it begins.
        EXPECT_FALSE(Text(page, 1219).empty());
        const win::WindowRecord drives = win::RecordOf(Item(page, 1356));
        ASSERT_FALSE(drives.items.empty());
        ASSERT_GE(drives.selection, 0);
        EXPECT_EQ(drives.items[static_cast<std::size_t>(drives.selection)], L" C:");
        EXPECT_EQ(Text(page, 1221).substr(0, 3), L"HDD");
        EXPECT_FALSE(Text(page, 1223).empty());
    });
}

TEST_F(EnvironmentPageTest, DetailsShowTheLogAndTickingTwiceLeavesTheSummary) {
    // UTF-16 with its byte order mark. The size passed on is in bytes, two for each unit; the mark
    // must not show up in the details text.
    const std::u16string log = u"\xFEFF[Information]\r\nOS: test\r\n";
    ASSERT_TRUE(
        SaveFileBuffer(log_file_path(), log.data(), static_cast<win::Dword>(log.size() * 2), true));
    OnPage(app::kCommandConfigEnvironment, [](win::Hwnd page) {
        EXPECT_EQ(Text(page, 1230), L"[Information]\r\nOS: test\r\n");
        const win::WindowRecord details = win::RecordOf(Item(page, 1230));
        EXPECT_TRUE(details.coloured);
        EXPECT_EQ(details.text_colour, 0xC8C8C8u);
        EXPECT_EQ(details.back_colour, 0x1E1E1Eu);
        EXPECT_FALSE(win::IsWindowVisible(Item(page, 1230)));
        win::UserClick(Item(page, 1228));
        EXPECT_TRUE(win::IsWindowVisible(Item(page, 1230)));
        EXPECT_FALSE(win::IsWindowVisible(Item(page, 1217)));
        EXPECT_FALSE(win::IsWindowEnabled(Item(page, 1356)));
        // The first click opened the details. Three more go to summary, details and summary again,
        // so showing and hiding is tried twice and ends on the summary.
        for (int i = 0; i < 3; ++i) win::UserClick(Item(page, 1228));
        EXPECT_FALSE(win::IsWindowVisible(Item(page, 1230)));
        // Each summary control is checked by itself, since one left out of the switch back would
        // stay hidden.
        for (int id : {1217, 1220, 1218, 1219, 1356, 1221, 1222, 1223, 1224, 1225, 1226, 1227})
            EXPECT_TRUE(win::IsWindowVisible(Item(page, id))) << id;
        // Without a display the copy has no clipboard; nothing breaks.
        win::UserClick(Item(page, 1229));
    });
}

TEST_F(EnvironmentPageTest, WithoutALogTheDetailsAreEmpty) {
    OnPage(app::kCommandConfigEnvironment, [](win::Hwnd page) {
        EXPECT_EQ(Text(page, 1230), L"");
        // Copying with no log text at all has to pass quietly too.
        win::UserClick(Item(page, 1229));
    });
}

// Every page but the miscellaneous one, whose image cache depends on the
// machine's memory, leaves a fresh store untouched.
TEST_F(EnvironmentPageTest, OpeningAndClosingEveryPageOnAFreshStoreWritesNothing) {
    for (int command : {app::kCommandConfigSound, app::kCommandConfigMessage,
                        app::kCommandConfigVoice, app::kCommandConfigEnvironment}) {
        // The empty body is the point: opening and closing alone must not create the store file.
        // It is checked after each page, so a failure names the command that wrote it.
        OnPage(command, [](win::Hwnd) {});
        EXPECT_FALSE(std::filesystem::exists(win::RegistryStorePath())) << command;
    }
}

}  // namespace
