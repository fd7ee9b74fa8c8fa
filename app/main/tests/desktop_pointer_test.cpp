// The pointer in the real program on an X display, moved and clicked by
// xdotool through the X server, with and without a window manager: the
// launcher's start button, the sample title's hover glow and its "start",
// a click that turns the scene's page, the wheel that opens the backlog and
// a save through the button bar's SAVE button and the save menu.
// Screenshots of each step are kept in the test's output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/main/tests/desktop_game_area.h"
#include "app/main/tests/desktop_program_fixture.h"
#include "app/main/tests/desktop_session.h"
#include "core/registry_values.h"
#include "platform/win/registry.h"

namespace {

using namespace desktop_session;
using solvenk::testing::GrabScreen;
using solvenk::testing::ScreenPicture;

// The sample title's "start" and "load" buttons, and the lines of a page's
// text, below the speaker's name.
constexpr DesignRect kStart{520, 300, 760, 360};
constexpr DesignRect kLoad{520, 390, 760, 450};
constexpr DesignRect kPageText{262, 584, 1150, 680};
// The button bar's SAVE and quick save buttons, at the lower message
// window's lower right.
constexpr DesignRect kSave{872, 680, 936, 704};
constexpr DesignRect kQuickSave{940, 680, 1004, 704};

// The save menu's first slot, at the top left of its page.
constexpr DesignRect kFirstSlot{260, 90, 700, 190};
// A notice's box, in the screen's middle.
constexpr DesignRect kNotice{470, 342, 810, 378};

// Whether the game has written the save file `name` under its home.
bool SavedInSlotFile(const std::string& name) {
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(solvenk::testing::TempHome(), ignored))
        if (entry.path().filename() == name && entry.file_size(ignored) > 0) return true;
    return false;
}

// The number of pixels that differ between two grabs of one rectangle.
std::size_t Differing(const ScreenPicture& a, const ScreenPicture& b) {
    if (a.pixels.size() != b.pixels.size()) return a.pixels.size() + b.pixels.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
    return count;
}

// The pixels light in every channel: a page's text over the dark window.
std::size_t LightPixels(const ScreenPicture& picture) {
    std::size_t count = 0;
    for (std::uint32_t p : picture.pixels)
        count += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
    return count;
}

class DesktopPointerTest : public DesktopProgramTest {
protected:
    void WriteSettings() override {
        // Pages show whole at once (the fastest text speed): a page's text
        // that stands still is then the whole page.
        write_registry_dword(/*value=*/12, L"main", "TextSpeed");
        // The pointer stays where the test puts it: menus do not glide it
        // to their items (a glide holds a menu's clicks until the player
        // has moved the pointer twice).
        write_registry_dword(/*value=*/0, L"main", "CursorAutoMove");
    }

    bool FindGameArea() {
        const std::string game = StartGame(*program_);
        return !game.empty() && area_.Find(game);
    }
    ScreenPicture Grab(const DesignRect& rect) const { return area_.Grab(rect); }
    ScreenPicture GrabGame() const { return area_.Grab(); }

    void PointerToDesign(int x, int y) { area_.PointerTo(x, y); }
    void ClickDesign(int x, int y, int button = 1) { area_.Click(x, y, button); }

    // Waits until the rectangle's pixels stay the same over a few grabs
    // (a fade or a slide has come to its end) and `also` holds for them.
    template <typename Predicate>
    bool WaitUntilStill(const DesignRect& rect, Predicate also) {
        ScreenPicture last;
        int same = 0;
        return WaitUntil([&] {
            ScreenPicture now = Grab(rect);
            same = !now.pixels.empty() && now.pixels == last.pixels && also(now) ? same + 1 : 0;
            last = std::move(now);
            return same >= 10;
        });
    }
    bool WaitUntilStill(const DesignRect& rect) {
        return WaitUntilStill(rect, [](const ScreenPicture&) { return true; });
    }
    // A page's text is on the screen and stands still.
    bool WaitForPage() {
        return WaitUntilStill(kPageText,
                              [](const ScreenPicture& text) { return LightPixels(text) > 200; });
    }

