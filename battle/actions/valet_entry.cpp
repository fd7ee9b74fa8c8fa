// Companions entering the running battle (see the header).
#include "battle/actions/valet_entry.h"

#include <utility>

#include "battle/acts/act_factories.h"
#include "battle/acts/act_suborders.h"
#include "battle/logic/logic_hug.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/record_touches.h"
#include "battle/units/companion_line.h"
#include "battle/units/companion_placement.h"
#include "battle/units/object_names.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Brings companions into a running battle, with spawn_valet_unit as the shared core that places
// the unit and marks it as entered. enter_valet reports the arrival as separate acts in an act
// list, whereas summon_valet reports it as sub-orders of an action under way and adds the unit to
// that action's targets. enter_random_valet draws a replacement for a departed companion, hands it
// the departed one's level and then goes through enter_valet. When nobody enters, the callers get
// null or an empty result and no act or sub-order is added.
constexpr std::int32_t kEntranceSingly = 35;
constexpr std::int32_t kEntryText = 88;
constexpr std::int32_t kEntryWithText = 238;
constexpr std::int32_t kEntryByText = 243;
// Given to a companion that returned in place of one that left.
constexpr std::int32_t kReturnCondition = 0x2400002B;
constexpr std::int32_t kEndless = 0x7FFF;
// s24: the companions' draws.
constexpr std::size_t kValetStream = 24;
// The effect's integer 3 (offset 40): the called companion takes the
// active player's level.
constexpr std::uint32_t kPlayerLevelParam = 2;

Interface::rs_volume_t volume_of(const unit::unit_t& unit) {
    const unit::area_t& a = unit.area();
    return {unit.id(), a.x0, a.y0, a.x1, a.y1};
}

// Leaves the controller in the state announce_new_units gives without keep_entrance: the round
// counts as used up and the unit as summoned.
void mark_entered(system_t& system, const std::shared_ptr<unit::unit_t>& unit) {
    ai_t& ai = unit_ai_get(*unit);
    ai.skill_used = ai.moved = ai.third_round = ai.done = true;
    ai.summoned = true;
    system.added_units.push_back(unit);
}

// Writes through references because the act and the sub-order are separate types with the same
// fields. `kind` receives the base record's id and `status` the level.
void fill_cockpit(const unit::unit_t& unit, std::int32_t& kind, std::int32_t& status, double& hp,
                  double& hp_max, gameid::UNIT_ID& id) {
    kind = unit.base_record().id();
    status = unit.level();
    hp = unit.hp();
    hp_max = unit.max_hp();
    id = unit.id();
}

}  // namespace

bool quiet_floor() {
    return data::game_style().maze_flag != 0;
}

spawned_valet_t spawn_valet_unit(system_t& system, std::int32_t valet_id,
                                 std::int32_t entrance_option, const stratum::point_t* cell) {
    if (valet_id == 0 || data::find_valet(valet_id) == nullptr) return {};
    // The anchor is the default position and is also handed back to the caller. Without a living
    // companion nobody enters, even when a cell is given.
    auto anchor = last_living_companion(system);
    if (!anchor) return {};
    const stratum::point_t centre =
        cell != nullptr ? *cell : stratum::point_t{anchor->area().x0, anchor->area().y0};
    const placed_companion_t placed = place_companion(
        system, valet_id, entrance_option, /*keep_facing=*/false, /*visibility_source=*/nullptr,
        &centre, /*hold=*/nullptr, /*fixed=*/nullptr, /*group=*/false, /*keep_hp=*/false);
    if (!placed.unit) return {};
    std::shared_ptr<unit::unit_t> unit = placed.unit;
    mark_entered(system, unit);
    return {std::move(anchor), std::move(unit)};
}

act::text_t valet_entry_text(const unit::unit_t& unit, std::int32_t mode, std::int32_t id) {
    // Mode 2 without an id has no name to give and says the plain line.
    const bool named = (mode == 1 && id != 1 && id != 0) || (mode == 2 && id != 0);
    // Mode 1 with id 7 takes text 238 and mode 2 with id 1 takes 243; mode 1 with id 0 or 1, and
    // any mode other than 1 and 2, take the plain 88.
    const std::int32_t text = !named ? kEntryText : mode == 1 ? kEntryWithText : kEntryByText;
    data::text_builder_t builder = data::text_table().plain(text);
    unit::append_colored_name(builder, unit);
    if (named) builder.set_text(6, act::text_t(::id_text(id), -1));
    return builder.to_text();
}

