// The non-player phases and the step runner (see the header).
#include "battle/logic/npc_phases.h"

#include <map>
#include <optional>
#include <utility>

#include "battle/logic/logic_cells.h"
#include "battle/logic/npc_round_entries.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/listener_walk.h"
#include "battle/units/player_unit.h"
#include "battle/units/registry_visits.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/valet_unit.h"
#include "battle/view/logic_view_entries.h"
#include "core/log.h"
#include "data/records/dungeon_record.h"
#include "data/records/passive_record.h"
#include "data/save/data_store.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

// Byte 0x45 bit 6 of a unit's record: a unit the trigger queue may hold.
constexpr std::uint8_t kTriggeredBit = 0x40;
// Byte 0x46 bit 1: a unit that never takes a phase step.
constexpr std::uint8_t kNoPhaseBit = 0x02;
// Passive kind: the unit repeats its step after an action it matches.
constexpr info::passive kRepeatPassive = 127;

// Null selects `npc_turn`; a function set here replaces the decision for every phase step until
// null is set again.
npc_step_fn g_npc_step = nullptr;

// Groups 0 and 1 select the valets and every other number the enemies, so group 3 from the
// schedule counts as an enemy group.
bool is_valet_group(std::int32_t group) {
    return group == 0 || group == 1;
}
bool is_companion(const unit::unit_t& unit) {
    return (unit.flags() & 0x02u) != 0;
}
bool is_player(const unit::unit_t& unit) {
    return (unit.flags() & 0x01u) != 0;
}
// The second byte of the flags, zero for a unit that is not on the enemy side. Flags 0x0300 give
// 3, whose lowest bit is the one enemy_order_t puts first.
std::uint32_t enemy_side(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}
// Membership follows the object's class, not its flag bits, so a unit of neither class takes part
// in no pass.
bool of_group(const unit::object_t& object, std::int32_t group) {
    if (is_valet_group(group)) return dynamic_cast<const unit::valet_unit_t*>(&object) != nullptr;
    return dynamic_cast<const unit::enemy_unit_t*>(&object) != nullptr;
}
bool never_steps(const unit::unit_t& unit) {
    return (unit.base_record().flags70() & kNoPhaseBit) != 0;
}
// -1 stands for no result yet; any other value, 0 included, ends the phases.
bool result_recorded() {
    return data::result_section().result != -1;
}

// The single point where the phases hand over to a unit's decision. The sign of the answer drives
// run_npc_step: positive for a performed action, negative for a move, 0 for no step.
std::int32_t npc_step(act::act_list_t& acts, action_slot_t& slot,
                      const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args) {
    return g_npc_step != nullptr ? g_npc_step(acts, slot, unit, args)
                                 : npc_turn(acts, slot, unit, args);
}

// The units of the map in map order.
template <typename Visit>
void for_each_unit(system_t& system, Visit&& visit) {
    // The units are copied before the first visit, so a visit may add or remove map entries
    // without breaking the iteration, and the shared pointers keep a removed unit alive until its
    // visit is over.
    std::vector<std::shared_ptr<unit::unit_t>> units;
    units.reserve(system.units.size());
    for (const auto& [id, object] : system.units)
        if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object)) units.push_back(unit);
    for (const auto& unit : units) visit(unit);
}

// The companion waiting in the dungeon record (a captured one, or the
// return of one that left on DP), brought in: the unit that came, or null.
// The actions read the entry from the record while they bring the
// companion in; it leaves the record afterwards, whether one came or not.
std::shared_ptr<unit::unit_t> enter_pending_valet(phase_context_t& context) {
    const data::dungeon_t& record = data::dungeon_instance().get();
    if (record.pending_valet == nullptr && !record.level) return nullptr;
    auto& added = context.system.added_units;
    // The size before the entrance separates newcomers from units added earlier. With 3 known and
    // 5 afterwards, only indices 4 and 3 are looked at, newest first, and an entry whose unit is
    // already gone is passed over.
    const std::size_t known = added.size();
    const bool came = skill_resolver().enter_pending_valet(context.system, context.acts);
    data::take_pending_valet();
    if (!came) return nullptr;
    for (std::size_t k = added.size(); k > known; --k)
        if (auto unit = added[k - 1].lock()) return unit;
    return nullptr;
}

