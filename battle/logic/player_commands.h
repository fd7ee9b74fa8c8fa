// The player's skill and attack commands that a unit turn runs: each writes
// the command into the unit's player controller and resolves the use; the
// attack strikes a second time, with the skill bonus, while the user stands
// and no battle result is recorded, and renames the strikes' motions so
// that the presentation shows them as a pair.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_order.h"

namespace vessik::battle {
struct use_context_t;
namespace unit {
class unit_t;
}

namespace logic {

// The motion of an ordinary strike and the names a double strike gives it:
// the first strike (two forms, by the user's strike flags) and the second.
inline constexpr std::int32_t kStrikeMotion = 0x23000001;
inline constexpr std::int32_t kFirstStrikeMotionA = 0x23020000;
inline constexpr std::int32_t kFirstStrikeMotionB = 0x23020001;
inline constexpr std::int32_t kSecondStrikeMotion = 0x23020002;
// The command kind of a use without a skill record.
inline constexpr std::uint32_t kNoSkillCommand = 0x10000080;

// Whether the resolver did something. `flick` receives the resolver's
// weapon-flick outcome.
bool player_skill_command(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& unit,
                          use_context_t& use, bool& flick);
// Whether the first strike did something.
bool player_attack_command(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& unit,
                           use_context_t& use, bool& flick);

}  // namespace logic
}  // namespace vessik::battle
