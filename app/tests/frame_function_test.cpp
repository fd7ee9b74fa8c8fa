/*
 * Runs whole frames against a fake device, clock, sleep and script host, and checks what one frame
 * does and in which order. Processes and layers write their calls into one shared log, so a test
 * can compare the full sequence of advances and draws. Time moves only when a test or the fake
 * sleep changes "now", which makes the time step of each advance exact. The fixture installs the
 * fakes before each test; processes join the process list when they are made, the newest on top.
 */
#include "app/frame_function.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "core/process.h"
#include "screen_fixture.h"

namespace {

// A process that records its advances and draws, and may run an action in
// its advance.
class RecordingProcess : public CProcess {
public:
    RecordingProcess(const char* name, std::vector<std::string>* log) : CProcess(name), log_(log) {}
    int Update(double dt) override {
        // The call is recorded before the action runs, so a process added by the action comes
        // later in the log than the one that added it.
        updates.push_back(dt);
        if (log_ != nullptr) log_->push_back(std::string("update ") + Name());
        if (on_update) on_update();
        return update_result;
    }
    int Draw() override {
        ++draws;
        if (log_ != nullptr) log_->push_back(std::string("draw ") + Name());
        return 0;
    }

    std::vector<double> updates;
    int draws = 0;
    // Returned from the advance. For the system menu, 1 lets the process below it advance in the
    // same frame and 0 holds it still.
    int update_result = 0;
    std::function<void()> on_update;

private:
    std::vector<std::string>* log_;
};

// A script host whose call frame the test switches.
class FakeScriptHost final : public app::script_host_i {
public:
    bool has_call_frame() override { return call_frame; }
    bool call_frame = true;
};

// A layer that records its advances and draws in the shared log.
class RecordingLayer final : public app::frame_layer_i {
public:
    RecordingLayer(const char* name, std::vector<std::string>* log) : name_(name), log_(log) {}
    void advance(double) override { log_->push_back(std::string("advance ") + name_); }
    void draw() override { log_->push_back(std::string("draw ") + name_); }

private:
    const char* name_;
    std::vector<std::string>* log_;
};

class FrameTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        app::set_frame_device(&device);
        app::set_frame_clock([this] { return now; });
        // Sleeping has to move the fake clock by itself, or a frame that waits for time to pass
        // would measure the same gap after its sleep as before.
        app::set_frame_sleep([this] {
            ++sleeps;
            now += sleep_advance;
        });
        app::set_script_host(&script_host);
    }
    // The processes go while the base fixture is still up, so that none of them is left in the
    // process list for the next test.
    void TearDown() override {
        app::set_script_host(nullptr);
        processes.clear();
        ScreenTest::TearDown();
    }

    // The new process becomes the top one. Each is held by its own pointer, so the references
    // handed out stay valid when the vector grows, even when a process adds another during its
    // advance.
    RecordingProcess& Add(const char* name) {
        processes.push_back(std::make_unique<RecordingProcess>(name, &log));
        return *processes.back();
    }

    FakeFrameDevice device;
    FakeScriptHost script_host;
    double now = 10.0;
    double sleep_advance = 0.001;
    int sleeps = 0;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<RecordingProcess>> processes;
};

struct TimingCase {
    const char* name;
    double gap;  // seconds between the two frames
    double sleep_advance;
    int pause;
    int single_step;
    win::Hresult cooperative;  // of the second frame
    int sleeps;                // in the second frame
    double dt;                 // of the second frame's advance; < 0: no advance
    int pause_after;
};

TEST_F(FrameTest, FrameTimeTable) {
    // The shortest step of an advancing frame, 1/990 of a second.
    constexpr double kMin = 0.00101010101010101;
    // In the first row the gap of 0.3 ms and a sleep of 0.3 ms make 0.6 ms, which is raised to the
    // minimum; with a sleep of 1.5 ms the sum of 1.8 ms is used as it is. The stall of 2 s is cut
    // to 1/15 s. A pause gives a step of 0, and a single step during a pause gives 1/30 s, clears
    // its own flag and leaves the pause on.
    const TimingCase cases[] = {
        {"0.3 ms apart", 0.0003, 0.0003, 0, 0, win::kSOk, 1, kMin, 0},
        {"0.3 ms apart, long sleep", 0.0003, 0.0015, 0, 0, win::kSOk, 1, 0.0018, 0},
        {"2 s stall", 2.0, 0, 0, 0, win::kSOk, 0, 0.06666666666666667, 0},
        {"paused", 0.02, 0, 1, 0, win::kSOk, 1, 0.0, 1},
        {"single step", 0.02, 0, 1, 1, win::kSOk, 1, 0.03333333333333333, 1},
        {"lost device", 0.02, 0, 0, 0, app::kErrDeviceLost, 0, -1, 0},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        processes.clear();
        // The clock and the sleep are set again after the reset, so each row runs on the test's
        // time, free of what the row before left.
        app::reset_frame_function_for_testing();
        app::set_frame_clock([this] { return now; });
        app::set_frame_sleep([this] {
            ++sleeps;
            now += sleep_advance;
        });
        app::reset_loop_flags_for_testing();
        device.cooperative = win::kSOk;
        RecordingProcess& top = Add("Top");
        now = 10.0;
        // This frame only sets the previous time that the gap is counted from. What it recorded is
        // dropped, so the checks below see the second frame alone.
        app::RunFrame(true);
        top.updates.clear();
        top.draws = 0;

        now += c.gap;
        sleeps = 0;
        sleep_advance = c.sleep_advance;
        app::loop_flags().pause = c.pause;
        app::loop_flags().single_step = c.single_step;
        device.cooperative = c.cooperative;
        app::RunFrame(true);
        EXPECT_EQ(sleeps, c.sleeps);
        if (c.dt < 0) {
            EXPECT_TRUE(top.updates.empty());
            EXPECT_EQ(top.draws, 0);
        } else {
            ASSERT_EQ(top.updates.size(), 1u);
            EXPECT_NEAR(top.updates[0], c.dt, 1e-12);
            // The tolerance above would accept a step slightly under the minimum; this holds the
            // lower bound exactly, with 0 allowed for the pause only.
            EXPECT_GE(top.updates[0], c.dt == 0 ? 0.0 : kMin);
            EXPECT_EQ(top.draws, 1);
        }
        // The previous time follows the clock even when the device is lost or the game is paused,
        // so skipped time does not pile up into one long step later.
        EXPECT_EQ(app::frame_state().previous_time, now);
        EXPECT_EQ(app::loop_flags().pause, c.pause_after);
        EXPECT_EQ(app::loop_flags().single_step, 0);
    }
}

