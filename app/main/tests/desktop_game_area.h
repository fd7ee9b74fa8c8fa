// The game's area on the test's screen: the window system's window that the
// running program draws into, inside its top level, and the game's 1280 x
// 720 design screen scaled to it, so that a test points, clicks and grabs
// pictures where a person sees the game's buttons and menus.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main/tests/desktop_session.h"
#include "app/main/tests/test_output_files.h"
#include "tests/support/x_desktop.h"

namespace desktop_session {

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

// The whole design screen.
constexpr DesignRect kWholeGame{0, 0, kDesignWidth, kDesignHeight};

class GameArea {
public:
    // Finds the area once the game has started in the top level `game`:
    // the largest window inside it that the window system made (until the
    // top level takes it in, it is a top level of its own, and not the
    // area). False when none as large as a quarter of the design screen
    // showed.
    bool Find(const std::string& game) {
        return WaitUntil([&] {
            Geometry largest;
            for (unsigned long inside :
                 solvenk::testing::ClassedWindowsInside(std::strtoul(game.c_str(), nullptr, 10))) {
                const Geometry at = GeometryOf(std::to_string(inside));
                if (at.width * at.height <= largest.width * largest.height) continue;
                largest = at;
                window_ = std::to_string(inside);
            }
            return largest.width >= kDesignWidth / 4 && largest.height >= kDesignHeight / 4;
        });
    }

    const std::string& window() const { return window_; }

    // Where the area is now: the top level may still move after it shows.
    Geometry Now() const { return GeometryOf(window_); }
    std::string Describe() const {
        const Geometry at = Now();
        return "the game at " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
               std::to_string(at.width) + "x" + std::to_string(at.height);
    }

    // The screen's rectangle of a rectangle of the design screen.
    Geometry OnScreen(const DesignRect& rect) const {
        const Geometry at = Now();
        const auto x = [&](int design_x) { return at.x + design_x * at.width / kDesignWidth; };
        const auto y = [&](int design_y) { return at.y + design_y * at.height / kDesignHeight; };
        return {x(rect.left), y(rect.top), x(rect.right) - x(rect.left),
                y(rect.bottom) - y(rect.top)};
    }
    solvenk::testing::ScreenPicture Grab(const DesignRect& rect = kWholeGame) const {
        const Geometry at = OnScreen(rect);
        return solvenk::testing::GrabScreen(at.x, at.y, at.width, at.height);
    }

    void PointerTo(int design_x, int design_y) const {
        const Geometry at = OnScreen({design_x, design_y, design_x, design_y});
        desktop_session::PointerTo(at.x, at.y);
    }
    void Click(int design_x, int design_y, int button = 1) const {
        XDo(ClickArguments(design_x, design_y, button));
    }
    // xdotool's arguments for that click, for a click made again (Repeated)
    // while the game does not take it.
    std::string ClickArguments(int design_x, int design_y, int button = 1) const {
        const Geometry at = OnScreen({design_x, design_y, design_x, design_y});
        return "mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click " +
               std::to_string(button);
    }

private:
    std::string window_;
};

// Keeps a grab as a PNG file in the test's output folder.
inline void SavePng(const solvenk::testing::ScreenPicture& picture, const std::string& name) {
    std::vector<std::uint32_t> argb;
    argb.reserve(picture.pixels.size());
    for (std::uint32_t p : picture.pixels) argb.push_back(p | 0xFF000000u);
    solvenk::testing::SaveTestPng(argb.data(), picture.width, picture.height, name);
}

// Brightness summed over a picture's channels.
inline std::uint64_t Brightness(const solvenk::testing::ScreenPicture& picture) {
    std::uint64_t sum = 0;
    for (std::uint32_t p : picture.pixels) sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
    return sum;
}

// The share (0 to 1) of two grabs' pixels that differ clearly, in any
// channel by more than 48; grabs of different sizes differ wholly.
inline double ShareClearlyDifferent(const solvenk::testing::ScreenPicture& a,
                                    const solvenk::testing::ScreenPicture& b) {
    if (a.pixels.empty() || a.pixels.size() != b.pixels.size()) return 1.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255)) > 48) {
                ++count;
                break;
            }
    return static_cast<double>(count) / static_cast<double>(a.pixels.size());
}

}  // namespace desktop_session