// The whole rectangle of the player is searched among the lower objects, so a trap touched by any
// of its cells counts.
bool trap_under_player(system_t& system, const unit::unit_t& player) {
    for (const auto& object : system.lowers.objects_in_rect(area_rect(player)))
        if (dynamic_cast<const unit::ltrap_t*>(object.get()) != nullptr) return true;
    return false;
}

// Whether one of the unit's kind-127 effects matches the action being
// resolved: the effect's flags pick entries of the action's hit list (bit
// 0 the unit's side, bit 1 the other side, bit 2 the unit itself), and one
// of its three ids must be the action's skill.
bool repeat_matches(const unit::unit_t& unit, const act::action_t& action) {
    // Only whether the low byte is zero matters for the side, not which bits are set in it.
    const std::uint32_t own_side = unit.flags() & 0xFFu;
    const std::int32_t skill = action.skill_record().id();
    for (const auto& [record, count] : unit.collect_passives(kRepeatPassive)) {
        const info::passiveinf_t effect(record);
        const auto flags = static_cast<std::uint32_t>(effect.param(0));
        bool selected = false;
        for (const auto& entry : action.subjects) {
            // The sides differ when exactly one of the two low bytes is zero. A unit with 0x02 and
            // an entry with 0x00 are opposed; the same unit and an entry with 0x01 are on one
            // side.
            const bool other_side = ((entry.flags & 0xFFu) == 0) != (own_side == 0);
            if (((flags & 0x2u) != 0 && other_side) || ((flags & 0x1u) != 0 && !other_side) ||
                ((flags & 0x4u) != 0 && entry.id == unit.id())) {
                selected = true;
                break;
            }
        }
        // Both halves must hold for the same effect: a selected entry under one effect and a
        // fitting skill id under another do not add up to a match. An empty hit list selects
        // nothing.
        if (selected &&
            (effect.param(1) == skill || effect.param(2) == skill || effect.param(3) == skill))
            return true;
    }
    return false;
}

// The outcome of one try: the step's answer, and whether the act list is longer than when the pass
// began. The two are independent, since a step may append orders and still answer 0.
struct try_t {
    std::int32_t result = 0;
    bool grew = false;
};

try_t try_npc_step(phase_context_t& context, const phase_t& phase, std::size_t acts_at_start,
                   const std::shared_ptr<unit::unit_t>& unit, std::int32_t step,
                   bool skills_allowed) {
    // An extra-action group always runs in mode 2, whatever the unit's speed. In an ordinary group
    // any nonzero speed, slowed or hastened, gives mode 1. So a unit with speed -1 gets 1 in phase
    // {1, 2} and 2 in phase {1, 3}.
    const std::int32_t mode = phase.group == 1 || phase.group == 3 ? 2
                              : unit->alt_speed_state() != 0       ? 1
                                                                   : 0;
    try_t tried;
    tried.result = run_npc_step(context, unit, mode, step, skills_allowed, true);
    // Measured from the start of the pass, not of this try, so orders appended by an earlier try
    // of the pass count as well.
    tried.grew = context.acts.size() > acts_at_start;
    return tried;
}

// Step 4 of the schedule: an extra action for each unit of the group whose
// speed grants one; whether any was granted.
bool grant_extra_actions(phase_context_t& context, std::int32_t group) {
    bool granted = false;
    for_each_unit(context.system, [&](const std::shared_ptr<unit::unit_t>& unit) {
        if (!of_group(*unit, group)) return;
        const std::int32_t speed = unit->alt_speed_state();
        ai_t& ai = unit_ai_get(*unit);
        // A unit gets one grant at most while its extra_action mark stands. A slowed unit that
        // already used a skill gets none: speed -1 with skill_used set is refused, while speed 1
        // with the same mark is granted.
        if (speed == 0 || ai.extra_action || (speed < 0 && ai.skill_used)) return;
        advance_log_sequence();
        // The reset would lose this mark, which has to outlast the grant, so it is carried across.
        const bool third_round = ai.third_round;
        ai.reset();
        ai.third_round = third_round;
        // Without this the unit would stay barred by pass_candidates, and the granted action could
        // never be taken.
        context.acted_set.erase(unit->id());
        granted = true;
    });
    return granted;
}

