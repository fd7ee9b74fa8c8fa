// The view scans and the record operation of scoped_t.
#include "battle/view/target_scans.h"

#include "app/settings_values.h"
#include "battle/ai/target_relations.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/npc_unit.h"
#include "battle/view/logic_view_entries.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {

namespace {

// Bit 9 of the floor's attribute flags.
constexpr std::uint32_t kRevealsEnemiesFlag = 0x200;
// An enemy holding a passive of this kind is exempt from the floor rule in revealed_by_floor,
// though reach, room or pending can still show it.
constexpr info::passive kUnrevealedKind = 85;
constexpr std::uint32_t kPlayerUnitFlag = 0x01;
constexpr std::uint32_t kEnemySideMask = 0xFF00;
// Byte 70 of the unit-table record, bit 1: never counted as an encounter.
constexpr std::uint8_t kNoEncounterFlag = 0x02;

bool encounters_on() {
    return settings_values().BtlExclamation != 0;
}

// Both conditions must hold: one of bits 8 to 15 set in the unit's flags, and the record's opt-out
// bit clear. note_shown and note_hidden share this test, so a unit that fails it enters neither
// set through them.
bool counts_for_encounters(const unit::unit_t& unit) {
    return (unit.flags() & kEnemySideMask) != 0 &&
           (unit.current_record().flags70() & kNoEncounterFlag) == 0;
}

// An object that is neither a unit nor a floor object has no cell here and yields -1.
stratum::grid_no object_cell(const unit::object_t& object) {
    if (const auto* fighter = dynamic_cast<const unit::unit_t*>(&object))
        return cell_index(*fighter);
    if (const auto* lower = dynamic_cast<const unit::lower_t*>(&object))
        return stratum::grid_index({lower->cell().x, lower->cell().y});
    return -1;
}

// Only units can be held, so only they take the reach test that follows the holder; other objects
// are measured directly.
bool in_sight(const unit::unit_t& player, const unit::object_t& object, std::int32_t radius) {
    if (const auto* fighter = dynamic_cast<const unit::unit_t*>(&object))
        return unit_in_reach(player, *fighter, radius, /*follow=*/true);
    return object_in_reach(player, object, radius);
}

bool is_player_unit(const unit::object_t& object) {
    const auto* fighter = dynamic_cast<const unit::unit_t*>(&object);
    return fighter != nullptr && (fighter->flags() & kPlayerUnitFlag) != 0;
}

// An enemy shown again: it leaves the out-of-sight set, and one that was
// out of sight for real (not napping or hidden) enters the encounter set and
// shares the encounter token with the record.
void note_shown(scoped_t& record, unit::object_t& object) {
    system_t* system = object.system();
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&object);
    if (system == nullptr || enemy == nullptr || !encounters_on() || !counts_for_encounters(*enemy))
        return;
    view_bookkeeping_t& view = system->view;
    // An enemy in either state leaves the set without counting as an encounter, so its return to
    // view raises nothing.
    if (enemy->has_harmless_condition() || enemy->controller_flag()) {
        view.out_of_sight.erase(enemy->id());
        return;
    }
    // erase returns the number of ids removed. Zero means note_hidden never entered this enemy,
    // for example because the option was off when it was hidden, and then no encounter is made.
    if (view.out_of_sight.erase(enemy->id()) == 0) return;
    view.encounters.insert(enemy->id());
    // The battle holds the token weakly, so the strong references pushed into records keep it
    // alive. Two enemies shown in the same record therefore share one token, and a new one is made
    // only after the last reference is gone.
    std::shared_ptr<std::int32_t> token = view.encounter_token.lock();
    if (!token) {
        token = std::make_shared<std::int32_t>(0);
        view.encounter_token = token;
    }
    record.discards.push_back(std::move(token));
}

void note_hidden(unit::object_t& object) {
    system_t* system = object.system();
    const auto* fighter = dynamic_cast<const unit::unit_t*>(&object);
    if (system == nullptr || fighter == nullptr || !encounters_on() ||
        !counts_for_encounters(*fighter))
        return;
    // The insert and erase mirror note_shown, so neither function leaves an id in both sets.
    system->view.out_of_sight.insert(fighter->id());
    system->view.encounters.erase(fighter->id());
}

}  // namespace