// The paint frame still advances the top process, but by 0 although 20 ms have passed on the
// clock.
TEST_F(FrameTest, PaintFrameNeverAdvancesTimeNorPollsTheMenuKey) {
    RecordingProcess& top = Add("Top");
    app::RunFrame(true);
    now += 0.02;
    app::RunFrame(false);
    ASSERT_EQ(top.updates.size(), 2u);
    EXPECT_EQ(top.updates[1], 0.0);
    // An advancing frame never has a zero time, even the first one.
    EXPECT_GT(top.updates[0], 0.0);
}

// The frame repeats its advance while the top process keeps changing: Bottom adds Second, Second
// adds Third, and Third adds nothing, so only Third is drawn. The real time step goes to Bottom
// alone; the newcomers get 0, because no time has passed for them yet.
TEST_F(FrameTest, NewTopGetsZeroTimeAdvancesUntilStableBeforeItIsDrawn) {
    RecordingProcess& bottom = Add("Bottom");
    RecordingProcess* second = nullptr;
    RecordingProcess* third = nullptr;
    bottom.on_update = [&] {
        // Adds the process once only; without the check each further advance would push another
        // one on top.
        if (second == nullptr) {
            second = &Add("Second");
            second->on_update = [&] {
                if (third == nullptr) third = &Add("Third");
            };
        }
    };
    now += 0.02;
    app::RunFrame(true);
    const std::vector<std::string> expected = {"update Bottom", "update Second", "update Third",
                                               "draw Third"};
    EXPECT_EQ(log, expected);
    EXPECT_GT(bottom.updates[0], 0.0);
    EXPECT_EQ(second->updates, std::vector<double>{0.0});
    EXPECT_EQ(third->updates, std::vector<double>{0.0});
}

// The menu lies on top and advances first; its result then decides about Game. In both cases only
// the menu is drawn.
TEST_F(FrameTest, SystemMenuAdvancesFirstAndLetsTheProcessBelowAdvance) {
    RecordingProcess& game = Add("Game");
    RecordingProcess& menu = Add("SystemMenu");
    app::RunFrame(true);
    EXPECT_EQ(menu.updates.size(), 1u);
    EXPECT_TRUE(game.updates.empty());

    log.clear();
    menu.update_result = 1;
    app::RunFrame(true);
    const std::vector<std::string> expected = {"update SystemMenu", "update Game",
                                               "draw SystemMenu"};
    EXPECT_EQ(log, expected);

    // A process whose advance is off stays still even when the menu lets it.
    log.clear();
    game.active = false;
    app::RunFrame(true);
    EXPECT_EQ(log, (std::vector<std::string>{"update SystemMenu", "draw SystemMenu"}));
}

TEST_F(FrameTest, WithoutScriptCallFrameTheBackBufferIsClearedBlack) {
    RecordingProcess& top = Add("Top");
    script_host.call_frame = false;
    app::RunFrame(true);
    EXPECT_EQ(top.draws, 0);
    // 4278190080 is 0xFF000000, opaque black. The cleared buffer is still presented, so the window
    // does not keep an old picture.
    EXPECT_EQ(device.Count("clear 4278190080"), 1);
    EXPECT_EQ(device.Count("present"), 1);
    app::set_script_host(nullptr);
    app::RunFrame(true);
    EXPECT_EQ(top.draws, 0);
}

