// The menu inputs the registry builds from keys, pad, stick, mouse and wheel,
// with repeats and the long cancel, as the front widget receives them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/frame_function.h"
#include "menu_fixture.h"
#include "platform/win/window_keys.h"

namespace {

using menu_testing::MenuTest;

struct Step {
    std::vector<int> keys;
    std::vector<int> pads;
    double dt = 1.0 / 60;
    std::int32_t stick_x = 0, stick_y = 0;
    std::int32_t wheel = 0;
};

Step Keys(std::vector<int> keys, double dt = 1.0 / 60) {
    Step step;
    step.keys = std::move(keys);
    step.dt = dt;
    return step;
}
Step Pads(std::vector<int> pads) {
    Step step;
    step.pads = std::move(pads);
    return step;
}
Step Stick(std::int32_t x, std::int32_t y) {
    Step step;
    step.stick_x = x;
    step.stick_y = y;
    return step;
}
Step Wheel(std::int32_t wheel) {
    Step step;
    step.wheel = wheel;
    return step;
}

struct InputCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<std::int32_t, std::uint32_t>> expected;  // code, flags
    bool long_cancel = false;
};

const int kEsc = win::kVkEscape;
const int kDown = win::kVkDown;
const int kShift = win::kVkShift;
const int kRight = win::kVkRButton;

const InputCase kCases[] = {
    {"opposite pair", {Keys({win::kVkUp, kDown})}, {}},
    {"press", {Keys({kDown})}, {{2, 0x10000}}},
    {"release carries modifiers",
     {Keys({kShift, kDown}), Keys({kShift})},
     {{2, 0x10000}, {2, 0x1}}},
    // Pressed at 0.1 (next 0.6); repeated at 0.7, 0.1 late: next = 0.6 +
    // 0.05 + 0.1 = 0.75, so 0.76 repeats again.
    {"repeat carries half the lateness",
     {Keys({kDown}, 0.1), Keys({kDown}, 0.6), Keys({kDown}, 0.04), Keys({kDown}, 0.02)},
     {{2, 0x10000}, {2, 0x30000}, {2, 0x30000}}},
    {"page up", {Keys({win::kVkPrior})}, {{9, 0x10000}}},
    {"shifted page up", {Keys({kShift, win::kVkPrior})}, {{11, 0x10000}}},
    {"shifted end", {Keys({kShift, win::kVkEnd})}, {{16, 0x10000}}},
    {"fifth mouse button", {Keys({win::kVkXButton2})}, {{9, 0x10000}}},
    {"pad button 0", {Pads({0})}, {{19, 0x10000}}},
    {"pad button 3", {Pads({3})}, {{19, 0x10000}}},
    {"pad button 7", {Pads({7})}, {{18, 0x10000}}},
    {"stick at length 0.5", {Stick(0, -500)}, {{1, 0x10000}}},
    {"stick below 0.5", {Stick(0, -499)}, {}},
    {"stick at 5/4 pi", {Stick(-400, -400)}, {{1, 0x10000}}},
    {"stick at 1/4 pi", {Stick(400, 400)}, {{2, 0x10000}}},
    {"stick left", {Stick(-1000, 0)}, {{3, 0x10000}}},
    {"stick right", {Stick(1000, 100)}, {{4, 0x10000}}},
    {"wheel up then down",
     {Wheel(120), Wheel(-120)},
     {{23, 0x10000}, {23, 0}, {24, 0x10000}, {24, 0}}},
    // Under the long cancel a cancel waits: a short one counts at its
    // release, a held one fires after 0.5 s, once.
    {"short cancel under the long cancel",
     {Keys({kEsc}, 0.1), Keys({}, 0.1)},
     {{20, 0x10000}},
     true},
    {"long cancel",
     {Keys({kEsc}, 0.1), Keys({kEsc}, 0.3), Keys({kEsc}, 0.25), Keys({kEsc}, 0.6), Keys({}, 0.1)},
     {{20, 0x10000}, {20, 0}},
     true},
    // The secondary click is not held back: it presses and repeats as usual,
    // and the long hold adds its own press and release.
    {"long secondary click",
     {Keys({kRight}, 0.1), Keys({kRight}, 0.6), Keys({}, 0.1)},
     {{22, 0x10000}, {22, 0x30000}, {22, 0x10010}, {22, 0x10}, {22, 0}},
     true},
    {"long cancel again after a release",
     {Keys({kEsc}, 0.1), Keys({kEsc}, 0.6), Keys({}, 0.1), Keys({kEsc}, 0.1), Keys({kEsc}, 0.6)},
     {{20, 0x10000}, {20, 0}, {20, 0x10000}},
     true},
};