// The round announcement before a group's first pass of a round.
void announce_round(phase_context_t& context, const phase_t& phase) {
    // Collecting comes before announcing, so every unit is judged on the state before the first
    // upkeep changes anything. In an ordinary group all eligible units are announced and `slowed`
    // stays empty; in an extra group only hastened units are announced, slowed ones are settled
    // instead, and those with speed 0 get neither.
    const bool extra_group = phase.group == 1 || phase.group == 3;
    const bool valets_only_pass = phase == kValetsOnlyPhase[0];
    std::vector<std::shared_ptr<unit::unit_t>> collected;
    std::vector<std::shared_ptr<unit::unit_t>> slowed;
    for_each_unit(context.system, [&](const std::shared_ptr<unit::unit_t>& unit) {
        if (!of_group(*unit, phase.group) || unit_ai_get(*unit).done) return;
        // Enemies that never step are left out of the announcement, but valets are not: for them
        // the bit only matters in pass_candidates.
        if (!is_valet_group(phase.group) && never_steps(*unit)) return;
        if (extra_group && !split_by_speed(slowed, unit)) return;
        collected.push_back(unit);
    });
    // An own reference keeps the last actor alive while the upkeep of all collected units runs.
    const std::shared_ptr<unit::unit_t> partner = context.last_actor;
    const std::int32_t stage = extra_group ? 2 : 1;
    for (const auto& unit : collected)
        announce_unit_round(context.acts, *unit, partner.get(), stage, !valets_only_pass);
    const bool world = context.system.floor_state.stw != nullptr;
    for (const auto& unit : slowed)
        settle_slowed_unit(context.acts, *unit, enemy_side(*unit) != 0 && world);
}

// Gathers the units that may still step in this pass. The list is built anew for every repetition,
// so a unit that has acted drops out and the repetition runs dry. It holds weak references because
// an earlier candidate's step may remove a later one.
std::vector<std::weak_ptr<unit::unit_t>> pass_candidates(phase_context_t& context,
                                                         std::int32_t group) {
    std::vector<std::weak_ptr<unit::unit_t>> candidates;
    candidates.reserve(context.system.units.size());
    for_each_unit(context.system, [&](const std::shared_ptr<unit::unit_t>& unit) {
        if (!of_group(*unit, group) || never_steps(*unit)) return;
        if (!is_player(*unit)) {
            const ai_t& ai = unit_ai_get(*unit);
            // When the turn runs without a command, a skill or a move made earlier is enough to
            // keep the unit out, even if acted_set does not hold it.
            if (context.no_command && (ai.skill_used || ai.moved)) return;
            // A finished enemy is out, while a finished valet may still be a candidate.
            if (ai.done && enemy_side(*unit) != 0) return;
        }
        // A negative turn toggle keeps a slowed unit out of the passes; the
        // read clears a toggle whose slowing has ended.
        if (!is_companion(*unit) && unit->turn_toggle() < 0) return;
        if (context.acted_set.contains(unit->id())) return;
        candidates.push_back(unit);
    });
    return candidates;
}

// The trigger queue's units step first, skills only, taken from its front
// (ids a step adds are taken too); then the queue goes.
void run_trigger_queue(phase_context_t& context) {
    auto& queue = context.system.trigger_queue;
    while (queue && !queue->empty()) {
        const std::uint32_t id = queue->front();
        // The id leaves the queue before it is looked up, so an unknown id or a unit without the
        // trigger bit is dropped and cannot hold up the loop.
        queue->pop_front();
        const auto found = context.system.units.find(id);
        if (found == context.system.units.end()) continue;
        auto unit = std::dynamic_pointer_cast<unit::npc_unit_t>(found->second);
        if (!unit || (unit->base_record().flags69() & kTriggeredBit) == 0) continue;
        run_npc_step(context, unit, 0, 1, true, false);
    }
    queue.reset();
}

