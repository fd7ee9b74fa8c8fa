// DP arithmetic and its emitters.
#include "battle/logic/logic_dp.h"

#include <algorithm>

#include "battle/acts/act_factories.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/logic/logic_config.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_services.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/registry_visits.h"
#include "battle/units/skill_usability.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/deviltry.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kNewSkillText = 140;

// The skills that were not usable when the change began. The busy flag
// keeps a DP change made from inside the usability test from rebuilding the
// list it is walking.
std::vector<info::skillinf_t> g_pending;
bool g_busy = false;

// The rate of the band of the DP's integer part: the smallest threshold
// above it, else the largest threshold; 0 without bands.
float band_rate(const info::deviltry_set_t& set, float dp) {
    if (set.curve.empty()) return 0.0f;
    // The DP is truncated before the search, and a DP equal to a threshold already belongs to the
    // next band. With thresholds 10 and 50, a DP of 9.8 takes the rate at 10, a DP of 10 takes the
    // rate at 50, and 50 or more falls back to the rate at 50.
    const auto above = set.curve.upper_bound(static_cast<std::int32_t>(dp));
    return above != set.curve.end() ? above->second : std::prev(set.curve.end())->second;
}

std::int32_t clamped_dp(float dp, float ceiling) {
    return static_cast<std::int32_t>(std::clamp(dp, 0.0f, ceiling));
}

}  // namespace

basic_string_t<char> new_skill_line(std::int32_t skill_id) {
    return data::text_table().plain(kNewSkillText).set_skill(skill_id).to_text();
}

dp_change_t change_dp(unit::unit_t& player, std::int32_t gain) {
    const info::deviltry_set_t& set = info::full_deviltry();
    const auto ceiling = static_cast<float>(set.max_rank);
    const float dp = unit::player_dp_stored();
    // The rate of the starting band applies to the whole gain, even one that crosses a threshold,
    // and to losses too. A negative stored DP counts as 0 here: from -5, a gain of 10 at rate 0.5
    // stores 5. From 3, a loss of 10 at rate 1 stores -7, while the result reports 0.
    float next = std::max(dp, 0.0f) + static_cast<float>(gain) * band_rate(set, dp);
    next = std::min(next, ceiling);
    // A gain at the ceiling ends here, before any usability test is run.
    if (next == dp) return {};

    const bool outer = !g_busy;
    if (outer) {
        g_busy = true;
        g_pending.clear();
        // This pass has to run before the new DP is stored, because a skill counts as new only if
        // the same test fails here and succeeds afterwards.
        for (const info::deviltryinf_t record : info::deviltry_table().records()) {
            const info::skillinf_t skill = info::skillinf_by_id(record.id());
            if (skill && !is_skill_usable(player, skill, true)) g_pending.push_back(skill);
        }
    }
    unit::set_player_dp(next);
    dp_change_t result;
    result.dp = clamped_dp(unit::player_dp_stored(), ceiling);
    for (const info::skillinf_t& skill : g_pending)
        if (is_skill_usable(player, skill, true)) result.new_skills.push_back(skill.id());
    // Only the outermost call clears the flag. An exit added between setting it and this line
    // would leave it set, and later changes would compare against a stale list.
    if (outer) g_busy = false;
    result.changed = true;
    return result;
}

dp_drain_t drain_dp(unit::unit_t& player) {
    system_t* system = player.system();
    if (system == nullptr || !any_flagged_unit(*system)) return {};
    const auto ceiling = static_cast<float>(info::full_deviltry().max_rank);
    const float dp = unit::player_dp_stored();
    const float cost = static_cast<float>(logic_config().dp_drain);
    // Unlike a loss in change_dp, the drain stops at 0, so a negative stored DP comes back up to
    // 0.
    const float next = std::min(std::max(dp - cost, 0.0f), ceiling);
    float now = dp;
    if (next != dp) {
        unit::set_player_dp(next);
        now = std::clamp(unit::player_dp_stored(), 0.0f, ceiling);
    }
    dp_drain_t result;
    // The limit is 1 because the reported DP is truncated: 0.5 left already reads as 0. This also
    // holds when the DP was 0 beforehand and nothing was stored, so the dependents are listed
    // again on each such drain.
    if (now < 1.0f) {
        for_each_flagged_unit(*system, [&](unit::unit_t& unit) {
            // The result shares ownership, so the listed units stay alive for as long as the
            // caller keeps it.
            result.dependents.push_back(
                std::static_pointer_cast<unit::unit_t>(unit.shared_from_this()));
        });
    }
    result.dp = static_cast<std::int32_t>(now);
    // Set even when the stored DP did not move; false only means that the drain did not apply.
    result.changed = true;
    return result;
}

void push_change_dp(act::act_list_t& list, const unit::unit_t& unit, std::int32_t dp,
                    const unit::unit_t* second) {
    auto order = make_unit_pair_order<act::change_dp_t>(unit, second);
    order->dp = std::max(dp, 0);
    list.push_back(std::move(order));
}

// The gauge comes first, then the skill lines, then the flash, which is added only when a skill
// became usable.
void emit_dp_change(unit::unit_t& player, act::act_list_t& list, std::int32_t gain,
                    const unit::unit_t* second) {
    const dp_change_t change = change_dp(player, gain);
    if (!change.changed) return;
    push_change_dp(list, player, change.dp, second);
    if (change.new_skills.empty()) return;
    for (const std::int32_t id : change.new_skills)
        list.push_back(std::shared_ptr<act::log_t>(make_log_act(new_skill_line(id))));
    if (player.system() != nullptr) flash_all_units(*player.system(), list);
}

void emit_dp_change_so(act::action_t& action, std::int32_t gain) {
    if (action.system == nullptr) return;
    // The action names no player, so the change goes to the battle's active one; without one, the
    // DP stays as it is.
    const auto player = active_player(*action.system);
    if (!player) return;
    const dp_change_t change = change_dp(*player, gain);
    if (!change.changed) return;
    auto gauge = std::make_unique<act::show_dp_t>();
    gauge->dp = std::max(change.dp, 0);
    action.suborders.push_back(std::move(gauge));
    for (const std::int32_t id : change.new_skills) push_show_log<8>(action, new_skill_line(id));
    if (!change.new_skills.empty()) flash_all_units_so(*action.system, action);
}

}  // namespace vessik::battle::logic
