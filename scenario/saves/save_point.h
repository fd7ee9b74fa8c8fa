// Save points of the scenario scripts: `_save` marks where a loaded game
// starts again and prepares the save data a later save writes; the save
// snapshot taken on the scripts' demand. Main thread only.
#pragma once

// Nothing during the silent replay; from a called script (two or more call
// frames) only the two warning lines. Otherwise the caption (without a
// leading "*", at most 63 bytes) and the label become the save point: the
// replay records and the page counter start afresh and, while saving is
// allowed (system flag 1), the save data is prepared (SaveGame), and with
// `autosave` written into the next automatic slot.
void _save(const char* caption, const char* label, bool autosave);

// During the silent replay the page counter reaches the replay's target, so
// that the replay ends after this step.
void _abort_save_point();

// Forced: the snapshot is taken now unless the scene is animating (a command
// of up to 3 seconds on a layer the calm test watches) or a menu is open,
// whatever save points and the scripts' block say; unforced: a pending
// snapshot is taken now.
void _snapshot_for_save(bool force);
