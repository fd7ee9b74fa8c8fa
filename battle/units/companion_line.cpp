// Lookups and walks over the companions on the floor.
#include "battle/units/companion_line.h"

#include "battle/units/listener_walk.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/valet_order.h"

namespace vessik::battle {
namespace {

// Finds companions by id or by their place in the ordered listener map. The id lookups go through
// system.by_unit_id, the walks through system.listeners, whose key order is the line of
// companions. Both hold weak pointers, so each entry is locked, cast to a unit and passed to
// qualifies before it is returned; expired entries and objects that are not units drop out there.
// The backward walks fall back on the active player, the forward ones do not. The remaining
// functions give a unit's order key, the player's script triggers and the command that shows an
// actor.
std::shared_ptr<unit::unit_t> as_unit(const std::shared_ptr<unit::object_t>& object) {
    return std::dynamic_pointer_cast<unit::unit_t>(object);
}

// Living means at least 1.0 HP, so a unit with 0.5 HP fails when living is asked for but passes
// otherwise.
bool qualifies(const std::shared_ptr<unit::unit_t>& unit, bool living) {
    return unit && (!living || unit->hp() >= 1.0);
}

using entries_t = std::map<listener_key_t, std::weak_ptr<unit::object_t>>;

// The unit's own entry: under its own key when that entry is the unit,
// else wherever it stands.
entries_t::iterator find_entry(listener_map_t& listeners, const unit::unit_t& unit) {
    auto& entries = listeners.entries;
    // Tries the unit's own key first to avoid the full scan. lower_bound yields the next larger
    // key when the exact one is absent, and the entry may hold another object, so both key and
    // identity are checked.
    if (const auto* ordered = dynamic_cast<const unit::ordered_unit_t*>(&unit)) {
        const auto at = entries.lower_bound(ordered->order_key);
        if (at != entries.end() && at->first == ordered->order_key &&
            at->second.lock().get() == &unit)
            return at;
    }
    for (auto at = entries.begin(); at != entries.end(); ++at)
        if (at->second.lock().get() == &unit) return at;
    return entries.end();
}

}  // namespace

bool is_unit_alive(system_t& system, std::int32_t companion_id, bool living) {
    return find_companion(system, companion_id, living) != nullptr;
}

std::shared_ptr<unit::unit_t> find_companion(system_t& system, std::int32_t companion_id,
                                             bool living) {
    // Id 0 stands for no companion and is refused before the lookup.
    if (companion_id == 0) return nullptr;
    const auto found = system.by_unit_id.find(companion_id);
    if (found == system.by_unit_id.end()) return nullptr;
    auto unit = as_unit(found->second.lock());
    return qualifies(unit, living) ? unit : nullptr;
}

std::int32_t count_living_companions(system_t& system) {
    std::int32_t count = 0;
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(&object);
        if (unit != nullptr && unit->hp() >= 1.0) ++count;
    });
    return count;
}

// Appends to the list without clearing it; the shared pointers keep the units alive after the
// walk.
void collect_live_companions(system_t& system, std::vector<std::shared_ptr<unit::unit_t>>& list) {
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        auto unit = as_unit(object.shared_from_this());
        if (qualifies(unit, true)) list.push_back(std::move(unit));
    });
}

std::shared_ptr<unit::unit_t> last_living_companion(system_t& system) {
    {
        // The inner block ends the guard before the active player is looked up.
        walk_guard_t guard(system.listeners);
        for (auto at = system.listeners.entries.rbegin(); at != system.listeners.entries.rend();
             ++at)
            if (auto unit = as_unit(at->second.lock()); qualifies(unit, true)) return unit;
    }
    auto player = active_player(system);
    return player && player->hp() >= 1.0 ? player : nullptr;
}

std::shared_ptr<unit::unit_t> companion_before(system_t& system, const unit::unit_t& unit,
                                               bool player_living, bool living) {
    {
        walk_guard_t guard(system.listeners);
        const auto own = find_entry(system.listeners, unit);
        if (own != system.listeners.entries.end()) {
            // A reverse iterator made from own points at the entry before it, so the unit itself
            // is skipped. For the first companion it equals rend and the walk ends at once.
            for (auto at = std::make_reverse_iterator(own); at != system.listeners.entries.rend();
                 ++at)
                if (auto found = as_unit(at->second.lock()); qualifies(found, living)) return found;
        }
    }
    // Also reached when the unit has no entry, so passing the player itself can return that same
    // player. player_living and living are independent: one filters the fallback, the other the
    // companions.
    auto player = active_player(system);
    if (!player || (player_living && player->hp() < 1.0)) return nullptr;
    return player;
}

std::shared_ptr<unit::unit_t> companion_after(system_t& system, const unit::unit_t& unit,
                                              bool living) {
    walk_guard_t guard(system.listeners);
    auto at = find_entry(system.listeners, unit);
    // Must come before the ++at below, because the end iterator may not be advanced.
    if (at == system.listeners.entries.end()) return nullptr;
    for (++at; at != system.listeners.entries.end(); ++at)
        if (auto found = as_unit(at->second.lock()); qualifies(found, living)) return found;
    return nullptr;
}

std::shared_ptr<unit::unit_t> first_companion(system_t& system, bool living) {
    walk_guard_t guard(system.listeners);
    for (const auto& [key, entry] : system.listeners.entries)
        if (auto found = as_unit(entry.lock()); qualifies(found, living)) return found;
    return nullptr;
}

listener_key_t companion_order_key(const system_t& system, const unit::unit_t& unit) {
    // The largest signed 32-bit number, so under the signed comparison nothing sorts after it,
    // while 0xFFFFFFFF reads as -1 and precedes 0.
    constexpr listener_key_t kNoKey{0x7FFFFFFF, false};
    if ((unit.flags() & 1u) != 0) return {0xFFFFFFFF, false};
    // A unit whose low flag byte is zero gets the default key without a lookup, even if its id has
    // an entry.
    if ((unit.flags() & 0xFFu) == 0) return kNoKey;
    const auto found = system.listener_keys.find(unit.id());
    return found != system.listener_keys.end() ? found->second : kNoKey;
}

std::vector<unit::trigger_entry_t> active_player_triggers(system_t& system,
                                                          std::int32_t event_type) {
    constexpr std::uint8_t kTriggerFlag = 0x20;  // byte 70 of the unit record
    const auto player = active_player(system);
    if (!player) return {};
    const info::unitinf_t& record = player->current_record();
    // The record is tested first, so the flag byte is read only from a record that exists.
    if (!record || (record.flags70() & kTriggerFlag) == 0 || !player->accepts_trigger(event_type))
        return {};
    return {{record.id(), 0, event_type}};
}

void show_unit_actor(system_t& system, const unit::unit_t& unit,
                     const std::shared_ptr<const void>& source) {
    Interface::command_t show =
        Interface::actor_command(Interface::command_kind_t::show_actors, unit.id());
    // The same values as in the show command that place_companion queues after hiding an actor;
    // change both together.
    show.ints = {1, 0, 1, 0, -2};
    show.watch = source;
    system.ui().push(Interface::role_t::command, std::move(show));
}

}  // namespace vessik::battle
