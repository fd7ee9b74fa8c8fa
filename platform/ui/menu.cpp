// The menu model.
#include "platform/ui/menu.h"

namespace win {

// Finds and changes menu items by command id, searching sub-menus depth first, so the first match
// in item order wins when ids repeat. Id 0 never matches, because separators and sub-menu entries
// share it; EnableByPosition can reach those, but only on its own level. The setters write through
// the pointer from Find, which points into a vector and holds only until that vector changes.
MenuItem* Menu::Find(int id) {
    for (MenuItem& item : items) {
        if (item.id == id && id != 0) return &item;
        if (item.submenu) {
            if (MenuItem* found = item.submenu->Find(id)) return found;
        }
    }
    return nullptr;
}

bool Menu::Delete(int id) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->id == id && id != 0) {
            items.erase(it);
            return true;
        }
        if (it->submenu && it->submenu->Delete(id)) return true;
    }
    return false;
}

bool Menu::SetText(int id, std::string text) {
    MenuItem* item = Find(id);
    if (item == nullptr) return false;
    item->text = std::move(text);
    return true;
}

bool Menu::Check(int id, bool checked) {
    MenuItem* item = Find(id);
    if (item == nullptr) return false;
    item->checked = checked;
    return true;
}

bool Menu::Enable(int id, bool enabled) {
    MenuItem* item = Find(id);
    if (item == nullptr) return false;
    item->enabled = enabled;
    return true;
}

bool Menu::SetDefault(int id, bool is_default) {
    MenuItem* item = Find(id);
    if (item == nullptr) return false;
    item->is_default = is_default;
    return true;
}

bool Menu::EnableByPosition(std::size_t position, bool enabled) {
    if (position >= items.size()) return false;
    items[position].enabled = enabled;
    return true;
}

std::shared_ptr<Menu> Menu::Copy() const {
    // This copies the items but still shares their sub-menus, so the loop gives the copy its own,
    // level by level.
    auto copy = std::make_shared<Menu>(*this);
    for (MenuItem& item : copy->items) {
        if (item.submenu) item.submenu = item.submenu->Copy();
    }
    return copy;
}

}  // namespace win
