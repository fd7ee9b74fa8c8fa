// The party's condition refresh after placement.
#include "battle/system/party_conditions.h"

#include <algorithm>
#include <unordered_set>

#include "battle/logic/turn_entries.h"
#include "battle/system/system.h"
#include "battle/units/listener_walk.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_view.h"
#include "data/records/master_tables.h"
#include "data/rules/timed_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

constexpr std::uint32_t kCarryOverVar = 22;
constexpr std::int32_t kConditionEffect = 4;
// A skill's effect rows carry its id with bit 23 set.
constexpr std::int32_t kEffectRowBit = 0x00800000;

// 2 boss, 1 other computer units, 0 the party.
std::uint32_t rank_of(const unit::unit_t& unit) {
    // Tested before the wider mask, since 0x0200 also lies within 0xFF00 and a boss would
    // otherwise rank as 1.
    if ((unit.flags() & 0x0200u) != 0) return 2;
    return (unit.flags() & 0xFF00u) != 0 ? 1 : 0;
}

// Pushes an empty node behind everything in the follow-up container and returns it, giving
// commands something to hang after when the caller supplied no node.
driver::node_ptr after_all(system_t& system) {
    return system.ui()
        .container(Interface::role_t::follow_up)
        .push_after_all(std::make_shared<driver::dummy_t>());
}

}  // namespace

// Works in three steps: drop the flagged passives, give some back when `carry` is set, then push
// the actor's new looks and icons. Nothing is pushed when nothing changed.
void refresh_unit_conditions(system_t& system, unit::unit_t& unit, const driver::node_ptr& chain,
                             bool carry) {
    bool show = false;
    bool modified = false;
    std::vector<std::int32_t> keys;
    if (const data::timed_passives_t* own = unit.conditions(); own != nullptr && !own->empty()) {
        std::vector<std::int32_t> before;
        // The ids are copied before the erasure because the carry-over may only give back
        // conditions the unit held until now. The list goes into `keys` only if something was
        // dropped; otherwise it stays empty and nothing can be given back.
        for (const auto& [kind, entry] : *own) before.push_back(entry.id);
        const data::erase_result_t dropped =
            data::erase_flagged_passives(*unit.conditions_mutable());
        if (dropped.erased) {
            keys = std::move(before);
            show = true;
            modified = unit.set_form(unit.base_record(), false, false, 0);
        }
    }
    if (carry && data::ivalue_section().size() > kCarryOverVar &&
        data::ivalue_at(kCarryOverVar) > 0) {
        // Spent before the skill and the conditions are looked up, so the carry-over is used up
        // even when it gives nothing back.
        data::set_ivalue(kCarryOverVar, -1);
        if (info::skillinf_by_id(kCarryOverSkill)) {
            // The binary_search below needs the ids in ascending order.
            std::sort(keys.begin(), keys.end());
            // The key works out as 0x1000055 | 0x00800000 = 0x1800055, and all rows under it are
            // tried.
            for (const info::skillinf_t row :
                 info::skill_table().equal_range(kCarryOverSkill | kEffectRowBit)) {
                if (row.effect_kind() != kConditionEffect) continue;
                const std::int32_t id = row.param(0);
                if (!std::binary_search(keys.begin(), keys.end(), id)) continue;
                const info::conditioninf_t condition = info::conditioninf_by_id(id);
                if (!condition) continue;
                // Param 0 names the condition and the value follows by rank: the party reads param
                // 1, other computer units param 2 and a boss param 3.
                if (logic::add_condition(unit, condition, row.param(1 + rank_of(unit))))
                    show = true;
            }
        }
    }
    Interface::interface_t& ui = system.ui();
    if (modified) {
        const logic::figure_scales_t scales = logic::figure_scales(unit, false, false);
        Interface::command_t modify =
            Interface::actor_command(Interface::command_kind_t::modify_actor, unit.id());
        modify.ints = {static_cast<std::int32_t>(scales.model_id), 0, 0};
        modify.reals = {scales.second, scales.first};
        ui.push(Interface::role_t::command, std::move(modify), chain);
    }
    // Hangs after `chain` itself, not after the modify command above. It also runs without that
    // command, when the form did not change or a condition was only given back.
    if (show) {
        Interface::command_t icons =
            Interface::actor_command(Interface::command_kind_t::actor_condition, unit.id());
        icons.ints = unit.condition_marks();
        // Three reals per mark, in the order id, factor1, factor2, so two marks make six numbers.
        for (const unit::effect_mark_t& mark : unit.effect_marks())
            icons.reals.insert(icons.reals.end(),
                               {double(mark.id), double(mark.factor1), double(mark.factor2)});
        ui.push(Interface::role_t::command, std::move(icons), chain);
    }
}

// The player goes first and is the only one refreshed with the carry-over. The companions follow,
// and their record ids are collected so that the last loop can tell who stayed behind.
void refresh_party_conditions(
    system_t& system, const driver::node_ptr* player_chain,
    const std::map<std::shared_ptr<unit::unit_t>, driver::node_ptr>* companions) {
    if (const auto player = active_player(system)) {
        const driver::node_ptr chain =
            player_chain != nullptr && *player_chain ? *player_chain : after_all(system);
        refresh_unit_conditions(system, *player, chain, true);
    }
    std::unordered_set<std::int32_t> present;
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        auto* companion = dynamic_cast<unit::unit_t*>(&object);
        // The walk also reaches objects that are not units; those are passed over.
        if (companion == nullptr) return;
        driver::node_ptr chain;
        if (companions != nullptr) {
            const auto self = std::static_pointer_cast<unit::unit_t>(object.shared_from_this());
            if (const auto found = companions->find(self); found != companions->end())
                chain = found->second;
        }
        // Covers a missing map, a companion absent from it and an empty node stored in it.
        if (!chain) chain = after_all(system);
        refresh_unit_conditions(system, *companion, chain, false);
        present.insert(companion->current_record().id());
    });
    auto& status = data::status_instance().change();
    for (auto& [id, entry] : status.valets) {
        // With valets 7 and 9 saved and only 7 on the floor, 9 loses its entries. The read goes
        // through get(), so change() is called only on an entry that really is cleared.
        if (entry.get().conditions.entries.empty() || present.contains(id)) continue;
        entry.change().conditions.entries.clear();
    }
}

}  // namespace vessik::battle
