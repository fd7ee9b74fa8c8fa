// Companions called by effects and sent away for them (see the header).
#include "battle/actions/valet_summons.h"

#include <algorithm>
#include <utility>

#include "battle/actions/valet_entry.h"
#include "battle/acts/act_action.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_hug.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/record_touches.h"
#include "battle/resolver/use_context.h"
#include "battle/units/companion_line.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "battle/units/valet_unit.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

constexpr std::uint32_t kPlayerBit = 0x01;
constexpr info::passive kStandInPassive = 131;
constexpr info::passive kDpBoundPassive = 134;
constexpr std::int32_t kHug = 0x24000007;
constexpr std::int32_t kReturnCondition = 0x2400002B;
constexpr std::int32_t kLeavesText = 233;
constexpr std::int32_t kRefusedText = 236;
constexpr std::int32_t kSummonedSide = 3;
// s24: the companions' draws.
constexpr std::size_t kValetStream = 24;
// The effect's integers 1 to 3.
constexpr std::uint32_t kValetParam = 0;
constexpr std::uint32_t kConditionParam = 1;
// Read in two ways: s_summon_t picks the mode of the entrance line by it, r_summon_t passes it on
// as the condition's turns.
constexpr std::uint32_t kThirdParam = 2;
// Integer 1 with this value asks for a weighted draw instead of naming a companion.
constexpr std::int32_t kDrawnValet = -1;

// The engine's state before its own step, for the use's draws.
Xorshift::xorshift_t<32> valet_draws() {
    auto& stream = data::dungeon_instance().change().stream(kValetStream);
    // The caller draws from the copy, so the shared stream moves on by one step however many
    // numbers the use takes.
    const Xorshift::xorshift_t<32> copy = stream;
    stream.next();
    return copy;
}

act::subject_t& subject_of(act::action_t& order, const unit::unit_t& unit) {
    // Reuses the unit's record when the order already has one, so a hit result set earlier is seen
    // by dismiss_for_summon.
    for (act::subject_t& subject : order.subjects)
        if (subject.id == unit.id()) return subject;
    return order.subjects.emplace_back(unit);
}

stratum::point_t cell_of(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0};
}

void focus_on(act::action_t& order, const unit::unit_t& unit) {
    // The rect is stored in the order because the reference holds just its address.
    order.default_focus_rect = act::rect_of(unit);
    order.focus_rect_ref = &order.default_focus_rect;
}

// The condition of the effect's integer 2, when it names one.
info::conditioninf_t effect_condition(const info::skillinf_t& effect) {
    const std::int32_t id = effect.param(kConditionParam);
    // Id 0 gives an empty record, which callers test as a bool before adding anything.
    return id != 0 ? info::conditioninf_by_id(id) : info::conditioninf_t{};
}

// Text 236 naming the companion; the hook then answers false.
bool refuse(act::action_t& order, std::int32_t valet_id) {
    data::text_builder_t builder = data::text_table().plain(kRefusedText);
    push_show_log<5>(order, builder.set_unit_by_kind(valet_id).to_text());
    return false;
}

}  // namespace

// The returned pointers own the units, so the list can be walked while dismissal erases them from
// the system. Its order matters to s_summon_t, which takes the first member's name and cell.
std::vector<std::shared_ptr<unit::unit_t>> roster_members(system_t& system, bool living) {
    std::vector<std::shared_ptr<unit::unit_t>> members;
    for (const auto& [key, entry] : system.listeners.entries) {
        auto unit = std::dynamic_pointer_cast<unit::unit_t>(entry.lock());
        // A listener entry can have expired or belong to a unit that is no longer on the floor;
        // both are skipped.
        if (!unit || !system.units.contains(unit->id())) continue;
        if ((unit->flags() & kPlayerBit) != 0) continue;
        if (unit->has_passive(kStandInPassive)) continue;
        if (living && unit->hp() < 1.0) continue;
        members.push_back(std::move(unit));
    }
    return members;
}

void drop_linked_passives(unit::unit_t& unit) {
    if (unit.has_passive(kDpBoundPassive)) unit.remove_condition(kReturnCondition);
}

void dismiss_for_summon(system_t& system, std::vector<std::shared_ptr<unit::unit_t>>& units,
                        act::action_t& order, bool silent) {
    for (std::shared_ptr<unit::unit_t>& entry : units) {
        if (!entry) continue;
        unit::unit_t& unit = *entry;
        act::subject_t& subject = subject_of(order, unit);
        // A unit already marked 1 in this order stays on the floor, and its entry in `units` is
        // kept.
        if (subject.hit_result == 1) continue;
        if (subject.hit_result == 0) subject.hit_result = 2;
        if (unit.in_hug()) unit.remove_condition(kHug);
        unit.clear_conditions();
        subject.carry = kSummonedSide;
        // The counter rises only when something was erased. The entry still owns the unit, so the
        // steps after this can go on using it.
        if (system.units.erase(unit.id()) != 0) ++system.unit_map_changes;
        drop_linked_passives(unit);
        if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit)) valet->release();
        unit::raise_valet_roster_counter();
        if (!silent) {
            data::text_builder_t builder = data::text_table().plain(kLeavesText);
            push_show_log<3>(order, unit::append_colored_name(builder, unit).to_text());
        }
        // May release the unit, so it comes after the log line, the last step that reads it.
        // Callers find null in the slots of dismissed members.
        entry.reset();
    }
}

