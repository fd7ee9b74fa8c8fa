// The player's skill and attack commands (see the header).
#include "battle/logic/player_commands.h"

#include "battle/acts/act_action.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// The second skill, when the use has one, takes the place of the first. The result is a reference
// into the use, so it must not outlive it.
const info::skillinf_t& effective_record(const use_context_t& use) {
    return use.second_skill ? use.second_skill : use.skill;
}

// Runs before the use is resolved, so the command stays recorded even when the resolver then does
// nothing.
void record_command(unit::unit_t& unit, const use_context_t& use) {
    pc_t& pc = unit_pc_get(unit);
    const info::skillinf_t& skill = effective_record(use);
    pc.command_kind = skill ? static_cast<std::uint32_t>(skill.id()) : kNoSkillCommand;
    pc.command_record = skill;
    pc.command_flag = false;
}

// Each call starts with an action slot of its own, so the two strikes of an attack share none.
// They do share the caller's flick variable.
std::int32_t resolve(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& unit,
                     use_context_t& use, bool& flick, const bonus_flags_t* bonus) {
    action_slot_t action;
    std::uint8_t flags = kFirstUse | kNoChainFollows;
    resolve_request_t request(acts, action, unit, use, flags);
    request.bonus = bonus;
    request.flick_weapon = &flick;
    return resolve_effect(request);
}

// The one presentation action of `unit` appended since `size` with the
// ordinary strike motion; null otherwise.
act::action_t* lone_strike(act::act_list_t& acts, std::size_t size, const unit::unit_t& unit) {
    // Exactly one new order may have been appended. A strike that brought further orders keeps its
    // ordinary motion.
    if (acts.size() != size + 1) return nullptr;
    auto* action = dynamic_cast<act::action_t*>(acts.back().get());
    if (action == nullptr || action->user.id != unit.id() || action->motion_id != kStrikeMotion)
        return nullptr;
    return action;
}

}  // namespace

bool player_skill_command(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& unit,
                          use_context_t& use, bool& flick) {
    record_command(*unit, use);
    return resolve(acts, unit, use, flick, nullptr) != 0;
}

bool player_attack_command(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& unit,
                           use_context_t& use, bool& flick) {
    record_command(*unit, use);
    std::size_t size = acts.size();
    const bool done = resolve(acts, unit, use, flick, nullptr) != 0;
    bool first_renamed = false;
    if (done) {
        if (act::action_t* first = lone_strike(acts, size, *unit)) {
            // The strike flag bytes are the two low bytes of the user view's
            // flags.
            const std::uint32_t strike = first->user.flags;
            // Both bits are needed for form A: flags 0x0801 give A, while 0x0001 or 0x0800 alone
            // give B.
            first->motion_id = (strike & 0x0001u) != 0 && (strike & 0x0800u) != 0
                                   ? kFirstStrikeMotionA
                                   : kFirstStrikeMotionB;
            first_renamed = true;
        }
    }
    // The second strike does not depend on the first having done anything. Its bonus is computed
    // here, from the state the first strike left behind.
    if (unit->hp() >= 1.0 && data::result_section().result == -1) {
        const bonus_flags_t bonus = bonus_flags_t::compute(*unit, use);
        // Taken anew so that only the second strike's orders are counted.
        size = acts.size();
        resolve(acts, unit, use, flick, &bonus);
        if (first_renamed)
            if (act::action_t* second = lone_strike(acts, size, *unit))
                second->motion_id = kSecondStrikeMotion;
    }
    // The second strike's outcome is not reported.
    return done;
}

}  // namespace vessik::battle::logic
