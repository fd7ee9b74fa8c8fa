// The warp and oust actions (see the header).
#include "battle/actions/warp_actions.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "battle/actions/hug_follow.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/damage/attack_reading.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_services.h"
#include "battle/logic/logic_upkeep_entries.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/registry_visits.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

constexpr std::int32_t kGateSubtype = 2;   // btUnit offset 20 of the warp gate
constexpr std::int32_t kWarpTrapKind = 4;  // btUnit offset 12 of a warp trap
// Values of p1 that choose the list of candidates in destination; with another value the list
// stays empty and a free cell near the unit is drawn.
constexpr std::int32_t kToGate = 1;
constexpr std::int32_t kToTraps = 2;
constexpr std::int32_t kCuedVariant = 1;
constexpr std::uint32_t kForcedWarpCue = 13;
// The user's own lines by variant, while byte 85 bit 1 of the effect is clear.
constexpr std::int32_t kUserLineA = 150;  // variant 2
constexpr std::int32_t kUserLineB = 214;  // variant 3
constexpr std::int32_t kRankedLine = 131;
constexpr std::int32_t kPlainLine = 132;
constexpr std::uint8_t kGenericLinesBit = 0x02;  // effect byte 85
constexpr std::int32_t kOustedOtherSideText = 136;
constexpr std::int32_t kOustedText = 137;
constexpr std::uint8_t kOustableBit = 0x40;           // condition byte 50
constexpr std::uint8_t kCompanionOustableBit = 0x04;  // condition byte 50
constexpr std::uint32_t kCompanionSide = 0x02;
// The two answers of the evaluate functions at the end; the smaller number marks the useful
// target.
constexpr std::int32_t kUseful = 0;
constexpr std::int32_t kNotUseful = 2;
// Conditions on a registered unit that make a party warp of a foe pointless.
constexpr std::int32_t kAnchorConditionA = 0x24000012;
constexpr std::int32_t kAnchorConditionB = 0x24000021;
constexpr std::uint8_t kPlayerAlarmBit = 0x80;  // condition byte 51

// The low corner of the area stands for the whole unit, also when it covers several cells.
point_t cell_of(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0};
}

void put(unit::unit_t& mover, point_t cell) {
    // The extent is carried over to the new corner: an area from 4,4 to 6,6 put on 10,3 becomes
    // 10,3 to 12,5. The direction stays as it was.
    const unit::area_t& a = mover.area();
    mover.place({cell.x, cell.y, cell.x + (a.x1 - a.x0), cell.y + (a.y1 - a.y0)},
                mover.direction());
}

bool accepts(const system_t& system, const unit::unit_t& unit, point_t cell) {
    return can_place(system, cell, unit.current_record().id(), unit.size(), 1, false, 0);
}

// The cell distance of the unit from a cell: Chebyshev for a single cell,
// the rectangle distance for a larger unit.
std::int32_t distance_to(const unit::unit_t& unit, point_t cell) {
    // From 2,3 to 7,5 the distance is max(5, 2) = 5, so diagonal steps count as one.
    if (unit.size() <= 1) {
        const point_t at = cell_of(unit);
        return std::max(std::abs(at.x - cell.x), std::abs(at.y - cell.y));
    }
    return point_rect_distance(cell, area_rect(unit));
}

// The floor's warp gate: its first trap of the gate subtype whose count has
// not run out.
std::vector<point_t> gate_cells(system_t& system) {
    // The search ends at the first match, so the result holds one cell or none, and destination
    // does not need the far bands for a gate.
    for (const auto& [cell, object] : system.lowers) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
        if (trap != nullptr && trap->rem != 0 && trap->current_record() &&
            trap->current_record().subtype() == kGateSubtype)
            return {stratum::grid_from_index(cell)};
    }
    return {};
}

// Collects each trap of the kind, without looking at its remaining count as gate_cells does.
std::vector<point_t> warp_trap_cells(system_t& system) {
    std::vector<point_t> cells;
    for (const auto& [cell, object] : system.lowers) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
        if (trap != nullptr && trap->current_record() &&
            trap->current_record().kind() == kWarpTrapKind)
            cells.push_back(stratum::grid_from_index(cell));
    }
    return cells;
}

