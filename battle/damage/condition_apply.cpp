// The add of one condition inside an action with its reports, and the
// action's reflection test (see condition_adding.h).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/damage/condition_marks.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_rewards.h"
#include "battle/logic/logic_services.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/effect_list.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/units/unit_object.h"
#include "data/items/item_labels.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

// The worn pieces that kWearCondition lowers: master kind 7, down to minus
// btConfig integer 10 (default 99); each lowered piece is logged with
// text 80.
constexpr std::int32_t kWornKind = 7;
constexpr std::int32_t kWearFloorConfig = 10;
constexpr std::int32_t kWearFloorDefault = 99;
constexpr std::int32_t kWornText = 80;

// Condition bytes: 51 bit 4 a bad condition; 52 bit 1 halts the victim.
constexpr std::uint8_t kBadCondition = 0x10;
constexpr std::uint8_t kHalts = 0x02;

// Reflection: passive 101 always, passive 137 by chance, for an effect
// row with byte 84 bit 5 of a skill without byte 83 bit 0; the chance
// counts only when the skill's effect list holds a kind-2 row whose first
// parameter has bit 0 and lacks bit 9.
constexpr std::int32_t kFullReflection = 101;
constexpr std::int32_t kChanceReflection = 137;
constexpr std::int32_t kAttackKind = 2;
constexpr std::int32_t kReflectableAttack = 0x001;
constexpr std::int32_t kUnreflectableAttack = 0x200;

bool wears_down(const data::item_t& item, std::int32_t owner, std::int32_t floor) {
    // Strictly above the floor, so with 99 a piece at -98 still drops to -99 and then stays there.
    return item.is_equipment() && item.master != nullptr && item.count_or_owner == owner &&
           info::unitinf_t(item.master).kind() == kWornKind && item.modifier() > -floor;
}

// Lowers the victim's worn pieces; whether any was lowered.
bool wear_equipment(act::action_t& act, unit::unit_t& victim) {
    if (!is_player_unit(victim)) return false;
    const std::int32_t floor = ::battle_config().get_int(kWearFloorConfig, kWearFloorDefault);
    const auto owner = static_cast<std::int32_t>(victim.current_record().id());
    auto& section = data::sections().items;
    // The first look goes through the read access; change() is asked for only once some piece is
    // known to qualify.
    const auto& worn = section.get().items;
    if (std::none_of(worn.begin(), worn.end(),
                     [&](const data::item_t& item) { return wears_down(item, owner, floor); }))
        return false;
    bool lowered = false;
    for (data::item_t& item : section.change().items) {
        if (!wears_down(item, owner, floor)) continue;
        data::text_builder_t line = data::text_table().plain(kWornText);
        line.set_slot(data::kSlotItem, data::item_label_with_count(item).c_str());
        // The line is built and logged before the modifier changes, so the label is made from the
        // piece as it was.
        push_show_log<0>(act, line.to_text());
        // The field is unsigned, so a modifier going from 0 to -1 is stored as 0xFFFFFFFF.
        item.extra = static_cast<std::uint32_t>(item.modifier() - 1);
        // Values cached from the worn pieces would otherwise outlive the change.
        victim.invalidate_caches();
        lowered = true;
    }
    data::invalidate_items();
    return lowered;
}

void mark_added(action_t& action, participant_t& victim, const info::conditioninf_t& condition) {
    if (condition.id() == kHugCondition) action.user->hug_begun = true;
    if ((condition.flags() & kBadCondition) != 0) {
        // Keeps the lowest id, with 0 meaning none so far, while the count takes in each one: ids
        // 7, 5 and 9 in turn leave id 5 and count 3.
        if (victim.bad_condition_id == 0 || condition.id() < victim.bad_condition_id)
            victim.bad_condition_id = condition.id();
        ++victim.bad_condition_count;
    }
    if ((condition.flags52() & kHalts) != 0) victim.halted = true;
}

// The user turns to the hug's direction and the hug begins on screen.
void begin_hug(action_t& action, participant_t& victim, std::int32_t direction) {
    act::action_t& act = *action.act;
    unit::unit_t& user = *action.user->unit;
    // The area stays the same; only the direction changes.
    user.place(user.area(), direction);
    const auto id = victim.unit->id();
    bool listed = false;
    // Each record of the partner gets its present place as home. If the partner has no record in
    // the act order, the user's own cell is set instead.
    for (act::subject_t& subject : act.subjects) {
        if (subject.id != id) continue;
        subject.home = act::rect_of(*victim.unit);
        listed = true;
    }
    if (!listed) act.user.cell = act::rect_of(user);
    // The settling after the turn is asked for only when the shown direction really changes.
    if (act.user.user_dir != direction) {
        act.user.user_dir = direction;
        act.user.settle_after_face = true;
    }
    auto hug = std::make_unique<act::begin_hug_so>();
    hug->unit = user.id();
    hug->partner = id;
    hug->hug_flag = false;
    act.suborders.push_back(std::move(hug));
}

