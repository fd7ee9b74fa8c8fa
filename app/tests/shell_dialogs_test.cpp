// The shell's dialogs: their answers without a display, the about text and
// the yes/no question of the disguises.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/about_dialog.h"
#include "app/disguise.h"
#include "app/emergency_dialog.h"
#include "app/screen_switch_dialog.h"
#include "app/settings_values.h"
#include "app/shell_icons.h"
#include "app/shell_queries.h"
#include "app/tests/shell_fakes.h"
#include "core/registry_values.h"
#include "platform/ui/dialog.h"
#include "platform/ui/popup_menu.h"
#include "platform/win/message_queue.h"

namespace {

// Checks what the shell's dialogs return and show, and the icons it draws. The fixture selects
// SDL's offscreen driver and resets the state the tests share (disguise, shell queries, dialogs,
// message queue, stored values) before and after each test. A test without ScriptedAnswers sees
// the answer a dialog gives by itself. A test with it sets `answer`, opens the dialog and then
// reads the recorded texts and captions.
class ShellDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument makes this replace a driver already named in the environment, so a
        // developer's own setting cannot open real windows.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Reset();
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        app::reset_disguise_for_testing();
        app::reset_shell_queries_for_testing();
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        reset_registry_values_for_testing();
    }
};

TEST_F(ShellDialogsTest, WithoutADisplayEachDialogAnswersItsDefaultButton) {
    // The mark starts at 1, so the 0 read after the table shows that it was cleared while the
    // dialogs ran.
    ASSERT_EQ(write_registry_dword(1, L"main", "SafetyQuit"), 1);
    app::TDISGUISE_BLACK black;
    win::Menu menu;
    // The entry has the id 7, so the 0 expected from the pop-up means that nothing was chosen.
    menu.items = {{7, "seven", false, true, nullptr}};
    // The dialogs run here, in list order, while the table is being initialised; the loop only
    // compares the answers they left.
    const struct {
        const char* dialog;
        int answer;
        int expected;
    } cases[] = {
        {"about", static_cast<int>(app::AboutDialog(nullptr)), 0},
        {"screen switch", app::ScreenSwitchErrorDialog(nullptr, 1), app::kScreenSwitchResume},
        {"emergency", app::EmergencyDialog(), app::kEmergencyStartGame},
        {"question", black.Confirm("text", nullptr, nullptr, 0), 7},
        {"pop-up", win::TrackPopupMenuEx(menu, win::kTpmReturnCmd, 0, 0, nullptr), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.answer, c.expected) << c.dialog;
    std::int32_t mark = -1;
    ASSERT_TRUE(read_setting_dword("SafetyQuit", &mark));
    EXPECT_EQ(mark, 0);
    EXPECT_TRUE(win::ModelWindows().empty());
}

TEST_F(ShellDialogsTest, LeavingFromTheEmergencyDialogKeepsTheMark) {
    ASSERT_EQ(write_registry_dword(1, L"main", "SafetyQuit"), 1);
    app_testing::ScriptedAnswers answers;
    // Set before the dialog opens, because the fake answers from inside the call.
    answers.answer = app::kEmergencyLeave;
    EXPECT_EQ(app::EmergencyDialog(), app::kEmergencyLeave);
    std::int32_t mark = 0;
    ASSERT_TRUE(read_setting_dword("SafetyQuit", &mark));
    EXPECT_EQ(mark, 1);
}

TEST_F(ShellDialogsTest, AboutTextCarriesVersionLetterAndLoginLine) {
    const about_version_info_t info{L"Game", L"(c) Us", 1, 2, 0};
    about_version_info_t third = info;
    third.build = 3;
    // A build of 0 adds no letter and 3 adds the third one, c, while the minor number 2 is padded
    // to 02. In the last text the hex escape ends at the apostrophe, which is not a hex digit.
    const struct {
        about_version_info_t info;
        const char* nickname;
        std::wstring text;
    } cases[] = {
        {info, nullptr, L"Game\r\nVer.1.02\r\n(c) Us"},
        {third, nullptr, L"Game\r\nVer.1.02c\r\n(c) Us"},
        {info, "Ann", L"Game\r\nVer.1.02\r\n(c) Us\r\n\x3000'Ann' でログインしています。"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::AboutText(c.info, c.nickname), c.text);
}

TEST_F(ShellDialogsTest, AboutDialogShowsTheLoginOnlyWithANickname) {
    app_testing::ScriptedAnswers answers;
    answers.answer = win::kIdOkButton;
    EXPECT_EQ(app::AboutDialog(nullptr), 0);
    // The name is set only after the first dialog, so texts[0] is the case without a login and
    // texts[1] the case with one.
    app::set_login_params({{"NickName", "Ann"}});
    EXPECT_EQ(app::AboutDialog(nullptr), 0);
    ASSERT_EQ(answers.texts.size(), 2u);
    EXPECT_EQ(answers.texts[0].find("ログインしています"), std::string::npos);
    EXPECT_NE(answers.texts[1].find("'Ann' でログインしています。"), std::string::npos);
    // The four characters fill 8 bytes at two bytes each, as in Shift-JIS, so this finds them at
    // the very end of the caption.
    EXPECT_EQ(answers.captions[0].find("について"), answers.captions[0].size() - 8);
    EXPECT_EQ(answers.dialogs, (std::vector<int>{110, 110}));
}

TEST_F(ShellDialogsTest, QuestionShowsItsTextAndCaptionAndAnswersWithTheButton) {
    app::TDISGUISE_BLACK black;
    app_testing::ScriptedAnswers answers;
    // Trying both buttons (6 is yes, 7 is no) rules out a fixed answer, and each pass adds one
    // record to the lists checked below.
    for (const int answer : {6, 7}) {
        answers.answer = answer;
        EXPECT_EQ(black.Confirm("戻しますか？", nullptr, "cap", 0), answer);
    }
    EXPECT_EQ(answers.texts, (std::vector<std::string>{"戻しますか？", "戻しますか？"}));
    EXPECT_EQ(answers.captions, (std::vector<std::string>{"cap", "cap"}));
    EXPECT_TRUE(answers.in_dialog_box_mode[0]);
}

}  // namespace

TEST(ShellIconsTest, EachIconHasItsSizeAndItsOwnPicture) {
    // Id 99 stands for an unknown icon, which must come back with size 0 and no pixels.
    const struct {
        int id;
        int size;
    } cases[] = {{100, 32}, {101, 32}, {102, 16}, {99, 0}};
    std::vector<std::vector<std::uint32_t>> pictures;
    for (const auto& c : cases) {
        const win::IconPicture icon = app::DrawShellIcon(c.id);
        EXPECT_EQ(icon.width, c.size) << c.id;
        EXPECT_EQ(icon.argb.size(), std::size_t(c.size) * c.size) << c.id;
        // An empty picture has no corner or centre pixel to index, so it must leave the loop
        // before the checks that follow.
        if (c.size == 0) continue;
        // Opaque somewhere, transparent in the corner.
        EXPECT_EQ(icon.argb.front() >> 24, 0u) << c.id;
        // Middle row times width plus middle column: 16 * 32 + 16 = 528 for a 32-pixel icon, 8 *
        // 16 + 8 = 136 for a 16-pixel one.
        const std::size_t centre = std::size_t(c.size / 2) * c.size + c.size / 2;
        EXPECT_EQ(icon.argb[centre] >> 24, 0xFFu) << c.id;
        pictures.push_back(icon.argb);
    }
    // These two have the same size, so a difference can only lie in their pixels.
    EXPECT_NE(pictures[0], pictures[1]);
}