// Far candidates first: those beyond 6 cells when there are any, else those
// beyond 3, else all.
std::vector<point_t> farthest_band(const unit::unit_t& unit, const std::vector<point_t>& cells) {
    // The comparison is strict. Distances 2, 5 and 8 keep the 8 alone; 2 and 5 find nothing beyond
    // 6 and keep the 5; 2 and 3 fall through both bands and keep both.
    for (const std::int32_t band : {6, 3}) {
        std::vector<point_t> kept;
        for (const point_t cell : cells)
            if (distance_to(unit, cell) > band) kept.push_back(cell);
        if (!kept.empty()) return kept;
    }
    return cells;
}

// Lifts a party unit's held unit off the grid while it lives, so that the
// held unit does not stand in the way of its own holder's test.
class lift_held_t {
public:
    explicit lift_held_t(const unit::unit_t& holder) {
        if (side_flags(holder) == 0) return;
        held_ = unit::hug_held(holder.own_hug());
        if (!held_) return;
        // The cell must be saved before the move, because put overwrites the area it is read from.
        saved_ = cell_of(*held_);
        put(*held_, {-1, -1});
    }
    // A copy would put the held unit back a second time, possibly after it had moved on, so
    // copying is ruled out.
    lift_held_t(const lift_held_t&) = delete;
    lift_held_t& operator=(const lift_held_t&) = delete;
    // Puts the held unit back on its old cell however the scope ends; the placement test has to be
    // finished by then.
    ~lift_held_t() {
        if (held_) put(*held_, saved_);
    }

private:
    std::shared_ptr<unit::unit_t> held_;
    point_t saved_{};
};

// Orders by row, then by column, so equal cells end up next to each other for std::unique.
bool point_less(point_t a, point_t b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// The cells around the candidates (each within `ring` cells, candidates in
// order) that take the unit, sorted and distinct; `own_seen` tells whether
// the unit's own cell was among those looked at.
std::vector<point_t> ring_cells(const system_t& system, const unit::unit_t& unit,
                                const std::vector<point_t>& candidates, std::int32_t ring,
                                bool& own_seen) {
    std::vector<point_t> found;
    const point_t own = cell_of(unit);
    // Ring 1 looks at 9 cells around each centre and ring 3 at 49, the centre included. Squares of
    // neighbouring candidates overlap, so one cell may be found more than once.
    for (const point_t centre : candidates)
        for (std::int32_t y = centre.y - ring; y <= centre.y + ring; ++y)
            for (std::int32_t x = centre.x - ring; x <= centre.x + ring; ++x) {
                // Noted before the placement test, so it is set even when the own cell is refused.
                // The flag is not reset here; the caller starts it at false and keeps it over
                // several rings.
                if (point_t{x, y} == own) own_seen = true;
                if (accepts(system, unit, {x, y})) found.push_back({x, y});
            }
    // Sorting has to come first, as std::unique drops adjacent duplicates alone. Without this step
    // a cell shared by two squares would be drawn more often than others.
    std::sort(found.begin(), found.end(), point_less);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// A free cell for the unit within `area`, drawn on the battle's placement
// engine; none when no cell of the area takes it.
std::optional<point_t> pick_free_cell(system_t& system, const unit::unit_t& unit,
                                      const rect_t& area) {
    // The upper bounds of the area are exclusive: x0 = 7 and x1 = 14 test the columns 7 to 13.
    std::vector<point_t> free;
    for (std::int32_t y = area.y0; y < area.y1; ++y)
        for (std::int32_t x = area.x0; x < area.x1; ++x)
            if (accepts(system, unit, {x, y})) free.push_back({x, y});
    // Returning early keeps the upper bound of the draw, size - 1, from becoming -1.
    if (free.empty()) return std::nullopt;
    return free[std::size_t(Xorshift::pick(system.rlocate, 0, std::int32_t(free.size()) - 1))];
}

void log_named(act::action_t& act, std::int32_t text, const unit::unit_t& named) {
    data::text_builder_t line = data::text_table().plain(text);
    unit::append_colored_name(line, named);
    push_show_log<0>(act, line.to_text());
}

// A unit without a condition table holds none, and entries whose condition record is empty are
// passed over.
bool holds_any(const unit::unit_t& unit, std::uint8_t byte51_bit) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr) return false;
    return std::any_of(table->begin(), table->end(), [byte51_bit](const auto& entry) {
        return entry.second.condition && (entry.second.condition.flags() & byte51_bit) != 0;
    });
}

