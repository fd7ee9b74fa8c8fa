// Timer ids dispatched to callbacks.
#include "core/timer_dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window_messages.h"

#include <vector>

namespace {

// Handed to the callbacks as their untyped context; the order of the ids is the order of the
// calls.
struct Calls {
    std::vector<std::uintptr_t> ids;
};

// The context must point to a Calls object, since the cast cannot check it.
void Record(std::uintptr_t id, void* context) {
    static_cast<Calls*>(context)->ids.push_back(id);
}

// Removes its own entry and adds another one from inside the callback.
void RemoveSelfAndAdd(std::uintptr_t id, void* context) {
    Record(id, context);
    // The entry goes away while the dispatcher is still inside its callback, so the dispatcher
    // must not rely on the entry after the call.
    unregister_timer_callback(id);
    // The new entry uses the plain recorder, so the chain ends after one step: 10 adds 11, and 11
    // adds nothing.
    register_timer_callback(id + 1, Record, context);
}

class TimerDispatchTest : public ::testing::Test {
protected:
    // Registered entries point at this fixture's calls_, so they must not outlive the test.
    void TearDown() override {
        reset_timer_dispatch_for_testing();
        win::reset_message_queue_for_testing();
    }

    // Waits until the thread timer's message is in the queue, then takes it.
    static win::Msg TakeTimerMessage() {
        // There is no time limit: the caller must have a running timer, or the loop never ends.
        win::Msg msg;
        while (!win::PeekMessage(&msg, nullptr, win::kWmTimer, win::kWmTimer, win::kPmRemove)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return msg;
    }
    Calls calls_;
};

TEST_F(TimerDispatchTest, CallsTheRegisteredCallbackWithItsContext) {
    register_timer_callback(7, Record, &calls_);
    timer_dispatch(nullptr, 0x113, 7, 0);
    timer_dispatch(nullptr, 0x113, 8, 0);  // no entry: nothing
    EXPECT_EQ(calls_.ids, (std::vector<std::uintptr_t>{7}));
}

TEST_F(TimerDispatchTest, RemovedEntryProducesNoCall) {
    register_timer_callback(3, Record, &calls_);
    unregister_timer_callback(3);
    timer_dispatch(nullptr, 0x113, 3, 0);
    EXPECT_TRUE(calls_.ids.empty());
}

TEST_F(TimerDispatchTest, ThreadTimerMessagesReachTheCallback) {
    // With no window the system picks the id, so the callback can only be registered afterwards.
    // No call is lost in between, because a timer message waits until it is dispatched.
    const std::uintptr_t id = win::SetTimer(nullptr, 0, 10, timer_dispatch);
    ASSERT_NE(id, 0u);
    register_timer_callback(id, Record, &calls_);
    win::Msg msg = TakeTimerMessage();
    win::DispatchMessage(&msg);
    EXPECT_EQ(calls_.ids, (std::vector<std::uintptr_t>{id}));

    // The entry goes while the next message waits: dispatching it calls nothing.
    while (!win::PeekMessage(&msg, nullptr, win::kWmTimer, win::kWmTimer, win::kPmNoRemove)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Removed only once the peek has shown a waiting message, which makes this the late-message
    // case for certain and not by luck of timing.
    unregister_timer_callback(id);
    msg = TakeTimerMessage();
    win::DispatchMessage(&msg);
    EXPECT_EQ(calls_.ids.size(), 1u);
    win::KillTimer(nullptr, id);
}

TEST_F(TimerDispatchTest, CallbackMayChangeTheTable) {
    register_timer_callback(10, RemoveSelfAndAdd, &calls_);
    timer_dispatch(nullptr, 0x113, 10, 0);
    // The second dispatch of 10 finds no entry, so the result holds 10 once, followed by 11.
    timer_dispatch(nullptr, 0x113, 10, 0);
    timer_dispatch(nullptr, 0x113, 11, 0);
    EXPECT_EQ(calls_.ids, (std::vector<std::uintptr_t>{10, 11}));
}

}  // namespace
