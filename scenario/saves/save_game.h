// Saving and loading game data: the save image prepared from the scenario
// position, the script variables and the game data; writes into a slot, the
// ring of automatic slots and the interrupt slot; loads that restore the
// variables, the game data, the scenario position and the replay; the memory
// variables kept across games in the system memory file; and the start-up
// recovery of a consumed interrupt save. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Result codes of SaveGame, SaveGameData and LoadGameData.
inline constexpr std::int32_t kSaveLoadDone = 0;
inline constexpr std::int32_t kLoadReadFailed = 1;
inline constexpr std::int32_t kSaveWriteFailed = 2;
inline constexpr std::int32_t kSaveLoadDataFailed = 3;  // writer failed / restore failed
inline constexpr std::int32_t kSaveLoadNoSlot = 4;
inline constexpr std::int32_t kSaveSlotInUse = 5;

inline constexpr int kInterruptBackupFile = 311;  // file numbers of the save folder
inline constexpr int kMemoryFile = 980;

// The path of a file of the save folder by its file number (save%03d).
std::wstring SaveFilePath(int file_number, const wchar_t* extension = L".dat");

// Whether the last save point named a label; the page counter is then not
// saved, since the load enters the script at that label.
bool& save_point_label_given();

// Prepares the main object (the interrupt object with `interrupt`): a null
// caption keeps the header and the variable block and rebuilds only the game
// data; otherwise the header takes the caption (kept when empty or starting
// with "*"), the top call frame's script and the label (the frame's when
// null or empty) and the variable block is rebuilt. With `write_now` the
// object is written into the next automatic slot (the interrupt slot with
// `interrupt`). 3 when the game-data writer fails, else 0 or SaveGameData's.
std::int32_t SaveGame(const char* caption, const char* label, bool write_now,
                      bool overwrite_allowed, bool interrupt);

// Writes the prepared object into the slot of a save command id. 4: no slot;
// 5: a used normal slot without `overwrite_allowed` (nothing written); 2: a
// normal slot's write failed. A failed automatic or interrupt write is logged
// and gives 0 but leaves the slot table as it was. An automatic slot is also
// copied to the system memory file and its thumbnail waits for the next calm
// snapshot; any other slot's thumbnail is written from the current snapshot.
std::int32_t SaveGameData(std::int32_t command, bool overwrite_allowed);

// Loads the slot of a load command id: 4 no slot, 1 unreadable, 3 the
// variable block or game data would not restore (the scenario was already
// reset), else 0 with the script entered at the saved label and replayed to
// the saved page. Loading the interrupt slot moves its file to the backup.
std::int32_t LoadGameData(std::int32_t command);

// A script's load: LoadGameData(command) at the end of the scenario frame,
// its result dropped. The load resets the scenario, which closes the Lua
// state the calling script runs in, so it cannot run inside the call. A
// later request replaces an earlier one of the same frame.
void RequestLoadGameData(std::int32_t command);
// Runs the requested load, if any (the end of the scenario frame).
void RunRequestedLoad();

// The newest automatic slot into the ring position (109 when none is used);
// among equal times the walk from 100 picks the last of the equal run.
void FindLatestAutoSlot();
// The ring's position: -1 until the first search, then 100 to 109.
std::int32_t last_auto_slot();
// The current slot: the ring's position, searched for when not yet known.
std::int32_t FindCurrentSlot();

// Sets every memory variable from the system memory file (0 when absent from
// it); false when the file is missing, unreadable or has no variable block.
bool LoadMemoryVariables();

// Writes the current value of `name` (every memory variable when null) into
// the system memory file's variable block, in place or appended; false (the
// file untouched) for an empty name or a missing or unreadable file, or a
// file without a variable block.
bool _RedefinitionMemoryVar(const char* name);

// When the interrupt slot's file is missing and its backup exists, moves the
// backup back and deletes the slot's thumbnail. The backup goes only after a
// successful copy; the slot table is then built again. Always true.
bool RestoreInterruptBackup();

// Replaces the elapsed-time clock the ring reads (null: the real one; tests).
void set_save_clock_for_testing(double (*clock)());
// Puts the ring, the loaded slot and the label flag back to their start.
void reset_save_game_for_testing();
