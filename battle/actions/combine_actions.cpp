// Combining, retreat and the reset of a computer unit's walked cells.
#include "battle/actions/combine_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/actions/hug_follow.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_condition_change.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_upkeep_entries.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/value_changes.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_creation.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/rules/timed_passives.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Decides on and carries out a unit's joining with a partner; two small separate effects end the
// battle as a retreat and reset walked cells. combine_evaluate turns the answer of can_combine
// into a verdict, while apply checks target and partner afresh, without a draw, and hands over to
// gather or merge. Both append what is shown to the act's suborders: partner steps, then the
// marker, then log lines. The controller's combine_count links the two sides: can_combine raises
// it and apply sets it to -1 on success.
constexpr std::uint8_t kObjectRecord = 0x02;  // byte 70 of the unit record
constexpr std::size_t kCombineStream = 1;
constexpr std::int32_t kCombinedText = 138;
constexpr std::int32_t kMergedText = 139;
constexpr std::int32_t kGatheredText = 167;
constexpr std::uint32_t kBossRank = 0x02;
// The chance of the combine test. A merge is a coin toss; a gather grows
// likelier with every battle turn the unit considered it: 1 - 0.5^turns.
constexpr double kMergeChance = 0.5;
constexpr double kGatherBase = 0.5;

// The record is tested before its flags are read, so a unit without a record counts as no object.
bool object_record(const unit::unit_t& unit) {
    const info::unitinf_t& record = unit.current_record();
    return record && (record.flags70() & kObjectRecord) != 0;
}

bool can_combine_rank(const unit::unit_t& unit) {
    return enemy_side_flags(unit) != 0;
}

stratum::point_t top_left(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0};
}

// A size of 0 or less is raised to 1, because area_at would otherwise build an empty area for the
// partner.
std::int32_t unit_size(const unit::unit_t& unit) {
    return std::max(unit.size(), 1);
}

// The far edges are exclusive: cell (3, 4) with size 2 gives {3, 4, 5, 6}, which covers columns 3
// and 4 and rows 4 and 5.
unit::area_t area_at(stratum::point_t cell, std::int32_t size) {
    return {cell.x, cell.y, cell.x + size, cell.y + size};
}

stratum::float_point_t centre(const unit::unit_t& unit) {
    const unit::area_t& a = unit.area();
    return stratum::grid_rect_center({a.x0, a.y0, a.x1, a.y1});
}

// The two turns of a combining partner's step: it turns to the unit it
// joins and runs onto it (keeping its facing when both share a centre).
void face_partner(act::combine_t& shown, const unit::unit_t& partner, const unit::unit_t& joined) {
    const std::int32_t towards = dir_toward(centre(partner), centre(joined));
    shown.face_first = towards < 0 ? partner.direction() : towards;
    shown.face_second = shown.face_first;
}

// A unit without a table has no conditions. The hug is left out, so a unit that only hugs or is
// hugged gives false.
bool has_other_condition(const unit::unit_t& unit) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr) return false;
    const std::vector<std::int32_t> ids = data::entry_ids(*table);
    return std::any_of(ids.begin(), ids.end(), [](std::int32_t id) { return id != kHugCondition; });
}

act::text_t combined_line(const unit::unit_t& unit, const std::string& plain) {
    data::text_builder_t line = data::text_table().plain(kCombinedText);
    unit::append_colored_name(line, unit);
    const basic_string_t<char> text(plain.c_str(), static_cast<std::int32_t>(plain.size()));
    return line.set_text(data::kSlotText, text, nullptr).to_text();
}

// The map marker shown again after the units moved or merged, with the
// map's reveal bit.
void push_marker_update(act::action_t& act) {
    auto marker = std::make_unique<act::update_marker_t>();
    marker->set_mode = false;
    marker->mode = (data::dungeon_instance().get().floor_value & kRevealsMap) != 0 ? 1 : 0;
    act.suborders.push_back(std::move(marker));
}

}  // namespace

