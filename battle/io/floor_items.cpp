// Floor items, equipment and traps handled from the menus in a battle.
#include "battle/io/floor_items.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "battle/actions/item_identify.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/executors.h"
#include "battle/driver/floor_interaction.h"
#include "battle/driver/item_pick_up.h"
#include "battle/driver/trap_springing.h"
#include "battle/io/belongings.h"
#include "battle/io/item_uses.h"
#include "battle/system/log_command.h"
#include "battle/system/system.h"
#include "battle/units/floor_items.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/view/logic_view_entries.h"
#include "core/log.h"
#include "data/items/equipment_bonus.h"
#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/items/item_queries.h"
#include "data/items/item_rules.h"
#include "data/records/master_tables.h"
#include "data/records/passive_record.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/party_ops.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "interface/commands/command_nodes.h"

namespace vessik::battle::io_ops {
namespace {

// Texts: equipped, taken off, locked on the player, exchanged.
constexpr std::int32_t kEquippedText = 121;
constexpr std::int32_t kUnequippedText = 122;
constexpr std::int32_t kLockedText = 126;
constexpr std::int32_t kSwappedText = 130;
// Passives: equipment-set texts, the lock kept off, the identification of
// what is picked up.
constexpr info::passive kSetTextPassive = 58;
constexpr info::passive kSetTextPassiveB = 59;
constexpr info::passive kNoLockPassive = 107;
constexpr info::passive kIdentifyOnPickupPassive = 144;
// The lock's presentation: the singly record on the player, its motion.
constexpr std::int32_t kLockSingly = 34;
constexpr std::uint32_t kLockMotion = 10;
constexpr double kLockWait = 0.75;
// The equipment executor's command: a stay without a direction.
constexpr command_record_t kEquipCommand{2, 8};
constexpr std::int32_t kTaken = 2;
constexpr std::int32_t kBackToCommandMenu = 5;
constexpr std::int32_t kCloseAll = 6;
constexpr std::int32_t kRefused = -1;
// Lies below both equip results (1 and 2), so a test for greater than this covers equipped and
// equipped with the lock.
constexpr std::int32_t kNothingEquipped = 0;

// The battle's lock test: a player with passive 107 keeps equipment from
// locking itself.
class no_lock_guard_t final : public data::seal_guard_i {
public:
    explicit no_lock_guard_t(system_t& system) : system_(system) {}
    // The item plays no part: the answer depends on the player alone, looked up at each call, and
    // is false when there is no active player.
    bool allows_unseal(const data::item_t& /*item*/) override {
        const auto player = active_player(system_);
        return player && player->has_passive(kNoLockPassive);
    }

private:
    system_t& system_;
};

// Equips entry `index` on the player as the battle does (identified, locks
// applied); kNothingEquipped for an entry that is no equipment.
std::int32_t equip_in_battle(system_t& system, data::item_list_t& list, std::int32_t index) {
    // The pointer leads into the list itself, so equipping changes the stored entry and not a
    // copy. An index outside the list gives null and ends as nothing equipped.
    data::item_t* entry = list.at(index);
    if (entry == nullptr || !entry->is_equipment()) return kNothingEquipped;
    no_lock_guard_t guard(system);
    return list.equip(entry, data::BTL_GetActivePlayer(), /*apply_seal=*/true, &guard);
}

std::string narrow(const data::text_builder_t& line) {
    // The returned string copies the characters while the temporary text is still alive; handing
    // out the bare pointer would leave it dangling.
    return line.to_text().c_str();
}

std::string item_line(std::int32_t text, const data::item_t& item) {
    data::text_builder_t line = data::text_table().plain(text);
    line.set_slot(data::kSlotItem, data::item_label_with_count(item).c_str());
    return narrow(line);
}

// Text 121 for the equipped item, then the set's text when equipping
// completed another set than before.
void push_equip_lines(command_chain_t& chain, system_t& system, const data::item_t& item,
                      std::int32_t set_before) {
    chain.push(stamped_log_command(item_line(kEquippedText, item)));
    // The set is read here after the equipping, so the caller must have read `set_before` ahead of
    // it. With 0 before and 40 now, text 40 follows the item's line; with 40 both times, or 40
    // before and 0 now, only the item's line is pushed.
    const std::int32_t set_after = equipment_set_text(system);
    if (set_after != 0 && set_after != set_before)
        chain.push(stamped_log_command(narrow(data::text_table().plain(set_after))));
}

// The HP gauge at the player's HP: at once, or running to it.
Interface::command_t hp_gauge(const unit::unit_t& player, bool at_once) {
    Interface::command_t gauge = Interface::nothing_command();
    gauge.kind = Interface::command_kind_t::show_hp;
    // The order is current HP, maximum HP, then the at-once flag: a player at 30 of 50 gives {30,
    // 50, 1} for an immediate gauge and {30, 50, 0} for a running one.
    gauge.reals = {player.current_hp(), player.max_hp(), at_once ? 1.0 : 0.0};
    return gauge;
}

}  // namespace

std::shared_ptr<unit::ltrap_t> trap_underfoot(system_t& system, std::int32_t id) {
    const auto player = active_player(system);
    if (!player) return nullptr;
    const unit::area_t& area = player->area();
    std::shared_ptr<unit::ltrap_t> trap;
    // The visitor answers false to go on to the next object and true to stop, so objects that are
    // no traps and traps with another id are passed over.
    system.lowers.visit_objects_in_rect(
        {area.x0, area.y0, area.x1, area.y1}, [&](unit::lower_t& object) {
            auto* found = dynamic_cast<unit::ltrap_t*>(&object);
            if (found == nullptr || found->current_record().id() != id) return false;
            // The visit hands out a plain reference; taking a shared pointer from the object keeps
            // the trap alive for the caller after the visit ends.
            trap = std::static_pointer_cast<unit::ltrap_t>(found->shared_from_this());
            return true;
        });
    return trap;
}

bool has_trap_underfoot(system_t& system, main_t& /*driver*/, std::int32_t id) {
    return trap_underfoot(system, id) != nullptr;
}

// Looks the trap up afresh, so a menu may call it some time after has_trap_underfoot: a trap that
// has gone in between gives -1 and nothing is sprung.
std::int32_t handle_trap(system_t& system, main_t& driver, std::int32_t id) {
    const auto player = active_player(system);
    const auto trap = trap_underfoot(system, id);
    if (!player || !trap) return kRefused;
    step_context_t context(system);
    const floor_interaction_t result = spring_trap(driver, *trap, *player, context, false);
    // The context is finished whatever came of the springing; only the returned code depends on
    // whether a container or a follow-up resulted.
    context.finish(result);
    return result.container || result.follow_up ? kCloseAll : kRefused;
}

// The shared path of pick_up, equip_underfoot and swap_underfoot. The order is fixed: find the
// floor item, note its cell, let the driver pick it up, report the index, finish the context, and
// only then equip the new entry.
std::int32_t pick_up_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                               const pick_up_request_t& request) {
    const auto player = active_player(system);
    const auto floor = player ? floor_item_for(system, item) : nullptr;
    if (!floor) return kRefused;
    // Written before the attempt, so the cell is filled in even when the pick-up is refused
    // afterwards. It stays untouched only when no floor item was found.
    if (request.cell != nullptr) *request.cell = {floor->cell().x, floor->cell().y};
    step_context_t context(system);
    const floor_interaction_t result = pick_up_item(driver, *floor, *player, context);
    // A refused pick-up writes its negative index here too, so callers must test the returned code
    // or the sign before using it.
    if (request.index != nullptr) *request.index = result.index;
    const bool taken = result.index >= 0;
    // Clearing has to come before finish. It happens only for an item that was taken, so a refusal
    // keeps its lines even in a quiet request.
    if (request.quiet && taken) context.clear();
    context.finish(result);
    // The result is written only after a successful pick-up; a caller that reads it regardless
    // must set a starting value, as equip_underfoot does.
    if (request.equip != nullptr && taken) {
        data::item_list_t list = belongings();
        *request.equip = equip_in_battle(system, list, result.index);
    }
    return taken ? kTaken : kRefused;
}

