// Taking money (kind 62): an enemy thief takes money from the party (or
// from another enemy) into its own purse; a thief allied to the party
// takes it into the party's money. The amount is the effect row's scaled
// amount for the victim's level.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// How much more money the unit may hold: for an allied thief the money cap
// (battle configuration 9) minus the party's money (0 when negative); for
// an enemy 0x7FFFFFFF minus its purse (a purse below 0 counting as 0); 0
// for any other unit.
std::int32_t money_room(const unit::unit_t& unit);
// Whether `thief` may take money from `victim` at all; an enemy whose purse
// holds money takes no more.
bool take_possible(const unit::unit_t& thief, const unit::unit_t& victim);
// Whether the victim has money the row takes for its level.
bool has_money(const unit::unit_t& victim, const info::skillinf_t& effect);

class take_t final : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    bool is_hit(participant_t& target) override;
    bool apply(act::subject_t& subject, participant_t& target) override;

private:
    // Hands `amount` to the thief; false when nothing was gained.
    bool give_money(participant_t& target, std::int32_t amount);
    void log_failure(const participant_t& target);
};

// The evaluator of kind 62: 0 when the candidate can be robbed, else 1.
std::int32_t take_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
