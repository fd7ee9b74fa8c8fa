// The small action menus that act on one row of an item-like list (the
// belongings' action menu, the floor-object menu): a menu node holding its
// own copy of the row, and the variant whose rows are command codes, +code
// for an enabled command and -code for a refused one.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/lists/itemlike_data.h"
#include "camp/nodes/menu_node.h"

namespace vessik::camp {

class itemlike_submenu_t : public menu_node_t {
public:
    itemlike_submenu_t(const std::shared_ptr<itemlike_submenu_t>& self, system_t& system,
                       const path_t& parent_path, const itemlike_data_t& row);

    // The copy of the row the menu acts on.
    const itemlike_data_t& row() const { return *row_; }

private:
    std::unique_ptr<itemlike_data_t> row_;
};

class itemlike_submenu_ex : public itemlike_submenu_t {
public:
    using itemlike_submenu_t::itemlike_submenu_t;

    // Runs the chosen code (0 for a row without an integer value). A result
    // of 0 or more writes the automatic save first; a result the menu
    // protocol does not handle shows the code's refusal text (variant 3 of
    // the signed code's text, or of |code| when the negative one has none)
    // in a notice box.
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) final;
    void row_captions(const any::CAny* payload, captions_t& captions) final;

protected:
    // An io_t::result_id: what choosing the code does.
    virtual std::int32_t on_code(std::int32_t code, const inputter::state_t& state,
                                 bool pointer) = 0;
    // What the code's row shows while it has the cursor.
    virtual void focus_code(std::int32_t code, focus_list_t& focus) = 0;
};

}  // namespace vessik::camp
