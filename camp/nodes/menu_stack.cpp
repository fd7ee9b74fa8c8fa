// The camp menu stack.
#include "camp/nodes/menu_stack.h"

#include <algorithm>
#include <vector>

#include "camp/nodes/menu_node.h"

namespace vessik::camp {
namespace {

// Orders the camp's menus by last activation in one list shared by the whole program. The entries
// are weak, so a listed menu can still die; a push erases dead entries anywhere in the list, while
// a lookup pops them off the end alone.
std::vector<std::weak_ptr<menu_node_t>>& stack() {
    static std::vector<std::weak_ptr<menu_node_t>> menus;
    return menus;
}

}  // namespace

void push_camp_menu(const std::shared_ptr<menu_node_t>& menu) {
    auto& menus = stack();
    // A menu that is already last leaves the list untouched, dead entries further down included.
    if (!menus.empty() && menus.back().lock() == menu) return;
    std::erase_if(menus, [&](const std::weak_ptr<menu_node_t>& entry) {
        const auto live = entry.lock();
        return live == nullptr || live == menu;
    });
    menus.push_back(menu);
}

std::shared_ptr<menu_node_t> newest_camp_menu() {
    auto& menus = stack();
    while (!menus.empty()) {
        if (auto menu = menus.back().lock()) return menu;
        menus.pop_back();
    }
    return nullptr;
}

void refocus_camp_menu() {
    if (auto menu = newest_camp_menu()) menu->refocus();
}

}  // namespace vessik::camp
