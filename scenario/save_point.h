// Save points of the scenario scripts: `_save` marks where a loaded game
// starts again and prepares the save data a later save writes; the save
// snapshot taken on the scripts' demand. Main thread only.
//
// The save data itself (the variable block, the game data, the slot files
// and the automatic slots) is not built yet: SaveGame only keeps the header
// texts, and SnapshotForSave only the scene text, not the thumbnail.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The prepared save's header: its caption and the label a load restarts at
// (both with their zero, 64 bytes), and whether it was to be written at once.
struct save_point_header_t {
    std::array<char, 64> caption{};
    std::array<char, 64> label{};
    bool write_now = false;
};
save_point_header_t& save_point_header();

// Whether the last save point named a label.
bool& save_point_label_given();

// Prepares the save data of a save point (caption and label may be null);
// with `write_now` it would write it at once into the next automatic slot.
// Only the header is kept (see above); 0 (done).
std::int32_t SaveGame(const char* caption, const char* label, bool write_now,
                      bool overwrite_allowed, bool interrupt);

// Nothing during the silent replay; from a called script (two or more call
// frames) only the two warning lines. Otherwise the caption (without a
// leading "*", at most 63 bytes) and the label become the save point: the
// replay records and the page counter start afresh and, while saving is
// allowed (system flag 1), the save data is prepared.
void _save(const char* caption, const char* label, bool autosave);

// During the silent replay the page counter reaches the replay's target, so
// that the replay ends after this step.
void _abort_save_point();

// The text of the page when the last snapshot was taken.
std::string& snapshot_scene_text();

// Takes the save snapshot: the request is answered and the page text kept.
void SnapshotForSave();

// Forced: the snapshot is taken now unless the scene is animating (a command
// of up to 3 seconds on a layer the calm test watches) or a menu is open,
// whatever save points and the scripts' block say; unforced: a pending
// snapshot is taken now.
void _snapshot_for_save(bool force);

// Puts the header, the flag and the snapshot text back (the scenario reset).
void ResetSavePoint();
