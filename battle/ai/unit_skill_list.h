// A unit's skill list as the computer's skill choice reads it: the skills
// its unit record's learning table gives at its skill level, each with the
// rate at which the unit rolls it, the basic attack standing in for the
// first of them; and how far those skills reach. The choice copies the list and never changes the
// unit's own.
#pragma once

#include <cstdint>
#include <vector>

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The reach of a list that reaches without limit.
inline constexpr std::int32_t kUnlimitedReach = 2147483647;

// One skill a unit may use: its id, the level band it was learnt for and
// its rate in percent (100 always; 0 or less never by roll).
struct skill_entry_t {
    std::uint32_t id = 0;
    std::uint16_t lowest = 0;
    std::uint16_t highest = 0;
    float rate = 0.0f;
};

// An entry of a skill list: the skill, a value the choice leaves at 0, and
// a flag carried along (1 for the entries a list makes itself).
struct skill_list_entry_t {
    skill_entry_t skill;
    std::int32_t value = 0;
    std::uint8_t flag = 0;
};

struct skill_list_t {
    std::vector<skill_list_entry_t> entries;
    std::int32_t reach = kUnlimitedReach;
};

// The unit's list: every learn entry of the "btMaster" record of its
// current unit record whose band holds its skill level (from <= level <
// to), with the entry's levels, rate and flag 1; the first of them is the
// basic-attack entry and names the unit's basic attack (unit_t::
// basic_attack, which a kind-94 passive may replace). The reach is that of
// the listed skills (skill_reach). Built anew on each call.
// Not built yet: the boss's extra entry by the stage rank, which waits for
// the floor's field record that the stage-rank script is asked with.
skill_list_t unit_skill_list(const unit::unit_t& unit);

}  // namespace vessik::battle::logic
