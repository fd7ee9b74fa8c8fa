/*
 * Drives the main message loop with a queue whose blocking waits follow a script, and checks when
 * it runs a frame, when it blocks and what ends it. Posted messages go through the loop to a test
 * window procedure that logs them and may mark the fake input as changed; the frame function logs
 * the advance flag it gets. While paused, a frame follows only a message that changed input;
 * otherwise frames run whenever the queue is empty. The queue, windows, accelerators, loop flags
 * and frame function are shared by the whole program, so they are reset around each test.
 */
#include "app/message_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/loop_flags.h"
#include "app/tests/hook_steps.h"
#include "app/tests/shell_fakes.h"
#include "core/registry_values.h"
#include "platform/win/hresult.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

// A queue feed driven by a script: each time the queue would block, the next
// step runs (it may post messages) and its result says whether waiting worked.
class ScriptedSource : public win::EventSource {
public:
    explicit ScriptedSource(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {}

    // Nothing arrives by polling, so messages come only from the steps and from direct posts in
    // the tests.
    void Poll() override {}
    // Counts the wait first, so the first one runs steps_[0]. A wait beyond the script fails the
    // test and posts a quit, which lets the loop end where it would otherwise spin or hang. A
    // false result stands for a failed wait.
    bool Wait(std::optional<std::chrono::milliseconds>) override {
        ++waits;
        if (waits > steps_.size()) {
            ADD_FAILURE() << "the loop blocked more often than scripted";
            win::PostQuitMessage(0);
            return true;
        }
        return steps_[waits - 1]();
    }
    void Wake() override {}

    // Public so that a test can compare the number of times the loop blocked with its script.
    std::size_t waits = 0;

private:
    std::vector<std::function<bool()>> steps_;
};

// The window procedure marks input as changed for this message and not for the other, which gives
// the paused loop one message of each kind.
constexpr win::Uint kInputMessage = win::kWmMouseMove;
constexpr win::Uint kOtherMessage = win::kWmUser + 20;

// A window procedure is a plain function with no access to the fixture, so it reaches the input
// and the log through these globals. The pointer is valid only between SetUp and TearDown.
app_testing::FakeInput* g_input = nullptr;
std::vector<win::Msg> g_handled;

win::LResult TestWindowProc(win::Hwnd window, win::Uint message, win::WParam wparam,
                            win::LParam lparam) {
    g_handled.push_back(win::Msg{window, message, wparam, lparam, 0, {}});
    if (message == kInputMessage && g_input != nullptr) g_input->changed = true;
    return 0;
}

class MessageLoopTest : public ::testing::Test {
protected:
    // The reset has to come first, because it also drops windows and the frame function that are
    // set up after it.
    void SetUp() override {
        Reset();
        g_input = &input_;
        g_handled.clear();
        window_ = win::CreateWindowHandle(TestWindowProc);
        app::set_frame_function([this](bool advance) {
            // The frame is logged before the hook runs, so inside on_frame_ the size of frames_
            // already counts the current frame.
            frames_.push_back(advance);
            if (on_frame_) on_frame_();
        });
    }
    // The frame function captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override {
        Reset();
        g_input = nullptr;
    }

    static void Reset() {
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        win::reset_accelerators_for_testing();
        app::reset_loop_flags_for_testing();
        app::set_frame_function(nullptr);
    }

    // The queue and the test share the source, which lets the test read waits after the loop has
    // ended.
    std::shared_ptr<ScriptedSource> Script(std::vector<std::function<bool()>> steps) {
        auto source = std::make_shared<ScriptedSource>(std::move(steps));
        win::SetEventSource(source);
        return source;
    }

    std::function<bool()> Post(win::Uint message) {
        // The post happens when the step runs, that is, when the loop blocks. Its success becomes
        // the result of the wait.
        return [this, message] { return win::PostMessage(window_, message, 0, 0) != 0; };
    }
    static bool Quit() {
        win::PostQuitMessage(0);
        return true;
    }

    // WinMain with steps that only run the message loop.
    static int RunWinMain() {
        app_testing::startup_hooks_t hooks;
        hooks.run_loop = &app::run_main_loop;
        app_testing::hook_steps_t steps(hooks);
        // The steps are a local object, so they are taken out again before this function returns.
        app::set_startup_steps(&steps);
        const int result = WinMain(win::GetModuleHandle(), nullptr, nullptr, 1);
        app::set_startup_steps(nullptr);
        return result;
    }

    app_testing::FakeInput input_;
    win::Hwnd window_ = nullptr;
    std::vector<bool> frames_;
    std::function<void()> on_frame_;
};

TEST_F(MessageLoopTest, PausedWithoutInputRunsNoFrameAndBlocks) {
    app::loop_flags().pause = 1;
    // The only wait posts the quit, so one wait and no frame mean the loop blocked at once.
    const auto source = Script({Quit});
    EXPECT_EQ(app::run_message_loop(nullptr), 0);
    EXPECT_EQ(source->waits, 1u);
    EXPECT_TRUE(frames_.empty());
}

TEST_F(MessageLoopTest, PausedRunsOneFramePerMessageThatChangedInput) {
    app::loop_flags().pause = 1;
    // Three messages give two frames, because the middle one changes no input. Each of the four
    // steps needs a wait of its own.
    const auto source =
        Script({Post(kInputMessage), Post(kOtherMessage), Post(kInputMessage), Quit});
    EXPECT_EQ(app::run_message_loop(nullptr), 0);
    EXPECT_EQ(g_handled.size(), 3u);
    EXPECT_EQ(frames_, (std::vector<bool>{true, true}));
    EXPECT_EQ(source->waits, 4u);
    EXPECT_FALSE(input_.changed);  // the loop cleared it
}