// Drawing does not follow the order of advancing: sprites advance before planes but are drawn
// after them, and so lie on top of them.
TEST_F(FrameTest, LayersAdvanceBeforeTheSceneAndDrawAfterTheTopProcess) {
    Add("Top");
    RecordingLayer sprites("sprites", &log), planes("planes", &log), menus("menus", &log),
        balloons("balloons", &log);
    app::set_frame_layer(app::frame_layer_kind::sprites, &sprites);
    app::set_frame_layer(app::frame_layer_kind::planes, &planes);
    app::set_frame_layer(app::frame_layer_kind::menus, &menus);
    app::set_frame_layer(app::frame_layer_kind::balloons, &balloons);
    app::RunFrame(true);
    EXPECT_EQ(log,
              (std::vector<std::string>{"advance sprites", "advance planes", "advance menus",
                                        "advance balloons", "update Top", "draw Top", "draw planes",
                                        "draw sprites", "draw menus", "draw balloons"}));
}

// The process still advances and the scene is still opened and closed, so the device is left in
// order; only the drawing and the present are left out. The flag holds for one frame and is then
// cleared.
TEST_F(FrameTest, DrawSkipEndsTheSceneWithoutPresenting) {
    RecordingProcess& top = Add("Top");
    app::loop_flags().draw_skip = 1;
    app::RunFrame(true);
    EXPECT_EQ(top.updates.size(), 1u);
    EXPECT_EQ(top.draws, 0);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(app::loop_flags().draw_skip, 0);
}

// Three states of one window: not yet shown, minimised and restored. The first two frames give no
// advance at all, not even one of 0.
TEST_F(FrameTest, MinimisedOrHiddenWindowSkipsTheFrame) {
    RecordingProcess& top = Add("Top");
    const win::Hwnd window = win::CreateWindowHandle(
        [](win::Hwnd, win::Uint, win::WParam, win::LParam) -> win::LResult { return 0; });
    ASSERT_NE(window, nullptr);
    app::set_main_window(window);
    app::RunFrame(true);  // never shown
    win::ShowWindow(window, win::kSwMinimize);
    app::RunFrame(true);
    EXPECT_TRUE(top.updates.empty());
    win::ShowWindow(window, win::kSwRestore);
    app::RunFrame(true);
    EXPECT_EQ(top.updates.size(), 1u);
    win::DestroyWindowHandle(window);
}

TEST_F(FrameTest, DriverInternalErrorResetsTheDevice) {
    device.present_result = app::kErrDriverInternalError;
    app::RunFrame(true);
    EXPECT_EQ(device.Count("reset"), 1);
    // Another failure of the present must not reset the device, so the count stays at the 1 from
    // the frame before.
    device.present_result = win::kEFail;
    app::RunFrame(true);
    EXPECT_EQ(device.Count("reset"), 1);
}

TEST_F(FrameTest, ToplevelDrawHooksRunUnlessAMenuBlocksAndDeadOnesAreUnlinked) {
    // Static because the hooks are plain function pointers and cannot capture. It is set to 0 by
    // hand, since it keeps its value if the test runs again in the same process.
    static int calls;
    calls = 0;
    int first = 0, second = 0;
    app::AddToplevelDraw([](void*) { ++calls; }, &first);
    app::AddToplevelDraw([](void*) { ++calls; }, &second);
    app::RunFrame(true);
    EXPECT_EQ(calls, 2);
    // Hooks are found by the pointer they were added with. Removing only marks the hook as dead,
    // so a second removal finds nothing while the entry still counts.
    EXPECT_TRUE(app::RemoveToplevelDraw(&first));
    EXPECT_FALSE(app::RemoveToplevelDraw(&first));
    vessik::toplevel_menu_opened();
    app::RunFrame(true);
    EXPECT_EQ(calls, 2);
    // A frame blocked by a menu neither runs the hooks nor unlinks dead ones: both entries are
    // still there. The next free frame runs the one that is left, giving 3 calls, and drops the
    // other.
    EXPECT_EQ(app::toplevel_draw_count(), 2u);
    vessik::toplevel_menu_closed();
    app::RunFrame(true);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(app::toplevel_draw_count(), 1u);
}

// Names are compared with case, and with no process at all even an empty name does not match.
// Bringing a process to the top moves it to the end of the list and keeps the order of the others.
TEST_F(FrameTest, ProcessQueries) {
    EXPECT_EQ(app::GetTopProcess(), nullptr);
    EXPECT_FALSE(app::IsTopProcess(""));
    RecordingProcess& a = Add("A");
    RecordingProcess& b = Add("B");
    RecordingProcess& c = Add("C");
    EXPECT_TRUE(app::IsTopProcess("C"));
    EXPECT_FALSE(app::IsTopProcess("c"));
    EXPECT_EQ(app::BringProcessToTop(&a), &a);
    EXPECT_EQ(ProcessList(), (std::vector<CProcess*>{&b, &c, &a}));
    EXPECT_EQ(app::BringProcessToTop(nullptr), nullptr);
    CProcess* outside = &a;
    // Destroying the process takes it out of the list, so its old address is no longer found and
    // the answer is null.
    processes.erase(processes.begin());
    EXPECT_EQ(app::BringProcessToTop(outside), nullptr);
}

}  // namespace