// Judges the item found on the floor and not the argument, which serves only to find it.
bool can_pick_up(system_t& system, main_t& /*driver*/, const data::item_t& item) {
    const auto floor = floor_item_for(system, item);
    if (!floor) return false;
    // For equipment a nonzero `count_or_owner` names an owner, for other items it is a count. The
    // kind is therefore tested first, or every stack on the floor would be refused.
    if (floor->item.is_equipment() && floor->item.count_or_owner != 0) return false;
    return belongings().can_add(floor->item) == data::kItemAllowed;
}

std::int32_t pick_up(system_t& system, main_t& driver, const data::item_t& item, bool& sound) {
    // An empty request asks for no index, cell or equipping and leaves the pick-up's own lines on
    // screen.
    const std::int32_t result = pick_up_underfoot(system, driver, item, {});
    if (result != kRefused) sound = false;
    return result;
}

bool can_equip_underfoot(system_t& system, main_t& driver, const data::item_t& item) {
    // Equipping from the floor goes through the belongings, so the list must have room for the
    // item as well as let the player wear it.
    if (!can_pick_up(system, driver, item)) return false;
    const auto floor = floor_item_for(system, item);
    return floor &&
           belongings().can_equip(floor->item, data::BTL_GetActivePlayer()) == data::kItemAllowed;
}

