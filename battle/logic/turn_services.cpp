// The unit-map snapshot, the reaction aim and the pick-up under the player
// (see the header).
#include "battle/logic/turn_services.h"

#include "battle/acts/act_orders.h"
#include "battle/ai/targeting.h"
#include "battle/io/floor_pick_up.h"
#include "battle/logic/logic_log.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/skill_usability.h"
#include "battle/view/logic_view_entries.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

// Bit 0x10 of byte 0x54: the skill aims at its own user.
constexpr std::uint32_t kSelfFlagByte = 0x54 - 76;
constexpr std::uint8_t kSelfFlag = 0x10;
constexpr std::int32_t kTakenText = 9;
constexpr std::int32_t kLeftText = 109;

void fill(unit_snapshot_t& snapshot, system_t& system) {
    snapshot.stamp = system.unit_map_changes;
    snapshot.entries.clear();
    snapshot.entries.reserve(system.units.size());
    for (const auto& [id, object] : system.units) {
        // The unit map also holds objects that are not units; the cast leaves them out. Entries
        // keep weak references, so a snapshot does not prolong a unit's life.
        auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
        if (unit) snapshot.entries.push_back({unit, cell_index(*unit)});
    }
}

std::int32_t turned(std::int32_t facing, std::int32_t k) {
    // The remainder of a negative number is negative in C++, hence the added 8: facing 1 with k =
    // -3 gives -2, then 6.
    return ((facing + k) % 8 + 8) % 8;
}

}  // namespace

bool by_unit_id_t::operator()(const std::shared_ptr<unit::unit_t>& a,
                              const std::shared_ptr<unit::unit_t>& b) const {
    // The id alone decides, so two pointers to units with equal ids are one key. Neither pointer
    // may be null.
    return a->id() < b->id();
}

unit_snapshot_t snapshot_units(system_t& system) {
    unit_snapshot_t snapshot;
    system.added_units.clear();
    fill(snapshot, system);
    return snapshot;
}

void refresh_unit_snapshot(unit_snapshot_t& snapshot, system_t& system) {
    system.added_units.clear();
    // A stamp that was never set equals no counter value, so a new snapshot is filled here. On a
    // match the old entries stay, with the cells that moved_units last gave them.
    if (snapshot.stamp == system.unit_map_changes) return;
    fill(snapshot, system);
}

moved_units_t moved_units(unit_snapshot_t& snapshot, system_t& system) {
    moved_units_t result;
    for (auto& entry : snapshot.entries) {
        const auto unit = entry.unit.lock();
        // Units that are gone or below 1 HP are passed over, and their entries keep the old cell.
        if (!unit || unit->hp() < 1.0) continue;
        const stratum::grid_no now = cell_index(*unit);
        if (now == entry.cell) continue;
        result.moved[unit] = entry.cell;
        // The entry moves on to the new cell, so a second call with the same snapshot reports only
        // later moves.
        entry.cell = now;
    }
    for (const auto& added : system.added_units) {
        const auto unit = added.lock();
        if (!unit || unit->hp() < 1.0) continue;
        // A unit already listed as moved keeps its previous cell, as try_emplace does not
        // overwrite; `added` is set even then.
        result.moved.try_emplace(unit, cell_index(*unit));
        result.added = true;
    }
    system.added_units.clear();
    return result;
}

reaction_aim_t aim_reaction(const unit::unit_t& user, const unit::unit_t& target,
                            const info::skillinf_t& skill, bool forced) {
    const std::int32_t facing = user.direction();
    // Each failure returns an empty skill with the unchanged facing, so a caller can apply the
    // facing without testing the skill first.
    const reaction_aim_t none{{}, facing};
    if (user.hp() < 1.0 || target.hp() < 1.0) return none;
    if (!forced && user.has_record_flag_unexempt()) return none;
    if (!skill) return none;
    if (!forced && !can_use_skill(user, skill)) return none;
    // The same object must be both user and target; a self skill aimed at another unit goes on to
    // the reach tests.
    if ((skill.flag_byte(kSelfFlagByte) & kSelfFlag) != 0 && &user == &target)
        return {skill, facing};
    if (can_hit_with_basic_attack_towards(user, target, skill, facing)) return {skill, facing};
    if (user.sight_radius().blind) return none;
    // The smallest turn that reaches wins. From facing 0 the order is 1, 7, 2, 6, 3, 5.
    for (std::int32_t k = 1; k <= 3; ++k)
        for (const std::int32_t turn : {k, -k})
            if (can_hit_with_basic_attack_towards(user, target, skill, turned(facing, turn)))
                return {skill, turned(facing, turn)};
    return none;
}

namespace {

act::text_t object_line(std::int32_t text, const unit::lower_t& object) {
    data::text_builder_t builder = data::text_table().plain(text);
    return unit::append_lower_name(builder, object).to_text();
}

template <typename Order>
std::shared_ptr<Order> unflagged(std::uint32_t subject) {
    // Builds an order about the given unit id with both its chaining and its waiting switched off.
    auto order = std::make_shared<Order>();
    order->unit = subject;
    order->chain_by_unit = false;
    order->wait_for_actors = false;
    return order;
}

}  // namespace

bool pick_up_under_player(act::act_list_t& acts, unit::player_unit_t& player) {
    system_t* system = player.system();
    if (system == nullptr) return false;
    // The pick-up itself runs first; the orders below only show its result, and the list is
    // appended to in the order it should play.
    const auto_pick_up_t picked = auto_pick_up(player);
    const stratum::point_t cell{player.area().x0, player.area().y0};
    for (const auto& item : picked.picked) {
        auto pop = unflagged<act::pop_item_t>(0);
        pop->kind = item->item.id;
        pop->cell = cell;
        pop->style_2 = true;
        acts.push_back(std::move(pop));
        auto gone = unflagged<act::del_unit_actor_t>(player.id());
        gone->target = item->id();
        gone->time = 0.0;
        acts.push_back(std::move(gone));
        auto sound = unflagged<act::se_speak_t>(player.id());
        sound->sound = act::text_t("sb050", -1);
        acts.push_back(std::move(sound));
        acts.push_back(make_log_act_for(player, object_line(kTakenText, *item)));
    }
    for (const auto& item : picked.left)
        acts.push_back(make_log_act_for(player, object_line(kLeftText, *item)));
    // Items left lying add their lines but do not count, so the answer is false when nothing was
    // taken.
    return !picked.picked.empty();
}

}  // namespace vessik::battle::logic
