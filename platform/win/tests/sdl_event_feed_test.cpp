/*
 * Pushes hand-made SDL events into SDL's queue and checks which window messages come out of
 * GetMessage and PeekMessage. The fixture starts the feed, creates a window handle and binds it to
 * a fixed SDL window id; an event that carries this id becomes messages of that window. Events
 * must be pushed after the start, and the binding is undone before the feed stops and the queue is
 * reset. Further tests cover the ways a run ends (quit event, signal, time limit), a start that
 * fails, and the parsing of the time limit.
 */
#include "platform/win/sdl_event_feed.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/win/input_method.h"
#include "platform/win/message_queue.h"
#include "platform/win/tests/queue_fixture.h"
#include "platform/win/text_input.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "tests/support/scoped_environment.h"

namespace {

// No SDL window is created for this id; the events merely carry it. It must differ from 0, which
// marks events of no window, and from the id 5 used as an unbound one.
constexpr std::uint32_t kSdlWindow = 77;

// The tests take messages from the queue and do not dispatch them, so the window needs no
// behaviour of its own.
win::LResult IgnoringProc(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

class SdlEventFeedTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        // A failed start ends the set-up here and the test body is skipped, but TearDown still
        // runs, then with a null window.
        ASSERT_TRUE(win::StartEventFeed());
        window_ = win::CreateWindowHandle(IgnoringProc);
        win::BindEventWindow(kSdlWindow, window_);
    }
    void TearDown() override {
        // Unbinds first, so that the feed no longer refers to the window when the base class
        // resets the windows.
        win::BindEventWindow(kSdlWindow, nullptr);
        win::StopEventFeed();
        win::reset_window_display_for_testing();
        QueueTest::TearDown();
    }

    // Takes a copy because SDL wants a pointer to a changeable event. A result of 1 means queued;
    // 0 would mean that a filter dropped it.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

    // Waits until a message arrives, so call it only when one is due. The expected 1 also rules
    // out a quit, for which GetMessage returns 0.
    win::Msg Next() {
        win::Msg msg;
        EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
        return msg;
    }

    win::Hwnd window_ = nullptr;
};

// Starts from a zeroed event, so the fields not set here have a defined value. The pressed state
// is derived from the type to keep the two in agreement.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint16 mod, std::uint32_t window) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = window;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

TEST_F(SdlEventFeedTest, KeysBecomeKeyMessagesOfTheBoundWindow) {
    Push(KeyEvent(SDL_KEYDOWN, SDLK_F1, KMOD_NONE, kSdlWindow));
    Push(KeyEvent(SDL_KEYDOWN, SDLK_F4, KMOD_LALT, kSdlWindow));
    Push(KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE, /*window=*/5));  // not bound: dropped
    Push(KeyEvent(SDL_KEYUP, SDLK_LEFT, KMOD_NONE, kSdlWindow));

    win::Msg msg = Next();
    EXPECT_EQ(msg.hwnd, window_);
    EXPECT_EQ(msg.message, win::kWmKeyDown);
    EXPECT_EQ(msg.wparam, static_cast<win::WParam>(win::kVkF1));
    // With the text flag masked out, exactly 1 must remain: a repeat count of one and none of the
    // Alt, released or extended bits.
    EXPECT_EQ(static_cast<win::Dword>(msg.lparam) & ~win::kKeyTextFollowsBit, 1u);

    msg = Next();
    EXPECT_EQ(msg.message, win::kWmSysKeyDown);
    // Function keys are numbered in sequence, so F4 is F1 plus 3. Alt turns its press into the
    // system form of the message.
    EXPECT_EQ(msg.wparam, static_cast<win::WParam>(win::kVkF1 + 3));
    EXPECT_NE(static_cast<win::Dword>(msg.lparam) & win::kKeyAltDownBit, 0u);

    // The next message is already the release of the arrow key, which shows that the key of window
    // 5 left nothing in the queue.
    msg = Next();
    EXPECT_EQ(msg.message, win::kWmKeyUp);
    EXPECT_EQ(msg.wparam, static_cast<win::WParam>(win::kVkLeft));
    const auto bits = static_cast<win::Dword>(msg.lparam);
    EXPECT_NE(bits & win::kKeyReleasedBit, 0u);
    EXPECT_NE(bits & win::kKeyExtendedBit, 0u);
}

