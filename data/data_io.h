// The item and status interface: every camp menu, in the camp and inside a
// battle, reads and changes the game data through it, never the save records
// directly. camp::io_t declares the operations in the interface's slot
// order; data::io_t adds the stat operations and gives the bodies that only
// read or change the stored game data, which the camp's and the battle's
// implementations share. The camp's implementation answers the battle-only
// operations with false, -1 or an empty result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/advance_info.h"
#include "core/basic_string.h"
#include "core/seam.h"
#include "data/items/item.h"
#include "data/records/skill_record.h"

namespace vessik::core {
class has_3d_t;
}
namespace vessik::Interface {
class interface_t;
}
namespace vessik::data {
class item_list_t;
}  // namespace vessik::data

namespace vessik::camp {

// What an item action or a menu's decide answers; the menu protocol applies
// it (menu_node_t::apply_result).
namespace result {
inline constexpr std::int32_t kNothing = -1;        // nothing done: the caller buzzes
inline constexpr std::int32_t kStay = 0;            // the menu stays
inline constexpr std::int32_t kRebuild = 1;         // the menu rebuilds
inline constexpr std::int32_t kClose = 2;           // the menu node closes
inline constexpr std::int32_t kCloseSame = 3;       // as kClose
inline constexpr std::int32_t kBackToFirstSub = 4;  // back to the command menu's child
inline constexpr std::int32_t kBackToCommand = 5;   // back to the command menu
inline constexpr std::int32_t kCloseAll = 6;        // the whole chain closes
}  // namespace result

using text_t = basic_string_t<char>;
// The four base stats of a character, in the order of the grow table.
using stat_block_t = std::array<double, 4>;

struct hp_t {
    double current = 0;
    double maximum = 0;
};
struct gauge_t {
    std::int32_t current = 0;
    std::int32_t maximum = 0;
};
struct level_info_t {
    std::int32_t player = 0;
    std::int32_t level = 0;
    std::int32_t best_level = 0;
    std::int32_t experience = 0;
    std::int32_t still_needed = 0;
    std::int32_t zero = 0;
    std::uint8_t flag = 1;
};
// The stats now (truncated toward zero), the change a previewed item makes,
// and the labels of the equipment in the slots of kind 7, 8 and 9.
struct stat_result_t {
    std::array<std::int32_t, 4> value{};
    std::array<std::int32_t, 4> change{};
    std::array<text_t, 3> equipment;
};
// What lies in the active player's area: items, then the other floor
// objects (records whose first 32-bit field is the object's kind id).
struct around_t {
    std::vector<data::item_t> items;
    std::vector<const void*> objects;
};
struct valet_entry_t {
    std::int32_t id = 0;
    const void* master = nullptr;
    bool alive = false;
};
struct skill_entry_t {
    const void* entry = nullptr;
    std::uint32_t value = 0;
    std::uint8_t flag = 0;
};
struct removed_t {
    std::int32_t result = result::kNothing;
    std::int32_t removed = 0;
};
struct adjusted_t {
    std::int32_t result = result::kNothing;
    std::int32_t change = 0;
};

// A preview that shows while its holder lives (in a battle, the cells a use
// would reach, marked on the floor), and whether the help balloon's blurred
// backdrop comes with it. Empty outside a battle.
struct display_request_t {
    std::shared_ptr<const void> display;
    bool backdrop = false;
};

class io_t {
public:
    using state_t = inputter::state_t;
    using skill_t = info::skillinf_t;
    using list_t = data::item_list_t;

