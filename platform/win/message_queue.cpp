// The message queue: posting, retrieval with filters and waiting, dispatch and
// key translation.
#include "platform/win/message_queue.h"

#include <algorithm>

#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue_state.h"
#include "platform/win/text_input.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

// A null `window` accepts messages of any window, and 0 for both bounds accepts every number;
// otherwise both ends of the range are included.
bool Matches(const Msg& msg, Hwnd window, Uint min, Uint max) {
    if (window != nullptr && msg.hwnd != window) return false;
    if (min == 0 && max == 0) return true;
    return msg.message >= min && msg.message <= max;
}

// Finds (and with `remove` takes) the next message; the caller holds the lock.
bool TakeMessage(MessageQueueState& state, Msg* out, Hwnd window, Uint min, Uint max, bool remove) {
    const Clock::time_point now = Clock::now();
    // An expired deadline turns into a quit request with code 0. It is cleared at once, so it
    // fires only once, together with `deadline_ticks`, the copy that QuitRequested reads without
    // the lock.
    if (state.deadline && now >= *state.deadline) {
        state.deadline.reset();
        state.deadline_ticks = kNoQuitDeadline;
        state.quit = true;
        state.quit_code = 0;
        state.quit_requested = true;
    }
    // Due timers join the back of the queue before the search, so this same call can return them.
    // The timer's procedure travels in `lparam`, where DispatchMessage looks for it.
    for (const TimerList::Timer& timer : state.timers.TakeDue(TimerClockNow())) {
        state.messages.push_back(Msg{timer.window, kWmTimer, timer.id,
                                     reinterpret_cast<LParam>(timer.proc), MessageTime(),
                                     state.last_point});
    }
    // The oldest match wins; messages the filter passes over keep their places.
    const auto found = std::find_if(state.messages.begin(), state.messages.end(),
                                    [&](const Msg& msg) { return Matches(msg, window, min, max); });
    if (found != state.messages.end()) {
        *out = *found;
        // Timer and key state follow messages that are taken, not ones merely looked at, so
        // GetKeyState agrees with what the program has retrieved so far. `found` is invalid after
        // the erase, hence the use of `out`.
        if (remove) {
            state.messages.erase(found);
            if (out->message == kWmTimer) state.timers.Retrieved(out->hwnd, out->wparam);
            UpdateKeyState(out->message, out->wparam);
        }
        return true;
    }
    // The quit request is reported whatever the filter asks for.
    if (state.quit) {
        const auto code = static_cast<WParam>(state.quit_code);
        *out = Msg{nullptr, kWmQuit, code, 0, MessageTime(), state.last_point};
        // Only the pending report is cleared. `quit_requested` stays set, so QuitRequested goes on
        // answering true.
        if (remove) state.quit = false;
        return true;
    }
    return false;
}

// A null `window` is accepted and queues a message that belongs to no window. Without `pt` the
// message carries the last point an input message brought.
Bool Post(Hwnd window, Uint message, WParam wparam, LParam lparam, const Point* pt) {
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    MessageQueueState& state = message_queue_state();
    std::unique_lock guard(state.lock);
    if (pt != nullptr) state.last_point = *pt;
    state.messages.push_back(Msg{window, message, wparam, lparam, MessageTime(), state.last_point});
    NotifyPosted(state, guard);
    return 1;
}

}  // namespace

// Built on first use, so the queue is ready even for a call made during static initialization.
MessageQueueState& message_queue_state() {
    static MessageQueueState instance;
    return instance;
}

// Call with `guard` holding the queue's lock; it comes back released. `waiting` and `source` are
// copied first, because they may change once the lock is gone, and Wake then runs without it.
void NotifyPosted(MessageQueueState& state, std::unique_lock<std::mutex>& guard) {
    // The wait in GetMessage compares this count, which tells a real post from a spurious wake-up.
    ++state.post_count;
    const bool waiting = state.waiting;
    const std::shared_ptr<EventSource> source = state.source;
    guard.unlock();
    state.posted.notify_all();
    if (waiting && source) source->Wake();
}

// Takes no lock itself, so the caller must hold the one in `state`. Without this step, a timer
// message already queued would outlive its timer.
void DropTimerMessages(MessageQueueState& state, Hwnd window, std::uintptr_t id) {
    std::erase_if(state.messages, [&](const Msg& msg) {
        return msg.message == kWmTimer && msg.hwnd == window && msg.wparam == id;
    });
}

void SetEventSource(std::shared_ptr<EventSource> source) {
    MessageQueueState& state = message_queue_state();
    std::lock_guard guard(state.lock);
    // A GetMessage already waiting on the old source keeps it alive through its own shared pointer
    // and picks up the new one on its next pass.
    state.source = std::move(source);
}

