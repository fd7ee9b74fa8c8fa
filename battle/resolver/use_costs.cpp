/*
 * Takes the MP, DP and TP cost of a skill out of the party's stored values and reports the result
 * in the act order. The early returns settle whether this use and user pay at all. The companion
 * and player branches then write new values to the party store and copy them into one shared
 * record. That record joins the act's sub-orders only when at least one cost was really taken, so
 * a free skill leaves no trace there.
 */
#include "battle/resolver/use_costs.h"

#include <algorithm>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/player_upkeep.h"
#include "battle/resolver/action_services.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"

namespace vessik::battle::logic {

namespace {

constexpr std::uint32_t kDifficultyFreeMp = 1u << 1;
constexpr std::uint32_t kDifficultyFreeTp = 1u << 5;

// Lowers the party's TP by `cost` and records the new value and the
// warning of the threshold it crossed.
void pay_tp(act::show_consumed_t& shown, const unit::unit_t& user, std::int32_t cost) {
    // The warning depends on the step from the old value to the new one, so the old value is read
    // before the store is overwritten.
    const std::int32_t before = unit::player_tp_stored();
    const std::int32_t after = before - cost;
    unit::set_player_tp(after);
    shown.tp = after;
    shown.tp_max = unit::player_tp_max();
    // A result of 0 means no threshold was crossed, and the speech then stays unset. Otherwise the
    // line is spoken under the user's base record id.
    if (const std::int32_t warning = tp_voice(before, after); warning != 0)
        shown.speech = std::make_shared<act::speech_list_t>(
            act::speech_list_t{{static_cast<std::uint32_t>(user.base_record().id()), 0, warning}});
}

}  // namespace

void pay_use_costs(act::action_t& act, const info::skillinf_t& skill, unit::unit_t& user,
                   std::uint32_t announce_options) {
    if (!skill || (announce_options & 0x5u) == 0x5u) return;
    if (act.hit_level < 2 && skill_bit(skill, 86, 6)) return;
    system_t* system = user.system();
    if (system == nullptr) return;
    const auto player = active_player(*system);
    // Identity is compared by object address, so a player unit that is not the active one does not
    // count as the player here and pays only if it is a companion.
    const bool is_player = player != nullptr && player.get() == &user;
    if (!is_player && !is_companion(user)) return;

    auto shown = make_show_consumed(user.id());
    bool paid = false;
    const std::int32_t tp_cost = skill.tp_cost();
    // This branch reads neither the difficulty flags nor the MP and DP costs. Without an active
    // player no passive can spare the TP, so the companion's cost is taken.
    if (!is_player) {
        // The companion's TP comes from the party; the player's passive
        // spares it.
        if (tp_cost > 0 && !(player != nullptr && player->has_passive(kNoTpCostPassive))) {
            pay_tp(*shown, user, tp_cost);
            paid = true;
        }
    } else {
        const std::uint32_t waived = system->difficulty.flags();
        // With a cost of 127 and a current MP of 30 the cost becomes 30. With 0 MP it becomes 1,
        // which still passes the test for a positive cost below.
        const std::int32_t mp_cost = skill.mp_cost() == kAllMpCost ? std::max(unit::player_mp(), 1)
                                                                   : std::int32_t{skill.mp_cost()};
        if (mp_cost > 0 && (waived & kDifficultyFreeMp) == 0) {
            const std::int32_t mp = unit::player_mp_stored() - mp_cost;
            unit::set_player_mp(mp);
            shown->mp = mp;
            shown->mp_max = unit::player_mp_max();
            paid = true;
        }
        const std::int32_t dp_cost = skill.dp_cost();
        if (dp_cost > 0 && !skill_bit(skill, 80, 5)) {
            const float dp_max = unit::player_dp_max();
            // The result stays between 0 and the maximum: 3.0 DP less a cost of 5 gives 0.0, not
            // -2.0. Raising a negative maximum to 0 keeps the upper bound from falling below the
            // lower one, which std::clamp requires.
            const float dp = std::clamp(unit::player_dp_stored() - static_cast<float>(dp_cost),
                                        0.0f, std::max(dp_max, 0.0f));
            unit::set_player_dp(dp);
            shown->dp = dp;
            shown->dp_max = dp_max;
            paid = true;
        }
        if (tp_cost > 0 && (waived & kDifficultyFreeTp) == 0 &&
            !user.has_passive(kNoTpCostPassive)) {
            pay_tp(*shown, user, tp_cost);
            paid = true;
        }
    }
    if (paid) act.suborders.push_back(std::move(shown));
}

}  // namespace vessik::battle::logic