std::int32_t equip_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                             const inputter::state_t& state) {
    // Read before the pick-up, because the request below equips the item in the same call and the
    // set could no longer be compared afterwards.
    const std::int32_t set_before = equipment_set_text(system);
    std::int32_t equipped = kNothingEquipped;
    std::int32_t index = -1;
    pick_up_request_t request;
    // The pick-up's lines are dropped because the chain below shows the equip line in their place.
    request.quiet = true;
    request.equip = &equipped;
    request.index = &index;
    if (pick_up_underfoot(system, driver, item, request) == kRefused) return kRefused;
    // The entry is read back from the belongings after the pick-up, so the line names the item as
    // it is now stored, not as the menu passed it in.
    data::item_list_t list = belongings();
    const data::item_t* entry = list.at(index);
    command_chain_t chain(system.ui(), Interface::role_t::command);
    if (entry != nullptr) push_equip_lines(chain, system, *entry, set_before);
    return present_equipment_change(system, driver, chain, equipped, state, item.id);
}

bool can_swap_entry(system_t& system, main_t& /*driver*/, std::int32_t index) {
    data::item_list_t list = belongings();
    const data::item_t* entry = list.at(index);
    // Equipment sealed on its wearer cannot be given away. The master record must be there because
    // swap_underfoot builds the floor object from it.
    return entry != nullptr && !data::is_sealed_and_worn(*entry) && entry->master != nullptr &&
           active_player(system) != nullptr;
}

bool can_swap_underfoot(system_t& system, main_t& /*driver*/, const data::item_t& item) {
    if (item.id == 0) return false;
    // An item without a master record skips the kind test altogether; one with a record must agree
    // with it on the id.
    if (item.master != nullptr) {
        const info::unitinf_t master(item.master);
        if (master.id() != item.id) return false;
        // Equipment passes with kinds 7 to 9, other items with 6, 10 or 11: kind 8 passes for
        // equipment but not for another item, and kind 6 the other way round.
        const std::int32_t kind = master.kind();
        const bool swappable =
            item.is_equipment() ? kind >= 7 && kind <= 9 : kind == 6 || kind == 10 || kind == 11;
        if (!swappable) return false;
    }
    // An exchange needs something to give, so empty belongings rule it out here; whether a
    // particular entry may be given is left to can_swap_entry.
    return !belongings().items().empty() && active_player(system) != nullptr;
}

