// Test fixture that starts every test of the message queue from a clean state.
#pragma once

#include <gtest/gtest.h>

#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_accelerators.h"

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        win::reset_accelerators_for_testing();
    }
};
