// The small text menu of the script function "_Message": one row per piece
// of the text, closed by a decision, a cancel, moving past its last row or
// turning the wheel down, while turning the wheel up or stepping up from the
// first row opens the backlog instead. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CMenu;

// What an event of the message menu asks for.
struct message_menu_action_t {
    bool open_backlog = false;
    bool close = false;
    // The wheel turns made so far are forgotten and the input read again.
    bool reset_wheel = false;
    bool operator==(const message_menu_action_t&) const = default;
};

// The decision for `event` (the menu framework's numbers) with its `value`;
// `last_index` is the index of the menu's last row, `backlog_open` whether
// the backlog window is open.
message_menu_action_t MessageMenuAction(int event, std::intptr_t value, int last_index,
                                        bool backlog_open);

// The menu's event callback: carries out MessageMenuAction. A close happens
// only while the backlog window is closed and no input hold time runs: the
// menu is destroyed when still listed, and `parent` (may be null) becomes
// the active menu when still listed; then the answer is true. Every other
// case answers false.
bool MessageMenuEvent(CMenu* menu, int event, std::intptr_t value, CMenu* parent);

// Opens a message menu at the item-area left `x` with one row per piece of
// `text` between carriage returns, line feeds and "/" (empty pieces give no
// row), in the frame-text menus' colour, with `flag` as the menu's user data;
// the menu active before becomes its parent. The input state is read again
// and the new menu activated.
void ShowFrameTextMessage(const std::string& text, bool flag, std::int32_t x);

// Destroys every message menu still open (the scenario reset).
void ResetMessageMenus();
