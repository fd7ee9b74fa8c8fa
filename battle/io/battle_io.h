// The battle's item and status interface: the camp's menus opened over a
// running battle read and change everything through it, answering from the
// live battle (the active player, the floor under it, the screen interface
// and the driver) where the camp answers from the saved game data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/io/caption_stack.h"
#include "data/data_io.h"
#include "data/items/item.h"
#include "data/records/skill_record.h"

namespace vessik::core {
class core_t;
}

namespace vessik::battle {

class system_t;
class main_t;
namespace unit {
class unit_t;
class player_unit_t;
}  // namespace unit

// A use of a bag item, ready for the resolver.
struct prepared_item_use_t {
    std::shared_ptr<unit::unit_t> user;
    data::item_t item;
    info::skillinf_t skill;
    info::skillinf_t second_skill;
};

class io_t : public data::io_t {
public:
    using text_t = camp::text_t;

    // Bound to the battle and, when given, its driver. Both are held weakly
    // and locked anew by every call: once the battle ends, or the driver the
    // interface was made with, every operation gives its "no player" answer.
    // An interface made without a driver (the turn logic's single calls)
    // answers what needs none.
    explicit io_t(system_t& system, const std::shared_ptr<main_t>& driver = nullptr);
    ~io_t() override;

    // --- the operations that decide little ---
    bool in_battle() override { return true; }
    bool has_passive_37() override;
    // The flag the script passed last to the floor's set-up.
    bool battle_flag_a() override;
    // Whether the battle may save: the scripts did not forbid it, or the
    // typed "save" diagnostic overrides them.
    bool battle_flag_b() override;
    // The current floor's number.
    std::intptr_t battle_value() override;
    core::has_3d_t* holder3d() override;
    Interface::interface_t* interface() override;
    bool is_unit_alive(std::int32_t valet) override;
    std::vector<std::int32_t> unlocks() override;
    bool has_player() override;
    // Opens the manual as the driver's key does; 6 whether or not it came up.
    std::int32_t request(const state_t& state, bool flag) override;
    bool has_passive_107() override;

    // --- status and party queries ---
    // The items under the player and the records of the visible traps and
    // of the floor objects of kinds 3 and 5 there.
    camp::around_t around_player() override;
    // Time flows unless the stopped world counts down.
    bool status_flag() override;
    // {current, maximum}; current 0 below 1.0 and at most the maximum. No
    // player: {0, the saved HP}.
    camp::hp_t hp() override;
    // The second gauge: {current, maximum}; no player: {0, the smaller of
    // the saved value and the limit}.
    camp::gauge_t gauge() override;
    camp::level_info_t level_info() override;
    camp::stat_result_t stats_for(std::int32_t id, const data::item_t* preview, bool flag,
                                  std::uint32_t colour) override;
    camp::stat_block_t base_stats() override;
    camp::stat_block_t base_stats_of(std::int32_t race) override;
    camp::stat_block_t passive_stats_of(std::int32_t race, const camp::stat_block_t& base) override;
    std::vector<std::int32_t> floor_valets() override;
    std::int32_t floor_valet_count() override;
    std::vector<camp::valet_entry_t> valet_roster() override;
    std::vector<camp::skill_entry_t> skill_entries() override;
    bool can_summon(std::int32_t valet) override;
    // The cells the meddling units of the battle stand on now, registered
    // as the targeting's snapshot: while the caller holds it, a meddling
    // unit can be targeted only where one stood. Empty when the battle is
    // gone.
    std::shared_ptr<const void> snapshot() override;

    // --- presentation over the battle's screen ---
    // One guard for every menu open at once: while it lives the radar's
    // mode 2 shows as mode 1 and the message log stays narrow.
    std::shared_ptr<const void> squeeze_youkai() override;
    // The screen header: the floor's name over the caption of the newest
    // menu whose owner still lives.
    bool caption(const text_t& text, std::shared_ptr<const void> owner, bool reset) override;
    // A notice box the driver waits for; the second argument changes
    // nothing over a battle.
    void notice(const text_t& text, std::int32_t second) override;
    // A log line shown once the presentations running now have ended, in
    // the log's plain colours (the item messages' colour pair is not given
    // yet).
    void log(const text_t& text) override;

