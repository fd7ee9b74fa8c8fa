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

#include "app/main/tests/desktop_session.h"
#include "core/registry_values.h"
#include "platform/win/registry.h"

namespace {

using namespace desktop_session;
using solvenk::testing::GrabScreen;
using solvenk::testing::ScreenPicture;

// The game's pictures are laid out on a 1280 x 720 design screen, scaled to
// the window's client area.
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 720;

// A rectangle of the design screen.
struct DesignRect {
    int left, top, right, bottom;

    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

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

void SavePng(const ScreenPicture& picture, const std::string& name) {
    std::vector<std::uint32_t> argb;
    argb.reserve(picture.pixels.size());
    for (std::uint32_t p : picture.pixels) argb.push_back(p | 0xFF000000u);
    solvenk::testing::SaveTestPng(argb.data(), picture.width, picture.height, name);
}

// The number of pixels that differ between two grabs of one rectangle.
std::size_t Differing(const ScreenPicture& a, const ScreenPicture& b) {
    if (a.pixels.size() != b.pixels.size()) return a.pixels.size() + b.pixels.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
    return count;
}

// Brightness summed over a picture's channels.
std::uint64_t Brightness(const ScreenPicture& picture) {
    std::uint64_t sum = 0;
    for (std::uint32_t p : picture.pixels) sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
    return sum;
}

// The pixels light in every channel: a page's text over the dark window.
std::size_t LightPixels(const ScreenPicture& picture) {
    std::size_t count = 0;
    for (std::uint32_t p : picture.pixels)
        count += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
    return count;
}

class DesktopPointerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
        if (GetParam()) {
            if (!solvenk::testing::WindowManagerInstalled())
                GTEST_SKIP() << "needs openbox for the run with a window manager";
            manager_.emplace();
            ASSERT_TRUE(manager_->running()) << "the window manager did not start";
        }
        // Pages show whole at once (the fastest text speed): a page's text
        // that stands still is then the whole page.
        write_registry_dword(/*value=*/12, L"main", "TextSpeed");
        // The pointer stays where the test puts it: menus do not glide it
        // to their items (a glide holds a menu's clicks until the player
        // has moved the pointer twice).
        write_registry_dword(/*value=*/0, L"main", "CursorAutoMove");
        win::FlushRegistryStore();
        program_.emplace();
    }
    void TearDown() override {
        program_.reset();
        manager_.reset();
        reset_registry_values_for_testing();
    }

    // Finds the game's area on the screen: the window system's window that
    // the game draws into, held inside its top level under the menu bar
    // (until it is, it is a top level of its own, and not the area).
    bool FindGameArea() {
        const std::string game = StartGame(*program_);
        if (game.empty()) return false;
        return WaitUntil([&] {
            Geometry largest;
            for (unsigned long inside :
                 solvenk::testing::ClassedWindowsInside(std::strtoul(game.c_str(), nullptr, 10))) {
                const Geometry at = GeometryOf(std::to_string(inside));
                if (at.width * at.height <= largest.width * largest.height) continue;
                largest = at;
                area_ = std::to_string(inside);
            }
            return largest.width >= kDesignWidth / 4 && largest.height >= kDesignHeight / 4;
        });
    }
    // Where the area is now: the top level may still move after it shows.
    Geometry Area() const { return GeometryOf(area_); }
    std::string DescribeArea() const {
        const Geometry at = Area();
        return "the game at " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
               std::to_string(at.width) + "x" + std::to_string(at.height);
    }

    // The screen's rectangle of a rectangle of the design screen.
    Geometry OnScreen(const DesignRect& rect) const {
        const Geometry at = Area();
        const auto x = [&](int design_x) { return at.x + design_x * at.width / kDesignWidth; };
        const auto y = [&](int design_y) { return at.y + design_y * at.height / kDesignHeight; };
        return {x(rect.left), y(rect.top), x(rect.right) - x(rect.left),
                y(rect.bottom) - y(rect.top)};
    }
    ScreenPicture Grab(const DesignRect& rect) const {
        const Geometry at = OnScreen(rect);
        return GrabScreen(at.x, at.y, at.width, at.height);
    }
    ScreenPicture GrabGame() const { return Grab({0, 0, kDesignWidth, kDesignHeight}); }

    void Snap(const std::string& step) {
        SavePng(GrabGame(), std::string(GetParam() ? "managed_" : "bare_") + step + ".png");
    }

    void PointerToDesign(int x, int y) {
        const Geometry at = OnScreen({x, y, x, y});
        PointerTo(at.x, at.y);
    }
    void ClickDesign(int x, int y, int button = 1) {
        const Geometry at = OnScreen({x, y, x, y});
        ClickAt(at.x, at.y, button);
    }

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

    std::optional<solvenk::testing::WindowManager> manager_;
    std::optional<Program> program_;
    std::string area_;  // the window of the game's area
};

TEST_P(DesktopPointerTest, ThePointerPlaysTheSampleFromTheTitleToASave) {
    ASSERT_TRUE(FindGameArea()) << "the game did not start\n" << LogText() << DescribeWindows();
    ASSERT_TRUE(WaitUntil([] { return Logged("title: seen opening"); })) << LogText();
    SCOPED_TRACE(DescribeArea());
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
