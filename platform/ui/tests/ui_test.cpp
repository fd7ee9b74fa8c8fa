// Shell opening rules, message boxes without a display, the menu model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "tests/support/temp_home.h"

namespace {

TEST(ShellOpenTest, OnlyWebAndMailAddressesAndFoldersAreAccepted) {
    const std::string folder = solvenk::testing::TempHome().string();
    const std::string file = folder + "/setup.exe";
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
    EXPECT_FALSE(win::ShellOpen(file));
}

TEST(MessageBoxTest, WithoutADisplayTheDefaultButtonAnswers) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const struct {
        win::Uint style;
        int answer;
    } cases[] = {{0x0, 1}, {0x4, 6}, {0x4 | 0x100, 7}, {0x1 | 0x100, 2}, {0x3 | 0x200, 2}};
    for (const auto& c : cases) EXPECT_EQ(win::ShowMessageBox("c", "t", c.style), c.answer);
    EXPECT_EQ(win::ShowMessageBoxButtons("c", "t", 0, {{1, "a"}, {2, "b"}, {1266, "c"}}, 2), 1266);
}

TEST(MenuTest, FindEnableDeleteAndDeepCopy) {
    auto sub = std::make_shared<win::Menu>();
    sub->items = {{10, "a", false, true, nullptr}, {}, {11, "b", false, true, nullptr}};
    win::Menu menu;
    menu.items = {{0, "sub", false, true, sub}, {12, "c", false, true, nullptr}};
    ASSERT_NE(menu.Find(11), nullptr);
    EXPECT_EQ(menu.Find(0), nullptr);
    EXPECT_TRUE(menu.Check(11, true));
    EXPECT_FALSE(menu.Enable(99, false));
    auto copy = menu.Copy();
    EXPECT_TRUE(menu.Delete(10));
    EXPECT_EQ(menu.Find(10), nullptr);
    ASSERT_NE(copy->Find(10), nullptr);
    EXPECT_TRUE(copy->Find(11)->checked);
    EXPECT_TRUE(sub->EnableByPosition(1, false));
    EXPECT_FALSE(sub->EnableByPosition(5, false));
}

}  // namespace
