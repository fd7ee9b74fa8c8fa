// The usage-rate evaluator.
#include "battle/ai/usage_rate_evaluation.h"

#include <algorithm>
#include <optional>

#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_object.h"
#include "data/rules/param_store.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

// The bit that marks a skill's effect records.
constexpr std::int32_t kEffectRecordBit = 0x00800000;
// The kind of the traps the evaluator counts.
constexpr std::int32_t kTrapKind = 4;

// Living units (1 hit point or more) of the battle on `user`'s side: with
// side flags when the user has side flags, else with rank flags when the
// user has rank flags; none for a user with neither.
std::uint32_t living_units_of_side(const unit::unit_t& user, const system_t& system) {
    // Player-side flags take precedence: a user with both kinds counts only units on the player's
    // side.
    const bool by_side = player_side_flags(user) != 0;
    if (!by_side && enemy_side_flags(user) == 0) return 0;
    std::uint32_t count = 0;
    for (const auto& [id, object] : system.units) {
        const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
        // Hit points are fractional, so a unit at 0.5 is left out. The user counts itself when it
        // is in the map.
        if (other == nullptr || other->hp() < 1.0) continue;
        if ((by_side ? player_side_flags(*other) : enemy_side_flags(*other)) != 0) ++count;
    }
    return count;
}

struct trap_counts_t {
    std::uint32_t all = 0;
    std::uint32_t ignited = 0;
};

// A trap without `ext` counts as ignited as well, so `ignited` is a subset of `all`. The
// collection is refreshed before it is walked.
trap_counts_t trap_counts(system_t& system) {
    trap_counts_t counts;
    system.lowers.refresh();
    for (const auto& [cell, object] : system.lowers) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
        if (trap == nullptr || !trap->current_record() ||
            trap->current_record().kind() != kTrapKind)
            continue;
        ++counts.all;
        if (!trap->ext) ++counts.ignited;
    }
    return counts;
}

}  // namespace

std::int32_t usage_rate_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                                 const info::skillinf_t& effect, std::int32_t prior) {
    // Returns before the engine is touched, so later candidates of a group cost no draw.
    if (prior != 0) return prior == 1 ? kVerdictUseful : kVerdictForbidden;
    const std::int32_t named = effect.param(0) != 0 ? effect.param(0) : effect.id();
    // Clearing the bit makes 0x00800005 look up entry 5.
    const doc_node_t rates = info::param_by_id(named & ~kEffectRecordBit).member("usage-rate");
    if (!rates.is_object() || rates.object()->members.size() == 0) return kVerdictUseful;

    ai_t& controller = unit_ai_get(user);
    // The copy is taken before the advance. The controller's engine therefore moves exactly one
    // step on every path from here, however many chances are tested below.
    const engine64_t drawn = controller.ai_engine;
    controller.ai_engine.discard(1);
    // Each call works on a fresh copy, so equal values of `p` give equal results within one
    // evaluation; the chances are not independent.
    const auto chance = [&drawn](double p) {
        engine64_t engine = drawn;
        return Xorshift::chance(engine, p);
    };

    const double life = info::param_number(rates, "life", 0.0);
    if (life > 0.0) {
        // The divisor is kept at 1 or more, so a maximum of 0 cannot divide by zero. A share equal
        // to "life" already forbids: 0.5 against 0.5 stops here.
        const double share = user.clamp_to_hp(user.max_hp()) / std::max(user.max_hp(), 1.0);
        if (share >= life) return kVerdictForbidden;
    }
    system_t* system = user.system();
    // This value scales all three chances: with f = 0.2 and d = 2 the test is chance(0.4).
    const double d = info::param_number_at(
        rates, "distance",
        [&]() -> std::uint32_t {
            const auto player = system != nullptr ? active_player(*system) : nullptr;
            if (player == nullptr) return 0;
            return static_cast<std::uint32_t>(rect_distance(area_rect(*player), area_rect(user)));
        },
        0.0);
    const double f = info::param_number_at(
        rates, "friendly-unit",
        [&] { return system != nullptr ? living_units_of_side(user, *system) : 0u; }, 0.0);
    if (f > 0.0 && chance(f * d)) return kVerdictUseful;
    // Counted once, for whichever of the two trap keys asks first.
    std::optional<trap_counts_t> traps;
    // The count sits behind a callback, so the floor is walked only if a trap rate is actually
    // looked up. Without a system both counts are 0.
    const auto counts = [&]() -> const trap_counts_t& {
        if (!traps) traps = system != nullptr ? trap_counts(*system) : trap_counts_t{};
        return *traps;
    };
    const double t = info::param_number_at(
        rates, "trap", [&] { return counts().all; }, 0.0);
    // This test is inverted: a failed chance is what makes the skill useful, and a success goes on
    // to the ignited traps. A rate of 0 skips it.
    if (t > 0.0 && !chance(t * d)) return kVerdictUseful;
    const double g = info::param_number_at(
        rates, "ignited-trap", [&] { return counts().ignited; }, 0.0);
    // The default is to forbid. With f, t and g all 0 the skill is refused even though the "life"
    // test let it pass.
    if (g <= 0.0) return kVerdictForbidden;
    return chance(g * d) ? kVerdictUseful : kVerdictForbidden;
}

}  // namespace vessik::battle::logic
