// Monitor DPI and the window's DPI scale.
#include "core/dpi.h"

#include <gtest/gtest.h>

namespace {

// Display 0 at 144 DPI, display 1 at 120 by 96; others have no figures.
bool FakeDisplays(int display, std::uint32_t* x, std::uint32_t* y) {
    if (display == 0) {
        *x = *y = 144;
        return true;
    }
    if (display == 1) {
        *x = 120;
        *y = 96;
        return true;
    }
    return false;
}

bool NoDisplays(int, std::uint32_t*, std::uint32_t*) {
    return false;
}

win::Hmonitor OnSecondDisplay(win::Hwnd) {
    // The window handle is ignored, so each window appears to be on display 1.
    return win::MonitorFromDisplayIndex(1);
}
win::Hmonitor OnNoDisplay(win::Hwnd) {
    return nullptr;
}

class DpiTest : public ::testing::Test {
protected:
    void SetUp() override { set_display_dpi_query_for_testing(FakeDisplays); }
    // Both queries outlive a single test, so they are put back here. The headless test at the end
    // depends on the real display query.
    void TearDown() override {
        set_display_dpi_query_for_testing(nullptr);
        set_window_monitor_query(nullptr);
    }
    // A made-up handle that only has to be non-null; the fake queries don't look at it.
    win::Hwnd window_ = reinterpret_cast<win::Hwnd>(0x1000);
};

TEST_F(DpiTest, ScaleOfAWindowOnA144DpiMonitor) {
    const dpi_scale_t scale = window_dpi_scale(window_);
    // The scale is the DPI divided by 96: 144 / 96 = 1.5.
    EXPECT_EQ(scale.x, 1.5f);
    EXPECT_EQ(scale.y, 1.5f);
}

TEST_F(DpiTest, MonitorFirstThenWindowThenScreen) {
    EXPECT_EQ(monitor_dpi(win::MonitorFromDisplayIndex(1), nullptr).x, 120u);
    set_window_monitor_query(OnSecondDisplay);
    // Without a monitor the window's own is asked for, here display 1.
    EXPECT_EQ(monitor_dpi(nullptr, window_).x, 120u);
    EXPECT_EQ(monitor_dpi(win::MonitorFromDisplayIndex(5), window_).x,
              120u);  // a monitor without figures
    // With neither monitor nor window the figures come from display 0.
    EXPECT_EQ(monitor_dpi(nullptr, nullptr).x, 144u);
    set_window_monitor_query(OnNoDisplay);
    // A window that is on no monitor gets scale 1, not the 1.5 of display 0.
    EXPECT_EQ(window_dpi_scale(window_).x, 1.0f);
}

TEST_F(DpiTest, EveryFailureEndsAt96) {
    set_display_dpi_query_for_testing(NoDisplays);
    // Monitor, window and screen all fail in this call, which leaves the fixed 96.
    const dpi_pair_t dpi = monitor_dpi(win::MonitorFromDisplayIndex(0), window_);
    EXPECT_EQ(dpi.x, 96u);
    EXPECT_EQ(dpi.y, 96u);
    EXPECT_EQ(monitor_dpi(nullptr, nullptr).y, 96u);
}

TEST(DisplayDpi, HeadlessDriverGives96) {
    // Tests run on SDL's offscreen driver, which has no DPI figures.
    const dpi_pair_t dpi = monitor_dpi(nullptr, nullptr);
    EXPECT_EQ(dpi.x, 96u);
    EXPECT_EQ(dpi.y, 96u);
}

}  // namespace
