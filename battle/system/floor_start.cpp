// Floor-start markers and the MP display.
#include "battle/system/floor_start.h"

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/system/floor_attributes.h"
#include "battle/system/log_command.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/text_conversion.h"
#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

// Enemies with this passive never carry a marker.
constexpr info::passive kUnmarkedPassive = 85;

constexpr info::passive kItemChangePassive = 110;
constexpr std::int32_t kItemChangedText = 209;

// Equipment reports 0 here because its extra word is not read as a growth value.
float growth_of(const data::item_t& item) {
    return item.is_equipment() ? 0.0f : item.extra_real();
}
// The float is stored by its bit pattern, not converted to an integer.
void set_growth(data::item_t& item, float growth) {
    item.extra = std::bit_cast<std::uint32_t>(growth);
}

void log_item_change(system_t& system, const data::item_t& item, bool& sound_played) {
    const std::wstring label = data::item_label_with_count(item);
    std::string line = data::text_table().plain(kItemChangedText).to_text().c_str();
    line += text_conversion_detail::wide_to_narrow(label.c_str(),
                                                   static_cast<std::int32_t>(label.size()))
                .c_str();
    system.ui().push(role_t::command, stamped_log_command(std::move(line)));
    // The caller's flag is set and its old value tested in one step, so several changed items log
    // a line each but share one sound.
    if (std::exchange(sound_played, true)) return;
    Interface::command_t sound;
    sound.kind = command_kind_t::sound;
    sound.text = "ef098";
    sound.reals = {1.0};
    system.ui().push(role_t::command, std::move(sound));
}

}  // namespace

// Runs two passes over the passives, and their order matters: the chance uses the growth reached
// before this floor, and the step is added afterwards. An item that has just changed enters the
// second pass with growth 0, and grows there only if its new id is itself the source of a passive.
bool change_items_at_floor_start(system_t& system) {
    if ((system.battle_flags & kKeepItemsAtFloorStart) != 0) return false;
    const auto player = active_player(system);
    if (!player) return false;
    std::vector<data::item_t>& items = data::sections().items.change().items;
    bool changed = false;
    bool sound_played = false;
    player->visit_passives(kItemChangePassive, [&](const info::passiveinf_t& record) {
        for (data::item_t& item : items) {
            // Id 0 is ruled out first, so a passive whose source parameter is 0 cannot match such
            // an entry.
            if (item.id == 0 || item.id != record.param(0)) continue;
            // A growth of 25 gives a chance of 25 / 100 = 0.25.
            if (!Xorshift::chance(system.ritem, growth_of(item) / 100.0)) continue;
            const info::unitinf_t target = info::find_unitinf(record.param(1));
            if (!target) continue;
            // Logging has to come before the id is overwritten, as the label is built from the
            // item as it was. Unidentified items change without a line or sound.
            if (!item.is_unidentified()) log_item_change(system, item, sound_played);
            // The id and the master bytes must change together, since both describe the same
            // record.
            item.id = target.id();
            item.master = target.bytes();
            set_growth(item, 0.0f);
            changed = true;
        }
        return false;
    });
    player->visit_passives(kItemChangePassive, [&](const info::passiveinf_t& record) {
        for (data::item_t& item : items) {
            if (item.id == 0 || item.id != record.param(0)) continue;
            // The cap is applied before the lower bound, so a cap below 1 still yields 1. With
            // step 3 and cap 5, growth 4 becomes 7 and is cut to 5.
            float growth = growth_of(item) + record.amount(0);
            if (growth > record.amount(1)) growth = record.amount(1);
            if (growth < 1.0f) growth = 1.0f;
            // Equipment keeps its extra word untouched; the growth computed for it above is
            // dropped.
            if (!item.is_equipment()) set_growth(item, growth);
        }
        return false;
    });
    return changed;
}

// Gathers the ids of traps, items and enemies in one ordered set, so an object is listed once, and
// sends them as a single marker command. Nothing is sent when no id qualifies.
void show_start_markers(system_t& system) {
    const std::uint32_t reveal = data::dungeon_instance().get().floor_value;
    if ((reveal & kRevealsMap) != 0)
        if (stratum::implement_t* layout = system.floor_holder().layout()) layout->reveal_map();

    std::set<std::uint32_t> ids;
    for (const auto& [cell, object] : system.lowers.entries()) {
        // An object without a current record gets kind -1, which matches neither the trap nor the
        // item test.
        const std::int32_t kind = object->current_record() ? object->current_record().kind() : -1;
        if (((reveal & kMarksTraps) != 0 && kind == 3) ||
            ((reveal & kMarksItems) != 0 && kind >= 6 && kind <= 11))
            ids.insert(object->id());
    }
    if ((reveal & kMarksEnemies) != 0) {
        for (const auto& [id, object] : system.units) {
            const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(object.get());
            if (enemy == nullptr) continue;
            // An enemy without the ordinary flag counts only when its area has a start column of 0
            // or more.
            const bool standing =
                (enemy->flags() & unit::kOrdinaryEnemyFlag) != 0 || enemy->area().x0 >= 0;
            if (standing && !enemy->controller_flag() && !enemy->has_passive(kUnmarkedPassive))
                ids.insert(id);
        }
    }
    if (ids.empty()) return;
    Interface::command_t marker;
    marker.kind = command_kind_t::marker;
    for (const std::uint32_t id : ids) marker.ints.push_back(static_cast<std::int32_t>(id));
    system.ui().push(role_t::command, std::move(marker));
}

void show_mp(system_t& system) {
    const auto player = active_player(system);
    if (!player) return;
    const std::int32_t max = unit::player_mp_max();
    const std::int32_t stored = unit::player_mp_stored();
    // With a maximum of 10, a stored 12 shows as 10 and a stored -3 as 0. Only the display is
    // clamped; the stored value is not written back.
    const std::int32_t shown = stored > max ? max : std::max(stored, 0);
    Interface::command_t gauge = Interface::actor_command(command_kind_t::show_mp, player->id());
    gauge.ints = {shown, max};
    gauge.flag = false;
    system.ui().push(role_t::presentation, std::move(gauge));
}

// The player's record is checked as well, so a player without a current record also gives 0.
int active_player_record_id() {
    system_t* system = current_system();
    if (system == nullptr) return 0;
    const auto player = active_player(*system);
    return player && player->current_record() ? player->current_record().id() : 0;
}

}  // namespace vessik::battle