// Runs the reactions the pass provoked, in the order they were queued. An entry is taken off
// before it runs, so entries appended meanwhile are reached by the same loop, and one whose user
// or target is gone is dropped.
void run_pass_reactions(phase_context_t& context, std::int32_t group) {
    auto& queue = context.system.reaction_queue;
    while (!queue.empty()) {
        std::unique_ptr<reaction_t> entry = std::move(queue.front());
        queue.pop_front();
        const auto user = entry->user.lock();
        if (!user || !entry->target.lock()) continue;
        run_reaction(context.acts, *entry, false);
        const bool valet_against_enemies = is_companion(*user) && !is_valet_group(group);
        const bool enemy_against_valets = enemy_side(*user) != 0 && is_valet_group(group);
        // Reacting during the other side's pass clears the user's extra_action mark, which
        // grant_extra_actions tests before it grants. An enemy reacting to valets also sets
        // reaction_ran, which the next companion step receives as after_reaction.
        if (valet_against_enemies || enemy_against_valets) unit_ai_get(*user).extra_action = false;
        if (enemy_against_valets) context.reaction_ran = true;
    }
}

// One pass over the candidates; whether anything happened.
bool run_pass(phase_context_t& context, const phase_t& phase) {
    std::vector<std::weak_ptr<unit::unit_t>> candidates = pass_candidates(context, phase.group);
    if (candidates.size() > 1) order_candidates(context, phase.group, candidates);
    // Both sizes are baselines: the pass reports progress when either has grown by its end. An
    // actor that left no orders still counts through acted_set.
    const std::size_t acts_at_start = context.acts.size();
    const std::size_t acted_at_start = context.acted_set.size();
    // Entries from before the pass are dropped, so run_pass_reactions works only on what these
    // candidates provoke.
    context.system.reaction_queue.clear();
    for (const auto& weak : candidates) {
        const auto unit = weak.lock();
        if (!unit) continue;
        // A candidate gets two tries at most, as the second answer is not examined for another.
        // Answer 1 earns the same step again if a repeat effect matches the action; answer 2 earns
        // step 2 with skills off. Either needs at least 1 HP left.
        try_t tried = try_npc_step(context, phase, acts_at_start, unit, phase.step, true);
        if (tried.result == 1 && unit->hp() >= 1.0 && context.action &&
            repeat_matches(*unit, *context.action))
            tried = try_npc_step(context, phase, acts_at_start, unit, phase.step, true);
        else if (tried.result == 2 && unit->hp() >= 1.0)
            tried = try_npc_step(context, phase, acts_at_start, unit, 2, false);
        // One visible action ends the pass, since it may have changed who is eligible and in what
        // order; the repetition picks and sorts afresh. Steps that append nothing let the next
        // candidate try.
        if (tried.grew || context.stop) break;
    }
    run_pass_reactions(context, phase.group);
    // A trigger queue created during the pass counts as progress, because run_phases drains it
    // before the repetition.
    return context.system.trigger_queue != nullptr || context.acts.size() > acts_at_start ||
           context.acted_set.size() > acted_at_start;
}

// The comparison of two valet candidates: -1 first before second, 1 after,
// 0 keep their order.
class valet_order_t {
public:
    explicit valet_order_t(phase_context_t& context) : context_(context) {}
    // Unless both units are companions their order stays. Sharing a cell outweighs the party
    // order, so a sharer without a stored key still goes before a lone unit that has one.
    int operator()(const unit::unit_t& a, const unit::unit_t& b) {
        if (!is_companion(a) || !is_companion(b)) return 0;
        const bool shared_a = shares_cell(a), shared_b = shares_cell(b);
        if (shared_a != shared_b) return shared_a ? -1 : 1;
        const auto key_a = key(a), key_b = key(b);
        if (key_a != key_b) return key_a < key_b ? -1 : 1;
        return 0;
    }

private:
    // Whether another listening unit has the same origin cell; the acting unit does not count. The
    // answer is kept per id, as the sort asks about one unit repeatedly and no unit moves
    // meanwhile.
    bool shares_cell(const unit::unit_t& unit) {
        const auto cached = shared_.find(unit.id());
        if (cached != shared_.end()) return cached->second;
        const bool shares = event_broadcast(context_.system.listeners, [&](unit::object_t& object) {
            const auto* other = dynamic_cast<const unit::unit_t*>(&object);
            return other != nullptr && other != &unit && other != context_.acting.get() &&
                   other->area().x0 == unit.area().x0 && other->area().y0 == unit.area().y0;
        });
        shared_.emplace(unit.id(), shares);
        return shares;
    }
    // The party order: the party member, then the valets by their stored
    // key (flagged keys after unflagged), unordered ones last.
    std::pair<int, listener_key_t> key(const unit::unit_t& unit) const {
        if (is_player(unit)) return {0, {}};
        const auto found = context_.system.listener_keys.find(unit.id());
        if (found == context_.system.listener_keys.end()) return {2, {}};
        return {1, found->second};
    }