// The object's hide_token is its hidden state: set means hidden, null means visible. Only a change
// between the two touches the token, discards, leaving and the encounter sets, so recording the
// same state twice is harmless. Marking is separate from this and happens on each call that asks
// for it.
void scoped_t::record(unit::object_t& object, bool visible, bool marked) {
    if (marked) markers.insert(object.id());
    markers_dirty = true;
    if (visible) {
        if (!object.hide_token) return;
        // Ownership passes to the record, so the token outlives the object's hidden state for as
        // long as discards holds it.
        discards.push_back(std::move(object.hide_token));
        object.hide_token.reset();
        note_shown(*this, object);
        return;
    }
    if (object.hide_token) return;
    // The token's existence carries the meaning; the 0 inside is not read here. It must be set
    // before the leaving entry is built, since that entry takes it too.
    object.hide_token = std::make_shared<std::int32_t>(0);
    const auto* npc = dynamic_cast<const unit::npc_unit_t*>(&object);
    leaving.emplace_back(object.id(), npc != nullptr ? npc->npc_value() : 0.0, object.hide_token);
    note_hidden(object);
}

bool floor_reveals_enemies() {
    return (data::dungeon_instance().get().floor_value & kRevealsEnemiesFlag) != 0;
}

std::int32_t floor_reveal_mode() {
    return floor_reveals_enemies() ? kRevealEnemies : kRevealNone;
}

bool revealed_by_floor(const unit::object_t& object, std::int32_t mode) {
    if (mode == kRevealNone) return false;
    // kRevealEnemies skips these checks because floor_reveal_mode has already tested the floor. In
    // kRevealByObject the record is checked for null before its kind is read.
    if (mode != kRevealEnemies && (!object.current_record() ||
                                   object.current_record().kind() != 1 || !floor_reveals_enemies()))
        return false;
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&object);
    return enemy != nullptr && !enemy->has_passive(kUnrevealedKind);
}

void scan_targets_in(scoped_t& record, system_t& system, const unit::unit_t& player,
                     std::int32_t radius, std::unique_ptr<std::set<std::int32_t>>& pending,
                     std::int32_t room) {
    const std::int32_t mode = floor_reveal_mode();
    const bool visible = room != -1;
    const stratum::implement_t* layout = system.floor_holder().layout();
    // Decides the marker only; visibility is the same for the whole scan. The tests are
    // alternatives, so an object named in pending is marked even outside the room and the radius,
    // but one that is not present never is.
    const auto seen = [&](const unit::object_t& object, bool floor_rule) {
        if (!visible || !object.is_present()) return false;
        if (pending && pending->count(static_cast<std::int32_t>(object.id())) != 0) return true;
        if (layout != nullptr && layout->room_of(object_cell(object)) == room) return true;
        if (object_in_reach(player, object, radius)) return true;
        return floor_rule && revealed_by_floor(object, mode);
    };
    for (const auto& [id, object] : system.units) {
        if (!object || is_player_unit(*object)) continue;
        record.record(*object, visible, seen(*object, true));
    }
    for (const auto& [cell, object] : system.lowers.entries())
        if (object) record.record(*object, visible, seen(*object, false));
    // Reset even when room is -1, so ids waiting at that point are dropped without having marked
    // anything.
    pending.reset();
}

void scan_all_targets(scoped_t& record, system_t& system, const unit::unit_t& player,
                      std::int32_t radius) {
    const std::int32_t mode = floor_reveal_mode();
    for (const auto& [id, object] : system.units) {
        if (!object || is_player_unit(*object)) continue;
        consider_target(record, player, radius, *object, mode);
    }
    for (const auto& [cell, object] : system.lowers.entries()) {
        if (!object) continue;
        // Unlike the room scan, reach decides visibility here, so a floor object out of reach is
        // hidden. One in reach but not present is visible without a marker.
        const bool seen = in_sight(player, *object, radius);
        record.record(*object, seen, seen && object->is_present());
    }
}

void consider_target(scoped_t& record, const unit::unit_t& player, std::int32_t radius,
                     unit::object_t& object, std::int32_t mode) {
    // Both a failed reach test and a failed floor rule are needed to hide the object. The caller
    // picks the mode: the full scan passes the floor's mode once for all units, a single moved
    // unit passes kRevealByObject.
    const bool seen = in_sight(player, object, radius) || revealed_by_floor(object, mode);
    record.record(object, seen, seen && object.is_present());
}

}  // namespace vessik::battle::logic