TEST_F(MenuTest, InputsAreBuiltAsTheTableSays) {
    for (const InputCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto widget = Make();
        std::shared_ptr<menu2::CWidget::CLongCancel> token;
        if (c.long_cancel) menu2::CWidget::CLongCancel::Acquire(token, true);
        widget->holds_long_cancel = c.long_cancel;
        Frame();  // drawn once, so it takes input from now on
        for (const Step& step : c.steps) {
            input_.keys = {};
            input_.pads = {};
            for (int key : step.keys) Key(key, true);
            for (int pad : step.pads) Pad(pad, true);
            input_.snapshot.merged_x = step.stick_x;
            input_.snapshot.merged_y = step.stick_y;
            input_.snapshot.wheel = step.wheel;
            input_.snapshot.wheel_threshold = 60;
            input_.snapshot.wheel_restart = 59;
            Frame(step.dt);
        }
        std::vector<std::pair<std::int32_t, std::uint32_t>> got;
        for (const menu2::SInput& event : widget->inputs) got.emplace_back(event.code, event.flags);
        EXPECT_EQ(got, c.expected);
        input_.keys = {};
        input_.pads = {};
        input_.snapshot = {};
        input_.snapshot.repeat_delay = 0.5;
        input_.snapshot.repeat_interval = 0.1;
        input_.snapshot.pad_minimum = -1000;
        input_.snapshot.pad_maximum = 1000;
        widget.reset();
        Frame();  // an empty registry resets its inputs
    }
}

TEST_F(MenuTest, ACancelHeldFromBeforeTheLongCancelDoesNotRepeatUnderIt) {
    auto widget = Make();
    Frame();
    Key(kEsc, true);
    Frame(0.1);  // pressed before any widget watches for a long cancel
    // Now the front widget watches; the cancel stays held past the repeat
    // delay (0.5 s) but not as long as a long cancel (0.5 s from here).
    widget->holds_long_cancel = true;
    std::shared_ptr<menu2::CWidget::CLongCancel> token;
    menu2::CWidget::CLongCancel::Acquire(token, true);
    for (int i = 0; i < 4; ++i) Frame(0.15);
    Key(kEsc, false);
    Frame(0.05);
    std::vector<std::pair<std::int32_t, std::uint32_t>> got;
    for (const menu2::SInput& event : widget->inputs) got.emplace_back(event.code, event.flags);
    // The press, then its release as a short cancel; never a repeat.
    EXPECT_EQ(got,
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{20, 0x10000}, {20, 0x10000}}));
    menu2::CWidget::CLongCancel::Acquire(token, false);
    widget.reset();
    Frame();
}

TEST_F(MenuTest, TriggerStopsAHeldCancelFromFiring) {
    auto widget = Make();
    widget->holds_long_cancel = true;
    std::shared_ptr<menu2::CWidget::CLongCancel> token;
    menu2::CWidget::CLongCancel::Acquire(token, true);
    Frame();
    Key(kEsc, true);
    Frame(0.1);
    menu2::CWidget::CLongCancel::Trigger();
    Frame(1.0);
    EXPECT_TRUE(widget->inputs.empty());
    // Dropped by every holder, the next token is new.
    menu2::CWidget::CLongCancel::Acquire(token, false);
    EXPECT_EQ(menu2::CWidget::CLongCancel::Live(), nullptr);
    menu2::CWidget::CLongCancel::Acquire(token, true);
    EXPECT_EQ(token->state, 0);
    input_.keys = {};
    widget.reset();
    Frame();
}

}  // namespace

// Key repeats go by the program's frame clock, not the machine's: with the
// frame clock set to thirty frames a second, a key held for two seconds
// repeats alike whether each frame really takes a thirtieth of a second or
// half a second. After the 0.5 s delay the repeats come every 0.1 s at most
// (a late repeat moves the next one on by half its lateness), so between 10
// and 15 of them.
TEST_F(MenuTest, AHeldKeyRepeatsAlikeAtTheFrameClockHoweverLongTheFramesTake) {
    static double frame_now = 0;
    app::set_frame_clock([] { return frame_now; });
    std::vector<int> repeats;
    for (const double real_frame : {1.0 / 30, 0.5}) {
        SCOPED_TRACE(real_frame);
        auto widget = Make();
        Frame();  // drawn once, so it takes input from now on
        Key(kDown, true);
        for (int frame = 0; frame < 60; ++frame) {
            frame_now += 1.0 / 30;
            Frame(real_frame);
        }
        Key(kDown, false);
        int count = 0;
        for (const menu2::SInput& event : widget->inputs)
            count += event.code == 2 && event.flags == menu2::kEventRepeated;
        repeats.push_back(count);
        widget.reset();
        Frame();  // an empty registry resets its inputs
    }
    app::set_frame_clock(nullptr);
    EXPECT_EQ(repeats[0], repeats[1]);
    EXPECT_GE(repeats[0], 10);
    EXPECT_LE(repeats[0], 15);
}
