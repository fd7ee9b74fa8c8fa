// The scenario player's numbered system flags 0 to 26, through which the
// scripts switch its behaviour. Most flags are the variables of the part
// they steer (the frame's auto and skip flags, the current message window,
// the shell's settings and shutdown flag); the rest are plain words kept
// here. A flag counts as set when its value is exactly 1. Main thread only.
#pragma once

#include <cstdint>

inline constexpr int kSystemFlagCount = 27;

// Writes 0 or 1 with the flag's side effects; true when the old value was
// exactly 1. Numbers outside 0..26 and the get-only flags do nothing and
// give false; the skip flags 14 and 23 always give false.
bool _SetSystemFlag(int flag, bool on);
// Flags 0, 2 and 26 go back to 1, 9 and 10 are kept, 22 clears the voice
// wait state, every other one is set to 0 through _SetSystemFlag.
void _ResetSystemFlag(int flag);
bool _GetSystemFlag(int flag);

// Puts the plain flag words back to their start values (tests).
void reset_system_flags_for_testing();
