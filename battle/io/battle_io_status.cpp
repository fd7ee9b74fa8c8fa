// The battle interface's status and party queries: the gauges, stats,
// skills and companions the camp's menus show, read from the live battle,
// and what lies under the player.
#include <algorithm>
#include <deque>

#include "battle/ai/target_relations.h"
#include "battle/ai/unit_skill_list.h"
#include "battle/io/battle_io.h"
#include "battle/system/system.h"
#include "battle/units/companion_line.h"
#include "battle/units/player_unit.h"
#include "battle/units/registry_visits.h"
#include "battle/units/valet_unit.h"
#include "data/io_status.h"
#include "data/records/master_tables.h"
#include "data/records/unit_record.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

// Bit of a floor object record's flag byte 71: the object is hidden.
constexpr std::uint8_t kHiddenObject = 0x08;
// The kinds of the other floor objects whose records the menus are shown.
constexpr std::int32_t kShownObjectKinds[] = {3, 5};
// The "ivalue" entry that holds the second gauge's maximum.
constexpr std::uint32_t kGaugeLimitVar = 14;
// The companion bit of a unit's flags.
constexpr std::uint32_t kCompanionFlag = 0x02;
// The btUnit kind of a companion that can be called.
constexpr std::int32_t kCallableKind = 1;

const data::status_value_t* saved_status() {
    return data::sections().status ? &data::sections().status->get() : nullptr;
}

}  // namespace

camp::around_t io_t::around_player() {
    camp::around_t result;
    const auto unit = player();
    if (!unit) return result;
    const unit::area_t& area = unit->area();
    unit->system()->lowers.visit_objects_in_rect(
        {area.x0, area.y0, area.x1, area.y1}, [&](unit::lower_t& object) {
            const info::unitinf_t record = object.current_record();
            if ((record.flags71() & kHiddenObject) != 0) return false;
            if (const auto* item = dynamic_cast<unit::litem_t*>(&object)) {
                result.items.push_back(item->item);
            } else if (const auto* trap = dynamic_cast<unit::ltrap_t*>(&object)) {
                if (!trap->ext) result.objects.push_back(record.bytes());
            } else if (std::ranges::find(kShownObjectKinds, record.kind()) !=
                       std::end(kShownObjectKinds)) {
                result.objects.push_back(record.bytes());
            }
            return false;
        });
    return result;
}

bool io_t::status_flag() {
    const auto now = live();
    return !now || !now->system->floor_state.stw;
}

camp::hp_t io_t::hp() {
    if (const auto unit = player()) {
        const double maximum = unit->max_hp();
        double current = unit->hp();
        if (current < 1.0) current = 0.0;
        if (current > maximum) current = maximum;
        return {current, maximum};
    }
    const data::status_value_t* status = saved_status();
    return {0.0, status != nullptr ? std::max(status->hp, 0.0) : 0.0};
}

camp::gauge_t io_t::gauge() {
    const std::int32_t limit = data::ivalue_at(kGaugeLimitVar);
    const data::status_value_t* status = saved_status();
    const std::int32_t value = status != nullptr ? status->first : 0;
    if (player()) return {limit < value ? limit : std::max(value, 0), limit};
    return {0, std::min(std::max(limit, 0), std::max(value, 0))};
}

camp::level_info_t io_t::level_info() {
    return data::saved_level_info(player_id());
}

camp::stat_result_t io_t::stats_for(std::int32_t id, const data::item_t* preview, bool flag,
                                    std::uint32_t colour) {
    return data::worn_stats(*this, id, preview, flag, colour);
}

camp::stat_block_t io_t::base_stats() {
    if (const auto unit = player()) return unit->refresh_base_stats();
    return base_stats_of(player_id());
}

camp::stat_block_t io_t::base_stats_of(std::int32_t race) {
    if (const auto unit = player(); unit && unit->base_record().id() == race)
        return unit->refresh_base_stats();
    const info::unitinf_t record = info::find_unitinf(race);
    if (!record) return {};
    return data::grow_stats(data::pc_section().level, false, false, false, record);
}

camp::stat_block_t io_t::passive_stats_of(std::int32_t race, const camp::stat_block_t& base) {
    if (const auto unit = player(); unit && unit->base_record().id() == race)
        return unit->passive_stat_bonus(base);
    // The passive tables' stat effects outside the player unit are not
    // summed yet, as in the camp: no bonus.
    return {};
}

std::vector<std::int32_t> io_t::floor_valets() {
    std::vector<std::int32_t> ids;
    const auto now = live();
    if (!now) return ids;
    for (const auto& [id, object] : now->system->units) {
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(object.get());
        if (valet != nullptr && (valet->flags() & kCompanionFlag) != 0)
            ids.push_back(valet->companion_id());
    }
    return ids;
}

std::int32_t io_t::floor_valet_count() {
    return static_cast<std::int32_t>(floor_valets().size());
}

std::vector<camp::valet_entry_t> io_t::valet_roster() {
    std::vector<camp::valet_entry_t> rows;
    const auto now = live();
    if (!now) return rows;
    for (const auto& [id, record] : data::dvalet_section()) {
        camp::valet_entry_t row;
        row.id = id;
        // An entry of id 0 is still listed, without its record.
        row.master = id != 0 ? &record : nullptr;
        row.alive = battle::is_unit_alive(*now->system, id, /*living=*/true);
        rows.push_back(row);
    }
    return rows;
}

std::vector<camp::skill_entry_t> io_t::skill_entries() {
    std::vector<camp::skill_entry_t> entries;
    const auto unit = player();
    if (!unit) return entries;
    // The player unit's list, built anew on each call: the unit keeps no
    // cached list of its own yet.
    for (const logic::skill_list_entry_t& entry : logic::unit_skill_list(*unit).entries) {
        const info::skillinf_t skill =
            info::skillinf_by_id(static_cast<std::int32_t>(entry.skill.id));
        entries.push_back(
            {skill ? skill.bytes() : nullptr, static_cast<std::uint32_t>(entry.value), entry.flag});
    }
    return entries;
}

bool io_t::can_summon(std::int32_t valet) {
    if (!has_player() || is_unit_alive(valet)) return false;
    const info::unitinf_t record = info::find_unitinf(valet);
    if (!record || record.kind() != kCallableKind) return false;
    return data::dvalet_section().contains(valet);
}

std::shared_ptr<const void> io_t::snapshot() {
    const auto now = live();
    if (!now) return nullptr;
    std::deque<stratum::grid_no> cells;
    logic::gather_meddling_cells(*now->system, /*all=*/false, cells);
    return logic::register_deque_snapshot(cells);
}

}  // namespace vessik::battle
