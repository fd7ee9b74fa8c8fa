// The battle actions' entry points that the turn logic calls: the skill
// resolver, which builds and applies the actions of a use and appends their
// presentation orders; the bonus flags of a chained use; and the valet entry,
// which brings a pending companion into the battle. The actions sit above
// the battle and register their implementation; until they do, nothing is
// resolved, no bonus is given and no companion enters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "battle/acts/act_order.h"
#include "battle/logic/turn_context.h"
#include "battle/units/plan.h"
#include "core/seam.h"

namespace vessik::battle {

class system_t;
class io_t;
struct use_context_t;
namespace unit {
class unit_t;
}

namespace logic {

struct ai_evaluation_t;
class warping_t;

// The two bonus flags of a chained use, computed for the user.
struct bonus_flags_t {
    bool first = false;
    bool second = false;
    static bonus_flags_t compute(const unit::unit_t& user, const use_context_t& use);
};

// Bits of the resolution flag byte: the first use of a decision, no chained
// use follows, and the chained-use bit the turn logic leaves clear.
inline constexpr std::uint8_t kFirstUse = 0x01;
inline constexpr std::uint8_t kNoChainFollows = 0x02;
inline constexpr std::uint8_t kChainedUse = 0x04;

// One call of the resolver. The references must outlive the call.
struct resolve_request_t {
    resolve_request_t(act::act_list_t& acts, action_slot_t& action,
                      std::shared_ptr<unit::unit_t> user, use_context_t& use, std::uint8_t& flags)
        : acts(acts), action(action), user(std::move(user)), use(use), flags(flags) {}

    act::act_list_t& acts;
    // In and out: the resolver fills it when the use made a presentation
    // action.
    action_slot_t& action;
    std::shared_ptr<unit::unit_t> user;
    bool turned = false;
    use_context_t& use;
    const bonus_flags_t* bonus = nullptr;
    bool keep_miss = true;
    bool mode_2 = false;
    std::uint8_t& flags;
    // Passed through unchanged to the item interface's callbacks.
    io_t* io = nullptr;
    // Set by the resolver when the player's weapon flick follows the use.
    bool* flick_weapon = nullptr;
    std::weak_ptr<unit::unit_t> held_opponent;
    // The computer's evaluation record of the decision that chose the use
    // (the rows' states its scoring made); null for other uses.
    ai_evaluation_t* evaluation = nullptr;
    // Where the use's evaluation goes when its act order asks for one;
    // null when the caller wants none.
    std::int32_t* use_evaluation = nullptr;
    // The kind-116 and kind-130 selectors: 1 or -1, 0 in chained uses.
    std::int32_t selector_116 = 1;
    std::int32_t selector_130 = 1;
    // The user's relocation to a warp destination, held for the use; null
    // when the use is made where the user stands.
    std::shared_ptr<warping_t> warping;
    // The two shared output records; the turn logic releases them unread.
    std::shared_ptr<void> output_a;
    std::shared_ptr<void> output_b;
    // When given, receives the move a walking action planned for the user
    // (left untouched when the use planned none).
    std::unique_ptr<plan_t>* plan = nullptr;
};

}  // namespace logic

class skill_resolver_i {
public:
    virtual ~skill_resolver_i() = default;
    // Non-zero when the use was carried out (its acts appended). Besides
    // its acts it fills the reaction queue, the added-units list and the
    // controllers' marks.
    virtual std::int32_t resolve_effect(logic::resolve_request_t& request) = 0;
    virtual logic::bonus_flags_t compute_bonus(const unit::unit_t& user,
                                               const use_context_t& use) = 0;
    // Brings the pending companion into the battle; whether one came.
    virtual bool enter_pending_valet(system_t& system, act::act_list_t& acts) = 0;
    // The turn end's drain of a holding unit: the damage that the effect
    // `effect_id` (its first row of kind 2 whose level is at most `level`)
    // deals to the held unit, which the caller charges to the holder; none
    // when nothing applied, as without the actions.
    virtual std::optional<double> apply_hold_drain(unit::unit_t& /*held*/,
                                                   std::int32_t /*effect_id*/,
                                                   std::int32_t /*level*/) {
        return std::nullopt;
    }
    // The actions' own handling of a boss that fell at a turn end, its
    // orders about the pair with `partner` when one is given; nothing
    // without the actions.
    virtual void boss_defeated(act::act_list_t& /*acts*/, unit::unit_t& /*boss*/,
                               const unit::unit_t* /*partner*/) {}
};

void set_skill_resolver(skill_resolver_i* resolver);
skill_resolver_i& skill_resolver();
const core::seam_base_t& skill_resolver_seam();

namespace logic {
// The resolver through the seam.
std::int32_t resolve_effect(resolve_request_t& request);
}  // namespace logic

}  // namespace vessik::battle