bool chance_reflection_applies(const action_t& action) {
    // Looks through the whole effect list of the skill, not only the row being applied, and one
    // fitting row is enough. A first parameter of 0x001 fits, 0x201 doesn't.
    for (const info::skillinf_t& row : effect_list(action.use->skill)) {
        const std::int32_t first = row.param(0);
        if (row.effect_kind() == kAttackKind && (first & kReflectableAttack) != 0 &&
            (first & kUnreflectableAttack) == 0)
            return true;
    }
    return false;
}

std::int32_t decide_reflection(const action_t& action, const unit::unit_t& unit) {
    // Full reflection is tested first, so a unit with both passives gets 1, and the effect list is
    // walked only for holders of passive 137.
    if (unit.has_passive(kFullReflection)) return 1;
    if (!unit.has_passive(kChanceReflection) || !chance_reflection_applies(action)) return 0;
    const double x = passive_sum(unit, kChanceReflection);
    if (x >= 1.0) return 2;
    if (x > 0.0 && Xorshift::chance(action_stream(kReflectStream), x)) return 2;
    return 0;
}

}  // namespace

condition_apply_t apply_condition(action_t& action, act::unit_t& record, participant_t& victim,
                                  const info::conditioninf_t& condition, std::int32_t row,
                                  std::int32_t turns, std::int32_t bonus, std::int32_t variant,
                                  const basic_string_t<char>& first_text,
                                  const basic_string_t<char>& second_text) {
    // Without a condition both fields of the result stay false, and nothing is logged or reported.
    if (!condition) return {};
    act::action_t& act = *action.act;
    unit::unit_t& unit = *victim.unit;
    condition_gain_t gain;
    // The wear condition is never put on the unit: its effect is the lowered equipment, and
    // `added` then means that some piece was lowered. The ids are read here by hand because
    // unit_gain_condition, which fills them otherwise, is not called.
    if (condition.id() == kWearCondition) {
        gain.before = condition_ids(unit);
        gain.added = wear_equipment(act, unit);
    } else {
        gain = unit_gain_condition(unit, action.user->unit, condition, row, turns, bonus);
        // Only a real gain sets the victim's marks, while the taker call after it runs either way
        // and gets the ids from before the gain.
        if (gain.added) mark_added(action, victim, condition);
        mark_condition_taker(unit, action.user->unit, condition.id(), gain.before);
    }
    // The texts go into the act order before the hug and the change report, so moving them would
    // alter the order of what is shown.
    if (!first_text.empty()) push_show_log_copy<0>(act, first_text);
    if (gain.added && !second_text.empty()) push_show_log_copy<0>(act, second_text);
    // Set only when a hug began; -1 means that the source keeps its direction, and 0 is a valid
    // one.
    if (gain.source_direction >= 0) begin_hug(action, victim, gain.source_direction);
    // Runs even when nothing was added. The ids from before let it tell a condition newly held
    // from one held already.
    report_condition_change(act, &record, victim, condition, gain.before, variant);
    if (gain.added) victim.affected = true;
    // `done` says that the add was carried out, not that it succeeded; callers that need the
    // outcome read `added`.
    return {true, gain.added};
}

bool apply_condition_silent(action_t& action, act::unit_t& record, participant_t& victim,
                            const info::conditioninf_t& condition, std::int32_t turns,
                            std::int32_t bonus, std::int32_t variant) {
    return apply_condition(action, record, victim, condition, 0, turns, bonus, variant, {}, {})
        .added;
}

std::int32_t reflection_of(action_t& action, participant_t& target) {
    const bool reflectable = skill_bit(action.effect, 0x54, 5);
    // An action whose use has no skill can't refuse by that bit, so the null test comes first.
    const bool skill_refuses = action.use->skill && skill_bit(action.use->skill, 0x53, 0);
    // These cases answer 0 without storing it, so they are tested afresh on each call. A unit
    // never reflects onto itself.
    if (!reflectable || skill_refuses || target.unit == action.user->unit || action.skill ||
        action.use->keep_a != nullptr)
        return 0;
    const auto id = target.unit->id();
    // The answer may come from a draw, so it must be kept: a second draw could contradict the one
    // condition_t::is_hit acted on, and would also advance the stream. A stored 0 counts as an
    // answer too.
    if (const auto found = action.unit_results.find(id); found != action.unit_results.end())
        return found->second;
    const std::int32_t result = decide_reflection(action, *target.unit);
    action.unit_results[id] = result;
    return result;
}

}  // namespace vessik::battle::logic