// Removes the given entry first, then takes the floor item, then lays the entry on the freed cell.
// A refused pick-up restores the saved list, while a failure to lay the entry down keeps the new
// item and puts the entry back.
std::int32_t swap_underfoot(system_t& system, main_t& driver, const data::item_t& item, bool& sound,
                            std::int32_t index) {
    if (!can_swap_entry(system, driver, index)) return kRefused;
    data::item_t taken = item;
    data::item_list_t list = belongings();
    // A full copy taken before any change, so that restoring it brings back both the erased entry
    // and its worn state.
    const std::vector<data::item_t> before = list.items();
    data::item_t* entry = list.at(index);
    if (list.can_unequip(entry) == data::kItemAllowed) {
        list.unequip(entry);
        refresh_hp_gauges(system);
    }
    // Copied after the unequipping, so that the change reaches the floor item too, and before the
    // erase, which leaves `entry` pointing at something else.
    const data::item_t given = *entry;
    // Erasing ahead of the pick-up frees the entry's place, so the exchange also works when the
    // belongings are full.
    list.items().erase(list.items().begin() + index);
    // The items were edited directly and not through the list's own operations, so the change has
    // to be announced by hand; the restore below does the same.
    list.mark_changed();

    stratum::point_t cell{};
    pick_up_request_t request;
    request.quiet = true;
    request.cell = &cell;
    if (pick_up_underfoot(system, driver, item, request) == kRefused) {
        list.items() = before;
        list.mark_changed();
        return kRefused;
    }
    const auto player = active_player(system);
    // `taken` is the copy made at the start and serves the exchange line. Its flags are brought up
    // to date here so that the label shows the identified item; the stored entry is not touched by
    // this.
    if (player && player->has_passive(kIdentifyOnPickupPassive) && taken.is_unidentified()) {
        logic::identify_item_id(taken.id);
        // Clears one bit and sets the other, leaving the remaining flags as they were.
        taken.flags = (taken.flags & ~data::kItemUnidentified) | data::kItemIdentified;
    }
    const added_item_t added = add_item(system, info::unitinf_t(given.master), {cell.x, cell.y},
                                        kSkillItem, given, nullptr);
    // From here the exchange or at least the pick-up has happened, so both returns below report it
    // with the sound cleared.
    sound = false;
    if (!added.object) {
        // The given entry has nowhere to lie: it stays in the belongings
        // and the exchange became a pick-up.
        list.add(given);
        LOG::get_logstream() << "battle/io: the exchanged item could not be laid on the floor;"
                                " it stays in the belongings."
                             << log_endl;
        return kBackToCommandMenu;
    }
    data::text_builder_t line = data::text_table().plain(kSwappedText);
    // Both labels go to the same slot kind, so the order of the calls matters: the given item
    // first, the taken one second.
    line.set_slot(data::kSlotItem, data::item_label_with_count(given).c_str())
        .set_slot(data::kSlotItem, data::item_label_with_count(taken).c_str());
    system.ui().push(Interface::role_t::command, stamped_log_command(narrow(line)));
    return kBackToCommandMenu;
}

std::int32_t equipment_set_text(system_t& system) {
    const auto player = active_player(system);
    if (!player ||
        (!player->has_passive(kSetTextPassive) && !player->has_passive(kSetTextPassiveB)))
        return 0;
    const std::vector<data::item_t>& items = belongings().items();
    // Kind 58 is gone through completely before kind 59, and the first match returns, so a set
    // text of kind 58 hides one of kind 59.
    for (const info::passive kind : {kSetTextPassive, kSetTextPassiveB}) {
        const std::array<std::int32_t, 3> worn =
            data::collect_equipment_bonuses(data::BTL_GetActivePlayer(), items, nullptr, false,
                                            kind)
                .ids;
        for (const auto& [record, count] : player->collect_passives(kind)) {
            const info::passiveinf_t passive(record);
            const auto text = static_cast<std::int32_t>(passive.amount_a());
            // A passive without a text id is skipped, because 0 is this function's answer for no
            // set.
            if (text == 0) continue;
            const std::array<std::int32_t, 3> pattern = {passive.param(0), passive.param(1),
                                                         passive.param(2)};
            // A pattern of three zeros asks for nothing and matches whatever is worn; any other,
            // such as {12, 0, 7}, must match the collected ids.
            if (pattern == std::array<std::int32_t, 3>{} ||
                data::match_signed_triple(pattern, worn))
                return text;
        }
    }
    return 0;
}

void refresh_hp_gauges(system_t& system) {
    const auto player = active_player(system);
    if (!player) return;
    logic::update_markers(system, *player);
    // Pushed straight to the command role and shown at once, unlike the running gauge that
    // present_equipment_change puts into its chain.
    system.ui().push(Interface::role_t::command, hp_gauge(*player, /*at_once=*/true));
}