// Keys and text the window system gives no window (pressed while it takes
// the keyboard focus over, a moment after the server gave it) are the main
// window's, the first one bound, not a later window's.
TEST_F(SdlEventFeedTest, KeysAndTextOfNoWindowGoToTheMainWindow) {
    // A second bound window, so that the test can tell the main window from the one bound last.
    const win::Hwnd later = win::CreateWindowHandle(IgnoringProc);
    win::BindEventWindow(kSdlWindow + 1, later);
    Push(KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, /*window=*/0));
    // The window id stays 0 from the zeroing, which makes this a text of no window.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h");
    Push(text);
    // A key of the main window itself closes the run.
    Push(KeyEvent(SDL_KEYDOWN, SDLK_F2, KMOD_NONE, kSdlWindow));
    std::vector<std::tuple<win::Hwnd, win::Uint, win::WParam>> got;
    // Reads up to F2, which is F1 plus 1. The closing key makes the loop end without waiting on an
    // empty queue, and any unexpected message before it lands in the list.
    for (win::Msg msg = Next(); msg.wparam != static_cast<win::WParam>(win::kVkF1 + 1);
         msg = Next())
        got.emplace_back(msg.hwnd, msg.message, msg.wparam);
    // Enter with Alt held gives only a system key press. Messages are not translated here, so the
    // single character comes from the text event.
    const std::vector<std::tuple<win::Hwnd, win::Uint, win::WParam>> expected = {
        {window_, win::kWmSysKeyDown, static_cast<win::WParam>(win::kVkReturn)},
        {window_, win::kWmChar, static_cast<win::WParam>('h')}};
    EXPECT_EQ(got, expected);
    // TearDown releases only the fixture's own id, so this one is released here.
    win::BindEventWindow(kSdlWindow + 1, nullptr);
}

// A letter typed while text input is on comes as its key and as text; the
// window receives the character once, from the text, and Enter's character
// (which text input never sends) from its key.
TEST_F(SdlEventFeedTest, ATypedLetterReachesTheWindowOnce) {
    // Text input is a state of SDL that outlives the feed's events, so it is remembered here and
    // put back at the end.
    const bool text_input_was_on = SDL_IsTextInputActive() == SDL_TRUE;
    if (!text_input_was_on) SDL_StartTextInput();
    Push(KeyEvent(SDL_KEYDOWN, SDLK_w, KMOD_NONE, kSdlWindow));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = kSdlWindow;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "w");
    Push(text);
    Push(KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, kSdlWindow));
    Push(KeyEvent(SDL_KEYDOWN, SDLK_F2, KMOD_NONE, kSdlWindow));
    std::vector<std::pair<win::Uint, win::WParam>> got;
    for (win::Msg msg = Next(); msg.wparam != static_cast<win::WParam>(win::kVkF1 + 1);
         msg = Next()) {
        // Translation may queue a character for a key press. For "w" it must not, or the list
        // would hold the letter twice; for Enter it must, and that character has to come before
        // the F2 already pushed, where the loop stops.
        win::TranslateMessage(&msg);
        got.emplace_back(msg.message, msg.wparam);
    }
    // The key message names the key, "W", whatever the case typed; the character message carries
    // the real "w".
    const std::vector<std::pair<win::Uint, win::WParam>> expected = {
        {win::kWmKeyDown, static_cast<win::WParam>('W')},
        {win::kWmChar, static_cast<win::WParam>('w')},
        {win::kWmKeyDown, static_cast<win::WParam>(win::kVkReturn)},
        {win::kWmChar, static_cast<win::WParam>(0x0D)}};
    EXPECT_EQ(got, expected);
    if (!text_input_was_on) SDL_StopTextInput();
}

TEST_F(SdlEventFeedTest, MouseButtonsAndWheelCarryPositionAndButtons) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = kSdlWindow;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.clicks = 1;
    down.button.x = 30;
    down.button.y = 40;
    Push(down);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = kSdlWindow;
    // One notch towards the user. The message holds it as a negative signed 16-bit number in the
    // upper word, hence the cast in the check.
    wheel.wheel.y = -1;
    wheel.wheel.mouseX = 31;
    wheel.wheel.mouseY = 42;
    Push(wheel);
    // Copied from the press, so the release happens at 30, 40 again, after the wheel's 31, 42.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    Push(up);

    win::Msg msg = Next();
    EXPECT_EQ(msg.message, win::kWmLButtonDown);
    EXPECT_EQ(msg.wparam & win::kMkLButton, win::kMkLButton);
    EXPECT_EQ(win::XFromLParam(msg.lparam), 30);
    EXPECT_EQ(win::YFromLParam(msg.lparam), 40);
    msg = Next();
    EXPECT_EQ(msg.message, win::kWmMouseWheel);
    EXPECT_EQ(static_cast<std::int16_t>(win::HiWord(msg.wparam)), -win::kWheelDelta);
    // The wheel turned between press and release, so its message has to show the left button as
    // held.
    EXPECT_EQ(win::LoWord(msg.wparam) & win::kMkLButton, win::kMkLButton);
    // The wheel's message carries the pointer's screen position.
    EXPECT_EQ(win::XFromLParam(msg.lparam), 31);
    EXPECT_EQ(win::YFromLParam(msg.lparam), 42);
    msg = Next();
    EXPECT_EQ(msg.message, win::kWmLButtonUp);
    // The release no longer counts its own button as held.
    EXPECT_EQ(msg.wparam & win::kMkLButton, 0u);
    // The pointer is where the last mouse event over the window put it.
    const win::Point pointer = win::GetCursorPos();
    EXPECT_EQ(pointer.x, 30);
    EXPECT_EQ(pointer.y, 40);
}