// Takes the first match in the order of the unit map, so the list holds one unit at most. A second
// match further on is not looked at and does not turn exactly_one false.
combine_t::partners_t combine_t::find_partners(system_t& system, const unit::unit_t& unit,
                                               const info::skillinf_t& effect) {
    partners_t partners;
    const std::int32_t kind = effect.param(1);
    for (const auto& [id, object] : system.units) {
        auto candidate = std::dynamic_pointer_cast<unit::unit_t>(object);
        // The unit never partners itself: it would count twice in a merge.
        if (!candidate || candidate.get() == &unit) continue;
        // The rank test is the one the joining unit itself must pass, and a partner below 1 hit
        // point counts as dead.
        if (candidate->current_record().id() != kind || !can_combine_rank(*candidate) ||
            candidate->hp() < 1.0)
            continue;
        if (auto npc = std::dynamic_pointer_cast<unit::npc_unit_t>(candidate))
            partners.units.push_back(std::move(npc));
        // The search ends here even when the match was no computer unit; the list is then empty
        // and exactly_one stays false.
        break;
    }
    partners.exactly_one = partners.units.size() == 1;
    return partners;
}

void combine_t::end_hugs(const std::vector<std::shared_ptr<unit::unit_t>>& units) {
    for (const auto& unit : units) {
        // The ends are settled; nobody plays their orders.
        act::act_list_t unplayed;
        report_hold_release(unplayed, nullptr, *unit);
    }
}

// Not a pure query: it can advance the combine stream and the controller's turn count. A merge
// ignores the prior verdict and depends on the partner and a draw; a gather looks for no partner
// here, which is left to apply.
bool combine_t::can_combine(unit::unit_t& unit, const info::skillinf_t& effect,
                            std::int32_t prior) {
    if (!can_combine_rank(unit) || !info::find_unitinf(effect.param(2))) return false;
    if (effect.param(0) != 0) {
        if (unit.system() == nullptr) return false;
        const partners_t partners = find_partners(*unit.system(), unit, effect);
        if (!partners.exactly_one) return false;
        for (const auto& partner : partners.units) unit_ai_get(*partner);
        if (dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr) unit_ai_get(unit);
        // The stream is reached only after every check has passed, so a merge that is impossible
        // leaves its state as it was.
        return Xorshift::chance(action_stream(kCombineStream), kMergeChance);
    }
    // A prior verdict is reused before the count and the stream are touched, so asking again with
    // it changes nothing. Values other than 0 and 1 mean no.
    if (prior != 0) return prior == 1;
    if (dynamic_cast<unit::npc_unit_t*>(&unit) == nullptr) return false;
    ai_t& controller = unit_ai_get(unit);
    const std::uint32_t turn = unit.system() != nullptr ? unit.system()->turn.second_counter : 0;
    // The stored turn makes several evaluations within one battle turn count once. A negative
    // count, which apply leaves after a success, is not raised, and the cap keeps the increment
    // from overflowing.
    if (controller.combine_count >= 0 && controller.combine_turn != turn) {
        controller.combine_turn = turn;
        if (controller.combine_count < std::numeric_limits<std::int32_t>::max())
            ++controller.combine_count;
    }
    // One counted turn gives 0.5, two give 0.75 and three 0.875. Counts of 0 or less are cut off
    // to 0, since a count of -1 would make the formula 1 - 2 = -1.
    const double chance =
        controller.combine_count > 0 ? 1.0 - std::pow(kGatherBase, controller.combine_count) : 0.0;
    return Xorshift::chance(action_stream(kCombineStream), chance);
}

// The candidate plays no part: the verdict is about the user alone, so it does not depend on which
// unit is being weighed.
std::int32_t combine_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                              const info::skillinf_t& effect, std::int32_t prior) {
    return combine_t::can_combine(user, effect, prior) ? kVerdictUseful : kVerdictNeutral;
}

