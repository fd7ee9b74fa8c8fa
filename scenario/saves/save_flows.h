// The save and load flows: one slot saved or loaded with an optional
// overwrite or load question on the top-level menu stack, the script's
// system voices, the system sounds and a closing notice; and the main
// window's save and load commands routed through them. Main thread only.
#pragma once

#include <functional>

// The outcome a flow reports to its caller once any question is answered:
// -1 when the question was answered with anything but Yes (nothing saved or
// loaded), else SaveGameData's or LoadGameData's result code unchanged. It is
// the caller's continuation, as a message box's answer is: the flows lie
// below the save and load menus that wait on them (a menu closes or clears
// its highlight on the result), and the main window's commands want none.
using saveload_callback_t = std::function<void(int saveload_result)>;

// Saves the slot (0 to 110). With `ask` 0 or more, a used normal slot (below
// 100) is saved only after the overwrite question is answered Yes. A command
// id of 0 means the slot's own save command. A success shows the notice when
// `notice_threshold` is 0 or more; a failure always warns. The callback (may
// be empty) hears the result before any notice opens.
void SaveAndNotify(int slot, int command, bool player, int ask, int notice_threshold,
                   saveload_callback_t callback);

// Loads the slot (0 to 110). With `ask` 0 or more, a normal slot is loaded
// only after the load question is answered Yes, whether it is used or not. A
// success shows the notice only when `notice_threshold` is above 0; a failed
// load warns and then restarts the scenario, whatever the warning's answer.
void LoadAndNotify(int slot, int command, bool player, int ask, int notice_threshold,
                   saveload_callback_t callback);

// The main window's slot commands: a save command id saves its slot and gives
// false, a load command id loads its slot and gives true (the player flag
// clear, no callback); any other id plays "se003" and gives false.
bool SaveLoadByCommand(int command, int ask, int notice_threshold);
