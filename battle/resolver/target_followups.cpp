// The follow-ups of one target of a use.
#include "battle/resolver/target_followups.h"

#include <algorithm>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/hit_avoidance.h"
#include "battle/damage/spawn_reactions.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/logic/logic_services.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/bonus_flags.h"
#include "battle/resolver/forced_reach.h"
#include "battle/resolver/reaction.h"
#include "battle/resolver/subject_ref.h"
#include "battle/resolver/use_alerts.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/value_changes.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// The miss line of an item skill: a target not hit by a skill with bit 1
// of byte 82 whose kind is 1.
void log_item_miss(followup_scope_t& scope, const act::subject_t& subject,
                   const unit::unit_t& target) {
    if (!skill_bit(scope.skill, 82, 1) || subject.hit_result >= 2) return;
    if (scope.skill.effect_kind() != 1) return;
    data::text_builder_t builder = data::text_table().plain(kItemMissText);
    unit::append_colored_name(builder, target);
    builder.set_skill(scope.skill.id());
    act::text_t line = builder.to_text();
    if (!line.empty()) push_show_log<0>(scope.act, std::move(line));
}

// A skill with bit 2 of byte 83 lets the player's current action note a
// target that one of its actions concerned.
void note_met_unit(followup_scope_t& scope, const unit::unit_t& target) {
    if (!skill_bit(scope.skill, 83, 2)) return;
    auto* player = dynamic_cast<unit::player_unit_t*>(scope.user.get());
    if (player == nullptr) return;
    const bool concerned =
        std::any_of(scope.actions.begin(), scope.actions.end(),
                    [&](const auto& a) { return effect_matches(a->effect, target); });
    if (concerned) player->action_ids.insert(static_cast<std::int32_t>(target.id()));
}

// A boss that took damage in a use with the reaction switch answers with
// one of its passive-140 skills, picked uniformly on stream 1.
bool queue_boss_reaction(system_t& system, const std::shared_ptr<unit::unit_t>& target,
                         const std::shared_ptr<unit::unit_t>& user) {
    std::vector<std::int32_t> skills;
    target->visit_passives(kBossReactionPassive, [&](const info::passiveinf_t& record) {
        skills.push_back(record.target_id());
        return false;
    });
    if (skills.empty()) return false;
    auto& engine = data::dungeon_instance().change().stream(kMisdirectStream);
    const std::int32_t id =
        skills[uniform_below(engine, static_cast<std::uint32_t>(skills.size()))];
    const auto found = info::skill_table().equal_range(id);
    if (found.begin() == found.end()) return false;
    auto reaction = std::make_unique<reaction_t>();
    reaction->user = target;
    reaction->target = user;
    reaction->skill = *found.begin();
    system.reaction_queue.push_back(std::move(reaction));
    return true;
}

// The target's reactions: only to a use with neither a forcing object nor
// an item copy, from the other side, that left the target where it stood.
// True when the target strikes back.
bool react(followup_scope_t& scope, const act::subject_t& subject, participant_t& target) {
    const use_context_t& use = scope.use;
    if (use.keep_a || use.item) return false;
    unit::unit_t& unit = *target.unit;
    if (!on_different_sides(*scope.user, unit)) return false;
    if (!(subject.cell == subject.home)) return false;
    system_t* system = scope.user->system();
    if (system == nullptr) return false;
    if (queue_strike_back(*system, target.unit_ref, scope.user)) return true;
    if (use.aux3 != 0 && is_boss(unit) && target.damage_taken > 0.0 &&
        unit.has_passive(kBossReactionPassive))
        queue_boss_reaction(*system, target.unit_ref, scope.user);
    return false;
}

// A skill with bit 1 of byte 84 alerts the computer units, unless the use
// has a forcing object or an item copy or the target already strikes back.
void alert(followup_scope_t& scope, bool struck_back) {
    if (!skill_bit(scope.skill, 84, 1) || struck_back) return;
    if (scope.use.keep_a || scope.use.item) return;
    if (system_t* system = scope.user->system()) raise_alert(scope.act, *system, scope.user);
}

// The guard that was consulted spends its entry; when the entry is gone
// the change is shown and the target's conditions count as changed.
void spend_guard_entry(followup_scope_t& scope, participant_t& target) {
    if (target.flags[kGuardTriedFlag] == 0) return;
    unit::unit_t& unit = *target.unit;
    const condition_ids_t before = condition_ids(unit);
    unit.remove_condition(kGuardSpentEntry);
    if (unit.has_passive_id(kGuardSpentEntry)) return;
    emit_condition_change_so(scope.act, unit, before, condition_ids(unit), {}, 0, -4);
    target.conditions_changed = 1;
}

