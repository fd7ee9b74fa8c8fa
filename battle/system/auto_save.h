// The battle's saves: the automatic save, which refreshes the automatic
// save image in memory (or only marks a save pending for the battle's main
// loop), and the interrupt save, which writes the interrupt slot. Both go
// through the scenario's save writer (battle/system/save_services.h) and never
// look at its result. Main thread only.
#pragma once

#include <string>

namespace vessik::battle {

// With `write` false only the save-pending flag is set. Otherwise, when
// saving is allowed (system flag 1 outside a battle, or a battle whose saves
// are not disabled), the automatic image is refreshed: with the caption "*"
// and the location text when flag 1, a battle and `with_caption` all hold,
// else without texts (header kept). `snapshot` then asks for a new save
// snapshot. The pending flag is cleared in every case but the first.
void auto_save(bool write, bool snapshot = false, bool with_caption = false);
// Writes the interrupt save of the running battle, captioned with the
// current floor's long name (text 100 as its format; text 19 without a
// name); nothing without a battle or with its saves disabled.
void interrupt_save();

bool save_pending();
void clear_save_pending();

// The location of the battle's saves, copied from the automatic save's
// header when a battle system is built.
std::string& location_text();

void reset_saves_for_testing();

}  // namespace vessik::battle
