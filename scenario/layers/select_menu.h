// The choice menu the scenario offers: a text menu of the older menu kind
// centred over the scene in the message font, with optional keyboard
// shortcuts per entry. A decision or cancel writes the script variables
// "Result" and "Code", is recorded for the replay and the backlog, and
// removes the menu. The player owns every choice menu it makes. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ui/frame_menu.h"

class CSelectMenu final : public CMenu {
public:
    struct shortcut_t {
        std::int32_t index = -1;  // negative: the selected entry
        std::uint8_t last_state = 0xFF;
    };
    // By virtual key; null while the menu has no shortcut.
    std::unique_ptr<std::map<std::uint8_t, shortcut_t>> shortcuts;
};

// Where a menu is placed: factors of the content rectangle, 0.5 centred.
struct choice_alignment_t {
    float x = 0.5f;
    float y = 0.5f;
};

// The choice state of the player.
struct choice_state_t {
    std::map<const CMenu*, choice_alignment_t> alignments;
    choice_alignment_t pending_alignment;  // taken by the next menu made
    std::int32_t default_cursor = -1;      // for the next menu; -1 none
    bool cancel_allowed = false;
    bool active = false;  // a choice is offered
    // The Lua global called with (entry, code) when the cursor moves.
    std::string hover_callback;
    std::int32_t choice_id = 0;       // of the menu shown, for the history
    CSelectMenu* prepared = nullptr;  // the menu the entries go to
};
choice_state_t& choice_state();

// A new choice menu in the message font, joined to the menu list; null when
// it cannot be made.
CSelectMenu* CreateSelectMenu();
// Whether the menu is still in the menu list.
bool IsMenuListed(const CMenu* menu);
// Destroys a choice menu of the player's that is still listed.
void DestroySelectMenu(CMenu* menu);
// Sizes and places the newest choice menu: as many rows as fit above the
// button bar (or the content's bottom) less four, centred by its alignment.
void SelectMenuLayout();
// The choice menus' event callback: 1 when the event was handled.
int SelectMenuEvent(CMenu* menu, int event, std::intptr_t parameter, std::uint32_t extra);
// Destroys every choice menu and clears the choice state (the scenario
// reset).
void ResetChoiceMenus();