// All refusals up to the choice between gather and merge come before any change, so a false result
// leaves the battle as it was. The record named by p2 must exist even for a gather, which makes no
// use of it.
bool combine_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    if (subject.hit_result < 2 || unit.hp() < 1.0 || object_record(unit) ||
        !can_combine_rank(unit) || system == nullptr)
        return false;
    const info::unitinf_t merged = info::find_unitinf(effect.param(2));
    if (!merged) return false;
    const partners_t partners = find_partners(*system, unit, effect);
    if (!partners.exactly_one) return false;
    // The target must come first: gather starts at index 1 to move only partners, while merge adds
    // up and removes the whole list. These shared pointers also keep the units alive until apply
    // returns, after merge has taken them off the map.
    std::vector<std::shared_ptr<unit::unit_t>> units{target.unit_ref};
    units.insert(units.end(), partners.units.begin(), partners.units.end());
    if (effect.param(0) == 0) {
        gather(target, units, partners.units);
    } else if (!merge(target, merged, units, partners.units)) {
        return false;
    }
    // The count of -1 stops can_combine from counting further turns, which leaves a gather without
    // a prior verdict at chance 0. A failed merge returns earlier and keeps the count. The user
    // may itself have been merged away by now; the list above still holds it.
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(user->unit))
        unit_ai_get(*npc).combine_count = -1;
    return true;
}

// Works in two passes: the first moves the partners in the battle state, the second records their
// steps for display. A partner that finds no cell goes home, yet its step and the log lines are
// still pushed.
void combine_t::gather(participant_t& target,
                       const std::vector<std::shared_ptr<unit::unit_t>>& units,
                       const std::vector<std::shared_ptr<unit::npc_unit_t>>& partners) {
    unit::unit_t& unit = *target.unit;
    const stratum::point_t cell = top_left(unit);
    // Starts out as not placed, with no cell and facing -1 for the partner, beside the joined
    // unit's own cell and facing, which do not change. Only a successful placement below fills in
    // the partner's half.
    act::combine_result_t placement{
        {stratum::grid_none, stratum::grid_none}, -1, cell, unit.direction()};
    for (std::size_t at = 1; at < units.size(); ++at) {
        unit::unit_t& partner = *units[at];
        // Direction and home area must be read before the partner is parked off the map, or both
        // would describe the parking place.
        const std::int32_t d = dir_toward(centre(unit), centre(partner));
        const unit::area_t home = partner.area();
        const std::int32_t size = unit_size(partner);
        // Parked at (-100, -100) during the search so that its own old cells do not stand in its
        // way.
        partner.place(area_at({-100, -100}, size), partner.direction());
        const stratum::point_t step = stratum::dir_offset(d);
        // Two steps from the joined unit's top-left cell towards the partner: from (10, 10) with a
        // step of (1, 0) the wanted cell is (12, 10), and the test below accepts x 11 to 13 and y
        // 9 to 11.
        const stratum::point_t wanted{cell.x + 2 * step.x, cell.y + 2 * step.y};
        const placement_t kind{false, 1, size, partner.current_record().id(), system};
        const found_cell_t found =
            find_free_neighbour_cell(wanted, std::max(d, 0), kind, /*first=*/0, &wanted);
        // Only the nine cells around the wanted one count.
        const bool near = found.found && std::abs(found.cell.x - wanted.x) <= 1 &&
                          std::abs(found.cell.y - wanted.y) <= 1;
        // The saved area and the untouched facing restore the partner exactly; without this it
        // would stay parked off the map.
        if (!near) {
            partner.place(home, partner.direction());
            continue;
        }
        partner.place(area_at(found.cell, size), d);
        placement.unit_cell = found.cell;
        placement.unit_facing = d;
        note_changed_unit(partner);
    }
    // Runs after the moves, so face_partner measures from the partner's new cell. The partner is
    // the one shown moving, and the target is the unit it joins.
    for (const auto& partner : partners) {
        auto shown = std::make_unique<act::combine_t>();
        shown->unit = partner->id();
        shown->unit_value = partner->current_record().id();
        shown->partner = unit.id();
        shown->unread = unit.current_record().id();  // goes with the step, not shown
        face_partner(*shown, *partner, unit);
        shown->move_value = effect.param(3);
        // Each step owns its own copy of the placement. Its presence is what sets a gather apart
        // from a merge, whose steps carry no result.
        shown->result = std::make_unique<act::combine_result_t>(placement);
        act->suborders.push_back(std::move(shown));
    }
    push_marker_update(*act);
    if (units.size() > 1) push_show_log<0>(*act, combined_line(unit, unit.name_text()));
    push_show_log<6>(*act, unit_line(kGatheredText, unit));
}

