// The battle-log line that announces a use: chosen from the use's own text
// id or from the skill's flags, with the announcer's or the user's name and
// the skill's name, and the line about unaware targets that waits until
// the targets are known.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"
#include "data/records/skill_record.h"

namespace vessik::battle::act {
class action_t;
}
namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Texts of the announcement rules.
inline constexpr std::int32_t kRepeatText = 116;
inline constexpr std::int32_t kStrikeText = 117;
inline constexpr std::int32_t kByte85Bit0Text = 118;
inline constexpr std::int32_t kByte85Bit2Text = 119;
inline constexpr std::int32_t kByte84Bit0Text = 120;
inline constexpr std::int32_t kUnawareTargetText = 156;
inline constexpr std::int32_t kSidedText = 175;    // a user with side flags
inline constexpr std::int32_t kUnsidedText = 176;  // a user without
inline constexpr std::int32_t kAnnouncedSkillText = 260;

// What a use says about its announcement.
struct announce_request_t {
    std::uint32_t options = 0;   // bit 0: announce at all
    std::int32_t text_id = 0;    // -1 never; 0 chosen by the skill's flags
    std::int32_t announcer = 0;  // the unit kind named in place of the user; 0 none
    std::uint8_t repeat = 0;     // 1: a repeated use
};

// The chosen line: its text (0 none now), and whether the unaware-target
// line waits for the targets.
struct announcement_choice_t {
    std::int32_t text = 0;
    bool after_targets = false;
    bool operator==(const announcement_choice_t&) const = default;
};

// The rules in order, the first that applies deciding: the use's own text;
// a skill of kind 1 says nothing now; a repeated use text 116; bit 7 of
// byte 84 text 117; a skill without a name says nothing; bit 7 of byte 87
// waits for the targets; a skill id of top byte 0x14 with an announcer text
// 260; bit 0 of byte 84 text 120; bit 4 of byte 81 text 175 or 176 by
// `user_side_flags`; bit 0 of byte 85 text 118; bit 2 of byte 85 text 119.
// Nothing without option bit 0 or with text id -1.
announcement_choice_t choose_announcement(const announce_request_t& request,
                                          const info::skillinf_t& skill,
                                          std::uint32_t user_side_flags);

// Adds the chosen line to `act`'s log: "<unit>" the announcer's name, or
// the user's coloured name; "<skill>" the skill's name. Text 260 names the
// user as "<unit>" and the announcer as "<str>". Returns whether the
// unaware-target line waits for the targets.
bool announce_use(act::action_t& act, const announce_request_t& request,
                  const info::skillinf_t& skill, const unit::unit_t& user);

// Once the targets are known: text 156 with the user's coloured name when
// any target unit's record lacks bit 1 of byte 70; true when it was logged.
bool announce_unaware_targets(act::action_t& act, const unit::unit_t& user,
                              const target_list_t& targets);

}  // namespace vessik::battle::logic
