// The skill use, the fresh-use resets, the weapon flick and the view update
// of moved units (see the header).
#include "battle/logic/skill_use.h"

#include <utility>

#include "battle/acts/act_suborders.h"
#include "battle/ai/target_relations.h"
#include "battle/io/battle_io.h"
#include "battle/resolver/use_context.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/view/logic_view_entries.h"
#include "data/items/item_list.h"
#include "data/records/dungeon_record.h"
#include "data/records/passive_record.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Bit 4 of the targeting byte (84): the skill may meet meddling units.
constexpr std::uint32_t kTargetingByte = 84 - 76;
constexpr std::uint8_t kMeetsMeddlers = 0x10;
// Bit 1 of byte 83: a hit by this skill may set off the weapon flick.
constexpr std::uint32_t kFlickByte = 83 - 76;
constexpr std::uint8_t kFlickSkill = 0x02;
constexpr std::int32_t kNoFlickPassive = 12;
// Read from the units that were hit, not from the flicking player; the passive's first amount
// serves as the chance.
constexpr std::int32_t kFlickRatePassive = 102;
// The dungeon record's stream of the weapon flick.
constexpr std::size_t kFlickStream = 12;

bool is_player(const unit::unit_t& unit) {
    return (unit.flags() & 0x01u) != 0;
}

unit::cell_t top_left(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0};
}

// A null player skips only the id set; the floor state is reset all the same.
void reset_fresh_state(unit::player_unit_t* player) {
    data::dung2_value_t& floor = data::dung2_instance();
    ++floor.change_counter1;
    ++floor.change_counter2;
    floor.flag = false;
    floor.states.clear();
    if (player != nullptr) player->action_ids.clear();
}

// The equipped weapon's bag index; -1 without one.
std::int32_t weapon_index(const unit::unit_t& unit) {
    // The result is a position in the bag, so it holds only until the bag's order changes.
    data::item_list_t bag(data::sections().items);
    const auto found = bag.find_equipped(unit.base_record().id(), 0);
    if (found == bag.end()) return -1;
    return static_cast<std::int32_t>(found - bag.begin());
}

// Hands every moved unit but the player's to `visit` with its previous cell,
// and answers the first player's unit met (null when none moved) with its
// previous cell, whose view the caller updates last.
template <typename Visit>
std::pair<unit::player_unit_t*, stratum::grid_no> visit_moved_units(const moved_map_t& moved,
                                                                    Visit&& visit) {
    unit::player_unit_t* player = nullptr;
    stratum::grid_no player_previous = -1;
    // The map runs in ascending unit id, so the visits come in the same order on each run, and the
    // player kept is the one with the lowest id.
    for (const auto& [unit, previous] : moved) {
        if (auto* as_player = dynamic_cast<unit::player_unit_t*>(unit.get())) {
            if (player == nullptr) {
                player = as_player;
                player_previous = previous;
            }
            // No player's unit reaches the visitor, whether or not it is the one kept.
            continue;
        }
        visit(*unit, previous);
    }
    return {player, player_previous};
}

}  // namespace

