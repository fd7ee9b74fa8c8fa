// What the diagnostic commands keep beyond the battle: the save override
// for the rest of the program run. (The level-key latch lives in the
// battle's floor state, the quick-exit flag is the battle's start flag.)
#pragma once

namespace vessik::battle::diagnostics {

// 1 lets the battle save even where the battle forbids saving; "save"
// switches it.
int& save_override();

void reset_command_state_for_testing();

}  // namespace vessik::battle::diagnostics