std::shared_ptr<EventSource> GetEventSource() {
    MessageQueueState& state = message_queue_state();
    std::lock_guard guard(state.lock);
    return state.source;
}

Bool PostMessage(Hwnd window, Uint message, WParam wparam, LParam lparam) {
    return Post(window, message, wparam, lparam, nullptr);
}

Bool PostInputMessage(Hwnd window, Uint message, WParam wparam, LParam lparam, Point pt) {
    return Post(window, message, wparam, lparam, &pt);
}

// Calls the window procedure directly on the calling thread, past the queue and with no lock held
// here, so the procedure may post messages itself.
LResult SendMessage(Hwnd window, Uint message, WParam wparam, LParam lparam) {
    const WindowProc proc = GetWindowProc(window);
    if (proc == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    return proc(window, message, wparam, lparam);
}

// Quitting is a flag, not a queued message, so TakeMessage reports it only when no queued message
// matches. A second call before that replaces the exit code.
void PostQuitMessage(int exit_code) {
    MessageQueueState& state = message_queue_state();
    std::unique_lock guard(state.lock);
    state.quit = true;
    state.quit_code = exit_code;
    state.quit_requested = true;
    NotifyPosted(state, guard);
}

// Takes no lock, so it is cheap to call often. The deadline is compared here as well, which gives
// true as soon as it passes, even before a retrieval has turned it into a quit request.
bool QuitRequested() {
    const MessageQueueState& state = message_queue_state();
    if (state.quit_requested.load(std::memory_order_relaxed)) return true;
    const Clock::rep deadline = state.deadline_ticks.load(std::memory_order_relaxed);
    return deadline != kNoQuitDeadline && Clock::now().time_since_epoch().count() >= deadline;
}

bool CloseRequestWaiting() {
    constexpr auto kInterval = std::chrono::milliseconds(50);
    // The retrieving thread alone calls this.
    static Clock::time_point next_check;
    const Clock::time_point now = Clock::now();
    // Between checks the answer is false even if a close request is waiting; a caller has to ask
    // again after the 50 ms.
    if (now < next_check) return false;
    next_check = now + kInterval;
    MessageQueueState& state = message_queue_state();
    std::shared_ptr<EventSource> source;
    {
        std::lock_guard guard(state.lock);
        source = state.source;
    }
    return source && source->CloseWaiting();
}

// Returns 1 for a quit message too, unlike GetMessage; the caller must look at `msg->message`.
Bool PeekMessage(Msg* msg, Hwnd window, Uint min, Uint max, Uint remove) {
    if (msg == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    MessageQueueState& state = message_queue_state();
    std::shared_ptr<EventSource> source;
    {
        std::lock_guard guard(state.lock);
        source = state.source;
    }
    // Polled without the lock, because anything the source posts has to take it.
    if (source) source->Poll();
    std::lock_guard guard(state.lock);
    return TakeMessage(state, msg, window, min, max, (remove & kPmRemove) != 0) ? 1 : 0;
}

// Returns 1 for a message, 0 for quit and -1 for an error, so a loop that only tests for non-zero
// would also run on errors. Each pass polls the source, tries the queue, then sleeps until a post,
// the next timer or the quit deadline.
int GetMessage(Msg* msg, Hwnd window, Uint min, Uint max) {
    if (msg == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return -1;
    }
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(kErrorInvalidWindowHandle);
        return -1;
    }
    MessageQueueState& state = message_queue_state();
    for (;;) {
        std::shared_ptr<EventSource> source;
        {
            std::lock_guard guard(state.lock);
            source = state.source;
        }
        if (source) source->Poll();

        std::unique_lock guard(state.lock);
        if (TakeMessage(state, msg, window, min, max, true)) {
            return msg->message == kWmQuit ? 0 : 1;
        }
        // The sleep ends at the earlier of the next timer and the quit deadline; with neither it
        // has no time limit.
        std::optional<Clock::time_point> wake = state.timers.NextDue();
        if (state.deadline && (!wake || *state.deadline < *wake)) wake = state.deadline;
        source = state.source;
        if (!source) {
            // Read under the same lock as the failed search, so a post made after that search
            // changes the count and cannot be slept through.
            const std::uint64_t seen = state.post_count;
            const auto posted = [&] { return state.post_count != seen; };
            state.waiting = true;
            if (wake) {
                state.posted.wait_until(guard, *wake, posted);
            } else {
                state.posted.wait(guard, posted);
            }
            state.waiting = false;
            continue;
        }
        std::optional<std::chrono::milliseconds> timeout;
        if (wake) {
            // Rounded up, so 0.4 ms left waits 1 ms; rounding down would give 0 and spin until the
            // time came. A time already past gives a negative value, raised to 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
            timeout = std::max(left, std::chrono::milliseconds(0));
        }
        // Set before the lock is released, so a post from that moment on calls Wake.
        state.waiting = true;
        guard.unlock();
        const bool ok = source->Wait(timeout);
        guard.lock();
        state.waiting = false;
        if (!ok) return -1;
    }
}

LResult DispatchMessage(const Msg* msg) {
    if (msg == nullptr) return 0;
    // A timer with its own procedure skips the window procedure; one without goes on to the window
    // like other messages.
    if (msg->message == kWmTimer && msg->lparam != 0) {
        const auto proc = reinterpret_cast<TimerProc>(msg->lparam);
        // Checked under the lock but called after its release, so the timer's procedure can use
        // the queue itself.
        bool live;
        {
            MessageQueueState& state = message_queue_state();
            std::lock_guard guard(state.lock);
            live = state.timers.IsLive(msg->hwnd, msg->wparam, proc);
        }
        // A timer killed after its message was taken calls nothing.
        if (live) proc(msg->hwnd, kWmTimer, msg->wparam, MessageTime());
        return 0;
    }
    const WindowProc proc = GetWindowProc(msg->hwnd);
    if (proc == nullptr) return 0;
    return proc(msg->hwnd, msg->message, msg->wparam, msg->lparam);
}

// Returns 1 for each of the four key messages, even when no character comes of it; only a key
// press can queue one.
Bool TranslateMessage(const Msg* msg) {
    if (msg == nullptr) return 0;
    switch (msg->message) {
        case kWmKeyUp:
        case kWmSysKeyUp:
            return 1;
        case kWmKeyDown:
        case kWmSysKeyDown:
            break;
        default:
            return 0;
    }
    // A negative key state means the key is down, and the low bit of Caps Lock is its toggle.
    // Control counts only for kWmKeyDown, not for system keys.
    const int character =
        CharacterForKey(static_cast<int>(msg->wparam), GetKeyState(kVkShift) < 0,
                        (GetKeyState(kVkCapital) & 1) != 0,
                        msg->message == kWmKeyDown && GetKeyState(kVkControl) < 0);
    if (character == 0) return 1;
    const bool printable = character >= 0x20 && character != 0x7F;
    // With this bit set, a printable character is not queued here. Control characters such as 0x0D
    // still are, and so are the characters of system keys.
    if (printable && msg->message == kWmKeyDown &&
        (static_cast<Dword>(msg->lparam) & kKeyTextFollowsBit) != 0)
        return 1;
    MessageQueueState& state = message_queue_state();
    std::unique_lock guard(state.lock);
    // Put at the front, so the character comes before input already queued behind its key press;
    // it keeps that press's time, point and `lparam`.
    state.messages.push_front(Msg{msg->hwnd, msg->message == kWmKeyDown ? kWmChar : kWmSysChar,
                                  static_cast<WParam>(character), msg->lparam, msg->time, msg->pt});
    NotifyPosted(state, guard);
    return 1;
}

void SetQuitDeadline(std::optional<Clock::time_point> deadline) {
    MessageQueueState& state = message_queue_state();
    std::unique_lock guard(state.lock);
    state.deadline = deadline;
    state.deadline_ticks = deadline ? deadline->time_since_epoch().count() : kNoQuitDeadline;
    // Wakes a waiting GetMessage, which would otherwise sleep on with a limit worked out from the
    // old deadline.
    NotifyPosted(state, guard);
}

Dword MessageTime() {
    return TimeGetTime();
}

// Removes the window's queued messages and its timers under one lock, so no timer can queue a new
// message between the two steps.
void ForgetWindowMessages(Hwnd window) {
    MessageQueueState& state = message_queue_state();
    std::lock_guard guard(state.lock);
    std::erase_if(state.messages, [&](const Msg& msg) { return msg.hwnd == window; });
    state.timers.ForgetWindow(window);
}

void reset_message_queue_for_testing() {
    MessageQueueState& state = message_queue_state();
    {
        std::lock_guard guard(state.lock);
        state.messages.clear();
        state.quit = false;
        state.quit_code = 0;
        state.waiting = false;
        state.timers.Clear();
        state.deadline.reset();
        state.deadline_ticks = kNoQuitDeadline;
        state.quit_requested = false;
        state.last_point = Point{};
        state.source.reset();
    }
    reset_key_state_for_testing();
}

}  // namespace win
