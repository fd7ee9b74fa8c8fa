// The riders a dealt hit sets off after the victim's HP changed: condition
// breaks, the TP and HP drains, the victim's counter-attack, and the
// requests of a transformation, a split and reinforcements that the use's
// end carries out. Each rider checks its own conditions; the dealing calls
// them in order. Game thread only.
#pragma once

#include <cstdint>

#include "battle/attack_action.h"
#include "core/basic_string.h"

namespace vessik::battle::act {
class action_t;
class unit_t;
struct hp_ex;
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
// rows with the announce lines, damage lines and singly. Not built yet:
// the skills' condition rows (kind 4), which wait for the condition
// actions' class to run as a temporary action of the row.
void counter_attack(const dealt_hit_t& hit);
void drain_hp(const dealt_hit_t& hit);
void request_transformation(const dealt_hit_t& hit);
void request_split(const dealt_hit_t& hit);
void call_reinforcements(const dealt_hit_t& hit);

// Text `text_id` with the unit's coloured name and `number`, closing the
// colour run.
basic_string_t<char> unit_number_line(std::int32_t text_id, const unit::unit_t& unit,
                                      std::int32_t number);
// The whole-number change an HP record shows: after - before, or, for a
// change that reached its bound (below 1 for a loss, the maximum for a
// gain) or left the unit down, the larger in size of the change asked for
// and the room to that bound.
std::int32_t shown_hp_change(const act::hp_ex& record);
// Records a change of the participant's HP on `record` for the
// presentation, with its maximum and whether it is weakened now.
void record_hp_change(act::unit_t& record, const participant_t& participant, double before,
                      double after, double change);

}  // namespace vessik::battle::logic
