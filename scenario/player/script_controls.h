// Script functions that steer the scenario's course and curtain: a branch to
// one of sixteen labels, and the letterbox curtain. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Jumps to label `index` (0 to 15) when it is not empty; any other index
// logs "Branch(16): error no. (<index>)".
void _branch(std::int32_t index, const std::array<std::string, 16>& labels);

// With a margin beside or above the picture, closes (on) or opens the
// curtain over `seconds` (0.5 when negative). Either way the page's click
// waits end, and skipping stops unless "MsgSkipLowCancel" is on.
void _curtain(bool on, double seconds);

// Counts the curtain's time down (the scenario frame, each frame).
void AdvanceCurtain(double dt);
