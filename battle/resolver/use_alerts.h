// The stir a use makes among the computer units: the alert that a skill
// made to be heard raises, which every computer unit takes note of and to
// which a unit with passive 126 answers with a skill of its own; and the
// step a computer target notes when a unit of the other side acted on it,
// so that its next skill choice of that step aims the way it faces.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_action.h"
#include "data/records/skill_record.h"

namespace vessik::battle {
class system_t;
struct use_context_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// Passive kind of a unit that answers an alert with one of its skills.
inline constexpr info::passive kAlertAnswerPassive = 126;
// The log line that announces such an answer.
inline constexpr std::int32_t kAlertAnswerText = 232;

// Two units are on different sides when exactly one has side flags.
bool on_different_sides(const unit::unit_t& a, const unit::unit_t& b);

// The alert of `user`'s use: the note {npc-turn counter, user id} goes to
// every computer unit's controller, the user's own first, then the others
// in unit-map order. A unit that takes the note anew (it did not hold it
// yet), is on the other side from the user, has passive 126, does not nap
// and has the user within its perception reach queues a reaction at the
// user with one of its listed skills, picked uniformly on the dungeon
// record's stream 1; the act order logs text 232 for it. So a unit answers
// a use once, however many targets the use has. Answers how many
// reactions were queued.
std::int32_t raise_alert(act::action_t& act, system_t& system,
                         const std::shared_ptr<unit::unit_t>& user);

// A computer target acted on by a present unit of the other side, in a use
// with neither a forcing object nor an item copy, remembers the npc-turn
// counter with the direction it faces: its skill choice of that step may
// aim that way.
void note_noticed_step(const unit::unit_t& user, unit::unit_t& target, const use_context_t& use);

}  // namespace vessik::battle::logic
