// The diagnostic commands of a running battle: while the Applications key is
// held, words typed into the main window jump floors, end the battle with a
// chosen result, dump the battle state to the log, switch the map reveals,
// restore or drain the party's values, change levels and add items and
// traps. Each command that acts writes a floor description line behind its
// "@" tag and confirms itself with "se001" (done), "se002" (switched off,
// quick exit) or "se003" (refused).
#pragma once

#include <cstdint>

#include "core/advance_info.h"

namespace vessik::battle {
class main_t;
}

namespace vessik::battle::diagnostics {

// The driver's step calls it once; true when the driver has removed itself
// and the step must end at once.
bool battle_state_dump(main_t& driver, const inputter::state_t& state);

// A null word empties the typed text and answers false. Otherwise, when the
// typed text ends with the word: the input is used, "se001" plays and the
// battle result becomes `kind` (3 records whether a boss still stands) with
// `value`; true.
bool end_command(main_t& driver, const inputter::state_t& state, const char* word,
                 std::int32_t kind, std::int32_t value);

}  // namespace vessik::battle::diagnostics
