// The riders a dealt hit sets off after the victim's HP changed: condition
// breaks, the TP and HP drains, the victim's counter-attack, and the
// requests of a transformation, a split and reinforcements that the use's
// end carries out. Each rider checks its own conditions; the dealing calls
// them in order. Game thread only.
#pragma once

#include <cstdint>

#include "battle/damage/attack_action.h"

namespace vessik::battle::act {
class action_t;
class unit_t;
}  // namespace vessik::battle::act

namespace vessik::battle::logic {

// One hit as the dealing hands it on.
struct dealt_hit_t {
    attack_t& action;
    act::unit_t& record;  // where the victim's HP change was recorded
    participant_t& victim;
    participant_t& attacker;
    const passive_source_t& source;  // the attacker's passives
    double hp_before = 0.0;
    double damage = 0.0;
    bool tag = false;
    bool boosted = false;
};

void break_conditions(const dealt_hit_t& hit);
void drain_tp(const dealt_hit_t& hit);
// The victim's counter skills (passive 46) strike the user: their damage
// rows with the announce lines, damage lines and singly, then their
// condition rows (kind 4), each as a condition action of its own.
void counter_attack(const dealt_hit_t& hit);
void drain_hp(const dealt_hit_t& hit);
void request_transformation(const dealt_hit_t& hit);
void request_split(const dealt_hit_t& hit);
void call_reinforcements(const dealt_hit_t& hit);

}  // namespace vessik::battle::logic
