// The skill resolver's condition services (see the header).
#include "battle/resolver/resolver_conditions.h"

#include <algorithm>
#include <optional>
#include <set>

#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/units/skill_usability.h"
#include "battle/units/unit_object.h"
#include "data/records/table_queries.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle::logic {
namespace {

// p1 bit: the passive also breaks on skills with bit 4 of byte 0x51.
constexpr std::uint32_t kBreakOnFlaggedSkill = 0x10;

// A unit without a condition table gives an empty list, so callers can take a snapshot of the ids
// without a null test of their own.
condition_ids_t table_ids(const unit::unit_t& unit) {
    const data::timed_passives_t* table = unit.conditions();
    return table != nullptr ? data::entry_ids(*table) : condition_ids_t{};
}

}  // namespace

void break_conditions_on_use(act::action_t& action, const info::skillinf_t& skill,
                             target_record_t& r) {
    unit::unit_t& u = *r.unit;
    // The ids are gathered first and removed after the visit, so no removal happens while the
    // passives are being walked. The set folds duplicates: two passives that name the same
    // condition lead to one removal, and removals run in ascending id order.
    std::set<std::int32_t> broken;
    u.visit_passives(kBreakOnUsePassive, [&](const info::passiveinf_t& record) {
        const auto mask = static_cast<std::uint32_t>(record.param(0));
        if (!skill_allowed_by_mask(skill, mask) ||
            ((mask & kBreakOnFlaggedSkill) != 0 && skill_bit(skill, 0x51, 4)))
            broken.insert(record.param(1));
        return false;
    });
    // The ids before the first removal that took anything; later removals
    // still happen.
    std::optional<condition_ids_t> before;
    // Whether a removal takes anything is known only afterwards, so a snapshot precedes each one
    // and the first that succeeded is kept. With ids 5 and 9 where only 9 is present, the kept
    // list is the one read just before 9 went.
    for (const std::int32_t id : broken) {
        condition_ids_t ids = table_ids(u);
        if (u.remove_condition(id).erased && !before) before = std::move(ids);
    }
    if (!before) return;
    r.conditions_changed = 1;
    // The second list is read after the whole loop, so one report covers all the removals
    // together.
    emit_condition_change_so(action, u, *before, table_ids(u), {}, 0, -4);
}

std::vector<std::int32_t> skill_condition_ids(const target_record_t& r,
                                              const info::skillinf_t& skill, std::int32_t mode,
                                              std::int32_t kind) {
    std::vector<std::int32_t> ids;
    const unit::unit_t& u = *r.unit;
    if (mode != 0 && mode != 1) return ids;
    if (mode == 0 && !u.has_passive(kind)) return ids;
    // param counts from zero, so param(1) is p2 and param(0) is p1. An id appears twice when two
    // passives name it for this skill.
    u.visit_passives(kind, [&](const info::passiveinf_t& record) {
        if (record.param(1) == skill.id()) ids.push_back(record.param(0));
        return false;
    });
    return ids;
}

bool lacks_some_condition(const std::vector<std::int32_t>& ids, const target_record_t& t) {
    return std::any_of(ids.begin(), ids.end(),
                       [&](std::int32_t id) { return !t.unit->has_passive_id(id); });
}

bool has_none_of_conditions(const std::vector<std::int32_t>& ids, const target_record_t& t) {
    // none_of is true for an empty range, so the emptiness test is what keeps a skill without
    // listed conditions from matching here.
    return !ids.empty() && std::none_of(ids.begin(), ids.end(), [&](std::int32_t id) {
        return t.unit->has_passive_id(id);
    });
}

bool target_side_matches(const target_record_t& t, const info::skillinf_t& row) {
    return info::condition_mask_t::matches(static_cast<std::uint8_t>(row.condition_mask()),
                                           static_cast<std::uint8_t>(player_side_flags(*t.unit)),
                                           static_cast<std::uint8_t>(enemy_side_flags(*t.unit)));
}

}  // namespace vessik::battle::logic
