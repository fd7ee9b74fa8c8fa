// What the scenario player needs of subsystems and parts that are not built
// yet, one small interface each. Until its owner registers, each answers as
// a program without it: no interface items are kept and no slot menu opens.
#pragma once

#include <cstdint>
#include <string>

#include "core/seam.h"

namespace scenario {

// The screen interface's pending list of commands, waits and messages.
class interface_items_i {
public:
    virtual ~interface_items_i() = default;
    // Drops the finished entries; the scene drawing calls it once a frame.
    virtual void prune_interface_items() = 0;
};
// Null until the screen interface registers.
void set_interface_items(interface_items_i* items);
interface_items_i* interface_items();
const vessik::core::seam_base_t& interface_items_seam();

// The save and load menus of the title and save-slot layer, opened by the
// button bar.
class slot_menus_i {
public:
    virtual ~slot_menus_i() = default;
    virtual void open_save_menu() = 0;
    virtual void open_load_menu() = 0;
};
void set_slot_menus(slot_menus_i* menus);
slot_menus_i& slot_menus();
const vessik::core::seam_base_t& slot_menus_seam();

}  // namespace scenario
