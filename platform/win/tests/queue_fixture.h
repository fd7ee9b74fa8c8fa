// Test fixture that starts every test of the message queue from a clean state.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/win/message_queue.h"
#include "platform/win/message_queue_state.h"
#include "platform/win/window.h"
#include "platform/win/window_accelerators.h"

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // Returns once a GetMessage on another thread is blocked waiting, so that
    // what the caller does next has to wake it.
    static void WaitUntilRetrieverBlocks() {
        win::MessageQueueState& state = win::message_queue_state();
        for (;;) {
            {
                std::lock_guard guard(state.lock);
                if (state.waiting) return;
            }
            std::this_thread::yield();
        }
    }

    static void Reset() {
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        win::reset_accelerators_for_testing();
    }
};