std::int32_t perform_skill(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user,
                           use_context_t& use, const bonus_flags_t* bonus, io_t* io,
                           bool facing_changed, std::unique_ptr<plan_t>* plan) {
    advance_log_sequence();
    use.started = true;
    std::shared_ptr<treatment_record_t> treatment;
    // The returned record is held in a local until the function ends, so it spans both the
    // resolver call and the view update below.
    if (is_player(*user) && use.skill &&
        (use.skill.flag_byte(kTargetingByte) & kMeetsMeddlers) != 0)
        treatment = enter_normal_treatment();
    const unit::cell_t before = top_left(*user);
    system_t* system = user->system();
    unit_snapshot_t snapshot;
    // Taking the snapshot also empties the system's list of added units, so the comparison after
    // the resolver reports only units that this use moved or created.
    if (system != nullptr) snapshot = snapshot_units(*system);

    action_slot_t action;
    std::uint8_t flags = kFirstUse | kNoChainFollows;
    resolve_request_t request(acts, action, user, use, flags);
    request.turned = facing_changed;
    request.bonus = bonus;
    request.io = io;
    request.plan = plan;
    // The slot goes in empty and the resolver may fill it; whether it did decides below where the
    // view changes are written.
    const std::int32_t done = resolve_effect(request);
    // Both outputs are let go before the view update instead of with the request at the end of the
    // function.
    request.output_a.reset();
    request.output_b.reset();

    if (system != nullptr) {
        const moved_units_t moved = moved_units(snapshot, *system);
        if (!moved.moved.empty()) {
            // With an action in the slot the view changes join that action; without one they
            // become orders of their own in the act list.
            if (action)
                update_moved_units_view_batched(*action, moved.moved, true);
            else
                update_moved_units_view(acts, moved.moved, true);
        }
    }
    // Only the end points are compared: a user that was moved and brought back counts as unmoved.
    // Otherwise a nonzero resolver result, whatever its size, becomes kUseDone.
    if (!(top_left(*user) == before)) return kUserMoved;
    return done != 0 ? kUseDone : kUseNothing;
}

void begin_fresh_action(system_t& system) {
    // Without an active player this passes null, which the reset accepts.
    reset_fresh_state(active_player(system).get());
}

std::int32_t perform_skill_fresh(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user,
                                 use_context_t& use, io_t* io, bool facing_changed,
                                 std::unique_ptr<plan_t>* plan) {
    // The cast of an empty user gives null, so the floor state is reset even when the next line
    // turns the call away.
    reset_fresh_state(dynamic_cast<unit::player_unit_t*>(user.get()));
    if (!user) return kUseNothing;
    return perform_skill(acts, user, use, nullptr, io, facing_changed, plan);
}

// The user must not be empty: unlike perform_skill_fresh, nothing here stops before perform_skill
// dereferences it.
std::int32_t perform_skill_record(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user,
                                  std::int32_t first_value, std::int32_t second_value,
                                  const info::skillinf_t& skill, std::uint8_t count) {
    use_context_t use = use_context_t::for_entry(kNoEntry, skill, 0);
    use.item_id = 0;
    use.param_a = first_value;
    use.param_b = second_value;
    // Only whether the count is zero reaches the use; 1 and 5 set the same flag.
    use.flag_a = count != 0;
    reset_fresh_state(dynamic_cast<unit::player_unit_t*>(user.get()));
    return perform_skill(acts, user, use, nullptr, nullptr, false);
}

bool flick_triggers(const unit::unit_t& target, const use_context_t& use,
                    const std::vector<flick_hit_t>& hits) {
    // Only a living player's unit can flick, against a use that carries no item and has a first
    // context value of 0; holding the passive 12 rules it out.
    if (!is_player(target) || use.item || use.param_a != 0 || target.hp() < 1.0 ||
        target.has_passive(kNoFlickPassive))
        return false;
    // A second skill, when there is one, is judged in place of the first, so the first one's flick
    // bit then has no effect.
    const info::skillinf_t& skill = use.second_skill ? use.second_skill : use.skill;
    if (!skill || (skill.flag_byte(kFlickByte) & kFlickSkill) == 0) return false;
    system_t* system = target.system();
    const std::int32_t weapon = weapon_index(target);
    // The weapon is tested before the loop, so a flick that could not be carried out leaves the
    // random stream where it was.
    if (system == nullptr || weapon < 0 || !io_item_usable(*system, weapon)) return false;
    for (const flick_hit_t& hit : hits) {
        if (!hit.hit || !hit.unit) continue;
        // The count beside each record is not read: a record gets at most one draw per unit hit,
        // however high its count.
        const auto rates = hit.unit->collect_passives(kFlickRatePassive);
        for (const auto& [record, count] : rates) {
            const double p = info::passiveinf_t(record).amount_a();
            if (p >= 1.0) return true;
            // Rates at or beyond the ends are settled without a draw. With rates 0 and 0.3, the
            // first takes nothing from the stream and the second succeeds on a draw of 0.29 but
            // not on 0.3. Adding a draw here would shift the later results of the stream.
            if (p <= 0.0) continue;
            auto& stream = data::dungeon_instance().change().stream(kFlickStream);
            if (Xorshift::canonical(stream) < p) return true;
        }
    }
    return false;
}

