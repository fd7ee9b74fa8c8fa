// Whether a unit may act and use a skill: the inactivity reasons, the seal
// masks of its passive effects (kind 25), the skill's own restrictions (full
// HP, a hold, a passive it needs), the MP it costs and what a skill asks of
// the companions. Every test only reads; the menus, the turn routines and the
// computer units' choices all ask here.
#pragma once

#include <cstdint>

#include "data/records/fld_typed_table.h"
#include "data/records/skill_record.h"

namespace vessik::battle {
class system_t;
}  // namespace vessik::battle

namespace vessik::battle::unit {
class unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// The passive kinds and condition entries these tests read.
inline constexpr std::int32_t kSealPassive = 25;
inline constexpr std::int32_t kNeededPassive = 40;
inline constexpr std::int32_t kDormantPassive = 54;
inline constexpr std::int32_t kSkillLinkPassive = 134;
inline constexpr std::int32_t kDormantEntryA = 0x24000004;
inline constexpr std::int32_t kDormantEntryB = 0x24000002;
inline constexpr std::int32_t kCompanionBarEntry = 0x24000028;

// Seal bits of a kind-25 passive's first parameter.
inline constexpr std::uint32_t kSealActions = 0x02;
inline constexpr std::uint32_t kSealByte54Bit7 = 0x08;
inline constexpr std::uint32_t kSealByte55Bit0 = 0x10;
inline constexpr std::uint32_t kSealByte55Bit3 = 0x20;
inline constexpr std::uint32_t kSealAlwaysKind = 0x80;
inline constexpr std::uint32_t kSealKind1 = 0x100;
inline constexpr std::uint32_t kSealItem60 = 0x200;
inline constexpr std::uint32_t kSealItem61 = 0x400;
inline constexpr std::uint32_t kSealItem63 = 0x800;
// The bits that can seal some skill; 0x02 and 0x80 take no part.
inline constexpr std::uint32_t kSkillSeals = 0xF38;

// The area range that needs a living unit to aim at.
inline constexpr std::int32_t kLivingTargetRange = 0x220000FC;
// Row kinds: a companion's linked skill (0x4B) and a count of companions
// out of the battle (0x47, the count in the first parameter).
inline constexpr std::int32_t kLinkedSkillRow = 0x4B;
inline constexpr std::int32_t kCompanionCountRow = 0x47;
// Bit 1 of the floor's attribute flags: skills cost no MP.
inline constexpr std::uint32_t kFreeSkillsFloor = 0x02;
// An MP cost of 127 asks for at least 1 MP.
inline constexpr std::int8_t kAllMpCost = 127;

// The OR of the first parameters of the unit's kind-25 passives; `any` is
// set when it has one at all.
std::uint32_t seal_mask(const unit::unit_t& unit, bool* any = nullptr);

bool skill_allowed_by_mask(const info::skillinf_t& skill, std::uint32_t mask);
bool can_use_skill(const unit::unit_t& unit, const info::skillinf_t& skill);
bool can_use_skill_mp(const unit::unit_t& unit, const info::skillinf_t& skill);
// The test of the menus. `skip` leaves out the unit's own tests, the
// target and link tests and the companion state, keeping only the
// companion requirement (so that DP changes can ask which skills opened).
bool is_skill_usable(const unit::unit_t& unit, const info::skillinf_t& skill, bool skip);

// The rows of "btSkill" that carry the skill's id (loading the table).
record_range_t<info::skillinf_t> find_skill(const info::skillinf_t& skill);

// What the unit registry knows of a companion skill link: whether a linked
// unit lives at all, and whether one is linked to this skill.
struct skill_link_t {
    bool any_linked = false;
    bool linked_here = false;
};
skill_link_t find_skill_link(system_t& system, std::int32_t skill_id);
bool any_unit_has_entry_24000028(system_t& system);

}  // namespace vessik::battle::logic
