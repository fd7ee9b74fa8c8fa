// The battle's automatic save. Only its deferred form exists yet: asking
// for it sets the save-pending flag that the battle's main loop runs later;
// the writer of a saved battle comes with the battle state record.
#pragma once

namespace vessik::battle {

// With `write` false only the save-pending flag is set. The writing form
// also leaves the save pending until the battle's state can be written.
void auto_save(bool write);
bool save_pending();
void clear_save_pending();

}  // namespace vessik::battle