    virtual ~io_t() = default;
    virtual bool in_battle() = 0;
    virtual around_t around_player() = 0;
    virtual bool status_flag() = 0;
    virtual bool has_passive_37() { return false; }
    virtual bool battle_flag_a() { return false; }
    virtual bool battle_flag_b() { return true; }
    virtual std::intptr_t battle_value() { return 0; }
    virtual core::has_3d_t* holder3d() { return nullptr; }
    virtual Interface::interface_t* interface() { return nullptr; }
    virtual std::shared_ptr<const void> squeeze_youkai() { return nullptr; }
    virtual float time_scale() { return 1.0f; }
    virtual std::int32_t player_id() = 0;
    virtual hp_t hp() = 0;
    virtual gauge_t gauge() = 0;
    virtual level_info_t level_info() = 0;
    virtual stat_block_t base_stats() = 0;
    virtual stat_result_t stats_for(std::int32_t id, const data::item_t* preview, bool flag,
                                    std::uint32_t colour) = 0;
    virtual stat_result_t stats(const data::item_t* preview, bool flag, std::uint32_t colour) = 0;
    virtual stat_result_t stats_with(const data::item_t* preview, bool flag, std::uint32_t colour) {
        return stats(preview, flag, colour);
    }
    virtual stat_result_t stats_now() { return stats(nullptr, true, 0); }
    virtual std::vector<std::int32_t> floor_valets() = 0;
    virtual std::int32_t floor_valet_count() = 0;
    virtual std::vector<valet_entry_t> valet_roster() = 0;
    virtual bool is_unit_alive(std::int32_t unit) = 0;
    // Shows a one-line caption while handle lives; replace drops the
    // captions posted before.
    virtual bool caption(const text_t& text, std::shared_ptr<const void> handle, bool replace) = 0;
    virtual void auto_identify() {}
    virtual std::vector<skill_entry_t> skill_entries() = 0;
    virtual std::vector<std::int32_t> unlocks() = 0;
    virtual std::shared_ptr<const void> floor_object_at_player() = 0;
    // The preview of a use's targets, by the use's skill record.
    virtual display_request_t targets(const skill_t& use) = 0;
    // The preview of a throw-like use (its skill record) that carries an
    // item's own use (null: none).
    virtual display_request_t targets_for(const skill_t& use, const skill_t* carried) = 0;
    virtual text_t label_text(std::int32_t key, std::int32_t second) = 0;
    virtual bool can_use_skill(const skill_t& skill) = 0;
    virtual std::int32_t use_skill(const skill_t& skill, std::int32_t target) = 0;
    virtual text_t cost_text(std::int32_t id) = 0;
    virtual bool is_known(const skill_t& skill) = 0;
    virtual std::int32_t use_skill_as(const skill_t& skill, std::int32_t as,
                                      std::int32_t target) = 0;
    virtual std::int32_t use_item_on(std::int32_t index, std::int32_t target,
                                     std::int32_t mode) = 0;
    virtual std::int32_t attack(const skill_t& skill, std::int32_t target) = 0;
    virtual void identify(data::item_t&) {}
    virtual bool can_add_item(const data::item_t& item) = 0;
    virtual std::int32_t add_item(const data::item_t& item) = 0;
    virtual bool can_take_out(list_t* list, std::int32_t index) = 0;
    virtual removed_t remove_items(list_t* list, std::int32_t index, std::int32_t count) = 0;
    virtual bool can_adjust_modifier(list_t* list, std::int32_t index, std::int32_t sign) = 0;
    virtual adjusted_t adjust_modifier(list_t* list, std::int32_t index, std::int32_t delta) = 0;
    virtual bool can_move(list_t* destination, list_t* source, std::int32_t index) = 0;
    // True when at least one item moved.
    virtual bool move_item(list_t* destination, list_t* source, std::int32_t index,
                           bool whole_stack) = 0;
    virtual bool has_player() = 0;
    virtual bool can_summon(std::int32_t valet) = 0;
    virtual std::shared_ptr<const void> snapshot() { return nullptr; }
    virtual bool can_throw(std::int32_t index, std::int32_t mode) = 0;
    virtual bool can_use_on(std::int32_t index, std::int32_t mode) = 0;
    virtual bool is_usable_here(std::int32_t index) = 0;
    // 1 usable, 0 not; in battle -1 for a use the player cannot make now.
    virtual std::int32_t count_usable(std::int32_t index) { return is_usable_here(index) ? 1 : 0; }
    virtual bool can_place(std::int32_t index, bool restricted) = 0;
    virtual bool can_equip(std::int32_t index, bool allow_locked) = 0;
    virtual bool can_equip_again(std::int32_t index, bool allow_locked) = 0;
    virtual bool can_unequip(std::int32_t index, bool allow_locked) = 0;
    virtual bool can_drop(std::int32_t index) = 0;
    virtual std::int32_t use_item(std::int32_t index, const state_t& state,
                                  const data::item_t* before, const data::item_t* after) = 0;
    virtual std::int32_t use_item_in_battle(std::int32_t index, const state_t& state,
                                            std::int32_t mode) = 0;
    virtual std::int32_t use_item_by_player(std::int32_t index, std::int32_t target,
                                            std::int32_t mode) = 0;
    virtual std::int32_t equip(std::int32_t index, const state_t& state) = 0;
    virtual std::int32_t unequip(std::int32_t index) = 0;
    virtual std::int32_t drop_item(std::int32_t index, bool& sound) = 0;
    virtual bool can_use_floor_item(const data::item_t& item) = 0;
    virtual bool can_throw_floor_item(const data::item_t& item) = 0;
    virtual bool can_pick_up_and_equip(const data::item_t& item) = 0;
    virtual bool can_pick_up(const data::item_t& item) = 0;
    virtual bool can_exchange_belonging(std::int32_t index) = 0;
    virtual bool can_exchange_floor_item(const data::item_t& item) = 0;
    virtual bool can_act_on_object(const void* object) = 0;
    virtual std::int32_t use_from_menu(const data::item_t& item, const state_t& state,
                                       const data::item_t* before, const data::item_t* after) = 0;
    virtual std::int32_t throw_from_menu(const data::item_t& item, bool& sound,
                                         const state_t& state, std::int32_t mode) = 0;
    // The targeted use of the floor item `item` with `value`: the player
    // picks its target on the floor.
    virtual std::int32_t use_skill_from_menu(const data::item_t& item, std::int32_t value,
                                             const state_t& state) = 0;
    virtual std::int32_t pick_up_and_equip(const data::item_t& item, bool& sound,
                                           const state_t& state) = 0;
    virtual std::int32_t pick_up(const data::item_t& item, bool& sound) = 0;
    virtual std::int32_t exchange_from_menu(const data::item_t& item, bool& sound,
                                            std::int32_t index) = 0;
    virtual std::int32_t act_on_object(const void* object) = 0;
    virtual void notice(const text_t& text, std::int32_t second) = 0;
    virtual void log(const text_t& text) = 0;
    virtual std::int32_t request(const state_t& state, bool flag) = 0;
};

}  // namespace vessik::camp

