// The battle's item and status interface: the menus' uses, throws, floor
// rows and previews, each handed to the battle's own operation while the
// battle and its driver live.
#include <cstring>

#include "battle/driver/battle_main.h"
#include "battle/io/battle_io.h"
#include "battle/io/floor_items.h"
#include "battle/io/item_placing.h"
#include "battle/io/item_uses.h"
#include "battle/io/skill_uses.h"
#include "battle/io/target_preview.h"
#include "battle/system/system.h"
#include "core/advance_info.h"

namespace vessik::battle {
namespace {

camp::display_request_t shown(const io_ops::preview_t& preview) {
    return {preview.markers, preview.below};
}

// The trap id a floor-object record starts with; none for no record.
std::optional<std::int32_t> record_id(const void* record) {
    if (record == nullptr) return std::nullopt;
    // Copied bytewise because a void pointer promises neither type nor alignment. The record must
    // have at least four readable bytes; 0C 00 00 00 gives id 12 on a little-endian machine.
    std::int32_t id = 0;
    std::memcpy(&id, record, sizeof id);
    return id;
}

}  // namespace

// The result type comes from `nothing` alone, and what the operation returns is converted to it:
// passing false gives bool, passing kNothing gives std::int32_t. The body stands in this source
// file, so the methods that use it belong here too.
template <typename Result, typename Operation>
Result io_t::with_driver(Result nothing, Operation&& operation) {
    // `now` holds the system and the driver until the operation has returned. The operation gets
    // plain references and must not store them for later.
    const auto now = live();
    // live() succeeds with a null driver when the interface was made without one, so the driver
    // needs its own test before it is dereferenced.
    if (!now || !now->driver) return nothing;
    return operation(*now->system, *now->driver);
}

void io_t::auto_identify() {
    // Needs only the system, so it also runs on an interface made without a driver.
    if (const auto now = live()) io_ops::refresh_identification(*now->system);
}

void io_t::identify(data::item_t& item) {
    // Works on the caller's item in place and does not ask for a live battle.
    io_ops::identify_item(item);
}

std::shared_ptr<const void> io_t::floor_object_at_player() {
    const auto now = live();
    return now ? io_ops::player_cell_marker(*now->system) : nullptr;
}

camp::display_request_t io_t::targets(const skill_t& use) {
    const auto now = live();
    return now ? shown(io_ops::preview_skill(*now->system, use)) : camp::display_request_t{};
}

// `carried` goes on as given, null included.
camp::display_request_t io_t::targets_for(const skill_t& use, const skill_t* carried) {
    const auto now = live();
    return now ? shown(io_ops::preview_throw(*now->system, use, carried))
               : camp::display_request_t{};
}

io_t::text_t io_t::label_text(std::int32_t key, std::int32_t) {
    const auto now = live();
    if (!now) return {};
    const info::skillinf_t skill = info::skillinf_by_id(key);
    // An unknown key is not refused: it goes on with a null record, and the operation decides the
    // text. The record's address is that of a local, so it is good only during this call.
    return io_ops::skill_text(*now->system, key, skill ? &skill : nullptr);
}

// The names cross between the two layers: this asks skill_unlocked, while is_known() asks the
// operation called can_use_skill. Pairing them by name would swap the two answers.
bool io_t::can_use_skill(const skill_t& skill) {
    const auto now = live();
    return now && io_ops::skill_unlocked(*now->system, skill);
}

// The target is ignored here; use_skill_as() is the variant that hands a number on to the
// operation.
std::int32_t io_t::use_skill(const skill_t& skill, std::int32_t) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::use_skill(system, driver, skill, inputter::state_t{});
    });
}

// Depends on the skill record alone, so it answers without a battle. An id with no record gives an
// empty text.
io_t::text_t io_t::cost_text(std::int32_t id) {
    const info::skillinf_t skill = info::skillinf_by_id(id);
    return skill ? io_ops::deviltry_text(skill) : text_t{};
}

bool io_t::is_known(const skill_t& skill) {
    const auto now = live();
    return now && io_ops::can_use_skill(*now->system, skill);
}

// `as` is the number the targeted operation receives; the last parameter is ignored.
std::int32_t io_t::use_skill_as(const skill_t& skill, std::int32_t as, std::int32_t) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::use_skill_targeted(system, driver, skill, as, inputter::state_t{});
    });
}

std::int32_t io_t::use_item_on(std::int32_t skill_id, std::int32_t index, std::int32_t) {
    const info::skillinf_t skill = info::skillinf_by_id(skill_id);
    // An unknown skill ends the call before the battle is locked, with the same answer as a battle
    // that is gone.
    if (!skill) return kNothing;
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::use_skill_on_entry(system, driver, skill, index, inputter::state_t{});
    });
}

std::int32_t io_t::attack(const skill_t& skill, std::int32_t) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::use_skill_or_attack(system, driver, skill, inputter::state_t{});
    });
}

// Takes the same index and mode as can_use_on(), but the two put different questions to the
// battle, so a caller that needs both answers asks both.
bool io_t::can_throw(std::int32_t index, std::int32_t mode) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::placing_is_safe(system, driver, index, mode);
    });
}

