// The slot table's upkeep: its refresh from the slot data files, the newest
// slot of a range, the command ids of the slot commands, and the texts,
// states and default marks of the main window's slot items. Main thread only.
#pragma once

#include <vector>

#include "app/game_services.h"
#include "scenario/saves/save_slot_file.h"

inline constexpr int kLoadCommandBase = 40200;  // load command of slot s: 40200 + s
inline constexpr int kSaveCommandBase = 40400;  // save command of slot s: 40400 + s
inline constexpr int kNormalSlotEnd = 100;      // normal slots 0 to 99
inline constexpr int kAutoSlotFirst = 100;      // automatic slots 100 to 109
inline constexpr int kAutoSlotEnd = 110;

// The table entry of slot 0 to 110.
inline slot_entry_t& SlotEntry(int slot) {
    return slot_table()[static_cast<std::size_t>(slot)];
}

// Rebuilds the table from the data files when forced or never built before;
// otherwise does nothing. A missing, short, damaged or foreign file makes its
// slot empty.
void RefreshSaveSlots(bool force);

// The newest in-use slot of first to end - 1 (equal times: the lowest), or -1.
int FindNewestSlot(int first, int end);

// The slot of a save or load command id, or -1 when the id names no slot.
int SaveCommandSlot(int command);
int LoadCommandSlot(int command);

// Every slot's items after a refresh (not forced): in-use slots show their
// local date, time and caption, others "データ無し"; load items of empty slots
// and save items of automatic and interrupt slots are greyed; the newest
// normal and the newest automatic slot are the defaults.
std::vector<app::slot_menu_item_t> SlotMenuItems();

// Forgets that the table was built (tests).
void reset_slot_table_for_testing();
