// The camp menus in the order they were last activated, the most recent
// last: a top-level menu that closes gives the focus back to the newest
// live one.
#pragma once

#include <memory>

namespace vessik::camp {

class menu_node_t;

// Moves the menu to the end (expired entries and its older entry go).
void push_camp_menu(const std::shared_ptr<menu_node_t>& menu);
// Drops expired entries from the end and refocuses the newest live menu.
void refocus_camp_menu();
// The newest live menu, or null.
std::shared_ptr<menu_node_t> newest_camp_menu();

}  // namespace vessik::camp