// Bit 0x40 is required for each user, and a companion also needs bit 0x04. Flags of 0x40 therefore
// pass for a foe or the player but not for a companion; 0x44 passes for both.
bool oustable_for(const info::conditioninf_t& condition, const unit::unit_t& user) {
    if (!condition) return false;
    const std::uint8_t flags = condition.flags50();
    if ((flags & kOustableBit) == 0) return false;
    return (side_flags(user) & kCompanionSide) == 0 || (flags & kCompanionOustableBit) != 0;
}

}  // namespace

// With an act the release is reported through it; without one the hug condition is taken off
// directly. The result tells whether there was a holder at all, which warp_participant uses to
// choose the side to release.
bool end_hug(act::action_t* act, const std::shared_ptr<unit::unit_t>& holder) {
    if (!holder) return false;
    if (act != nullptr)
        report_hold_release_so(*act, *holder);
    else
        holder->remove_condition(kHugCondition);
    return true;
}

void warp_participant(action_t& action, act::subject_t& subject, participant_t& target,
                      point_t destination) {
    unit::unit_t& unit = *target.unit;
    // A unit held by another is freed through its holder. The unit's own hug is ended here only
    // when nobody holds it, since end_hug answers true for an existing holder and stops the test.
    if (!end_hug(action.act, unit.hugged_by()) && unit.own_hug())
        end_hug(action.act, target.unit_ref);
    if (cell_of(unit) == destination) {
        // The player set down on its own cell again has the floor under it
        // checked anew.
        if (side_flags(unit) != 0 && dynamic_cast<unit::player_unit_t*>(&unit) != nullptr &&
            action.system != nullptr)
            action.system->last_checked_cell = -1;
    } else {
        put(unit, destination);
    }
    // The home area is read after the move, so it describes the new place and not the one the unit
    // left.
    subject.home = area_rect(unit);
    note_changed_unit(unit);
    // Without an act the move itself stands; what follows records it for display and needs the
    // act.
    if (action.act == nullptr) return;
    follow_hug_in_act(*action.act, unit);
    if (rank_flags(unit) != 0) {
        auto marker = std::make_unique<act::hide_marker_t>();
        marker->unit = unit.id();
        // The marker shares ownership of the unit, so the unit stays alive as long as the marker
        // does.
        marker->watched = target.unit_ref;
        action.act->suborders.push_back(std::move(marker));
    }
    if (action.use != nullptr && action.use->keep_a != nullptr &&
        action.effect.param(0) == kCuedVariant)
        subject.voices.push_back(kForcedWarpCue);
}

