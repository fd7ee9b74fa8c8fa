/*
 * Checks the message queue from posting to delivery: messages are posted, looked at or taken with
 * filters, then dispatched to the procedure of their window, while sent messages skip the queue.
 * Two recording procedures log their calls in global lists, which the fixture empties before each
 * test, so a test can tell who was called and with what. Further tests cover how a blocked
 * GetMessage is ended by a post, an event source or a deadline, and how key messages change the
 * key state and turn into characters. Key state changes only when a message is removed, so those
 * tests must take each key message out first.
 */
#include "platform/win/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/tests/queue_fixture.h"
#include "platform/win/text_input.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

using win::Msg;

struct Call {
    win::Hwnd window;
    win::Uint message;
    win::WParam wparam;
    win::LParam lparam;
};

// Window procedures are plain functions with no object to write to, so their calls are logged in
// globals.
std::vector<Call> g_first_calls;
std::vector<Call> g_second_calls;

win::LResult FirstProc(win::Hwnd window, win::Uint message, win::WParam wparam,
                       win::LParam lparam) {
    g_first_calls.push_back({window, message, wparam, lparam});
    // The result names both the procedure and the message, so a caller can prove that this
    // procedure ran and that its result was passed back.
    return 1000 + static_cast<win::LResult>(message);
}

win::LResult SecondProc(win::Hwnd window, win::Uint message, win::WParam wparam,
                        win::LParam lparam) {
    g_second_calls.push_back({window, message, wparam, lparam});
    // Zero is also what dispatching without a window gives, so tests look at g_second_calls to
    // know that this procedure ran.
    return 0;
}

class MessageQueueTest : public QueueTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it has to be called by hand.
        QueueTest::SetUp();
        g_first_calls.clear();
        g_second_calls.clear();
    }
};

TEST_F(MessageQueueTest, PeekLeavesMessagesAndGetTakesThemInPostOrder) {
    const win::Hwnd window = win::CreateWindowHandle(FirstProc);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(win::PostMessage(window, win::kWmUser + 1, 11, 12));
    ASSERT_TRUE(win::PostMessage(nullptr, win::kWmUser + 2, 21, 22));

    Msg msg;
    // Peeking twice and seeing the same message shows that the first peek did not take it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
        EXPECT_EQ(msg.message, win::kWmUser + 1);
    }
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, win::kWmUser + 1);
    EXPECT_EQ(msg.wparam, 11u);
    EXPECT_EQ(msg.lparam, 12);
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, win::kWmUser + 2);
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
}

TEST_F(MessageQueueTest, FiltersByWindowAndMessageRange) {
    const win::Hwnd first = win::CreateWindowHandle(FirstProc);
    const win::Hwnd second = win::CreateWindowHandle(SecondProc);
    // The queue holds 1 (first, key), 2 (second, mouse) and 3 (first, mouse). Filtering by the
    // second window skips 1 and takes 2; filtering by mouse messages skips 1 again and takes 3.
    // Message 1 is still there at the end. A range of 0 to 0 means no limit on messages.
    win::PostMessage(first, win::kWmKeyDown, 1, 0);
    win::PostMessage(second, win::kWmMouseMove, 2, 0);
    win::PostMessage(first, win::kWmMouseMove, 3, 0);

    Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, second, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.wparam, 2u);
    ASSERT_TRUE(
        win::PeekMessage(&msg, nullptr, win::kWmMouseMove, win::kWmMouseMove, win::kPmRemove));
    EXPECT_EQ(msg.wparam, 3u);
    EXPECT_FALSE(win::PeekMessage(&msg, second, 0, 0, win::kPmNoRemove));
    ASSERT_EQ(win::GetMessage(&msg, first, 0, 0), 1);
    EXPECT_EQ(msg.wparam, 1u);
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesAndOnlyOnce) {
    const win::Hwnd window = win::CreateWindowHandle(FirstProc);
    // Quit is requested before the other message is posted, yet must be handed out after it.
    win::PostQuitMessage(7);
    win::PostMessage(window, win::kWmUser, 0, 0);

    Msg msg;
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, win::kWmUser);
    // The filter names one window and one message, and quit matches neither; it is delivered all
    // the same. As it is only looked at, GetMessage finds it again.
    ASSERT_TRUE(win::PeekMessage(&msg, window, win::kWmUser, win::kWmUser, win::kPmNoRemove));
    EXPECT_EQ(msg.message, win::kWmQuit);
    // A return of 0 is what ends a message loop, and wparam carries the exit code given to
    // PostQuitMessage.
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, win::kWmQuit);
    EXPECT_EQ(msg.wparam, 7u);
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
}