std::shared_ptr<unit::unit_t> enter_valet(system_t& system, act::act_list_t& acts,
                                          std::int32_t valet_id, std::int32_t entrance_option,
                                          std::int32_t text_id) {
    spawned_valet_t spawned = spawn_valet_unit(system, valet_id, entrance_option, nullptr);
    if (!spawned.unit) return nullptr;
    const unit::unit_t& unit = *spawned.unit;
    // The act holds a shared reference to the anchor, which keeps that unit alive at least as long
    // as the act.
    auto discard = std::make_shared<act::discard_t>();
    discard->objects.push_back(spawned.anchor);
    acts.push_back(std::move(discard));
    auto singly = make_singly_od_single(unit, kEntranceSingly, volume_of(unit), 1.0);
    singly->delay = 0.0;
    acts.push_back(std::move(singly));
    auto cockpit = std::make_shared<act::add_valet_cockpit_t>();
    fill_cockpit(unit, cockpit->kind, cockpit->status, cockpit->hp, cockpit->hp_max, cockpit->unit);
    acts.push_back(std::move(cockpit));
    acts.push_back(make_log_act(valet_entry_text(unit, 2, text_id)));
    return spawned.unit;
}

std::shared_ptr<unit::unit_t> enter_random_valet(system_t& system, act::act_list_t& acts,
                                                 const data::dungeon_level_t& departed) {
    Xorshift::weighted_list_t<std::int32_t> candidates;
    // The departed companion's id is passed as the one to leave out, so that it is not drawn as
    // its own replacement.
    candidates.entries = weighted_ids_except(departed.id, departed.entry_value);
    candidates.sum = sum_weights(candidates.entries.begin(), candidates.entries.end());
    if (candidates.entries.empty()) return nullptr;
    auto& stream = data::dungeon_instance().change().stream(kValetStream);
    // The pick is made on the copy while the stream moves exactly one step. An empty candidate
    // list has returned by now and leaves the stream untouched.
    Xorshift::xorshift_t<32> copy = stream;
    stream.next();
    const std::int32_t* picked = weighted_pick_with(copy, candidates);
    if (picked == nullptr) return nullptr;
    // Must come before enter_valet, so that the level, best level and experience are already
    // stored when the unit is built.
    summon_set_valet_level(*picked, {departed.level, departed.best_level, departed.experience});
    // entry_value serves as both the entrance option and the text id, so a value of 0 also leads
    // to the plain entry line.
    auto unit = enter_valet(system, acts, *picked, departed.entry_value, departed.entry_value);
    if (!unit) return nullptr;
    // If the condition has no row, the companion still enters, just without it.
    if (const info::conditioninf_t condition = info::conditioninf_by_id(kReturnCondition))
        unit->add_passive(condition, kEndless);
    return unit;
}

// The first match wins: the active player's level when the effect asks for it, then a companion's
// stored progress, then the player's own section, and last the unit's plain level.
data::level_t level_source(const action_t& action, const unit::unit_t& unit) {
    const auto& pc = data::pc_section();
    const data::level_t player{pc.level, pc.best_level, pc.experience};
    if (action.effect.param(kPlayerLevelParam) != 0 && action.system != nullptr &&
        active_player(*action.system))
        return player;
    if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit))
        return valet->stored_status();
    if (dynamic_cast<const unit::player_unit_t*>(&unit) != nullptr) return player;
    // Other units have no stored progress to read, so the best level equals the level and the
    // experience comes from the level: level 12 gives 12, 12 and levelinf_exp(12).
    const std::int32_t level = unit.level();
    return {level, level, info::levelinf_exp(level)};
}

std::shared_ptr<unit::unit_t> summon_valet(system_t& system, act::action_t& order,
                                           target_list_t& targets, std::int32_t valet_id,
                                           std::int32_t entrance_option,
                                           const stratum::point_t& cell, std::int32_t text_mode,
                                           std::int32_t text_id, participant_t** added) {
    spawned_valet_t spawned = spawn_valet_unit(system, valet_id, entrance_option, &cell);
    if (!spawned.unit) return nullptr;
    // The list grows during the use, so a caller walking `targets` must not rely on iterators from
    // before this call. The pointer put in `added` belongs to the list and is good only while the
    // entry stays there.
    targets.push_back(std::make_unique<participant_t>(spawned.unit));
    if (added != nullptr) *added = targets.back().get();
    const unit::unit_t& unit = *spawned.unit;
    auto cockpit = std::make_unique<act::add_valet_cockpit_so>();
    fill_cockpit(unit, cockpit->kind, cockpit->status, cockpit->hp, cockpit->hp_max, cockpit->unit);
    order.suborders.push_back(std::move(cockpit));
    push_show_log<3>(order, valet_entry_text(unit, text_mode, text_id));
    return spawned.unit;
}

}  // namespace vessik::battle::logic