TEST_F(SdlEventFeedTest, WindowEventsBecomeWindowMessages) {
    const std::pair<Uint8, win::Uint> cases[] = {
        {SDL_WINDOWEVENT_CLOSE, win::kWmClose},
        {SDL_WINDOWEVENT_FOCUS_GAINED, win::kWmActivateApp},
        {SDL_WINDOWEVENT_MINIMIZED, win::kWmSize},
        {SDL_WINDOWEVENT_LEAVE, win::kWmNcMouseMove},
        {SDL_WINDOWEVENT_DISPLAY_CHANGED, win::kWmDpiChanged},
    };
    for (const auto& [event_id, expected] : cases) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = kSdlWindow;
        event.window.event = event_id;
        Push(event);
        const win::Msg msg = Next();
        EXPECT_EQ(msg.hwnd, window_);
        EXPECT_EQ(msg.message, expected);
        if (expected == win::kWmActivateApp) {
            EXPECT_EQ(msg.wparam, 1u);
            // Gaining focus makes three messages in this order. The other two are read here, or
            // the next case would take them for its own.
            EXPECT_EQ(Next().message, win::kWmActivate);
            EXPECT_EQ(Next().message, win::kWmSetFocus);
        }
        if (expected == win::kWmSize) {
            EXPECT_EQ(msg.wparam, win::kSizeMinimized);
        }
        if (expected == win::kWmDpiChanged) {
            EXPECT_GT(win::LoWord(msg.wparam), 0);
        }
    }
}

// Global because the query below is a lambda without captures.
bool g_dialogs_open = false;

TEST_F(SdlEventFeedTest, FocusGoingToTheProgramsOwnDialogIsNoDeactivation) {
    win::SetOwnWindowsQuery([] { return g_dialogs_open; });
    // Sends one focus event, empties the queue and returns how often the program was told that its
    // activation changed. PeekMessage does not wait, so an event without any message is fine.
    const auto focus = [this](Uint8 event_id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = kSdlWindow;
        event.window.event = event_id;
        Push(event);
        std::vector<win::Uint> messages;
        win::Msg msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove))
            messages.push_back(msg.message);
        return std::count(messages.begin(), messages.end(), win::kWmActivateApp);
    };
    // The steps build on each other. Focus lost to a dialog is not told, so its return in the
    // second step must not be told either, although the dialog is closed by then. The third step
    // is a real loss, and so the fourth is a real gain.
    const struct {
        bool dialogs_open;
        Uint8 event_id;
        long activate_app;
    } steps[] = {
        {true, SDL_WINDOWEVENT_FOCUS_LOST, 0},     // to a dialog
        {false, SDL_WINDOWEVENT_FOCUS_GAINED, 0},  // back from it
        {false, SDL_WINDOWEVENT_FOCUS_LOST, 1},    // to another program
        {false, SDL_WINDOWEVENT_FOCUS_GAINED, 1},
    };
    for (const auto& step : steps) {
        g_dialogs_open = step.dialogs_open;
        EXPECT_EQ(focus(step.event_id), step.activate_app);
    }
    // Later tests must not be answered by this query.
    win::SetOwnWindowsQuery(nullptr);
}

TEST_F(SdlEventFeedTest, CompositionOpensTheInputMethodOnceUntilTextArrives) {
    // Makes sure that no composition counts as open, whatever ran before.
    win::reset_input_method_for_testing();
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    editing.edit.windowID = kSdlWindow;
    std::snprintf(editing.edit.text, sizeof editing.edit.text, "%s", "k");
    Push(editing);
    // The second editing event belongs to the same composition and must add no notice; the message
    // after the first notice is already the character.
    Push(editing);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = kSdlWindow;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "a");
    Push(text);
    win::Msg msg = Next();
    EXPECT_EQ(msg.message, win::kWmImeNotify);
    EXPECT_EQ(msg.wparam, win::kImnSetOpenStatus);
    msg = Next();
    EXPECT_EQ(msg.message, win::kWmChar);
    EXPECT_EQ(msg.wparam, static_cast<win::WParam>('a'));
    // The arrived text has ended the composition, so the next editing event opens it anew and is
    // announced again.
    EXPECT_FALSE(win::InputMethodOpen());
    // Closing drops an open composition.
    Push(editing);
    EXPECT_EQ(Next().message, win::kWmImeNotify);
    EXPECT_TRUE(win::InputMethodOpen());
    win::CloseInputMethodComposition();
    EXPECT_FALSE(win::InputMethodOpen());
}

