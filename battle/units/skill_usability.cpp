// The skill usability tests (see the header) and the unit's own activity
// tests declared with unit_t.
#include "battle/units/skill_usability.h"

#include <algorithm>

#include "battle/logic/logic_services.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "battle/system/valet_unlocks.h"
#include "battle/units/companion_line.h"
#include "battle/units/player_unit.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

// Flag bytes of the skill record, by offset.
constexpr std::uint32_t kByte52 = 0x52 - 76, kByte54 = 0x54 - 76, kByte55 = 0x55 - 76,
                        kByte56 = 0x56 - 76, kByte57 = 0x57 - 76;

// The byte counts from record offset 76, which the constants above have already subtracted: 0x55
// is 85 and becomes 9.
bool has_bit(const info::skillinf_t& skill, std::uint32_t byte, std::uint8_t bit) {
    return (skill.flag_byte(byte) & bit) != 0;
}

}  // namespace

namespace unit {

// The first matching reason wins, and 0 means active. The record flag (1) hides the floor state
// (6), which in turn hides the dormant reasons 2 to 5.
std::int32_t unit_t::inactive_reason() const {
    if (has_record_flag_unexempt()) return 1;
    const system_t* battle = system();
    // Only bits 8 to 15 of the flags count here: 0x0300 gives 3 and matches, 0x00FF gives 0 and
    // does not.
    if (battle != nullptr && battle->floor_state.stw != nullptr && ((flags() >> 8) & 0xFFu) != 0)
        return 6;
    if (!has_passive(logic::kDormantPassive)) return 0;
    const bool a = has_passive_id(logic::kDormantEntryA);
    const bool b = has_passive_id(logic::kDormantEntryB);
    // Once the dormant passive is present, the two entries choose the number: neither gives 2, A
    // alone 3, B alone 4, both 5.
    return a && b ? 5 : b ? 4 : a ? 3 : 2;
}

// This is stricter than inactive_reason() == 0: the plain record flag, the action seal and a
// non-zero hug state each stop the unit as well.
bool unit_t::can_act() const {
    if (has_record_flag() || inactive_reason() != 0) return false;
    if ((logic::seal_mask(*this) & logic::kSealActions) != 0) return false;
    return hug_state() == 0;
}

bool unit_t::can_use_any_skill() const {
    if (inactive_reason() != 0) return false;
    bool any = false;
    const std::uint32_t mask = logic::seal_mask(*this, &any);
    // False only when every bit of kSkillSeals is set. A mask of 0x138 leaves 0xE00 and so some
    // skill may still be open, while 0xF38 leaves nothing.
    return !any || (logic::kSkillSeals & ~mask) != 0;
}

bool unit_t::may_use_kind1_skills() const {
    return (logic::seal_mask(*this) & logic::kSealKind1) == 0;
}

}  // namespace unit

namespace logic {

// Seals from several passives add up: parameters 0x08 and 0x100 give 0x108. The flag behind `any`
// tells a passive whose parameter is 0 from no passive at all, and it is written in both cases, so
// callers need not reset it.
std::uint32_t seal_mask(const unit::unit_t& unit, bool* any) {
    std::uint32_t mask = 0;
    bool found = false;
    unit.visit_passives(kSealPassive, [&](const auto& record) {
        mask |= static_cast<std::uint32_t>(info::passiveinf_t(record).param(0));
        found = true;
        return false;
    });
    if (any != nullptr) *any = found;
    return mask;
}

// A seal blocks only when its mask bit and the matching property of the skill are both present.
// Mask 0x08 stops a skill with bit 7 of byte 0x54 set and lets others through.
bool skill_allowed_by_mask(const info::skillinf_t& skill, std::uint32_t mask) {
    if (mask == 0) return true;
    if (((mask & kSealByte54Bit7) != 0 && has_bit(skill, kByte54, 0x80)) ||
        ((mask & kSealByte55Bit0) != 0 && has_bit(skill, kByte55, 0x01)) ||
        ((mask & kSealByte55Bit3) != 0 && has_bit(skill, kByte55, 0x08)))
        return false;
    // The item seals concern only skills with bit 2 of byte 0x55. The item is looked up under the
    // skill's own id, and when there is none these three seals do not block.
    if (has_bit(skill, kByte55, 0x04) && (mask & (kSealItem60 | kSealItem61 | kSealItem63)) != 0) {
        // The item the skill belongs to, read with the skill record's
        // layout (its kind and class sit where a skill keeps them).
        if (const info::unitinf_t item = info::find_unitinf(skill.id())) {
            const info::skillinf_t as_skill(item.bytes());
            if (((mask & kSealItem60) != 0 && as_skill.is_item_21000060()) ||
                ((mask & kSealItem61) != 0 && as_skill.is_item_21000061()) ||
                ((mask & kSealItem63) != 0 && as_skill.is_item_21000063()))
                return false;
        }
    }
    // This bit is not part of kSkillSeals, so a mask of 0x80 can refuse a skill here while
    // can_use_any_skill still answers true.
    if ((mask & kSealAlwaysKind) != 0 && skill.is_always_kind()) return false;
    if ((mask & kSealKind1) != 0 && skill.effect_kind() == 1) return false;
    return true;
}

bool can_use_skill(const unit::unit_t& unit, const info::skillinf_t& skill) {
    if (!unit.can_use_any_skill()) return false;
    bool any = false;
    const std::uint32_t mask = seal_mask(unit, &any);
    if (any && !skill_allowed_by_mask(skill, mask)) return false;
    const bool needs = has_bit(skill, kByte55, 0x80);
    const bool forbids = has_bit(skill, kByte56, 0x01);
    if (needs || forbids) {
        // With the passive present, only `forbids` refuses; without it, only `needs` does. A skill
        // with both bits set is therefore refused either way.
        if (unit.has_passive(kNeededPassive) ? forbids : needs) return false;
    }
    if (has_bit(skill, kByte57, 0x04) && unit.hug_state() != 0) return false;
    if (has_bit(skill, kByte52, 0x40)) {
        const double max = unit.max_hp();
        // Full HP is judged on whole numbers, with fractions cut off: against a maximum of 50.7,
        // 50.2 passes as 50 and 49.9 fails as 49.
        const auto hp = static_cast<std::int64_t>(unit.clamp_to_hp(max));
        if (hp < static_cast<std::int64_t>(max)) return false;
    }
    return true;
}

// The free-skills floor lifts only the MP cost, since can_use_skill has already had its say. MP is
// read from the player whichever unit is passed in.
bool can_use_skill_mp(const unit::unit_t& unit, const info::skillinf_t& skill) {
    if (!can_use_skill(unit, skill)) return false;
    const system_t* battle = unit.system();
    if (battle != nullptr && (floor_attributes(battle->difficulty) & kFreeSkillsFloor) != 0)
        return true;
    const std::int32_t cost = skill.mp_cost() == kAllMpCost ? 1 : skill.mp_cost();
    return unit::player_mp() >= cost;
}

// Several rows can share one id, so callers must go through the whole range. An empty record gives
// an empty range.
record_range_t<info::skillinf_t> find_skill(const info::skillinf_t& skill) {
    if (!skill) return {};
    return info::skill_table().equal_range(skill.id());
}

namespace {

bool any_living_unit(system_t& system) {
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit != nullptr && unit->hp() >= 1.0) return true;
    }
    return false;
}

