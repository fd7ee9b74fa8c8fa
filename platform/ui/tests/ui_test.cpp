// Shell opening rules, message boxes without a display, the menu model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/toolkit_text.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_home.h"

namespace {

TEST(ShellOpenTest, OnlyWebAndMailAddressesAndFoldersAreAccepted) {
    const std::string folder = solvenk::testing::TempHome().string();
    const std::string file = folder + "/setup.exe";
    // The file has to exist, so that its refusal cannot be put down to a missing path, while its
    // folder is accepted.
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const struct {
        std::string target;
        bool allowed;
    } cases[] = {
        {"https://www.example.invalid/", true},
        {"HTTP://www.example.invalid/a?b=c", true},
        {"mailto:support@example.invalid?subject=x", true},
        {folder, true},
        {file, false},
        {"file:///bin/sh", false},
        {"ftp://example.invalid/", false},
        {"javascript:alert(1)", false},
        {"-help", false},
        {"", false},
        {"https://example.invalid/\nrm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(win::ShellOpenAllowed(c.target), c.allowed) << c.target;
    // The opening call must refuse what the rule refuses, not just the rule when asked alone.
    EXPECT_FALSE(win::ShellOpen(file));
}

TEST(MessageBoxTest, WithoutADisplayTheDefaultButtonAnswers) {
    // The setting replaces any value already there and stays for the rest of the process, so later
    // tests run under it too.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The low bits choose the buttons and 0x100 or 0x200 moves the default to the second or third.
    // Style 0x4 has Yes and No: alone it answers 6, the first button, and with 0x100 it answers 7,
    // the second.
    const struct {
        win::Uint style;
        int answer;
    } cases[] = {{0x0, 1}, {0x4, 6}, {0x4 | 0x100, 7}, {0x1 | 0x100, 2}, {0x3 | 0x200, 2}};
    for (const auto& c : cases) EXPECT_EQ(win::ShowMessageBox("c", "t", c.style), c.answer);
    // The default is an index counted from zero, but the answer is the button's id: index 2 is the
    // third button, hence 1266.
    EXPECT_EQ(win::ShowMessageBoxButtons("c", "t", 0, {{1, "a"}, {2, "b"}, {1266, "c"}}, 2), 1266);
}

// The buttons read as the system's do in the program's language, with the
// mnemonics its keys answer (Alt+Y, Alt+N).
TEST(MessageBoxTest, ButtonsCarryTheSystemsJapaneseLabels) {
    const struct {
        win::Uint style;
        std::vector<std::string> labels;
    } cases[] = {
        {0x0, {"OK"}},
        {0x1, {"OK", "キャンセル"}},
        {0x3, {"はい(&Y)", "いいえ(&N)", "キャンセル"}},
        {0x4, {"はい(&Y)", "いいえ(&N)"}},
    };
    for (const auto& c : cases) {
        int default_index = 0;
        std::vector<std::string> labels;
        for (const win::MessageBoxButton& button :
             win::MessageBoxButtonsOf(c.style, &default_index))
            labels.push_back(button.label);
        // Whole vectors are compared, so the order and number of the buttons count as well as
        // their text.
        EXPECT_EQ(labels, c.labels) << c.style;
    }
}

// Labels as the toolkit shows them: "&" marks the mnemonic ("&&" is one
// "&"), and the accelerator after the tab goes beside the item in the
// toolkit's own syntax.
TEST(ToolkitTextTest, MnemonicsAndAcceleratorsInTheToolkitsSyntax) {
    // In "A && B_c" the pair becomes a plain "&", while the underscore is doubled, because a
    // single one would mark a mnemonic in GTK. Enter takes GTK's key name, Return.
    const struct {
        const char* label;
        const char* mnemonic;
        const char* accelerator;
    } cases[] = {
        {"解像度(&R)", "解像度(_R)", ""},
        {"A && B_c", "A & B__c", ""},
        {"クイックセーブ(&S)\tF3", "クイックセーブ(_S)", "F3"},
        {"画面モード切替(&F)\tAlt+Enter", "画面モード切替(_F)", "<Alt>Return"},
        {"スクリーンショット\tCtrl+F12", "スクリーンショット", "<Control>F12"},
        {"終了(&X)\tAlt+F4", "終了(_X)", "<Alt>F4"},
    };
    for (const auto& c : cases) {
        // The labels are code page 932; the toolkit's mnemonics UTF-8.
        EXPECT_EQ(
            win::ToolkitMnemonic(c.label),
            win::ToNarrow(win::kCodePageUtf8, win::ToWide(win::kCodePageShiftJis, c.mnemonic)));
        EXPECT_EQ(win::ToolkitAccelerator(c.label), c.accelerator) << c.label;
    }
}

// The commands 10 and 11 lie only in the sub-menu, so each lookup by id has to descend from the
// outer menu.
TEST(MenuTest, FindEnableDeleteAndDeepCopy) {
    auto sub = std::make_shared<win::Menu>();
    sub->items = {{10, "a", false, true, nullptr}, {}, {11, "b", false, true, nullptr}};
    win::Menu menu;
    menu.items = {{0, "sub", false, true, sub}, {12, "c", false, true, nullptr}};
    ASSERT_NE(menu.Find(11), nullptr);
    // The "sub" entry itself carries id 0, yet zero finds nothing: it does not name a command.
    EXPECT_EQ(menu.Find(0), nullptr);
    EXPECT_TRUE(menu.Check(11, true));
    EXPECT_FALSE(menu.Enable(99, false));
    // Copied after the check and before the deletion, the copy must show 11 checked and still hold
    // 10. A copy sharing its sub-menu with the original would lose 10.
    auto copy = menu.Copy();
    EXPECT_TRUE(menu.Delete(10));
    EXPECT_EQ(menu.Find(10), nullptr);
    ASSERT_NE(copy->Find(10), nullptr);
    EXPECT_TRUE(copy->Find(11)->checked);
    // Positions address one level directly, without ids. The sub-menu never had more than three
    // entries, so 5 is past its end and must be refused.
    EXPECT_TRUE(sub->EnableByPosition(1, false));
    EXPECT_FALSE(sub->EnableByPosition(5, false));
}

// A level of `count` commands 100, 101, ... with a separator and a disabled
// item in between.
std::shared_ptr<win::Menu> Level(int count) {
    auto level = std::make_shared<win::Menu>();
    for (int i = 0; i < count; ++i) {
        // The label carries both a mnemonic and an accelerator, so that a test can see them
        // stripped: "item&0\tF0" should read "item0".
        level->items.push_back({100 + i, "item&" + std::to_string(i) + "\tF" + std::to_string(i),
                                false, true, nullptr});
        // The two extras follow the first command, so command i sits at position i + 2 from i = 1
        // on. A level of zero commands stays empty.
        if (i == 0) {
            level->items.push_back({});
            level->items.push_back({99, "off", false, false, nullptr});
        }
    }
    return level;
}

// A page takes up to six commands, then "more" if another page follows, then cancel. Seven
// commands give 6 + 2 = 8 buttons and then 1 + 1 = 2; an empty level gives no page at all.
TEST(PopupMenuTest, PagesLeaveOutSeparatorsAndDisabledItemsAndPageOnWithMore) {
    const struct {
        int count;
        std::vector<std::size_t> buttons_per_page;
    } cases[] = {{0, {}}, {1, {2}}, {6, {7}}, {7, {8, 2}}, {13, {8, 8, 2}}};
    for (const auto& c : cases) {
        const auto pages = win::PopupMenuPages(*Level(c.count));
        std::vector<std::size_t> sizes;
        for (const auto& page : pages) sizes.push_back(page.buttons.size());
        EXPECT_EQ(sizes, c.buttons_per_page) << c.count;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].buttons.back().id, win::kPopupCancelButton);
            // "More" stands just before cancel on each page but the last. Indexing from the end
            // relies on a page having at least two buttons.
            EXPECT_EQ(pages[i].buttons[pages[i].buttons.size() - 2].id == win::kPopupMoreButton,
                      i + 1 < pages.size());
        }
    }
    const auto pages = win::PopupMenuPages(*Level(2));
    EXPECT_EQ(pages[0].buttons[0].label, "item0");
    // Positions index the menu's own entries, skipped ones included: the second command follows
    // the separator at 1 and the disabled item at 2, so it is 3.
    EXPECT_EQ(pages[0].positions, (std::vector<std::size_t>{0, 3}));
}