bool summon_t::global_before_compute(target_list_t& targets) {
    targets.clear();
    if (system == nullptr || user == nullptr || user->unit == nullptr || use == nullptr)
        return false;
    const std::int32_t valet_id = use->value;
    // Asked before anyone is dismissed, so a refused call leaves the party as it was.
    if (quiet_floor()) return refuse(*act, valet_id);
    // False also brings in members without hit points, so they make room as well.
    std::vector<std::shared_ptr<unit::unit_t>> members = roster_members(*system, false);
    dismiss_for_summon(*system, members, *act, false);
    auto unit =
        summon_valet(*system, *act, targets, valet_id, 0, cell_of(*user->unit), 0, 0, nullptr);
    if (!unit) return false;
    focus_on(*act, *unit);
    return true;
}

bool s_summon_t::global_before_compute(target_list_t& targets) {
    targets.clear();
    if (system == nullptr || user == nullptr || user->unit == nullptr) return false;
    std::vector<std::shared_ptr<unit::unit_t>> members = roster_members(*system, false);

    // Picks out living companions that carry the call mark or passive 134. A fallen one does not
    // count, so using the effect again then calls a new companion.
    const auto called = [](const std::shared_ptr<unit::unit_t>& unit) {
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(unit.get());
        return unit->hp() >= 1.0 &&
               ((valet != nullptr && valet->call_mark()) || unit->has_passive(kDpBoundPassive));
    };
    // With a called companion present the use sends it away and summons nobody. Members that were
    // not called are dropped from the list first and so stay on the floor.
    if (std::any_of(members.begin(), members.end(), called)) {
        std::erase_if(members, [&](const auto& unit) { return !called(unit); });
        dismiss_for_summon(*system, members, *act, false);
        return true;
    }

    std::int32_t valet_id = effect.param(kValetParam);
    if (valet_id == kDrawnValet) {
        Xorshift::weighted_list_t<std::int32_t> list;
        list.entries = weighted_ids_except(effect.id(), 0);
        list.sum = sum_weights(list.entries.begin(), list.entries.end());
        // Replaces the -1, so an empty list or a failed pick ends in the return below. The stream
        // is not advanced for an empty list.
        valet_id = 0;
        if (!list.entries.empty()) {
            Xorshift::xorshift_t<32> draws = valet_draws();
            if (const std::int32_t* picked = weighted_pick_with(draws, list)) valet_id = *picked;
        }
    }
    if (valet_id == 0) return false;
    // Stands after the draw because the refusal line needs the companion's id.
    if (quiet_floor()) return refuse(*act, valet_id);

    // The first member names the entrance and lends its cell.
    std::int32_t text_id = 0;
    // Name and cell have to be read before the dismissal, which empties the entries of `members`.
    // Without members the user's cell is used, and text id 0 leads to the general entrance line.
    stratum::point_t spot = cell_of(*user->unit);
    if (!members.empty()) {
        text_id = members.front()->base_record().id();
        spot = cell_of(*members.front());
    }
    // The level is set before the companion enters, from the use's level source.
    summon_set_valet_level(valet_id, level_source(*this, *user->unit));
    // Silent, unlike the other two dismissals: the entrance line can name the member being
    // replaced.
    dismiss_for_summon(*system, members, *act, true);

    participant_t* added = nullptr;
    const std::int32_t mode = effect.param(kThirdParam) != 0 ? 2 : 1;
    auto unit =
        summon_valet(*system, *act, targets, valet_id, effect.id(), spot, mode, text_id, &added);
    if (!unit) return false;
    if (const info::conditioninf_t condition = effect_condition(effect)) {
        const condition_gain_t gain =
            unit_gain_condition(*unit, nullptr, condition, 0, kTurnsFromRecord, 0);
        // `added` points at the participant summon_valet put at the end of `targets`, so nothing
        // may be added to the list before this.
        if (added != nullptr)
            report_condition_change(*act, nullptr, *added, condition, gain.before, 0);
    }
    focus_on(*act, *unit);
    return true;
}

bool r_summon_t::global_before_compute(target_list_t& targets) {
    if (system == nullptr || user == nullptr || user->unit == nullptr) return false;
    std::vector<std::int32_t> candidates;
    // Candidates are recorded companions with flag 0 that are not alive on the floor. Unlike the
    // other two hooks, this one dismisses nobody and keeps the targets already listed.
    for (const auto& [id, record] : data::dvalet_section())
        if (record.flag == 0 && !is_unit_alive(*system, id, false)) candidates.push_back(id);
    Xorshift::xorshift_t<32> draws = valet_draws();
    shuffle_weighted(draws, candidates.begin(), candidates.end());

    const info::conditioninf_t condition = effect_condition(effect);
    data::dungeon_instance().change().valets_summoned = 1;

    const std::int32_t wanted = effect.param(kValetParam);
    const stratum::point_t cell = cell_of(*user->unit);
    std::int32_t came = 0;
    // A candidate that cannot enter is used up without being counted. With 3 wanted and 5
    // candidates, one refusal means four are tried. A wanted number of 0 or less brings nobody and
    // answers false.
    while (came < wanted && !candidates.empty()) {
        const std::int32_t id = candidates.back();
        candidates.pop_back();
        // Text mode 0 gives the general entrance line, so the 1 serves just as the spawn's mark.
        auto unit = summon_valet(*system, *act, targets, id, effect.id(), cell, 0, 1, nullptr);
        if (!unit) continue;
        if (condition)
            unit_gain_condition(*unit, nullptr, condition, 0, effect.param(kThirdParam), 0);
        ++came;
    }
    return came > 0;
}

}  // namespace vessik::battle::logic