TEST_F(MessageQueueTest, SendCallsTheProcedureAtOnceOnTheCallingThread) {
    const win::Hwnd window = win::CreateWindowHandle(FirstProc);
    EXPECT_EQ(win::SendMessage(window, win::kWmUser + 3, 4, 5), 1000 + win::kWmUser + 3);
    ASSERT_EQ(g_first_calls.size(), 1u);
    EXPECT_EQ(g_first_calls[0].window, window);
    EXPECT_EQ(g_first_calls[0].wparam, 4u);
    Msg msg;
    // A sent message must leave nothing behind in the queue.
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));

    // Cleared first, so that the error checked below can only come from this call.
    win::SetLastError(0);
    EXPECT_EQ(win::SendMessage(nullptr, win::kWmUser, 0, 0), 0);
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidWindowHandle);
}

TEST_F(MessageQueueTest, DispatchCallsTheProcedureOfTheMessagesWindow) {
    const win::Hwnd first = win::CreateWindowHandle(FirstProc);
    const win::Hwnd second = win::CreateWindowHandle(SecondProc);
    ASSERT_NE(first, second);
    win::PostMessage(second, win::kWmUser + 1, 1, 0);
    win::PostMessage(first, win::kWmUser + 2, 2, 0);
    win::PostMessage(nullptr, win::kWmUser + 3, 3, 0);

    Msg msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) {
        const win::LResult result = win::DispatchMessage(&msg);
        // Only FirstProc gives a non-zero result. The message for the second window and the one
        // without a window both give 0, so the call lists below are needed to tell them apart.
        EXPECT_EQ(result, msg.hwnd == first ? 1000 + win::kWmUser + 2 : 0);
    }
    ASSERT_EQ(g_first_calls.size(), 1u);
    EXPECT_EQ(g_first_calls[0].message, win::kWmUser + 2);
    ASSERT_EQ(g_second_calls.size(), 1u);
    EXPECT_EQ(g_second_calls[0].message, win::kWmUser + 1);
}

TEST_F(MessageQueueTest, SubclassedProcedureReceivesAndCanForward) {
    const win::Hwnd window = win::CreateWindowHandle(FirstProc);
    const win::WindowProc previous = win::SetWindowProc(window, SecondProc);
    EXPECT_EQ(previous, &FirstProc);
    win::SendMessage(window, win::kWmUser, 0, 0);
    // The saved procedure can still be called directly although the window no longer uses it; this
    // is how a replacement forwards messages. Each list therefore ends with one call.
    win::CallWindowProc(previous, window, win::kWmUser + 1, 0, 0);
    EXPECT_EQ(g_second_calls.size(), 1u);
    EXPECT_EQ(g_first_calls.size(), 1u);
    // A null procedure is refused: the call returns null and SecondProc stays in place.
    EXPECT_EQ(win::SetWindowProc(window, nullptr), nullptr);
    EXPECT_EQ(win::GetWindowProc(window), &SecondProc);
}