win::Uint g_init_level_position = 0xFFFF;
// These pointers own nothing; the test compares them with its own menus to see which levels were
// announced.
std::vector<win::Menu*> g_init_levels;

// Acts as the owner's window procedure: wparam carries the level and lparam its position in the
// parent. Disabling id 100 here changes the menu itself, so the pages must be built after this
// message to leave it out.
win::LResult RecordInit(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) {
    if (message == win::kWmInitMenuPopup) {
        auto* level = reinterpret_cast<win::Menu*>(wparam);
        g_init_levels.push_back(level);
        g_init_level_position = static_cast<win::Uint>(lparam);
        // The owner sets the states before the level is shown.
        for (win::MenuItem& item : level->items) item.enabled = item.enabled && item.id != 100;
    }
    return 0;
}

class PopupChooserTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    // A failed ASSERT leaves the test early, so the scripted answers are removed here too; they
    // refer to a local of the test that is gone by now.
    void TearDown() override {
        win::SetPopupAskForTesting(nullptr);
        Reset();
    }
    static void Reset() {
        win::reset_windows_for_testing();
        win::reset_message_queue_for_testing();
    }
};

TEST_F(PopupChooserTest, ChooserWalksLevelsAndPagesAndReturnsTheCommand) {
    const win::Hwnd owner = win::CreateWindowHandle(&RecordInit);
    win::Menu root;
    root.items = {{7, "seven", false, true, nullptr}, {}, {0, "sub", false, true, Level(8)}};
    g_init_levels.clear();
    std::vector<std::size_t> asked;
    // Each call records its button count and uses the length of that record to pick the next
    // answer. The record must therefore be cleared before every new script, or the index would run
    // past its end.
    const auto answers = [&](std::vector<int> script) {
        return [&asked, script](const std::string&, const std::vector<win::MessageBoxButton>& b) {
            asked.push_back(b.size());
            return script[asked.size() - 1];
        };
    };
    // The sub-menu (second entry), the next page, then its first entry: the
    // last command, since the owner disabled the first.
    EXPECT_EQ(win::RunPopupChooser(root, owner, answers({2, win::kPopupMoreButton, 1})), 107);
    // Two announcements for three questions: turning a page does not announce the level again.
    ASSERT_EQ(g_init_levels.size(), 2u);
    EXPECT_EQ(g_init_levels[0], &root);
    EXPECT_EQ(g_init_levels[1], root.items[2].submenu.get());
    // The sub-menu is the second button but entry 2 of the root, since the separator counts here.
    EXPECT_EQ(g_init_level_position, 2u);
    // The root asks with two entries and cancel. Of the eight commands seven stay enabled, giving
    // six with "more" and cancel, then 107 with cancel.
    EXPECT_EQ(asked, (std::vector<std::size_t>{3, 8, 2}));
    asked.clear();
    EXPECT_EQ(win::RunPopupChooser(root, owner, answers({win::kPopupCancelButton})), 0);
    asked.clear();
    EXPECT_EQ(win::RunPopupChooser(root, nullptr, answers({-1})), 0);
    // Through TrackPopupMenuEx the choice is posted to the owner.
    win::SetPopupAskForTesting(answers({1}));
    asked.clear();
    // Without the return flag the result only tells success; the command 7 arrives as a message in
    // the owner's queue.
    EXPECT_NE(win::TrackPopupMenuEx(root, win::kTpmCenterAlign, 0, 0, owner), 0);
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, owner, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, 0x0111u);
    EXPECT_EQ(msg.wparam, 7u);
    asked.clear();
    EXPECT_EQ(win::TrackPopupMenuEx(root, win::kTpmReturnCmd, 0, 0, owner), 7);
    // With the return flag the id is the result itself, and nothing may be posted besides.
    EXPECT_FALSE(win::PeekMessage(&msg, owner, 0, 0, win::kPmRemove));
    win::SetPopupAskForTesting(nullptr);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // With neither scripted answers nor a display, the menu ends as if cancelled.
    EXPECT_EQ(win::TrackPopupMenuEx(root, win::kTpmReturnCmd, 0, 0, owner), 0);
}

}  // namespace