    phase_context_t& context_;
    std::map<std::uint32_t, bool> shared_;
};

// The comparison of two enemy candidates, in the same form.
class enemy_order_t {
public:
    explicit enemy_order_t(phase_context_t& context) : context_(context) {}
    // The tests run from strongest to weakest, and the first difference decides. Boss flag and
    // size apply at any distance; the rest compares only touching units, so distant ones of equal
    // size keep their order.
    int operator()(const unit::unit_t& a, const unit::unit_t& b) {
        const std::uint32_t side_a = enemy_side(a), side_b = enemy_side(b);
        // With sides 3 and 2 the first unit leads, its lowest bit being set; with 3 and 1 the flag
        // is equal and size decides.
        if (side_a != 0 && side_b != 0 && (side_a & 1u) != (side_b & 1u))
            return (side_a & 1u) != 0 ? -1 : 1;
        const std::int32_t size_a = a.base_record().size(), size_b = b.base_record().size();
        if (size_a != size_b) return size_a < size_b ? -1 : 1;
        if (!rects_adjacent(area_rect(a), area_rect(b))) return 0;
        const std::int32_t room_a = room_of(a), room_b = room_of(b);
        const unit::unit_t* acting = context_.acting.get();
        // A negative room number means no room, so two units outside rooms never pass as sharing
        // one. In the acting unit's own room, those able to land a basic attack go first.
        if (acting != nullptr && room_a >= 0 && room_a == room_b && room_a == room_of(*acting)) {
            const bool hit_a = can_hit(a), hit_b = can_hit(b);
            if (hit_a != hit_b) return hit_a ? -1 : 1;
            return 0;
        }
        // Outside rooms, units in file are ordered front to back. Only directions 0, 2, 4 and 6
        // qualify; the test for zero or more is needed because a negative even number also leaves
        // remainder 0.
        if (room_a < 0 && room_b < 0 && a.direction() == b.direction() && a.direction() % 2 == 0 &&
            a.direction() >= 0) {
            const std::int64_t ahead_a = ahead(a), ahead_b = ahead(b);
            if (ahead_a != ahead_b) return ahead_a > ahead_b ? -1 : 1;
            return 0;
        }
        // The sizes are equal by now, so testing one covers both. A tie in distance to the acting
        // unit falls to the distance to the nearest other unit.
        if (size_a == 1 && acting != nullptr) {
            const std::int64_t near_a = to_acting(a), near_b = to_acting(b);
            if (near_a != near_b) return near_a < near_b ? -1 : 1;
            distance_pair_t pair{&a, kNoDistance, &b, kNoDistance};
            nearest_other_distances(context_.system, pair);
            if (pair.a_min != pair.b_min) return pair.a_min < pair.b_min ? -1 : 1;
        }
        return 0;
    }

private:
    // Looks up the unit's origin cell alone; -1 when there is no floor layout.
    std::int32_t room_of(const unit::unit_t& unit) const {
        const stratum::implement_t* layout = context_.system.floor_holder().layout();
        if (layout == nullptr) return -1;
        return stratum::occupant_at(*layout, {unit.area().x0, unit.area().y0});
    }
    bool can_hit(const unit::unit_t& unit) {
        const auto cached = hits_.find(unit.id());
        if (cached != hits_.end()) return cached->second;
        const bool hits = can_hit_any_with_basic_attack(context_.system, unit);
        hits_.emplace(unit.id(), hits);
        return hits;
    }
    // How far ahead the unit stands along its orthogonal facing.
    static std::int64_t ahead(const unit::unit_t& unit) {
        switch (unit.direction()) {
            case 0:
                return -std::int64_t{unit.area().y0};
            case 2:
                return unit.area().x0;
            case 4:
                return unit.area().y0;
            default:
                return -std::int64_t{unit.area().x0};
        }
    }
    // The squared distance is enough for comparing: offsets 3 and 4 give 25. The caller has to
    // make sure there is an acting unit; 64 bits keep the squares from overflowing.
    std::int64_t to_acting(const unit::unit_t& unit) const {
        const std::int64_t dx = std::int64_t{unit.area().x0} - context_.acting->area().x0;
        const std::int64_t dy = std::int64_t{unit.area().y0} - context_.acting->area().y0;
        return dx * dx + dy * dy;
    }