// Calls the resolver directly instead of through perform_skill, so it takes no snapshot, updates
// no view for moved units and does not report a change of the user's cell.
bool run_weapon_flick(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user) {
    system_t* system = user->system();
    const std::int32_t weapon = weapon_index(*user);
    const std::int32_t facing = user->direction();
    const unit::area_t area = user->area();
    // Half of the eight facings: 6 becomes (6 + 4) % 8 = 2. The item is prepared and resolved
    // while the unit stands turned.
    user->place(area, (facing + 4) % 8);
    advance_log_sequence();
    std::optional<prepared_item_use_t> prepared;
    if (system != nullptr && weapon >= 0) prepared = io_t(*system).prepare_item_use(weapon);
    if (!prepared) {
        // The turn is already made, so this exit has to undo it too; the log step taken above
        // stays.
        user->place(area, facing);
        return false;
    }
    use_context_t use = use_context_t::from_item(nullptr, prepared->item, prepared->skill,
                                                 prepared->second_skill, nullptr);
    action_slot_t action;
    std::uint8_t flags = kFirstUse | kNoChainFollows;
    resolve_request_t request(acts, action, prepared->user, use, flags);
    const std::int32_t done = resolve_effect(request);
    request.output_a.reset();
    request.output_b.reset();
    // The area is read anew because the use may have moved the unit; the one saved at the start
    // would put it back on its old cell.
    user->place(user->area(), facing);
    return done != 0;
}

std::int32_t update_moved_units_view(act::act_list_t& acts, const moved_map_t& moved, bool scan) {
    view_order_sink_t sink(acts, /*instant=*/false);
    system_t* system = nullptr;
    const auto [player, player_previous] =
        visit_moved_units(moved, [&](unit::unit_t& unit, stratum::grid_no previous) {
            note_unit_move(unit, cell_index(unit), previous, /*appraise=*/false, sink);
            // Stays null when no unit but a player's was visited; the code below relies on that to
            // tell an empty map from one with other units.
            system = unit.system();
        });
    // The player's own update comes after the other units have been noted, and it takes the place
    // of the scan, so `scan` has no say here.
    if (player != nullptr) {
        update_view(acts, *player, cell_index(*player), player_previous, /*instant=*/false,
                    /*refresh=*/true);
        return 1;
    }
    if (system == nullptr) return 0;
    const auto active = active_player(*system);
    if (!active) return 0;
    if (!scan) return -1;
    scan_view(*active, cell_index(*active), active->sight_radius(), /*refresh=*/true, sink);
    return 0;
}

std::int32_t update_moved_units_view_batched(act::action_t& action, const moved_map_t& moved,
                                             bool scan) {
    view_suborder_sink_t sink(action, /*instant=*/false);
    system_t* system = nullptr;
    const auto [player, player_previous] =
        visit_moved_units(moved, [&](unit::unit_t& unit, stratum::grid_no previous) {
            const stratum::grid_no cell = cell_index(unit);
            system = unit.system();
            // A unit created since the snapshot is mapped to its current cell, so it does not
            // count as a move here. The mark also needs a nonzero low flag byte, and it is set
            // before the move is noted. The act-list form sets no such mark.
            if (cell != previous && (unit.flags() & 0xFFu) != 0 && system != nullptr)
                mark_player_moved(*system);
            note_unit_move(unit, cell, previous, /*appraise=*/false, sink);
        });
    if (player != nullptr) {
        update_view_batched(action, *player, cell_index(*player), player_previous);
        return 1;
    }
    if (system == nullptr) return 0;
    const auto active = active_player(*system);
    if (!active) return 0;
    if (!scan) return -1;
    // Reached only when the active player was not among the moved units: it is scanned from where
    // it stands, since others may have entered or left its sight.
    scan_view(*active, cell_index(*active), active->sight_radius(), /*refresh=*/true, sink);
    return 0;
}

}  // namespace vessik::battle::logic
