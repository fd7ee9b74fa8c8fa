// The shortcut keys of the item-like lists: which of the ten shortcut
// slots' keys (or, with a pad modifier held, pad buttons 0 to 5) went down
// this frame, and the per-frame input part of a list that registers its
// focused row on a slot or picks the slot's row with them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/node.h"

namespace vessik::camp {

class itemlike_menu_t;

// The slot (0 to 9) whose key was pressed this frame, or -1. A slot's pad
// button counts only while the pad modifier state is 0; modifier 1 maps
// pad buttons 0 to 5 to slots 0, 1, 2, 3, 4, 4 and modifier 2 to slots 5,
// 6, 7, 8, 9, 9.
std::int32_t shortcut_key_pressed();

// The input part of an item-like list whose plugin registers or picks
// rows by number: each frame, while the list's widget is shown and active
// and the input is free, a pressed shortcut key goes to the list.
class number_keys_t : public inputter::node_t {
public:
    explicit number_keys_t(std::weak_ptr<itemlike_menu_t> menu) : menu_(std::move(menu)) {}
    void input(const inputter::state_t& state) override;

private:
    std::weak_ptr<itemlike_menu_t> menu_;
};

}  // namespace vessik::camp
