// The evaluators of the floor-wide effects, the item drop and the trap
// placement.
#include "battle/ai/floor_effect_evaluators.h"

#include <memory>

#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "battle/view/logic_zone.h"
#include "data/items/item_list.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// A trap the trap placement counts: bit 0x04 of its record's byte 71.
constexpr std::uint8_t kPlacedTrapFlag = 0x04;

// The unit's battle; null for a unit outside one.
system_t* battle_of(const unit::unit_t& unit) {
    return unit.system();
}

// False for a unit outside a battle, so two such units compare as equal in the zone test.
bool unit_in_zone(const unit::unit_t& unit) {
    system_t* system = battle_of(unit);
    return system != nullptr && in_zone(*system, area_rect(unit));
}

// The slot is a pointer to a member of floor_state_t, which lets the alert and the anacoustic
// effect share one set of rules while each checks its own record.
template <typename Slot>
std::int32_t raise_floor_effect(const unit::unit_t& user, const unit::unit_t& candidate,
                                Slot slot) {
    const system_t* system = battle_of(user);
    // A record that already exists makes raising the effect again pointless, and without a battle
    // there is no floor state to read.
    if (system == nullptr || system->floor_state.*slot != nullptr) return kVerdictNeutral;
    if (unit_in_zone(user) != unit_in_zone(candidate)) return kVerdictNeutral;
    return hostile_in_reach(user, candidate) ? kVerdictUseful : kVerdictNeutral;
}

// The mirror of raise_floor_effect: it needs the record to exist, and it asks only about the user,
// not about the candidate or the reach.
template <typename Slot>
std::int32_t lift_floor_effect(const unit::unit_t& user, Slot slot) {
    const system_t* system = battle_of(user);
    if (player_side_flags(user) == 0 || system == nullptr) return kVerdictNeutral;
    return system->floor_state.*slot != nullptr ? kVerdictUseful : kVerdictNeutral;
}

}  // namespace

bool hostile_in_reach(const unit::unit_t& user, const unit::unit_t& candidate) {
    if (player_side_flags(user) != 0 || candidate.has_record_flag() ||
        enemy_side_flags(candidate) != 0)
        return false;
    // A boss skips the distance test, but only after the side checks above, so it too answers
    // false for an object or a candidate with rank flags.
    if (is_boss(user)) return true;
    return rects_adjacent(area_rect(user), area_rect(candidate));
}

std::int32_t alert_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                            const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    return raise_floor_effect(user, candidate, &floor_state_t::alert);
}

std::int32_t anacoustic_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                 const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    return raise_floor_effect(user, candidate, &floor_state_t::anacoustic);
}

std::int32_t dealert_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                              const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    return lift_floor_effect(user, &floor_state_t::alert);
}

std::int32_t deanacoustic_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                                   const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    return lift_floor_effect(user, &floor_state_t::anacoustic);
}

std::int32_t loss_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    const system_t* system = battle_of(user);
    // The battle is checked first because the floor state is read through it.
    if (system == nullptr || system->floor_state.loss != nullptr || player_side_flags(user) != 0)
        return kVerdictNeutral;
    return hostile_in_reach(user, candidate) ? kVerdictUseful : kVerdictNeutral;
}

std::int32_t drop_items_evaluate(unit::unit_t& /*user*/, unit::unit_t& candidate,
                                 const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    // Hit points are fractional, so a unit with 0.5 left counts as fallen here.
    if (candidate.hp() < 1.0 || candidate.has_record_flag() || !is_player_unit(candidate))
        return kVerdictNeutral;
    data::item_list_t items(data::sections().items);
    // The owner test applies to equipment only, since the same field is a count on other items: a
    // stack of 3 still qualifies, while a piece of equipment with a non-zero owner does not. One
    // qualifying item is enough.
    for (const data::item_t& item : items)
        if (item.master != nullptr && !(item.is_equipment() && item.count_or_owner != 0))
            return kVerdictUseful;
    return kVerdictNeutral;
}

std::int32_t add_trap_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                               const info::skillinf_t& effect, std::int32_t /*prior*/) {
    // Only the low 16 bits count, so a parameter of 0x00010000 reads as not placing.
    const bool placing = (effect.param(0) & 0xFFFF) != 0;
    // The two answers are opposites, so the walk below only has to decide which situation the
    // floor is in. With placing set, when_placing is useful and when_not_placing neutral;
    // otherwise they swap.
    const std::int32_t when_placing = placing ? kVerdictUseful : kVerdictNeutral;
    const std::int32_t when_not_placing = placing ? kVerdictNeutral : kVerdictUseful;
    system_t* system = battle_of(user);
    if (system == nullptr) return when_placing;
    system->lowers.refresh();
    bool seen = false;
    for (const auto& [cell, object] : system->lowers) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
        // The record is tested before its flags are read; a trap without one is passed over like
        // any other floor object.
        if (trap == nullptr || !trap->current_record() ||
            (trap->current_record().flags71() & kPlacedTrapFlag) == 0)
            continue;
        // The first trap with ext clear settles the answer, whatever the remaining traps hold.
        if (!trap->ext) return when_placing;
        seen = true;
    }
    // Here each counted trap had ext set. With none counted, the answer is the same as for a trap
    // with ext clear.
    return seen ? when_not_placing : when_placing;
}

std::int32_t add_trap_fr_evaluate(unit::unit_t& /*user*/, unit::unit_t& /*candidate*/,
                                  const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    return kVerdictUseful;
}

}  // namespace vessik::battle::logic