TEST_F(MessageQueueTest, DestroyedWindowLosesItsMessagesAndRefusesPosts) {
    const win::Hwnd window = win::CreateWindowHandle(FirstProc);
    win::PostMessage(window, win::kWmUser, 0, 0);
    ASSERT_TRUE(win::DestroyWindowHandle(window));
    EXPECT_FALSE(win::IsWindow(window));
    EXPECT_FALSE(win::DestroyWindowHandle(window));

    Msg msg;
    // The message posted before the window was destroyed is gone from the queue.
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
    win::SetLastError(0);
    EXPECT_FALSE(win::PostMessage(window, win::kWmUser, 0, 0));
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidWindowHandle);
    // A message the caller already holds can outlive its window. Dispatching it must give 0 and
    // not reach FirstProc, which would have returned at least 1000.
    const Msg stale{window, win::kWmUser, 0, 0, 0, {}};
    EXPECT_EQ(win::DispatchMessage(&stale), 0);
    EXPECT_TRUE(g_first_calls.empty());
}

TEST_F(MessageQueueTest, GetMessageFailsWithoutMessageOrWithUnknownWindowFilter) {
    EXPECT_EQ(win::GetMessage(nullptr, nullptr, 0, 0), -1);
    const win::Hwnd window = win::CreateWindowHandle(FirstProc);
    // The handle was valid once, so this tests a destroyed window and not an arbitrary number.
    win::DestroyWindowHandle(window);
    Msg msg;
    // No message can arrive for this window any more, so the call reports -1 instead of blocking
    // for ever.
    EXPECT_EQ(win::GetMessage(&msg, window, 0, 0), -1);
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidWindowHandle);
}

TEST_F(MessageQueueTest, PostFromAnotherThreadWakesBlockingGet) {
    std::thread poster([] {
        WaitUntilRetrieverBlocks();
        // A message without a window, posted from another thread, must still reach the thread that
        // waits in GetMessage here.
        win::PostMessage(nullptr, win::kWmUser + 9, 0, 0);
    });
    Msg msg;
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, win::kWmUser + 9);
    poster.join();
}

// An event source whose Wait blocks until Wake, as a window system does.
class BlockingSource : public win::EventSource {
public:
    void Poll() override { ++polls; }
    // Ignores the time limit, so without a Wake it would never return. The count and the signal
    // come before the sleep, to let AwaitWaiting see that a wait has begun. The flag is checked on
    // each wakeup, which covers false wakeups and a Wake that came early, and is then cleared so
    // that it serves one wait.
    bool Wait(std::optional<std::chrono::milliseconds>) override {
        std::unique_lock guard(lock_);
        ++waits;
        entered_.notify_all();
        woken_.wait(guard, [&] { return wake_; });
        wake_ = false;
        return true;
    }
    void Wake() override {
        // The flag is set under the lock; otherwise it could change between the waiter's check and
        // its sleep, and the signal would be lost.
        std::lock_guard guard(lock_);
        wake_ = true;
        woken_.notify_all();
    }
    // Wait holds the lock from counting until it sleeps, so when this returns the waiter is
    // already asleep or past it. The count never goes down, so a late caller does not hang.
    void AwaitWaiting() {
        std::unique_lock guard(lock_);
        entered_.wait(guard, [&] { return waits > 0; });
    }

    // Counted without the lock and therefore atomic, unlike waits, which is changed under lock_.
    std::atomic<int> polls{0};
    int waits = 0;

private:
    std::mutex lock_;
    std::condition_variable entered_;
    std::condition_variable woken_;
    bool wake_ = false;
};

TEST_F(MessageQueueTest, PostFromAnotherThreadWakesTheEventSource) {
    auto source = std::make_shared<BlockingSource>();
    win::SetEventSource(source);
    std::thread poster([&] {
        // Posting only after the source has begun to wait makes the test depend on Wake; a message
        // posted earlier could be found without it.
        source->AwaitWaiting();
        win::PostMessage(nullptr, win::kWmUser + 4, 0, 0);
    });
    Msg msg;
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, win::kWmUser + 4);
    poster.join();
    EXPECT_GE(source->polls.load(), 1);
}

class FailingSource : public win::EventSource {
public:
    void Poll() override {}
    bool Wait(std::optional<std::chrono::milliseconds>) override { return false; }
    void Wake() override {}
};

