/*
 * Decides which log line a use gets and writes it. announce_use has choose_announcement pick a
 * text from the request, the skill's flags and the user's side flags, then fills in the names and
 * logs it at timing point 0. When the choice is to wait, nothing is logged and the true result
 * tells the caller that the line of announce_unaware_targets is still due.
 */
#include "battle/resolver/use_announcement.h"

#include <algorithm>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/units/object_names.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {

namespace {

constexpr std::uint32_t kAnnouncerBand = 0x14;

bool has_name(const info::skillinf_t& skill) {
    return !data::text_table().get(1, skill.id()).empty();
}

}  // namespace

announcement_choice_t choose_announcement(const announce_request_t& request,
                                          const info::skillinf_t& skill,
                                          std::uint32_t user_side_flags) {
    if ((request.options & 1u) == 0 || request.text_id == -1) return {};
    // This precedes the null check, so a use with its own text is announced even without a skill.
    if (request.text_id != 0) return {request.text_id, false};
    if (!skill) return {};
    // A skill of kind 1 is an item's: its line, if any, comes with the item.
    if (skill.effect_kind() == 1) return {};
    // This and the test for text 117 come before the name test, so a nameless skill can still get
    // either line.
    if (request.repeat == 1) return {kRepeatText, false};
    if (skill_bit(skill, 84, 7)) return {kStrikeText, false};
    if (!has_name(skill)) return {};
    if (skill_bit(skill, 87, 7)) return {0, true};
    // The unsigned cast keeps the shift from dragging the sign bit down: id 0x14000003 gives 0x14.
    // With announcer 0 the flag tests below decide instead.
    if ((static_cast<std::uint32_t>(skill.id()) >> 24) == kAnnouncerBand && request.announcer != 0)
        return {kAnnouncedSkillText, false};
    if (skill_bit(skill, 84, 0)) return {kByte84Bit0Text, false};
    if (skill_bit(skill, 81, 4)) return {user_side_flags != 0 ? kSidedText : kUnsidedText, false};
    if (skill_bit(skill, 85, 0)) return {kByte85Bit0Text, false};
    if (skill_bit(skill, 85, 2)) return {kByte85Bit2Text, false};
    return {};
}

bool announce_use(act::action_t& act, const announce_request_t& request,
                  const info::skillinf_t& skill, const unit::unit_t& user) {
    const announcement_choice_t choice =
        choose_announcement(request, skill, player_side_flags(user));
    if (choice.text != 0) {
        data::text_builder_t line = data::text_table().plain(choice.text);
        // The test is on the text number, so a use whose own text id is 260 takes this path too.
        if (choice.text == kAnnouncedSkillText) {
            unit::append_colored_name(line, user);
            line.set_text(data::kSlotText, data::text_table().get(1, request.announcer));
        } else if (request.announcer != 0) {
            line.set_unit_by_kind(request.announcer);
        } else {
            unit::append_colored_name(line, user);
        }
        if (skill) line.set_skill(skill.id());
        push_show_log<0>(act, line.to_text());
    }
    return choice.after_targets;
}

bool announce_unaware_targets(act::action_t& act, const unit::unit_t& user,
                              const target_list_t& targets) {
    // Null entries and targets without a unit are passed over, so an empty list logs nothing, and
    // several unaware units still give one line.
    const bool unaware = std::any_of(targets.begin(), targets.end(), [](const auto& target) {
        return target && target->unit != nullptr && !target->unit->has_record_flag();
    });
    if (!unaware) return false;
    data::text_builder_t line = data::text_table().plain(kUnawareTargetText);
    unit::append_colored_name(line, user);
    push_show_log<0>(act, line.to_text());
    return true;
}

}  // namespace vessik::battle::logic
