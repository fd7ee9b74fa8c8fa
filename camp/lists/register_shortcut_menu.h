// The shortcut registration: opened by a list's shortcut key over the
// focused row, it offers to put the row's thing on the key's slot or to
// remove what the slot holds, with the shortcut viewer beside it showing
// what the highlighted command would leave there. Another slot's key moves
// the registration to that slot.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "camp/nodes/menu_node.h"
#include "core/node.h"
#include "data/save/save_record.h"

namespace vessik::camp {

class shortcut_viewer_t;

class register_shortcut_menu_t : public menu_node_t, public inputter::node_t {
public:
    static constexpr std::int32_t kRegister = 76;
    static constexpr std::int32_t kRemove = 77;
    static constexpr std::int32_t kRegisterAlso = 78;
    static constexpr std::int32_t kRemoveAlso = 79;
    static constexpr std::int32_t kCancel = 41;
    // Only character 10 keeps a shortcut table.
    static constexpr std::int32_t kCharacter = 10;
    // A command row's payload: (command, character).
    using command_t = std::pair<std::int32_t, std::int32_t>;

    register_shortcut_menu_t(const std::shared_ptr<register_shortcut_menu_t>& self,
                             system_t& system, const path_t& parent_path, std::int32_t slot_index,
                             const data::shortcut_entry_t& target, const captions_t& kept_captions);
    ~register_shortcut_menu_t() override;

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;
    // Each frame: the menu takes the long-cancel token while no pad
    // modifier is down, and another slot's shortcut key reopens the
    // registration on that slot.
    void input(const inputter::state_t& state) override;

    // The commands a row stands for, by character: {0: 41} for the cancel
    // row; {10: command} for a command whose flag is set; else empty.
    std::map<std::int32_t, std::int32_t> cursor_commands(const any::CAny* payload) const;

    std::int32_t slot_index;
    data::shortcut_entry_t target;
    captions_t kept_captions;
    std::shared_ptr<shortcut_viewer_t> viewer;
    bool can_register = false;
    bool registered_here = false;
};

// Opens the registration for `slot` over `target` beside `owner`; false
// when it could not be made.
bool open_shortcut_registration(const path_t& owner_path, system_t& system, std::int32_t slot,
                                const data::shortcut_entry_t& target,
                                const menu_node_t::captions_t& kept_captions);

}  // namespace vessik::camp