    // The button `glowing` grows brighter against `plain` (which stays as it
    // is) once the pointer is over it.
    bool GlowsUnderThePointer(const DesignRect& glowing, const DesignRect& plain) {
        const auto ratio = [&] {
            return static_cast<double>(Brightness(Grab(glowing))) /
                   static_cast<double>(std::max<std::uint64_t>(1, Brightness(Grab(plain))));
        };
        PointerToDesign(glowing.CentreX(), glowing.top - 60);
        const DesignRect both{std::min(glowing.left, plain.left), std::min(glowing.top, plain.top),
                              std::max(glowing.right, plain.right),
                              std::max(glowing.bottom, plain.bottom)};
        if (!WaitUntilStill(both)) return false;
        const double away = ratio();
        PointerToDesign(glowing.CentreX(), glowing.bottom - 4);
        return WaitUntil([&] { return ratio() > away * 1.1; });
    }
};

TEST_P(DesktopPointerTest, ThePointerPlaysTheSampleFromTheTitleToASave) {
    ASSERT_TRUE(FindGameArea()) << "the game did not start\n" << LogText() << DescribeWindows();
    ASSERT_TRUE(WaitUntil([] { return Logged("title: seen opening"); })) << LogText();
    SCOPED_TRACE(area_.Describe());
    {
        SCOPED_TRACE("the start button glows under the pointer");
        // Against the load button below it, which stays as it is.
        EXPECT_TRUE(GlowsUnderThePointer(kStart, kLoad)) << "no hover glow";
        Snap("title_hover");
    }
    {
        SCOPED_TRACE("a click on start plays the scene's first page");
        ClickDesign(kStart.CentreX(), kStart.CentreY());
        ASSERT_TRUE(WaitUntil([] { return Logged("title: pick 1"); })) << LogText();
        ASSERT_TRUE(WaitUntil([] { return Logged("trial: voice Fa00001"); })) << LogText();
        ASSERT_TRUE(WaitForPage()) << "no page";
        Snap("first_page");
    }
    const ScreenPicture first = Grab(kPageText);
    {
        SCOPED_TRACE("a click turns the page");
        ClickDesign(640, 300);
        EXPECT_TRUE(WaitUntil([&] { return Differing(Grab(kPageText), first) > 200; }))
            << "the page stayed";
        ASSERT_TRUE(WaitForPage()) << "no second page";
        Snap("second_page");
    }
    const ScreenPicture page = GrabGame();
    {
        SCOPED_TRACE("the wheel opens the backlog over the page");
        ClickDesign(640, 300, /*button=*/4);
        EXPECT_TRUE(WaitUntil([&] { return Differing(GrabGame(), page) > 10000; })) << "no backlog";
        Snap("backlog");
        // A right click closes it again.
        ClickDesign(640, 300, /*button=*/3);
        EXPECT_TRUE(WaitUntil([&] { return Differing(GrabGame(), page) < 2000; }))
            << "the backlog stayed";
    }
    {
        SCOPED_TRACE("the SAVE button glows under the pointer and opens the save menu");
        EXPECT_TRUE(GlowsUnderThePointer(kSave, kQuickSave)) << "no hover glow";
        Snap("save_hover");
        const ScreenPicture before = GrabGame();
        ClickDesign(kSave.CentreX(), kSave.CentreY());
        ASSERT_TRUE(WaitUntil([&] { return Differing(GrabGame(), before) > 10000; }))
            << "no save menu";
        Snap("save_menu");
    }
    {
        SCOPED_TRACE("a click on the menu's first slot, empty, saves the game there");
        ClickDesign(kFirstSlot.CentreX(), kFirstSlot.CentreY());
        EXPECT_TRUE(WaitUntil([] { return SavedInSlotFile("save001.dat"); })) << LogText();
        // The notice that the game was saved, in the screen's middle; a
        // click takes it away and the menu closes with it: the page is as
        // before the menu opened.
        ASSERT_TRUE(WaitUntilStill(kNotice, [](const ScreenPicture& notice) {
            return LightPixels(notice) > 200;
        })) << "no notice";
        Snap("saved");
        ClickDesign(kNotice.CentreX(), kNotice.CentreY());
        EXPECT_TRUE(WaitUntil([&] { return Differing(GrabGame(), page) < 2000; }))
            << "the save menu stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, DesktopPointerTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Managed" : "Bare";
                         });

}  // namespace