    phase_context_t& context_;
    std::map<std::uint32_t, bool> hits_;
};

// An insertion sort that never leaves the list, whatever `order` answers
// (it need not be transitive); gone units go last.
template <typename Order>
void sort_candidates(std::vector<std::weak_ptr<unit::unit_t>>& list, Order& order) {
    // Only a definite "first" swaps neighbours, so ties keep their map order. A gone unit never
    // precedes anything, and a living one always precedes a gone one.
    const auto before = [&](const std::weak_ptr<unit::unit_t>& a,
                            const std::weak_ptr<unit::unit_t>& b) {
        const auto locked_a = a.lock(), locked_b = b.lock();
        if (!locked_a || !locked_b) return locked_a != nullptr;
        return order(*locked_a, *locked_b) < 0;
    };
    for (std::size_t i = 1; i < list.size(); ++i)
        for (std::size_t j = i; j > 0 && before(list[j], list[j - 1]); --j)
            std::swap(list[j], list[j - 1]);
}

}  // namespace

void set_npc_step_for_testing(npc_step_fn step) {
    g_npc_step = step;
}

// Grows with the number of units: 10 units allow 48 repetitions, thus 49 runs of one pass with the
// first.
std::size_t phase_repeat_cap(const system_t& system) {
    return 4 * system.units.size() + 8;
}

void scan_player_view(system_t& system, act::act_list_t& acts, const action_slot_t& action) {
    const auto player = active_player(system);
    if (!player) return;
    const unit::sight_t sight = player->sight_radius();
    // With an action in hand the view changes become its suborders and play as part of it;
    // otherwise they go to the turn's act list as orders of their own.
    if (action) {
        view_suborder_sink_t sink(*action, /*instant=*/false);
        scan_view(*player, cell_index(*player), sight, /*refresh=*/true, sink);
    } else {
        view_order_sink_t sink(acts, /*instant=*/false);
        scan_view(*player, cell_index(*player), sight, /*refresh=*/true, sink);
    }
}

bool split_by_speed(std::vector<std::shared_ptr<unit::unit_t>>& slowed,
                    const std::shared_ptr<unit::unit_t>& unit) {
    const std::int32_t speed = unit->alt_speed_state();
    // A slowed unit is listed as a side effect and still answered with false; speed 0 gives false
    // without being listed.
    if (speed < 0) slowed.push_back(unit);
    return speed > 0;
}

void order_candidates(phase_context_t& context, std::int32_t group,
                      std::vector<std::weak_ptr<unit::unit_t>>& candidates) {
    if (is_valet_group(group)) {
        valet_order_t order(context);
        sort_candidates(candidates, order);
    } else {
        enemy_order_t order(context);
        sort_candidates(candidates, order);
    }
}