TEST_F(MessageQueueTest, FailingEventSourceMakesGetReportError) {
    win::SetEventSource(std::make_shared<FailingSource>());
    Msg msg;
    // With nothing queued, the failed Wait surfaces as -1, which is neither a message (1) nor quit
    // (0).
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), -1);
    // Waiting messages are still delivered first.
    win::PostMessage(nullptr, win::kWmUser, 0, 0);
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
}

TEST_F(MessageQueueTest, DeadlineEndsTheWaitWithQuit) {
    win::SetQuitDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    Msg msg;
    // The deadline is still ahead, so nothing is there yet; the blocking call below then sits out
    // the rest and gets quit with code 0.
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wparam, 0u);

    win::SetQuitDeadline(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
    // The deadline has already passed when it is withdrawn, but nobody looked at the queue in
    // between, so no quit may appear.
    win::SetQuitDeadline(std::nullopt);
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
}

// A script stuck in a loop never retrieves the quit message: it asks whether
// the program is to end, which stays true once it was asked to.
TEST_F(MessageQueueTest, QuitRequestedIsSeenBeforeTheQuitMessageIsRetrieved) {
    const auto now = std::chrono::steady_clock::now();
    EXPECT_FALSE(win::QuitRequested());
    win::SetQuitDeadline(now + std::chrono::hours(1));
    EXPECT_FALSE(win::QuitRequested());
    win::SetQuitDeadline(now - std::chrono::milliseconds(1));
    EXPECT_TRUE(win::QuitRequested());
    // An expired deadline can be taken back as long as its quit was not retrieved, in contrast to
    // PostQuitMessage below, whose request outlasts its message.
    win::SetQuitDeadline(std::nullopt);
    EXPECT_FALSE(win::QuitRequested());

    win::PostQuitMessage(3);
    EXPECT_TRUE(win::QuitRequested());
    Msg msg;
    EXPECT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_TRUE(win::QuitRequested());
}

// Takes a key message out of the queue so that the key state follows it.
void PressKey(win::Uint message, int virtual_key) {
    // The peek takes the first message of any kind, so the queue must be empty when this is
    // called.
    win::PostMessage(nullptr, message, static_cast<win::WParam>(virtual_key), 0);
    Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
}

TEST_F(MessageQueueTest, KeyStateFollowsRetrievedKeyMessages) {
    EXPECT_EQ(win::GetKeyState(win::kVkShift), 0);
    PressKey(win::kWmKeyDown, win::kVkShift);
    // A negative state means the key is down; the lowest bit flips with each press, which is why
    // one press and release leaves 1.
    EXPECT_LT(win::GetKeyState(win::kVkShift), 0);
    PressKey(win::kWmKeyUp, win::kVkShift);
    EXPECT_EQ(win::GetKeyState(win::kVkShift), 1);  // toggled by the press
    PressKey(win::kWmSysKeyDown, win::kVkMenu);
    EXPECT_LT(win::GetKeyState(win::kVkMenu), 0);

    // A message only looked at does not change the state.
    win::PostMessage(nullptr, win::kWmKeyDown, win::kVkControl, 0);
    Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
    EXPECT_EQ(win::GetKeyState(win::kVkControl), 0);
}

struct TranslateCase {
    const char* name;
    win::Uint message;
    int virtual_key;
    int held_key;            // 0: none
    win::Uint char_message;  // 0: no character message
    int character;
    // The key comes from a keyboard that also sends its printable
    // characters as text input.
    bool text_follows = false;
};

