// The shared state of the message queue and the timers that feed it. Only the
// queue's and the timers' own sources include this.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/win/message_queue.h"
#include "platform/win/timer_list.h"

namespace win {

inline constexpr std::chrono::steady_clock::rep kNoQuitDeadline =
    std::chrono::steady_clock::time_point::max().time_since_epoch().count();

struct MessageQueueState {
    std::mutex lock;
    std::condition_variable posted;
    std::deque<Msg> messages;
    bool quit = false;
    int quit_code = 0;
    std::uint64_t post_count = 0;  // changes on every post, for waits without a source
    bool waiting = false;          // the retrieving thread waits in GetMessage
    TimerList timers;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // What QuitRequested reads without the lock: set once quit was asked for,
    // and the deadline in steady-clock ticks (kNoQuitDeadline without one).
    std::atomic<bool> quit_requested{false};
    std::atomic<std::chrono::steady_clock::rep> deadline_ticks{kNoQuitDeadline};
    Point last_point{};
    std::shared_ptr<EventSource> source;
};

MessageQueueState& message_queue_state();

// Tells a waiting retrieval that something changed; releases `guard`, which
// holds the lock.
void NotifyPosted(MessageQueueState& state, std::unique_lock<std::mutex>& guard);

// Removes the waiting messages of one timer; the caller holds the lock.
void DropTimerMessages(MessageQueueState& state, Hwnd window, std::uintptr_t id);

}  // namespace win
