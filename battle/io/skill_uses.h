// Skill use from the camp's menus over a running battle: the texts and
// tests the skill rows show, and the uses a chosen row hands to the battle
// driver, which plays them as if the player had chosen them on the floor.
// Every operation looks the active player up anew; without one the tests
// answer false, the uses -1 and the texts the camp's answer or nothing.
#pragma once

#include <cstdint>

#include "core/basic_string.h"
#include "data/records/skill_record.h"

namespace vessik::inputter {
struct state_t;
}

namespace vessik::battle {
class system_t;
class main_t;
}  // namespace vessik::battle

namespace vessik::battle::io_ops {

using text_t = basic_string_t<char>;

// What the interface's use operations answer (the camp's result values).
inline constexpr std::int32_t kNothingDone = -1;
inline constexpr std::int32_t kHandedToBattle = 6;

// Bit 7 of the skill record's byte 0x54: a skill the player chooses.
bool is_player_skill(const info::skillinf_t& skill);

// The skill at once through the driver's use executor: 6, or -1 for a null
// skill or without a player.
std::int32_t use_skill(system_t& system, main_t& driver, const info::skillinf_t& skill,
                       const inputter::state_t& state);
// As use_skill, but the player's basic attack goes to the attack executor
// and holds the confirm key back (`swallow_held`) so it does not repeat.
std::int32_t use_skill_or_attack(system_t& system, main_t& driver, const info::skillinf_t& skill,
                                 const inputter::state_t& state);
// A use whose target the player picks on the floor; `value` goes with the
// use (the summon menu's companion). 6, or -1 without a player.
std::int32_t use_skill_targeted(system_t& system, main_t& driver, const info::skillinf_t& skill,
                                std::int32_t value, const inputter::state_t& state);
// The skill applied to belongings entry `index` (the entry's id is the
// use's value). Always -1, so that the calling menu stays open for the
// next entry; an index outside the belongings hands nothing over.
std::int32_t use_skill_on_entry(system_t& system, main_t& driver, const info::skillinf_t& skill,
                                std::int32_t index, const inputter::state_t& state);

// Whether the player may use the skill now: the attack test for its basic
// attack, else the skill-and-cost test and the two skills' own rules.
bool can_use_skill(system_t& system, const info::skillinf_t& skill);
// The usability test, then the companions' unlock table: true when the
// first entry with the skill's id is unlocked.
bool skill_unlocked(system_t& system, const info::skillinf_t& skill);

// The skill's description (text group 1): the text of the player's attack
// area when its passives change it, variant 3 while the summoned companion
// of the id is on the floor, else variant 1.
text_t skill_text(system_t& system, std::int32_t id, const info::skillinf_t* skill);
// The skill's "btDeviltry" cost line: text 132 filled with the cost and
// two spaces; empty without a record or with cost 0.
text_t deviltry_text(const info::skillinf_t& skill);

}  // namespace vessik::battle::io_ops