TEST_F(SdlEventFeedTest, QuitRequestEndsGetMessage) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    win::Msg msg;
    // GetMessage returns 0 for a quit, which ends a usual message loop.
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 0);
}

// A closed terminal or session (hang-up) ends the program as a kill or a
// Ctrl+C does: through the quit request, so that the shut-down runs.
TEST_F(SdlEventFeedTest, TerminationSignalsEndGetMessage) {
    EXPECT_FALSE(win::QuitRequested());
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The feed's handler has run in this thread by the time raise returns. Without a handler
        // the signal would end the test process itself.
        ASSERT_EQ(raise(signal), 0);
        win::Msg msg;
        EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 0);
    }
    // The request stays visible after GetMessage has delivered it.
    EXPECT_TRUE(win::QuitRequested());
}

// Work that keeps the thread busy (a script) sees a close request that it
// does not read; the request is still delivered afterwards.
TEST_F(SdlEventFeedTest, CloseRequestIsSeenWithoutBeingRead) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = kSdlWindow;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    // Asked at most every 50 ms: an earlier ask may still hold it back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Asks again and again until the request is seen. The deadline turns a missing request into a
    // failure instead of an endless loop.
    while (!win::CloseRequestWaiting() && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
    const win::Msg msg = Next();
    EXPECT_EQ(msg.hwnd, window_);
    EXPECT_EQ(msg.message, win::kWmClose);
}

TEST_F(SdlEventFeedTest, PostFromAnotherThreadWakesTheWait) {
    std::thread poster([] {
        // Posts only once the main thread is blocked, so the message has to wake it and cannot
        // simply be found on entry.
        WaitUntilRetrieverBlocks();
        win::PostMessage(nullptr, win::kWmUser + 1, 0, 0);
    });
    EXPECT_EQ(Next().message, win::kWmUser + 1);
    poster.join();
}

TEST_F(SdlEventFeedTest, RunSecondsFromTheEnvironmentEndTheRun) {
    // The limit is read when the feed starts, so the feed already running from the set-up is
    // started once more with 0.02 seconds, which is 20 ms.
    setenv("SOLVENK_RUN_SECONDS", "0.02", /*overwrite=*/1);
    const bool started = win::StartEventFeed();
    // Removed before the result is checked, since a failing ASSERT would leave the limit in place
    // for later tests.
    unsetenv("SOLVENK_RUN_SECONDS");
    ASSERT_TRUE(started);
    win::Msg msg;
    // No event was pushed, so only the elapsed limit can end this wait.
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 0);
}

// A display that is named but does not answer fails the start: the window
// system does not go on off-screen, where the program would run unseen.
TEST(SdlEventFeedDisplayTest, ANamedDisplayThatDoesNotAnswerFailsTheStart) {
    // Does not use the fixture, which would already have started the feed.
    solvenk::testing::ScopedEnvironment environment;
    environment.Set("DISPLAY", ":4999");  // no server behind it
    // With these set, SDL could pick Wayland or a named driver and never try the display that does
    // not answer.
    environment.Unset("WAYLAND_DISPLAY");
    environment.Unset("SDL_VIDEODRIVER");
    EXPECT_FALSE(win::StartEventFeed());
    // A failed start leaves no video subsystem behind, and stopping afterwards is allowed.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    win::StopEventFeed();
}

struct RunSecondsCase {
    const char* text;
    long long milliseconds;  // -1: refused
};

TEST(RunSecondsTest, ParsesNonNegativeSeconds) {
    // The whole text must be one finite number that is not negative: "5s" fails for its rest,
    // "inf" and "nan" although they read as numbers, and "1e300" because its milliseconds fit no
    // counter. Zero is accepted.
    const RunSecondsCase cases[] = {
        {"5", 5000}, {"0.25", 250}, {"0", 0},    {"", -1},    {"x", -1},
        {"5s", -1},  {"-1", -1},    {"inf", -1}, {"nan", -1}, {"1e300", -1},
    };
    for (const RunSecondsCase& c : cases) {
        const auto run = win::RunSecondsFromText(c.text);
        if (c.milliseconds < 0) {
            EXPECT_FALSE(run.has_value()) << c.text;
        } else {
            // Stops here when there is no value, because the next line reads it.
            ASSERT_TRUE(run.has_value()) << c.text;
            EXPECT_EQ(run->count(), c.milliseconds) << c.text;
        }
    }
}

}  // namespace