bool warp_t::global_before_compute(target_list_t& targets) {
    // One target with side flags is enough to bring in the player and the registered units with HP
    // of at least 1.0. Targets that were already chosen stay in the list.
    const bool party_target = std::any_of(targets.begin(), targets.end(), [](const auto& target) {
        return side_flags(*target->unit) != 0;
    });
    if (party_target && system != nullptr) {
        // Order index: the player 1, the registered units from 2 on.
        std::map<const unit::unit_t*, std::int32_t> order;
        std::vector<std::shared_ptr<unit::unit_t>> joining;
        const auto player = active_player(*system);
        if (player && player->hp() >= 1.0) {
            order.emplace(player.get(), 1);
            joining.push_back(player);
        }
        std::vector<std::shared_ptr<unit::unit_t>> registered;
        collect_live_units(*system, registered);
        std::int32_t next = 2;
        for (const auto& unit : registered) {
            // Numbers are given to fallen units as well, so gaps are normal: with the second
            // registered unit down, the living ones get 2 and 4. A registered player keeps index
            // 1, because emplace does not overwrite, and does not join twice.
            order.emplace(unit.get(), next++);
            if (unit->hp() >= 1.0 && unit != player) joining.push_back(unit);
        }
        bool joined = false;
        for (const auto& unit : joining)
            if (std::none_of(targets.begin(), targets.end(),
                             [&unit](const auto& target) { return target->unit == unit.get(); })) {
                targets.push_back(std::make_unique<participant_t>(unit));
                joined = true;
            }
        const auto index = [&order](const std::unique_ptr<participant_t>& target) {
            const auto found = order.find(target->unit);
            // Targets without an index sort behind the party, and the stable sort keeps their
            // order among themselves.
            return found != order.end() ? found->second : INT32_MAX;
        };
        // The order matters to follow_warped, which looks for a leader among earlier subjects.
        // When nobody joined, the list keeps the order it came in.
        if (joined)
            std::stable_sort(
                targets.begin(), targets.end(),
                [&index](const auto& a, const auto& b) { return index(a) < index(b); });
    }
    // An empty list, or one whose units are all below 1.0 HP, gives false.
    return std::any_of(targets.begin(), targets.end(),
                       [](const auto& target) { return target->unit->hp() >= 1.0; });
}

// Sets the target down beside the closest earlier subject that this action has already warped.
// False means no such leader or no cell beside it, and apply then looks for a destination of its
// own.
bool warp_t::follow_warped(act::subject_t& subject, participant_t& target) {
    if (act == nullptr || system == nullptr) return false;
    const unit::unit_t& unit = *target.unit;
    // The subject is found by address, so it must be the element in the act's list and not a copy.
    const auto own = std::find_if(act->subjects.begin(), act->subjects.end(),
                                  [&subject](const act::subject_t& s) { return &s == &subject; });
    for (auto earlier = own; earlier != act->subjects.begin();) {
        --earlier;
        // apply enters a unit here after warping it, so a subject without an entry gives no new
        // place to follow.
        if (unit_results.find(earlier->id) == unit_results.end()) continue;
        const auto found = system->units.find(earlier->id);
        const auto* leader = found != system->units.end()
                                 ? dynamic_cast<unit::unit_t*>(found->second.get())
                                 : nullptr;
        if (leader == nullptr) continue;
        const auto player = active_player(*system);
        const point_t near = player ? cell_of(*player) : stratum::kNonePoint;
        // The player's cell is passed on only when it has a valid grid index; otherwise the search
        // gets a null pointer.
        const bool near_valid = player && stratum::grid_index(near) >= 0;
        battle::placement_t placement{false, 1, unit.size(), unit.current_record().id(), system};
        const found_cell_t cell =
            find_free_neighbour_cell(cell_of(*leader), (unit.direction() + 4) % 8, placement, 1,
                                     near_valid ? &near : nullptr);
        // The search ends with the nearest leader; earlier ones are not tried when there is no
        // room beside it.
        if (!cell.found) return false;
        warp_participant(*this, subject, target, cell.cell);
        return true;
    }
    return false;
}

