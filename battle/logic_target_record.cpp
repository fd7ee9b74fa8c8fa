/*
 * Wraps one target unit for the resolving of an action: the constructor copies its HP ceiling,
 * hostility and stats, and the methods answer from these copies and the live unit. The target must
 * not be null, since the constructor reads through it at once. The HP ceiling is shared state:
 * apply_hp writes against it and may renew it, and current_hp clamps to it.
 */
#include "battle/logic_target_record.h"

#include "battle/logic_zone.h"
#include "battle/unit_object.h"

namespace vessik::battle::logic {

namespace {

// The hostile flag byte of a unit's flag word, and its boss bit.
std::uint32_t hostile_byte(const unit::unit_t& unit) {
    // The shift binds tighter than the mask, so this takes bits 8 to 15: a flag word of 0x0200
    // gives 0x02, which is the boss bit.
    return unit.flags() >> 8 & 0xFFu;
}
constexpr std::uint32_t kBossBit = 0x02;

}  // namespace

target_record_t::target_record_t(const std::shared_ptr<unit::unit_t>& target)
    : unit_ref(target), unit(target.get()) {
    hp_ceiling = unit->max_hp();
    const std::uint32_t hostile_flags = hostile_byte(*unit);
    hostile = hostile_flags != 0 ? 1 : 0;
    // Gives 0 for a unit that is not hostile, 1 for a hostile one and 2 for a boss: byte 0x00
    // gives 0, 0x01 gives 1, 0x02 or 0x03 gives 2.
    rank_index = (hostile_flags & kBossBit) != 0 ? 2 : hostile;
    // The base stats come first because both the passive bonus and the derived stats are worked
    // out from them. base_stats itself stays without the bonus; only stats holds the sums.
    base_stats = unit->refresh_base_stats();
    const unit::unit_stats_t bonus = unit->passive_stat_bonus(base_stats);
    for (std::size_t i = 0; i < stats.size(); ++i) stats[i] = base_stats[i] + bonus[i];
    unit->adjust_stats(derived, base_stats);
    op28_flag = unit->is_in_danger();
    // The unit keeps no steps-in byte or test yet: no unit steps in.
    steps_in = false;
}

void target_record_t::apply_hp(double hp) {
    // The ceiling is read again only when set_hp returns true; otherwise the one in hand stays in
    // force.
    if (unit->set_hp(hp, false, hp_ceiling)) hp_ceiling = unit->max_hp();
}

bool target_record_t::is_down() const {
    return unit->hp() < 1.0;
}

double target_record_t::current_hp() const {
    return unit->clamp_to_hp(hp_ceiling);
}

bool target_record_t::in_zone() {
    const unit::area_t& area = unit->area();
    const stratum::point_t cell{area.x0, area.y0};
    // The last answer is reused while the top-left cell stays the same, so the zone is tested
    // again only after the unit has moved.
    if (cell == zone_cell) return zone_answer;
    system_t* system = unit->system();
    // A unit without a battle system counts as outside the zone, and that answer is kept for the
    // cell too.
    zone_answer =
        system != nullptr && logic::in_zone(*system, {area.x0, area.y0, area.x1, area.y1});
    zone_cell = cell;
    return zone_answer;
}

}  // namespace vessik::battle::logic