// Makes googletest print the case's name on failure instead of its raw bytes.
void PrintTo(const TranslateCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslateMessageTest : public MessageQueueTest,
                             public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(TranslateMessageTest, PutsTheCharacterFirst) {
    const TranslateCase& c = GetParam();
    // The held key goes through the queue before anything else is posted, since PressKey takes
    // whatever comes first.
    if (c.held_key != 0) PressKey(win::kWmKeyDown, c.held_key);
    const win::Hwnd window = win::CreateWindowHandle(FirstProc);
    const win::LParam bits = 0x1e0001 | (c.text_follows ? win::kKeyTextFollowsBit : 0);
    win::PostMessage(window, c.message, static_cast<win::WParam>(c.virtual_key), bits);
    // A marker behind the key: if translating adds a character, that must come out before the
    // marker, and if not, the marker is next.
    win::PostMessage(window, win::kWmUser, 0, 0);

    Msg key;
    ASSERT_EQ(win::GetMessage(&key, nullptr, 0, 0), 1);
    // The result tells whether it was a key message, not whether a character came of it: a
    // function key or a key release gives 1 as well.
    EXPECT_EQ(win::TranslateMessage(&key), c.message == win::kWmMouseMove ? 0 : 1);
    Msg next;
    ASSERT_EQ(win::GetMessage(&next, nullptr, 0, 0), 1);
    if (c.char_message == 0) {
        EXPECT_EQ(next.message, win::kWmUser);
        return;
    }
    EXPECT_EQ(next.message, c.char_message);
    EXPECT_EQ(next.hwnd, window);
    EXPECT_EQ(next.wparam, static_cast<win::WParam>(c.character));
    // The character message carries the key's lparam unchanged, including the text bit.
    EXPECT_EQ(next.lparam, bits);
}

// Control with C gives 3, the letter's place in the alphabet. The function at the end turns the
// case names into test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, TranslateMessageTest,
    ::testing::Values(
        TranslateCase{"Letter", win::kWmKeyDown, 'A', 0, win::kWmChar, 'a'},
        TranslateCase{"ShiftedLetter", win::kWmKeyDown, 'A', win::kVkShift, win::kWmChar, 'A'},
        TranslateCase{"ControlLetter", win::kWmKeyDown, 'C', win::kVkControl, win::kWmChar, 3},
        TranslateCase{"ShiftedDigit", win::kWmKeyDown, '1', win::kVkShift, win::kWmChar, '!'},
        TranslateCase{"Enter", win::kWmKeyDown, win::kVkReturn, 0, win::kWmChar, 0x0D},
        TranslateCase{"Punctuation", win::kWmKeyDown, win::kVkOem2, win::kVkShift, win::kWmChar,
                      '?'},
        TranslateCase{"AltLetter", win::kWmSysKeyDown, 'X', 0, win::kWmSysChar, 'x'},
        TranslateCase{"FunctionKey", win::kWmKeyDown, win::kVkF1, 0, 0, 0},
        TranslateCase{"KeyUp", win::kWmKeyUp, 'A', 0, 0, 0},
        TranslateCase{"NotAKey", win::kWmMouseMove, 'A', 0, 0, 0},
        // With text input the letter comes as text alone, once; the control
        // characters, which text input never sends, still come from the key.
        TranslateCase{"LetterWithText", win::kWmKeyDown, 'A', 0, 0, 0, true},
        TranslateCase{"ShiftedDigitWithText", win::kWmKeyDown, '1', win::kVkShift, 0, 0, true},
        TranslateCase{"EnterWithText", win::kWmKeyDown, win::kVkReturn, 0, win::kWmChar, 0x0D,
                      true},
        TranslateCase{"EscapeWithText", win::kWmKeyDown, win::kVkEscape, 0, win::kWmChar, 0x1B,
                      true},
        TranslateCase{"ControlLetterWithText", win::kWmKeyDown, 'C', win::kVkControl, win::kWmChar,
                      3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The flags after the key are shift, then caps lock. Both together cancel out for a letter, so Q
// gives "q"; a digit ignores caps lock. A key without a character, such as an arrow, gives 0.
TEST(CharacterForKeyTest, CapsLockInvertsShiftForLettersOnly) {
    EXPECT_EQ(win::CharacterForKey('Q', false, true, false), 'Q');
    EXPECT_EQ(win::CharacterForKey('Q', true, true, false), 'q');
    EXPECT_EQ(win::CharacterForKey('5', false, true, false), '5');
    EXPECT_EQ(win::CharacterForKey(win::kVkNumpad0 + 7, false, false, false), '7');
    EXPECT_EQ(win::CharacterForKey(win::kVkLeft, false, false, false), 0);
}

}  // namespace