TEST_F(MessageLoopTest, PausedWithoutInputObjectRunsNoFrameAfterMessages) {
    // The window procedure still marks input_ as changed, but the loop has no device to ask and so
    // runs no frame.
    vessik::core::set_input_device(nullptr);
    app::loop_flags().pause = 1;
    Script({Post(kInputMessage), Quit});
    EXPECT_EQ(app::run_message_loop(nullptr), 0);
    EXPECT_EQ(g_handled.size(), 1u);
    EXPECT_TRUE(frames_.empty());
}

TEST_F(MessageLoopTest, RedoFlagRunsTheFrameOnceMoreBeforeTheQueue) {
    on_frame_ = [this] {
        // Only the first frame asks for a redo; if each frame did, the redo would never end.
        if (frames_.size() == 1) {
            app::loop_flags().frame_redo = 1;
            win::PostQuitMessage(0);  // waits until the redo has run
        }
    };
    EXPECT_EQ(app::run_message_loop(nullptr), 0);
    EXPECT_EQ(frames_, (std::vector<bool>{true, true}));
    EXPECT_EQ(app::loop_flags().frame_redo, 0);
}

TEST_F(MessageLoopTest, PaintFrameKeepsItsAdvanceThroughARedo) {
    app::loop_flags().frame_redo = 1;
    // Called without the loop, with the flag already set: the second run must receive the same
    // false and must not advance.
    app::run_one_frame(false);
    EXPECT_EQ(frames_, (std::vector<bool>{false, false}));
    EXPECT_EQ(app::loop_flags().frame_redo, 0);
}

TEST_F(MessageLoopTest, QuitWhilePausedEndsTheLoop) {
    app::loop_flags().pause = 1;
    win::PostMessage(window_, kOtherMessage, 0, 0);
    win::PostQuitMessage(0);
    // The script is empty because the loop must not block: it handles the waiting message first,
    // then finds the quit.
    const auto source = Script({});
    EXPECT_EQ(app::run_message_loop(nullptr), 0);
    EXPECT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(source->waits, 0u);
    EXPECT_TRUE(frames_.empty());
}

TEST_F(MessageLoopTest, GetErrorEndsTheLoop) {
    app::loop_flags().pause = 1;
    // The failed wait makes fetching a message fail, which the loop reports as -1 rather than as
    // an exit code.
    Script({[] { return false; }});
    EXPECT_EQ(app::run_message_loop(nullptr), -1);
    EXPECT_TRUE(frames_.empty());
}

TEST_F(MessageLoopTest, RunningHandlesEveryWaitingMessageBeforeTheIdleFrame) {
    for (int i = 0; i < 3; ++i) win::PostMessage(window_, kOtherMessage, 0, 0);
    std::size_t handled_at_first_frame = 0;
    on_frame_ = [&] {
        // Only the first frame takes the count. All three messages must be handled by then, which
        // rules out one frame per message.
        if (frames_.size() == 1) handled_at_first_frame = g_handled.size();
        if (frames_.size() == 3) win::PostQuitMessage(0);
    };
    EXPECT_EQ(app::run_message_loop(nullptr), 0);
    EXPECT_EQ(handled_at_first_frame, 3u);
    EXPECT_EQ(frames_.size(), 3u);
}

TEST_F(MessageLoopTest, WinMainTranslatesAcceleratorsAndCharactersAndEnds) {
    win::RegisterAcceleratorResource(app::kMainAcceleratorsId,
                                     {{win::kFVirtKey, win::kVkF1, 41027}});
    win::PostMessage(window_, win::kWmKeyDown, win::kVkF1, 1);
    win::PostMessage(window_, win::kWmKeyDown, 'Q', 1);
    // The frame comes once the queue is empty, so both key presses are handled before the quit is
    // posted.
    on_frame_ = [] { win::PostQuitMessage(0); };

    EXPECT_EQ(RunWinMain(), 0);
    EXPECT_EQ(app::loop_flags().loop_running, 1);
    EXPECT_EQ(app::program_instance(), win::GetModuleHandle());
    // Two key presses give three messages: F1 turns into a command and does not arrive as a key,
    // while Q arrives as a key and then as a character.
    ASSERT_EQ(g_handled.size(), 3u);
    EXPECT_EQ(g_handled[0].message, win::kWmCommand);
    // The high word 1 marks a command that comes from an accelerator rather than from a menu.
    EXPECT_EQ(g_handled[0].wparam, win::MakeWParam(41027, 1));
    EXPECT_EQ(g_handled[1].message, win::kWmKeyDown);
    EXPECT_EQ(g_handled[2].message, win::kWmChar);
    // The character is lower case because no shift key is down.
    EXPECT_EQ(g_handled[2].wparam, static_cast<win::WParam>('q'));
}

TEST_F(MessageLoopTest, WinMainRecordsTheCleanEndAlsoAfterAQueueFailure) {
    // The value starts at 1, so the 0 read at the end can only come from WinMain. WinMain also
    // returns 0 here, although the loop itself ends with -1.
    ASSERT_EQ(write_registry_dword(1, L"main", "SafetyQuit"), 1);
    app::loop_flags().pause = 1;
    Script({[] { return false; }});
    EXPECT_EQ(RunWinMain(), 0);
    // Starts at 1 so that a read that fills in nothing is not taken for the expected 0.
    win::Dword value = 1;
    win::Dword size = 0;
    ASSERT_EQ(read_registry_value(L"main", win::kHkeyCurrentUser, "SafetyQuit", &value,
                                  sizeof value, &size),
              1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(value, 0u);
}

}  // namespace
