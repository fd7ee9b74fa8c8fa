/*
 * Changes single units on request and collects the units that wait for a refresh. note_refresh and
 * take_refresh_list share one list at file level, which the first fills and the second empties;
 * its entries are weak, so being listed does not keep a unit alive. The other functions keep
 * nothing between calls and work directly on the units passed to them, and the two hand-overs
 * leave their unit untouched.
 */
#include "battle/resolver/logic_resolver_entries.h"

#include <algorithm>

#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {

namespace {

constexpr std::int32_t kLevelBackText = 245;
constexpr info::passive kDpBoundKind = 134;

std::vector<std::weak_ptr<unit::unit_t>> g_refresh;

}  // namespace

level_restore_t restore_drained_level(unit::unit_t& unit, std::int32_t levels) {
    level_restore_t result;
    // A negative count is treated as 0. At level 5 with a cap of 7, a request for 3 levels gives
    // min(8, 7) = 7, so two levels come back.
    const std::int32_t target = std::min(unit.level() + std::max(levels, 0), unit.level_cap());
    if (target <= unit.level()) return result;
    result.change = unit.set_level(target);
    // The unit has the last word: when set_level reports a change of 0, the result stays
    // unrestored and its text empty.
    if (result.change.change == 0) return result;
    result.restored = true;
    data::text_builder_t line = data::text_table().plain(kLevelBackText);
    unit::append_colored_name(line, unit);
    line.set_number(unit.level());
    result.text = line.to_text();
    return result;
}

bool hand_over_companion(unit::valet_unit_t&) {
    return false;
}

bool hand_over_enemy(unit::enemy_unit_t&) {
    return false;
}

void note_refresh(const std::shared_ptr<unit::unit_t>& unit) {
    if (!unit) return;
    std::erase_if(g_refresh, [](const auto& entry) { return entry.expired(); });
    const bool listed = std::any_of(g_refresh.begin(), g_refresh.end(),
                                    [&](const auto& entry) { return entry.lock() == unit; });
    if (!listed) g_refresh.push_back(unit);
}

std::vector<std::weak_ptr<unit::unit_t>> take_refresh_list() {
    // The exchange leaves a fresh empty list behind, so units noted while the caller works through
    // the old one wait for the next call.
    return std::exchange(g_refresh, {});
}

void release_dp_bound(const std::vector<std::shared_ptr<unit::unit_t>>& units) {
    for (const auto& unit : units) {
        if (!unit) continue;
        if (data::timed_passives_t* table = unit->conditions_mutable()) {
            if (table->erase(kDpBoundKind) != 0) unit->invalidate_caches();
        }
    }
}

}  // namespace vessik::battle::logic
