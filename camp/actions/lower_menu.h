// The floor-object menu: inside a battle, what lies at the active player's
// feet (the first item, or without one the first other floor object) and
// what the battle lets the player do with it: use it (or the item-use list
// a readable item opens), pick it up and equip it, the three throws, pick
// it up, exchange it with a belonging, or act on the object.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "camp/nodes/menu_node.h"
#include "data/items/item.h"

namespace vessik::camp {

class lower_menu_t : public menu_node_t {
public:
    static constexpr std::int32_t kClose = 41;
    static constexpr std::int32_t kUse = 81;
    static constexpr std::int32_t kEquip = 82;
    static constexpr std::int32_t kThrow = 84;  // throw modes 0, 1, 2: 84, 85, 86
    static constexpr std::int32_t kPickUp = 88;
    static constexpr std::int32_t kExchange = 89;
    static constexpr std::int32_t kActOn = 93;

    // The floor's items and other objects (records whose first 32-bit
    // field is the object's kind id).
    using floor_lists_t = std::pair<std::vector<data::item_t>, std::vector<const void*>>;

    lower_menu_t(const std::shared_ptr<lower_menu_t>& self, system_t& system,
                 const path_t& parent_path, const floor_lists_t* lists);
    ~lower_menu_t() override;

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;
    // The equipment row depends on the player: rebuilt; otherwise the
    // cursor's panels refresh.
    void on_switch_player(std::int32_t player) override;

    position_t position;
    // A copy of the first floor item, taken when the menu opened.
    std::shared_ptr<const data::item_t> floor_item;
    // The first other floor object, used when there is no item.
    const void* floor_object = nullptr;
    bool light_refresh = true;

private:
    // The floor item's previews for the row of `code`: where its use, or
    // the throw or placing, reaches, and what its use or wearing changes.
    void item_previews(std::int32_t code, captions_t& captions);

    std::shared_ptr<const void> balloon_hold_;
    std::shared_ptr<const void> item_entry_;
};

}  // namespace vessik::camp