// A computer-controlled target remembers who used which skill on it.
void remember_user(followup_scope_t& scope, unit::unit_t& target) {
    if (const auto& ai = target.controllers().ai; ai && scope.user)
        ai->remember_user(scope.user->id(), scope.skill.id());
}

// What a hit asked of the target: it turns into another unit, calls its
// reinforcements, splits; in this order, each when asked. The units they
// register join the act's subjects, which may move the target's record:
// the record's place after them is returned.
act::subject_t& run_spawn_reactions(act::action_t& act, act::subject_t& subject,
                                    participant_t& target) {
    const subject_ref_t record(act, subject);
    if (target.transform_target) transform_unit(act, record.get(), target);
    if (target.spawn_records) spawn_beside(act, record.get(), target);
    if (target.split_records) split_unit(act, record.get(), target);
    return record.get();
}

// The condition marks of a participant whose conditions changed.
void show_changed_conditions(act::action_t& act, participant_t& participant) {
    if (participant.conditions_changed == 0) return;
    participant.conditions_changed = 0;
    const unit::unit_t& unit = *participant.unit;
    push_actor_condition_so(act, unit, unit.condition_marks(), unit.effect_marks(),
                            /*late=*/false);
}

// A target that evaded turns toward the user unless it already faces a
// way in this act.
void turn_evader(followup_scope_t& scope, act::subject_t& subject, participant_t& target) {
    if (!target.is_marked() || subject.result != -1) return;
    const std::int32_t facing = direction_between(target.unit->area(), scope.user->area());
    if (facing == -1) return;
    target.unit->place(target.unit->area(), facing);
    subject.result = facing;
}

// A target's departure code: the one a capture or a dismissal gave it, or
// else the defeated mark of a target that the use brought down.
std::int32_t departure_of(const act::subject_t& subject, bool standing) {
    if (subject.carry > 0) return subject.carry;
    return !standing && subject.fate == kDownedFate ? kDownedFate : 0;
}

// A target that leaves with a positive departure code (down, or captured
// alive) is taken out of the battle, its defeat credited to the user with
// that code.
void settle(followup_scope_t& scope, act::subject_t& subject, participant_t& target) {
    const bool standing = settle_target(*target.unit, subject.result);
    const std::int32_t departure = departure_of(subject, standing);
    if (departure <= 0) return;
    remove_defeated_unit(scope.defeats, scope.act, scope.user.get(), target.unit_ref, departure);
}

}  // namespace

bool queue_strike_back(system_t& system, const std::shared_ptr<unit::unit_t>& target,
                       const std::shared_ptr<unit::unit_t>& user) {
    bool has = false;
    double value = 0.0;
    target->visit_passives(kStrikeBackPassive, [&](const info::passiveinf_t& record) {
        value = has ? std::max(value, double{record.amount_a()}) : double{record.amount_a()};
        has = true;
        return false;
    });
    if (!has) return false;
    // An unset (NaN) value never reacts.
    if (!(value >= 1.0)) {
        auto& engine = data::dungeon_instance().change().stream(kMisdirectStream);
        if (!(value > Xorshift::canonical(engine))) return false;
    }
    auto reaction = std::make_unique<reaction_t>();
    reaction->user = target;
    reaction->target = user;
    system.reaction_queue.push_back(std::move(reaction));
    return true;
}

void process_result_record(system_t& system, const act::pileup_t& link) {
    const auto found = system.units.find(link.id);
    if (found == system.units.end()) return;
    if (auto* unit = dynamic_cast<unit::unit_t*>(found->second.get()))
        settle_target(*unit, link.result);
}

bool settle_target(unit::unit_t& target, std::int32_t facing) {
    if (facing >= 0 && facing < 8 && target.direction() != facing)
        target.place(target.area(), facing);
    return target.hp() >= 1.0;
}

void run_target_followups(followup_scope_t& scope, act::subject_t& record, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    log_item_miss(scope, record, unit);
    note_met_unit(scope, unit);
    reach_by_force(scope.act, scope.use, scope.actions, record, unit);
    const bool struck_back = react(scope, record, target);
    alert(scope, struck_back);
    remember_user(scope, unit);
    spend_guard_entry(scope, target);
    act::subject_t& subject = run_spawn_reactions(scope.act, record, target);
    show_changed_conditions(scope.act, target);
    show_changed_conditions(scope.act, scope.user_participant);
    note_noticed_step(*scope.user, unit, scope.use);
    turn_evader(scope, subject, target);
    settle(scope, subject, target);
}

}  // namespace vessik::battle::logic