    // --- the menus' uses, throws, floor rows and previews, handed to the
    // battle (battle/io's operations). The camp's slots that carry no input
    // state hand the driver an empty one: the menu that confirmed the use
    // holds this frame's input.
    void auto_identify() override;
    void identify(data::item_t& item) override;
    std::shared_ptr<const void> floor_object_at_player() override;
    camp::display_request_t targets(const skill_t& use) override;
    camp::display_request_t targets_for(const skill_t& use, const skill_t* carried) override;
    // The text of skill `key`, with the battle's variants.
    text_t label_text(std::int32_t key, std::int32_t second) override;
    // Usable now and unlocked.
    bool can_use_skill(const skill_t& skill) override;
    std::int32_t use_skill(const skill_t& skill, std::int32_t target) override;
    text_t cost_text(std::int32_t id) override;
    // Usable now.
    bool is_known(const skill_t& skill) override;
    std::int32_t use_skill_as(const skill_t& skill, std::int32_t as, std::int32_t target) override;
    // Skill `skill_id` used on belongings entry `index`.
    std::int32_t use_item_on(std::int32_t skill_id, std::int32_t index, std::int32_t mode) override;
    std::int32_t attack(const skill_t& skill, std::int32_t target) override;
    bool can_throw(std::int32_t index, std::int32_t mode) override;
    bool can_use_on(std::int32_t index, std::int32_t mode) override;
    bool is_usable_here(std::int32_t index) override;
    std::int32_t count_usable(std::int32_t index) override;
    // The put-down test, which io_item_usable asks with `restricted` set.
    bool can_place(std::int32_t index, bool restricted) override;
    bool can_drop(std::int32_t index) override;
    std::int32_t use_item(std::int32_t index, const state_t& state, const data::item_t* before,
                          const data::item_t* after) override;
    std::int32_t use_item_in_battle(std::int32_t index, const state_t& state,
                                    std::int32_t mode) override;
    std::int32_t use_item_by_player(std::int32_t index, std::int32_t target,
                                    std::int32_t mode) override;
    std::int32_t equip(std::int32_t index, const state_t& state) override;
    std::int32_t unequip(std::int32_t index) override;
    std::int32_t drop_item(std::int32_t index, bool& sound) override;
    bool can_use_floor_item(const data::item_t& item) override;
    bool can_throw_floor_item(const data::item_t& item) override;
    bool can_pick_up_and_equip(const data::item_t& item) override;
    bool can_pick_up(const data::item_t& item) override;
    bool can_exchange_belonging(std::int32_t index) override;
    bool can_exchange_floor_item(const data::item_t& item) override;
    // The trap record under the player (its first field is the trap's id).
    bool can_act_on_object(const void* object) override;
    std::int32_t use_from_menu(const data::item_t& item, const state_t& state,
                               const data::item_t* before, const data::item_t* after) override;
    std::int32_t throw_from_menu(const data::item_t& item, bool& sound, const state_t& state,
                                 std::int32_t mode) override;
    // The targeted use of the floor item under the player. No menu row
    // calls it: the floor rows use, throw, pick up, equip and swap.
    std::int32_t use_skill_from_menu(const data::item_t& item, std::int32_t value,
                                     const state_t& state) override;
    std::int32_t pick_up_and_equip(const data::item_t& item, bool& sound,
                                   const state_t& state) override;
    std::int32_t pick_up(const data::item_t& item, bool& sound) override;
    std::int32_t exchange_from_menu(const data::item_t& item, bool& sound,
                                    std::int32_t index) override;
    std::int32_t act_on_object(const void* object) override;

    // --- the turn logic's own calls ---
    // The use of bag entry `index` without a target; none when refused.
    // Least body: the active player uses any entry whose id has a skill
    // record; the interface's own checks (sealed, cursed, the item kind's
    // rules) are not made.
    std::optional<prepared_item_use_t> prepare_item_use(std::int32_t index);

private:
    static constexpr std::int32_t kNothing = camp::result::kNothing;

    // The battle for one call: the system kept alive for the call, its
    // driver (null for an interface made without one) and the active
    // player (null when there is none).
    struct live_t {
        std::shared_ptr<core::core_t> hold;
        system_t* system = nullptr;
        std::shared_ptr<main_t> driver;
        std::shared_ptr<unit::player_unit_t> player;
    };
    // Empty once the battle, or the driver the interface was made with, is
    // gone.
    std::optional<live_t> live();
    // The active player of a live battle, or null.
    std::shared_ptr<unit::player_unit_t> player();
    // `operation(system, driver)` on a live battle with its driver, else
    // `nothing`.
    template <typename Result, typename Operation>
    Result with_driver(Result nothing, Operation&& operation);

    std::weak_ptr<core::core_t> system_;
    std::weak_ptr<main_t> driver_;
    bool bound_to_driver_ = false;
    std::weak_ptr<const void> radar_cache_;
    caption_stack_t captions_;
};

// A new interface for the running battle while its driver lives, else
// empty (the camp then works over its own interface).
std::shared_ptr<io_t> make_io();

// The display name of the floor the game data names (integer variable 7;
// floor 0 when the variables stop short of it): the first line of the
// screen header while the camp's menus are open over the battle.
std::string menu_floor_name();

// Whether belongings entry `index` may be used now, as the battle logic
// asks it (the put-down test with its restriction). Advances the show-log
// counter by one.
bool io_item_usable(system_t& system, std::int32_t index);

}  // namespace vessik::battle