std::int32_t run_npc_step(phase_context_t& context, const std::shared_ptr<unit::unit_t>& unit,
                          std::int32_t mode, std::int32_t step, bool skills_allowed,
                          bool moves_allowed) {
    system_t& system = context.system;
    context.current_actor = unit;
    // The entered valet replaces only the current actor. The decision, the controller marks and
    // acted_set below still belong to `unit`, but last_actor will name the newcomer if the step
    // performs an action.
    if (auto entered = enter_pending_valet(context)) context.current_actor = std::move(entered);
    // Taken after the entrance and before the decision, so the comparison further down shows what
    // the decision moved.
    refresh_unit_snapshot(context.snapshot, system);

    npc_step_args_t args;
    args.mode = mode;
    args.leader = context.acting;
    args.step = step;
    args.skills_allowed = skills_allowed;
    args.moves_allowed = moves_allowed;
    args.after_reaction = context.reaction_ran && is_companion(*unit);
    const std::int32_t result = npc_step(context.acts, context.action, unit, args);

    // An answer of 0 leaves all marks alone, so the unit stays a candidate and reaction_ran waits
    // for the next step that does something.
    if (result != 0) {
        context.reaction_ran = false;
        ai_t& ai = unit_ai_get(*unit);
        if (result > 0) {
            context.last_actor = context.current_actor;
            context.command_performed = true;
            ai.skill_used = true;
        } else {
            ai.moved = true;
            ai.third_round = true;
        }
        ai.struck_by = 0;
        context.acted_set.insert(unit->id());
    }

    const moved_units_t moved = moved_units(context.snapshot, system);
    bool party_moved = false;
    if (!moved.moved.empty()) {
        for (const auto& [mover, cell] : moved.moved)
            if (is_player(*mover)) party_moved = true;
        const std::int32_t answer =
            context.action ? update_moved_units_view_batched(*context.action, moved.moved, false)
                           : update_moved_units_view(context.acts, moved.moved, false);
        // -1 leaves a player scan owed and 1 cancels it. The debt lives in the context, so it may
        // be paid by a later unit's step: only a positive result triggers the scan.
        if (answer == -1) context.view_scan_mark = -1;
        if (answer == 1) context.view_scan_mark = 0;
    }
    if (result > 0 && context.view_scan_mark == -1) {
        scan_player_view(system, context.acts, context.action);
        context.view_scan_mark = 0;
    }
    if (party_moved) {
        const auto player = active_player(system);
        // A trap is looked for only when the player's cell differs from the one last checked, so
        // being moved without a change of cell does not stop the phases.
        if (player && cell_index(*player) != system.last_checked_cell &&
            trap_under_player(system, *player))
            context.stop = true;
    }
    return result;
}

// `at` advances only when a pass changed nothing or hit the cap, so one entry may run many times.
// The trigger queue is emptied before every run, repetitions included, and results and the stop
// flag are checked right after it.
void run_phases(phase_context_t& context, std::span<const phase_t> schedule) {
    system_t& system = context.system;
    bool skip_group_1 = false;
    std::size_t repeats = 0;
    for (std::size_t at = 0; at < schedule.size();) {
        const phase_t& phase = schedule[at];
        if (skip_group_1 && phase.group == 1) {
            ++at;
            continue;
        }
        if (context.reaction_ran && phase.group >= 2) context.reaction_ran = false;
        run_trigger_queue(context);
        if (result_recorded() || context.stop) return;
        if (phase.step == 4) {
            // A grant leaves an announcement pending for the side's next pass. Without one, the
            // valets' extra passes {2, 1} and {3, 1} are skipped and the enemies begin at {1, 2};
            // for the enemies nothing follows, so the schedule ends.
            if (grant_extra_actions(context, phase.group)) {
                system.extra_pending[phase.group == 1 ? 0 : 1] = true;
            } else if (phase.group == 1) {
                skip_group_1 = true;
            } else {
                return;
            }
            ++at;
            repeats = 0;
            continue;
        }
        bool& pending = system.extra_pending[is_valet_group(phase.group) ? 0 : 1];
        // Cleared before announcing, so repetitions of the pass do not announce the round again.
        if (pending) {
            pending = false;
            announce_round(context, phase);
        }
        const bool again = run_pass(context, phase);
        if (context.stop) return;
        if (again && ++repeats <= phase_repeat_cap(system)) continue;
        if (again) {
            LOG::get_logstream() << "battle/btLogic: the phase pass (" << phase.step << ", "
                                 << phase.group << ") repeated " << phase_repeat_cap(system)
                                 << " times; going on" << log_endl;
        }
        ++at;
        repeats = 0;
    }
}

}  // namespace vessik::battle::logic