namespace vessik::data {

class io_t : public camp::io_t {
public:
    // The base stats of the unit's character record at the player's level;
    // all zero without a record.
    virtual camp::stat_block_t base_stats_of(std::int32_t unit) = 0;
    // What the unit's passive effects add to base.
    virtual camp::stat_block_t passive_stats_of(std::int32_t unit,
                                                const camp::stat_block_t& base) = 0;
    virtual camp::stat_block_t passive_stats(const camp::stat_block_t& base) {
        return passive_stats_of(player_id(), base);
    }
    virtual bool has_passive_107() = 0;

    // "ivalue" 0, 0 while the vector is empty.
    std::int32_t player_id() override;
    camp::stat_block_t base_stats() override { return base_stats_of(player_id()); }
    camp::stat_result_t stats(const item_t* preview, bool flag, std::uint32_t colour) override {
        return stats_for(player_id(), preview, flag, colour);
    }
    bool can_add_item(const item_t& item) override;
    // 2 once the belongings took the item, -1 when nothing took it.
    std::int32_t add_item(const item_t& item) override;
    bool can_take_out(list_t* list, std::int32_t index) override;
    camp::removed_t remove_items(list_t* list, std::int32_t index, std::int32_t count) override;
    bool can_adjust_modifier(list_t* list, std::int32_t index, std::int32_t sign) override;
    // Moves the modifier by delta within -L..L (L: battle configuration
    // integer 10, 99 when absent).
    camp::adjusted_t adjust_modifier(list_t* list, std::int32_t index, std::int32_t delta) override;
    bool can_move(list_t* destination, list_t* source, std::int32_t index) override;
    bool move_item(list_t* destination, list_t* source, std::int32_t index,
                   bool whole_stack) override;
    bool can_equip(std::int32_t index, bool allow_locked) override;
    bool can_equip_again(std::int32_t index, bool allow_locked) override {
        return can_equip(index, allow_locked);
    }
    bool can_unequip(std::int32_t index, bool allow_locked) override;
    std::int32_t equip(std::int32_t index, const state_t& state) override;
    std::int32_t unequip(std::int32_t index) override;
};

// The limit of an equipment modifier either way.
std::int32_t modifier_limit();

// Which item and status interface is open now: the running camp's (the
// battle registers its own beside it). Idle: none.
class open_io_i {
public:
    virtual ~open_io_i() = default;
    // Null while no interface is open.
    virtual io_t* open_io() = 0;
};
void set_data_io(open_io_i* source);
// The open interface, or null.
io_t* data_io();
const core::seam_base_t& data_io_seam();

}  // namespace vessik::data
