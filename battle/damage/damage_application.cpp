// Dealing an attack's damage to its victim: the HP change (a downable unit
// is kept at 1 HP), its presentation, the log lines, the reaction codes,
// then the riders.
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/acts/act_unit.h"
#include "battle/damage/attack_action.h"
#include "battle/damage/attack_reading.h"
#include "battle/damage/damage_riders.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/value_changes.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kHpKind = 23;
constexpr std::int32_t kReflectedText = 193;
constexpr std::int32_t kReflectedPlainText = 194;
constexpr std::int32_t kInstantDeathText = 12;
constexpr std::int32_t kCriticalText = 13;
constexpr std::uint32_t kReactionHit = 12;
constexpr std::uint32_t kReactionPinch = 15;
constexpr std::uint32_t kReactionFellSameSide = 16;
constexpr std::uint32_t kReactionFellOtherSide = 17;

// Keeps a downable victim of a lethal hit at 1 HP: the battle remembers it
// as downed, and an npc's down counter starts at 1, or one past that of
// the npc that downed it (keeping a smaller count it already had).
void spare(unit::unit_t& victim, unit::unit_t& attacker) {
    if (system_t* system = victim.system()) {
        if (!system->downed_units)
            system->downed_units = std::make_unique<std::set<std::uint32_t>>();
        system->downed_units->insert(victim.id());
    }
    if (!unit::is_npc(victim)) return;
    std::int32_t& counter = unit_ai_get(victim).down_counter;
    if (!unit::is_npc(attacker)) {
        counter = 1;
        return;
    }
    const std::int32_t next = std::max(1, unit_ai_get(attacker).down_counter + 1);
    counter = counter == 0 ? next : std::min(counter, next);
}

// Text 193 (with the skill's name) or 194 naming the unit that reflected,
// once per unit and cell within the act order.
void log_reflection(act::action_t& act, const info::skillinf_t& effect,
                    const unit::unit_t& reflector) {
    const auto key = std::make_tuple(reflector.id(), reflector.area().x0, reflector.area().y0);
    if (!act.no_effect_reported.insert(key).second) return;
    const bool named = !data::text_table().get(1, effect.id()).empty();
    data::text_builder_t builder =
        data::text_table().plain(named ? kReflectedText : kReflectedPlainText);
    if (named) builder.set_skill(effect.id());
    unit::append_colored_name(builder, reflector);
    push_show_log<4>(act, builder.to_text());
}

// The lines of the hit itself: instant death, or critical and the damage
// line, whose shared flag takes over from the victim's last one.
void log_hit(act::action_t& act, const act::unit_t& record, participant_t& victim,
             const unit::unit_t& attacker, bool instant_death, bool critical) {
    if ((unit_byte(attacker, 70) & 0x02) != 0 && (unit_byte(*victim.unit, 70) & 0x02) != 0) return;
    if (instant_death) {
        push_show_log<4>(act, data::text_table().plain(kInstantDeathText).to_text());
        return;
    }
    if (critical) push_show_log<4>(act, data::text_table().plain(kCriticalText).to_text());
    auto* line = push_show_log<4>(
        act, hp_change_line(*victim.unit, shown_hp_change(record), /*zero_is_loss=*/true));
    if (victim.damage_line_flag) *victim.damage_line_flag = true;
    victim.damage_line_flag = std::make_shared<bool>(false);
    line->payload = victim.damage_line_flag;
}

// The reaction codes of a hit on a unit whose record asks for them.
void push_reactions(act::action_t& act, act::unit_t& record, const participant_t& victim,
                    const unit::unit_t& attacker, double hp_before, double hp_after) {
    if ((act.voice_timing & 0x01u) != 0) record.voices.push_back(kReactionHit);
    if (victim.current_hp() < 1.0) {
        const bool same = (side_flags(attacker) == 0) == (side_flags(*victim.unit) == 0);
        record.voices.push_back(same ? kReactionFellSameSide : kReactionFellOtherSide);
        return;
    }
    const double max = victim.hp_ceiling;
    if (max <= 0.0) return;
    if (std::trunc(100.0 * hp_after / max) <= 20.0 && std::trunc(100.0 * hp_before / max) > 20.0)
        record.voices.push_back(kReactionPinch);
}

}  // namespace

bool attack_t::deal_damage(act::unit_t& record, participant_t& victim, participant_t& attacker,
                           const passive_source_t& source, double hp_before, double damage,
                           bool tag, bool instant_death, bool critical, bool boosted,
                           bool reflected) {
    unit::unit_t& v = *victim.unit;
    unit::unit_t& u = *attacker.unit;
    victim.damage_taken += damage;
    double remaining = hp_before - damage;
    bool spared = false;
    if ((unit_byte(v, 69) & 0x40) != 0 && remaining < 1.0) {
        if (&u == &v) {
            record.fate = kDownedFate;
            return true;
        }
        spared = true;
        remaining = 1.0;
        spare(v, u);
    }
    set_value(victim, kHpKind, remaining);
    record_hp_on(record, victim, hp_before, remaining, -damage);
    if (remaining < 1.0) record.fate = kDownedFate;
    if (spared && record.hp_change) record.hp_change->flag = true;
    if (damage > 0.0 && unit::is_npc(v)) unit_ai_get(v).struck_by |= u.flags();
    if (act != nullptr) {
        if (reflected) log_reflection(*act, effect, u);
        if (record.hp_change) log_hit(*act, record, victim, u, instant_death, critical);
        for (basic_string_t<char>& message : victim.messages)
            push_show_log<4>(*act, std::move(message));
        victim.messages.clear();
        if (damage > 0.0 && (record.info && (record.info.flags70() & 0x20) != 0) &&
            !effect_bit(effect, 81, 5)) {
            victim.hit_mark = 1;
            push_reactions(*act, record, victim, u, hp_before, remaining);
        }
    }

    const dealt_hit_t hit{*this, record, victim, attacker, source, hp_before, damage, tag, boosted};
    break_conditions(hit);
    if (!effect_bit(effect, 33, 4)) {
        drain_tp(hit);
        if (dynamic_cast<act::subject_t*>(&record) != nullptr) counter_attack(hit);
        drain_hp(hit);
    }
    request_transformation(hit);
    request_split(hit);
    call_reinforcements(hit);
    return true;
}

}  // namespace vessik::battle::logic