bool io_t::can_use_on(std::int32_t index, std::int32_t mode) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::placing_has_target(system, driver, index, mode);
    });
}

bool io_t::is_usable_here(std::int32_t index) {
    // Zero, which is also the count once the battle is gone, means no; a count of 2 means yes.
    return count_usable(index) > 0;
}

std::int32_t io_t::count_usable(std::int32_t index) {
    const auto now = live();
    return now ? io_ops::item_usability(*now->system, index) : 0;
}

// Goes through live() rather than with_driver(), because io_item_usable() may ask it through an
// interface that has no driver.
bool io_t::can_place(std::int32_t index, bool restricted) {
    const auto now = live();
    return now && io_ops::can_put_entry(*now->system, index, restricted);
}

bool io_t::can_drop(std::int32_t index) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::can_drop_entry(system, driver, index);
    });
}

std::int32_t io_t::use_item(std::int32_t index, const state_t& state, const data::item_t* before,
                            const data::item_t* after) {
    // `before` and `after` are handed on unchecked, so null reaches the operation as null.
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::use_entry(system, driver, index, state, before, after);
    });
}

std::int32_t io_t::use_item_in_battle(std::int32_t index, const state_t& state, std::int32_t mode) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::place_entry(system, driver, index, state, mode);
    });
}

// Unlike use_skill(), this passes its target on; the mode is what it ignores.
std::int32_t io_t::use_item_by_player(std::int32_t index, std::int32_t target, std::int32_t) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::use_entry_targeted(system, driver, index, target, inputter::state_t{});
    });
}

std::int32_t io_t::equip(std::int32_t index, const state_t& state) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::equip_entry(system, driver, index, state);
    });
}

std::int32_t io_t::unequip(std::int32_t index) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::unequip_entry(system, driver, index);
    });
}

std::int32_t io_t::drop_item(std::int32_t index, bool& sound) {
    // When the battle or its driver is gone the operation does not run and `sound` keeps the
    // caller's value, so the caller must set it beforehand.
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::drop_entry(system, driver, index, sound);
    });
}

// Needs no driver, unlike use_from_menu(). On an interface made without one this may say yes while
// the use itself returns kNothing.
bool io_t::can_use_floor_item(const data::item_t& item) {
    const auto now = live();
    return now && io_ops::can_use_item(*now->system, item);
}

bool io_t::can_throw_floor_item(const data::item_t& item) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::can_put_item(system, driver, item);
    });
}

bool io_t::can_pick_up_and_equip(const data::item_t& item) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::can_equip_underfoot(system, driver, item);
    });
}

bool io_t::can_pick_up(const data::item_t& item) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::can_pick_up(system, driver, item);
    });
}

// Asks about the belongings side of a swap only; can_exchange_floor_item() asks about the item on
// the floor, and exchange_from_menu() takes both.
bool io_t::can_exchange_belonging(std::int32_t index) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::can_swap_entry(system, driver, index);
    });
}

bool io_t::can_exchange_floor_item(const data::item_t& item) {
    return with_driver(false, [&](system_t& system, main_t& driver) {
        return io_ops::can_swap_underfoot(system, driver, item);
    });
}

bool io_t::can_act_on_object(const void* object) {
    const auto id = record_id(object);
    // A null record gives no id and answers false before the battle is asked. Only the id goes on,
    // not the record's address.
    return id && with_driver(false, [&](system_t& system, main_t& driver) {
               return io_ops::has_trap_underfoot(system, driver, *id);
           });
}

std::int32_t io_t::use_from_menu(const data::item_t& item, const state_t& state,
                                 const data::item_t* before, const data::item_t* after) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::use_underfoot(system, driver, item, state, before, after);
    });
}

// The sound flag is not touched, so the caller's value stands whatever the result.
std::int32_t io_t::throw_from_menu(const data::item_t& item, bool&, const state_t& state,
                                   std::int32_t mode) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::place_underfoot(system, driver, item, state, mode);
    });
}

std::int32_t io_t::use_skill_from_menu(const data::item_t& item, std::int32_t value,
                                       const state_t& state) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        // `value` takes the place that the target has in use_item_by_player().
        return io_ops::use_underfoot_targeted(system, driver, item, value, state);
    });
}

// Leaves the sound flag alone as throw_from_menu() does, whereas pick_up() hands it to the
// operation.
std::int32_t io_t::pick_up_and_equip(const data::item_t& item, bool&, const state_t& state) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::equip_underfoot(system, driver, item, state);
    });
}

std::int32_t io_t::pick_up(const data::item_t& item, bool& sound) {
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::pick_up(system, driver, item, sound);
    });
}

std::int32_t io_t::exchange_from_menu(const data::item_t& item, bool& sound, std::int32_t index) {
    // As in drop_item(), `sound` is left as it was when there is no live driver.
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::swap_underfoot(system, driver, item, sound, index);
    });
}

std::int32_t io_t::act_on_object(const void* object) {
    const auto id = record_id(object);
    // A null record returns kNothing, just as a lost battle does, so the caller cannot tell the
    // two apart.
    if (!id) return kNothing;
    return with_driver(kNothing, [&](system_t& system, main_t& driver) {
        return io_ops::handle_trap(system, driver, *id);
    });
}

}  // namespace vessik::battle