// Chooses in stages: the gate or trap cells that take the unit, then the rings around them, then a
// free cell near the unit, and its own cell when nothing else is left. It moves nothing for good;
// apply hands the result to warp_participant.
point_t warp_t::destination(participant_t& target) {
    const unit::unit_t& unit = *target.unit;
    const point_t own = cell_of(unit);
    const std::int32_t mode = effect.param(1);
    const std::vector<point_t> all = mode == kToGate    ? gate_cells(*system)
                                     : mode == kToTraps ? warp_trap_cells(*system)
                                                        : std::vector<point_t>{};
    // Bands make sense from two cells on; a single gate or trap is kept however close it is.
    std::vector<point_t> candidates = all.size() >= 2 ? farthest_band(unit, all) : all;
    {
        const lift_held_t lifted(unit);
        // The unit's own cell stays a candidate without a test, since the unit itself may be what
        // occupies it.
        std::erase_if(candidates,
                      [&](point_t cell) { return cell != own && !accepts(*system, unit, cell); });
    }
    if (candidates.empty() && !all.empty()) {
        bool own_seen = false;
        // The rings go around the full list, not just the far band, and widen from 1 to 3 until
        // one yields a cell. The own cell is the last choice and needs to lie inside a ring that
        // was looked at.
        for (std::int32_t ring = 1; ring <= 3 && candidates.empty(); ++ring)
            candidates = ring_cells(*system, unit, all, ring, own_seen);
        if (candidates.empty() && own_seen) candidates.push_back(own);
    }
    // A lone candidate is taken without a draw, so the warp stream does not advance.
    if (candidates.size() == 1) return candidates.front();
    if (candidates.size() > 1) {
        // The lowest bit is dropped before the remainder is taken: s = 11 with 3 candidates gives
        // 5 % 3 = 2, the last one.
        const std::uint32_t s = action_stream(kWarpStream).next();
        return candidates[(s >> 1) % candidates.size()];
    }
    // The rectangle grows by 3 on each side: 10,10 to 11,11 becomes 7,7 to 14,14, which is 7 by 7
    // cells. This draw uses the placement engine, not the warp stream.
    const rect_t area = area_rect(unit);
    if (const auto cell =
            pick_free_cell(*system, unit, {area.x0 - 3, area.y0 - 3, area.x1 + 3, area.y1 + 3}))
        return *cell;
    if (const auto cell = pick_free_cell(*system, unit, area)) return *cell;
    return own;
}

void warp_t::write_line(const participant_t& target) {
    const unit::unit_t& unit = *target.unit;
    std::int32_t text = kPlainLine;
    if (&unit == user->unit) {
        // flag_byte counts from byte 76 of the record, so byte 85 is read as index 9.
        const bool generic = (effect.flag_byte(85 - 76) & kGenericLinesBit) != 0;
        const std::int32_t variant = effect.param(0);
        if (!generic && variant == 2)
            text = kUserLineA;
        else if (!generic && variant == 3)
            text = kUserLineB;
        else
            text = rank_flags(unit) != 0 ? kRankedLine : kPlainLine;
    }
    log_named(*act, text, unit);
}

bool warp_t::apply(act::subject_t& subject, participant_t& target) {
    if (system == nullptr || target.unit->hp() < 1.0 || target.shielded) return false;
    // Following is tried first and for party units alone. destination is evaluated only when that
    // fails, so a follower makes no draw on the warp stream.
    const bool followed = side_flags(*target.unit) != 0 && follow_warped(subject, target);
    if (!followed) warp_participant(*this, subject, target, destination(target));
    // Entered once the unit stands on its new cell, so that later party targets can find it as
    // their leader.
    unit_results[target.unit->id()] = 1;
    if (act != nullptr) write_line(target);
    return true;
}

bool holds_oustable(const unit::unit_t& holder, const unit::unit_t& user) {
    const data::timed_passives_t* table = holder.conditions();
    if (table == nullptr) return false;
    return std::any_of(table->begin(), table->end(), [&user](const auto& entry) {
        return oustable_for(entry.second.condition, user);
    });
}

// The first answer is kept per unit. apply asks again, and the stored answer spares it a second
// look at a table that may have changed in between.
bool oust_t::is_hit(participant_t& target) {
    const gameid::UNIT_ID id = target.unit->id();
    if (const auto known = unit_answers.find(id); known != unit_answers.end())
        return known->second != 0;
    const bool hit = !is_object_target(*target.unit) && holds_oustable(*target.unit, *user->unit);
    unit_answers[id] = hit ? 1 : 0;
    return hit;
}