// A living unit with no kind-131 passive: what the area range 0x220000FC
// can aim at.
bool any_living_target(system_t& system) {
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit != nullptr && unit->hp() >= 1.0 && !unit->has_passive(kDarkKeeperPassive))
            return true;
    }
    return false;
}

// Counts saved companion records whose flag is 0 and that have no living unit in this battle.
std::int32_t companions_out_of_battle(system_t& system) {
    std::int32_t count = 0;
    for (const auto& [id, record] : data::dvalet_section())
        if (record.flag == 0 && !is_unit_alive(system, id, true)) ++count;
    return count;
}

}  // namespace

bool is_skill_usable(const unit::unit_t& unit, const info::skillinf_t& skill, bool skip) {
    if (!skill) return false;
    system_t* system = unit.system();
    if (!skip) {
        if (!can_use_skill(unit, skill)) return false;
        if (system == nullptr) return false;
        // The range id picks the test: kLivingTargetRange needs a living unit without the
        // kDarkKeeperPassive kind, any other range just a living unit.
        if (skill.area_range_id() == kLivingTargetRange ? !any_living_target(*system)
                                                        : !any_living_unit(*system))
            return false;
        const auto rows = find_skill(skill);
        if (std::any_of(rows.begin(), rows.end(), [](const info::skillinf_t& row) {
                return row.effect_kind() == kLinkedSkillRow;
            })) {
            const skill_link_t link = find_skill_link(*system, skill.id());
            // The link refuses a skill only when linked units live and none of them is linked to
            // it. With no linked unit at all the skill passes.
            if (link.any_linked && !link.linked_here) return false;
        }
    }
    const std::int16_t need = skill.dp_cost();
    if (need == 0) return true;
    const float unlocked =
        system != nullptr ? static_cast<float>(valet_unlocks(*system).max_rank) : 0.0f;
    // The smaller of the unlocked rank and the stored DP must reach the cost: rank 3 with 5.5 DP
    // fails a cost of 4, and 2.5 DP fails a cost of 3. Without a system the rank is 0, so a
    // positive cost is refused.
    if (std::min(unlocked, unit::player_dp_stored()) < static_cast<float>(need)) return false;
    if (skip) return true;
    // The system cannot be null here: with `skip` false that case returned earlier, and with
    // `skip` true the line above returns.
    if (any_unit_has_entry_24000028(*system)) return false;
    const std::int32_t out = companions_out_of_battle(*system);
    // Every count row must be met, so the largest count decides.
    for (const info::skillinf_t& row : find_skill(skill))
        if (row.effect_kind() == kCompanionCountRow && out < row.param(0)) return false;
    return true;
}

// The search ends at the first unit linked to this skill. A unit that has only the passive and is
// not a valet can set any_linked but never linked_here.
skill_link_t find_skill_link(system_t& system, std::int32_t skill_id) {
    skill_link_t link;
    for (const auto& unit : registered_units(system)) {
        if (unit->hp() < 1.0) continue;
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(unit.get());
        const bool marked = valet != nullptr && valet->call_mark();
        if (!marked && !unit->has_passive(kSkillLinkPassive)) continue;
        link.any_linked = true;
        if (valet != nullptr && valet->entry_value() == skill_id) {
            link.linked_here = true;
            break;
        }
    }
    return link;
}

// HP is not tested, so a registered unit at 0 HP that has the entry counts too.
bool any_unit_has_entry_24000028(system_t& system) {
    for (const auto& unit : registered_units(system))
        if (unit->has_passive_id(kCompanionBarEntry)) return true;
    return false;
}

}  // namespace logic
}  // namespace vessik::battle
