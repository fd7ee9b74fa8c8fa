// A menu model: items with a command id, a text (code page 932), a check
// mark, an enabled state and an optional sub-menu. Menus are not drawn yet:
// their commands are reached through accelerators, and their states are what
// the window procedure computes, so that tests read them back.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace win {

struct Menu;

struct MenuItem {
    int id = 0;  // 0 for a separator or a sub-menu entry
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::shared_ptr<Menu> submenu;
    bool is_default = false;  // drawn bold, as the menu's default item
};

struct Menu {
    std::vector<MenuItem> items;

    // The item with the command id, searched through the sub-menus; null when
    // there is none.
    MenuItem* Find(int id);
    // Deletes the item with the command id; false when there is none.
    bool Delete(int id);
    // Sets the text, the check mark or the enabled state of the item with the
    // command id; false when there is none.
    bool SetText(int id, std::string text);
    bool Check(int id, bool checked);
    bool Enable(int id, bool enabled);
    bool SetDefault(int id, bool is_default);
    // Enables or disables the item at `position` of this menu; false past the end.
    bool EnableByPosition(std::size_t position, bool enabled);
    // A deep copy (sub-menus copied too).
    std::shared_ptr<Menu> Copy() const;
};

}  // namespace win
