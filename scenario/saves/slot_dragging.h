// The rules of copying, moving and deleting slots in the save and load
// menus, by the operation buttons, the Delete key or dragging a row: which
// rows an operation mode offers, what a drag starts as and what the held
// modifier keys make of it. The menu that runs them is save_load_menu_t.
#pragma once

namespace vessik {

// Operation modes of the slot menus.
inline constexpr int kOperationNone = 0;      // choosing a slot saves or loads it
inline constexpr int kOperationCopyFrom = 1;  // choose the slot to copy
inline constexpr int kOperationMoveFrom = 2;  // choose the slot to move
inline constexpr int kOperationDelete = 3;    // choose the slot to delete
inline constexpr int kOperationCopyTo = 4;    // choose the copy's destination
inline constexpr int kOperationMoveTo = 5;    // choose the move's destination
inline constexpr int kNoReturnMode = -1;      // an operation without a mode to return to

// The prompt shown in an operation mode; empty for mode 0 and unknown modes.
const char* operation_prompt(int mode);

// Whether a row may be chosen in operation modes 1 to 5; mode 0 asks the
// menu (`chosen_in_mode_0`).
bool row_selectable(int mode, int slot, bool in_use, bool chosen_in_mode_0);

// What a drag started in `mode` on `slot` does: the mode it returns to and
// its operation (copy or move destination).
struct drag_start_t {
    int return_mode;
    int operation;
};
drag_start_t drag_start(int mode, int slot);

// The mode the Delete key's operation returns to.
int delete_key_return_mode(int mode);

// A drag's operation under the held keys: Shift turns a copy into a move,
// Ctrl a move into a copy.
int drag_operation(int operation, bool shift, bool control);

// Whether the pointer has moved far enough from the press to start a drag:
// 16 client pixels or more, measured straight.
bool drag_distance_reached(float dx, float dy);

}  // namespace vessik