// Creates the new unit, hands it the hit points of the parts, queues what is shown and takes the
// parts off the map last, because the orders still read their ids, records and positions.
bool combine_t::merge(participant_t& target, const info::unitinf_t& merged,
                      const std::vector<std::shared_ptr<unit::unit_t>>& units,
                      const std::vector<std::shared_ptr<unit::npc_unit_t>>& partners) {
    unit::unit_t& unit = *target.unit;
    unit_request_t request;
    request.level_mode = 0;
    request.level = unit.level();
    // Bit 2 of the rank flags has no creation flag of its own here; the
    // boss bit is handed on.
    request.boss = (enemy_side_flags(unit) & kBossRank) != 0;
    const creation_result_t made =
        create_unit(*system, merged, {unit.area().x0, unit.area().y0}, unit.direction(), request);
    // Creation is the step that can fail, so it comes before the hugs, hit points or orders are
    // touched; apply then reports false.
    if (!made.unit) return false;
    unit::enemy_unit_t& result = *made.unit;
    // Hugs end while the parts are still on the map and before their hit points are read.
    end_hugs(units);
    double sum = 0.0;
    bool conditions = false;
    for (const auto& part : units) {
        // Each part is cut to whole hit points before adding: 12.7 and 8.6 give 12 + 8 = 20, not
        // 21.
        sum += std::trunc(part->current_hp());
        conditions = conditions || has_other_condition(*part);
    }
    // The floor of 1 keeps the new unit from starting dead when the parts hold only fractions,
    // such as 0.4 and 0.9.
    result.set_hp_direct(std::max(sum, 1.0), false);
    push_show_hp(*act, result, result.hp(), result.max_hp(), result.is_in_danger() ? 1 : 0,
                 /*immediate=*/false);
    if (conditions)
        push_actor_condition_so(*act, result, result.condition_marks(), result.effect_marks(),
                                /*late=*/false);
    for (const auto& partner : partners) {
        auto shown = std::make_unique<act::combine_t>();
        shown->unit = partner->id();
        shown->unit_value = partner->current_record().id();
        shown->partner = unit.id();
        shown->unread = unit.current_record().id();  // goes with the step, not shown
        face_partner(*shown, *partner, unit);
        shown->move_value = effect.param(3);
        // Merged units end nowhere: without a result record the
        // presentation erases both actors once the merge has played.
        act->suborders.push_back(std::move(shown));
    }
    push_marker_update(*act);
    for (const auto& partner : partners)
        push_show_log<0>(*act, combined_line(unit, partner->name_text()));
    push_show_log<6>(*act, unit_line(kMergedText, result));
    for (const auto& part : units)
        if (system->units.erase(part->id()) != 0) ++system->unit_map_changes;
    return true;
}

// Works without targets and returns true in every case. A result already set is kept, and the
// result section is opened for change only when it is still -1.
bool retreat_t::global_before_compute(target_list_t& /*targets*/) {
    data::result_record_t& result = data::result_section();
    if (result.result == -1) data::sections().result.change().result = 1;
    auto token = std::make_shared<std::int32_t>(0);
    // The battle must get the token before the next line moves the local pointer into the order
    // and leaves it empty.
    if (system != nullptr) system->own(token);
    if (act != nullptr) push_discard_object<7>(*act, std::move(token));
    return true;
}

// True means that the hit counted, not that cells were reset: a unit without a computer
// controller, or a floor without a layout, passes through unchanged.
bool rev_log_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    if (subject.hit_result < 2 || unit.hp() < 1.0 || object_record(unit)) return false;
    if (dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr && system != nullptr) {
        if (const stratum::implement_t* floor = system->floor_holder().layout())
            unit_ai_get(unit).reverse_memory(*floor, top_left(unit));
    }
    return true;
}

}  // namespace vessik::battle::logic
