/*
 * Builds and maintains the working record of one unit during a use. The constructor reads the
 * fighting values once, so later changes to the unit do not reach the stored stats. HP is
 * different: it stays on the unit, and apply_hp and current_hp go through to it with the record's
 * own ceiling. in_zone also asks the live unit, but keeps its last answer. Copies share the unit
 * and duplicate the owned parts.
 */
#include "battle/resolver/logic_target_record.h"

#include "battle/units/unit_object.h"
#include "battle/view/logic_zone.h"

namespace vessik::battle::logic {

namespace {

// The hostile flag byte of a unit's flag word, and its boss bit.
std::uint32_t hostile_byte(const unit::unit_t& unit) {
    // The shift binds tighter than the mask, so this takes bits 8 to 15: a flag word of 0x0200
    // gives 0x02, the boss bit.
    return unit.flags() >> 8 & 0xFFu;
}
constexpr std::uint32_t kBossBit = 0x02;

template <typename T>
std::unique_ptr<T> copy_owned(const std::unique_ptr<T>& part) {
    return part ? std::make_unique<T>(*part) : nullptr;
}

}  // namespace

// The unit must not be null, as it is read at once. unit is the plain pointer to what unit_ref
// owns, so the two must always name the same object.
target_record_t::target_record_t(const std::shared_ptr<unit::unit_t>& target)
    : unit_ref(target), unit(target.get()) {
    hp_ceiling = unit->max_hp();
    const std::uint32_t hostile_flags = hostile_byte(*unit);
    hostile = hostile_flags != 0 ? 1 : 0;
    // A byte of 0x01 gives hostile 1 and rank 1, 0x02 or 0x03 gives hostile 1 and rank 2, and 0
    // gives 0 for both.
    rank_index = (hostile_flags & kBossBit) != 0 ? 2 : hostile;
    base_stats = unit->refresh_base_stats();
    const unit::unit_stats_t bonus = unit->passive_stat_bonus(base_stats);
    // The bonus is computed from base_stats, so those must be refreshed first. Only stats includes
    // the bonus; the derived values below start from base_stats without it.
    for (std::size_t i = 0; i < stats.size(); ++i) stats[i] = base_stats[i] + bonus[i];
    unit->adjust_stats(derived, base_stats);
    op28_flag = unit->is_in_danger();
    // The unit steps in by its own form flag or by its controller's.
    steps_in = unit->form_flag() || unit->controller_flag();
}

// Lists every member: a member added to the record needs its line here,
// which the size check below asks for.
target_record_t::target_record_t(const target_record_t& other)
    : unit_ref(other.unit_ref),
      hp_ceiling(other.hp_ceiling),
      small_state(other.small_state),
      attached(copy_owned(other.attached)),
      unit(other.unit),
      hostile(other.hostile),
      rank_index(other.rank_index),
      base_stats(other.base_stats),
      stats(other.stats),
      derived(other.derived),
      damage_taken(other.damage_taken),
      extra_a(copy_owned(other.extra_a)),
      extra_b(copy_owned(other.extra_b)),
      flags(other.flags),
      keep_a(other.keep_a),
      marks(other.marks),
      keep_b(other.keep_b),
      flag_c(other.flag_c),
      op28_flag(other.op28_flag),
      steps_in(other.steps_in),
      flag_d(other.flag_d),
      flag_e(other.flag_e),
      count_a(other.count_a),
      count_b(other.count_b),
      conditions_changed(other.conditions_changed),
      shielded(other.shielded),
      step_request(other.step_request),
      zone_cell(other.zone_cell),
      zone_answer(other.zone_answer),
      messages(other.messages),
      hit_mark(other.hit_mark),
      damage_line_flag(other.damage_line_flag),
      transform_target(other.transform_target),
      spawn_records(copy_owned(other.spawn_records)),
      split_records(copy_owned(other.split_records)),
      affected(other.affected),
      halted(other.halted),
      hug_begun(other.hug_begun),
      bad_condition_id(other.bad_condition_id),
      bad_condition_count(other.bad_condition_count),
      plan(copy_owned(other.plan)) {}
// The figure includes the sizes of the standard containers and pointers, so a library with other
// layouts trips the check as well.
static_assert(sizeof(target_record_t) == 408,
              "a member added to target_record_t needs its line in the copy constructor");

// A true answer from set_hp means the stored ceiling no longer holds, so it is read again before
// the next HP change or query uses it.
void target_record_t::apply_hp(double hp) {
    if (unit->set_hp(hp, false, hp_ceiling)) hp_ceiling = unit->max_hp();
}

// HP is fractional, so a unit with 0.5 left counts as down while one with exactly 1.0 does not.
bool target_record_t::is_down() const {
    return unit->hp() < 1.0;
}

double target_record_t::current_hp() const {
    return unit->clamp_to_hp(hp_ceiling);
}

bool target_record_t::in_zone() {
    const unit::area_t& area = unit->area();
    const stratum::point_t cell{area.x0, area.y0};
    // Only the upper corner x0, y0 serves as the key, although the test covers the whole area. The
    // answer is kept until that corner moves, even if the floor's zones change meanwhile.
    if (cell == zone_cell) return zone_answer;
    system_t* system = unit->system();
    zone_answer =
        system != nullptr && logic::in_zone(*system, {area.x0, area.y0, area.x1, area.y1});
    zone_cell = cell;
    return zone_answer;
}

}  // namespace vessik::battle::logic