bool oust_t::apply(act::subject_t& subject, participant_t& target) {
    if (target.unit->hp() < 1.0) return false;
    if (subject.hit_result < 2 || !is_hit(target)) {
        // A result of 0 is raised to 1, while one that is already 1 or more is left alone.
        if (subject.hit_result == 0) subject.hit_result = 1;
        return false;
    }
    unit::unit_t& from = *target.unit;
    unit::unit_t& to = *user->unit;
    // A user who targets itself has nothing to take over; the loop below would otherwise insert
    // into and erase from the same table while walking it.
    if (&from == &to) return true;
    data::timed_passives_t* source = from.conditions_mutable();
    data::timed_passives_t* table = to.conditions_mutable();
    if (source == nullptr || table == nullptr) return true;

    // Both lists are taken before the move, because the new conditions and the display changes are
    // worked out by comparing before with after.
    const condition_ids_t to_before = condition_ids(to);
    const condition_ids_t from_before = condition_ids(from);
    bool moved = false;
    for (auto entry = source->begin(); entry != source->end();) {
        // The test is made for the user who receives the condition, as in holds_oustable, so a
        // companion leaves behind what it may not take.
        if (!oustable_for(entry->second.condition, to)) {
            ++entry;
            continue;
        }
        table->emplace(entry->first, entry->second);
        // erase returns the entry after the removed one, so the iterator is advanced by hand only
        // for entries that stay.
        entry = source->erase(entry);
        moved = true;
    }
    if (!moved) return true;
    // The tables were edited directly, so both units must drop their cached values before anything
    // reads them again.
    to.invalidate_caches();
    from.invalidate_caches();

    const condition_ids_t to_after = condition_ids(to);
    quiet_set_t noted;
    for (const std::int32_t id : to_after) {
        // The search relies on the list being sorted. With 5 and 9 before and 5, 7 and 9 after, 7
        // alone gets a line.
        if (std::binary_search(to_before.begin(), to_before.end(), id)) continue;
        const auto& name = data::text_table().get(1, id);
        if (name.empty()) continue;
        if (act != nullptr) {
            data::text_builder_t line =
                data::text_table().plain(side_flags(to) == 0 ? kOustedOtherSideText : kOustedText);
            // The line names the unit that lost the condition, while the choice of text depends on
            // the side of the user who took it.
            unit::append_colored_name(line, from);
            line.set_text(data::kSlotText, name);
            push_show_log<0>(*act, line.to_text());
        }
        // Ids named here go to both change reports below. A condition without a name is skipped
        // earlier and stays out of the set.
        noted.insert(id);
    }
    user->conditions_changed = 1;
    target.conditions_changed = 1;
    if (act != nullptr) {
        emit_condition_change_so(*act, to, to_before, to_after, noted, 0, 0);
        emit_condition_change_so(*act, from, from_before, condition_ids(from), noted, 0, 0);
    }
    return true;
}

std::int32_t warp_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    if (is_object_target(candidate)) return kNotUseful;
    system_t* system = user.system();
    const auto player =
        system != nullptr ? active_player(*system) : std::shared_ptr<unit::player_unit_t>();
    // The sides differ. A foe finds warping a party unit useful at once, while a party unit that
    // would warp a foe goes through the checks that follow.
    if ((side_flags(user) == 0) != (side_flags(candidate) == 0)) {
        if (side_flags(user) == 0) return kUseful;
        std::vector<unit::unit_t*> registered;
        if (system != nullptr) collect_live_units(*system, registered);
        if (std::any_of(registered.begin(), registered.end(), [](const unit::unit_t* unit) {
                return unit->has_passive_id(kAnchorConditionA) ||
                       unit->has_passive_id(kAnchorConditionB);
            }))
            return kNotUseful;
        // A player in danger, or no player at all, makes warping the foe useful before the
        // player's conditions are looked at.
        if (!player || player->is_in_danger()) return kUseful;
        return holds_any(*player, kPlayerAlarmBit) ? kNotUseful : kUseful;
    }
    // From here on both are on the same side, and the warp serves as an escape for a candidate in
    // danger.
    if (candidate.is_in_danger()) return kUseful;
    // Between companions the player's danger counts too, as global_before_compute brings the
    // living player along when a party unit is the target.
    if ((side_flags(user) & kCompanionSide) != 0 && (side_flags(candidate) & kCompanionSide) != 0 &&
        player && player->is_in_danger())
        return kUseful;
    return kNotUseful;
}

std::int32_t oust_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    // Applies the same two tests as oust_t::is_hit but stores nothing, so it can be asked for a
    // candidate without fixing the later answer.
    return !is_object_target(candidate) && holds_oustable(candidate, user) ? kUseful : kNotUseful;
}

}  // namespace vessik::battle::logic