std::int32_t equip_entry(system_t& system, main_t& driver, std::int32_t index,
                         const inputter::state_t& state) {
    if (!active_player(system)) return kRefused;
    // Must be read before equip_in_battle changes what is worn, or push_equip_lines would see no
    // difference and leave out the set's text.
    const std::int32_t set_before = equipment_set_text(system);
    data::item_list_t list = belongings();
    const std::int32_t equipped = equip_in_battle(system, list, index);
    // Nothing equipped: no line, and the turn is not spent.
    if (equipped == kNothingEquipped) return kRefused;
    // Safe to dereference, since a result other than 0 means the index led to an equipment entry.
    // Copying after the equipping lets the line show the entry's new state.
    const data::item_t entry = *list.at(index);
    command_chain_t chain(system.ui(), Interface::role_t::command);
    push_equip_lines(chain, system, entry, set_before);
    return present_equipment_change(system, driver, chain, equipped, state, entry.id);
}

std::int32_t unequip_entry(system_t& system, main_t& /*driver*/, std::int32_t index) {
    data::item_list_t list = belongings();
    data::item_t* entry = list.at(index);
    if (entry == nullptr || !active_player(system)) return kRefused;
    // Only equipment with an owner is worn; on other items the same field is a count and must not
    // be taken for a wearer.
    if (entry->is_equipment() && entry->count_or_owner != 0) list.unequip(entry);
    refresh_hp_gauges(system);
    system.ui().push(Interface::role_t::command,
                     stamped_log_command(item_line(kUnequippedText, *entry)));
    // No command is executed on this path, so taking equipment off does not play the player's
    // turn, whereas equip_entry does.
    return kTaken;
}

// The common end of equip_entry and equip_underfoot. Both pass a chain that already holds their
// lines, so the gauge, the new names and the lock's text follow those lines, and the turn is
// played last.
std::int32_t present_equipment_change(system_t& system, main_t& driver, command_chain_t& chain,
                                      std::int32_t equip_result, const inputter::state_t& state,
                                      std::int32_t item_id) {
    const auto player = active_player(system);
    if (!player) return kRefused;
    logic::update_markers(system, *player);
    Interface::interface_t& ui = system.ui();
    if (equip_result > kNothingEquipped) {
        chain.push(hp_gauge(*player, /*at_once=*/false));
        // An item with a kind-143 passive also runs the belongings' passive
        // identification (refresh_identification of the menus' item uses).
        if (item_id != 0) logic::identify_item_id(item_id);
        // Identifying works on the id, so other floor items of the same id may now go by another
        // name. Each of them gets a footer command with its current display name.
        for (const auto& [cell, object] : system.lowers) {
            const auto* floor = dynamic_cast<const unit::litem_t*>(object.get());
            if (floor == nullptr || item_id == 0 || floor->item.id != item_id) continue;
            Interface::command_t footer =
                Interface::actor_command(Interface::command_kind_t::footer, floor->id());
            footer.text = floor->display_name();
            chain.push(std::move(footer));
        }
    }
    // Only result 2 comes in here; a plain equip with result 1 goes straight on to the turn.
    if (equip_result == kEquippedLocked) {
        data::text_builder_t line = data::text_table().plain(kLockedText);
        unit::append_colored_name(line, *player);
        chain.push(stamped_log_command(narrow(line)));
        const unit::area_t& area = player->area();
        const stratum::rect_t rect{area.x0, area.y0, area.x1, area.y1};
        chain.push(ui.singly(kLockSingly, rect, player->id(), rect));
        // The reaction holds while the token lives; the wait's follower lets
        // it go.
        auto hold = std::make_shared<int>(0);
        chain.push(ui.dead_actor(player->id(), kLockMotion, hold, nullptr, true));
        ui.container(Interface::role_t::command)
            .push(ui.wait_time(kLockWait))
            ->push(ui.release(std::move(hold)));
    }
    // Runs for whatever equip result was passed in, so a caller that must not spend the turn has
    // to return earlier, as equip_entry does when nothing was equipped.
    execute_command(driver, state, kEquipCommand);
    return kCloseAll;
}

}  // namespace vessik::battle::io_ops
