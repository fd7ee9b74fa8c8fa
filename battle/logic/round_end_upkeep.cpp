// The round-end upkeep (see the header).
#include "battle/logic/round_end_upkeep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "battle/actions/reservations.h"
#include "battle/acts/act_orders.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/system/enemy_spawning.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kAlertEndText = 144;
constexpr std::int32_t kAnacousticEndText = 259;
// The expedition's spawn engine.
constexpr std::size_t kSpawnStream = 1;
// The neighbour search of a spawn without a desired cell.
constexpr std::int32_t kSpawnSearch = 4;
// Byte 0x46 bit 1 of a unit's record: left out of the spawn count.
constexpr std::uint8_t kUncountedBit = 0x02;

// Saturating conversion of a table real to an int.
std::int32_t saturate(double value) {
    // Every ordered comparison with NaN is false, so without this test it would reach the cast
    // below, which is undefined for it.
    if (std::isnan(value)) return 0;
    // The bounds are tested before the cast because converting a double outside the range of the
    // integer is undefined.
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// One step of a floor indicator's countdown, with the type of its closing order as the parameter.
// A level of 3 becomes 2, then 1, and the third call empties the slot and appends the order and
// the log line. True only for that last call, so the callers' follow-ups run once per indicator.
template <typename Order>
bool expire(std::shared_ptr<const indicator_record_t>& slot, act::act_list_t& acts,
            const unit::unit_t* current_actor, std::int32_t text_id) {
    if (!slot) return false;
    // The slot points to a const record that others may hold as well, so a changed copy replaces
    // it instead of an edit in place.
    indicator_record_t lowered = *slot;
    // The guard keeps the smallest integer from overflowing. A level already at 0 or below ends
    // the indicator on this call.
    if (lowered.level > std::numeric_limits<std::int32_t>::min()) --lowered.level;
    if (lowered.level > 0) {
        slot = std::make_shared<const indicator_record_t>(lowered);
        return false;
    }
    slot.reset();
    auto order = std::make_shared<Order>();
    order->on = false;
    if (current_actor != nullptr) order->unit = current_actor->id();
    acts.push_back(std::move(order));
    // An empty text leaves out the log line only; the order that switches the indicator off has
    // been appended already.
    const act::text_t text = data::text_table().plain(text_id).to_text();
    if (!text.empty()) {
        if (current_actor != nullptr)
            acts.push_back(make_unit_log_act(*current_actor, nullptr, text));
        else
            acts.push_back(make_log_act(text));
    }
    return true;
}

// The spawn count: the floor's minimum, or a uniform draw of the spawn
// engine in [minimum, maximum] when the maximum is larger; then the floor
// effects' bonuses, at least 0. Empty for a negative base count.
std::optional<std::int32_t> spawn_count(system_t& system, const info::floorinf_t& floor) {
    const std::int32_t low = floor.spawn_min();
    const std::int32_t high = floor.spawn_max();
    std::int32_t base = low;
    // A floor with a fixed count draws nothing and so leaves the engine's sequence where it was.
    if (low < high) {
        auto& engine = data::dungeon_instance().change().stream(kSpawnStream);
        // The added 1 makes the maximum reachable: for 2 to 5 the draw is below 4, so 0 to 3 is
        // added to 2.
        base = low + static_cast<std::int32_t>(
                         uniform_below(engine, static_cast<std::uint32_t>(high - low + 1)));
    }
    if (base < 0) return std::nullopt;
    // Summed in 64 bits so that the two bonuses cannot overflow before the clamp. Negative bonuses
    // can bring the count down to 0, which differs from the empty result: it still lets a floor
    // without counted enemies spawn.
    std::int64_t count = base;
    if (system.floor_state.alert) count += system.floor_state.alert->extra;
    if (system.floor_state.anacoustic) count += system.floor_state.anacoustic->extra;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

// Living enemies that count toward the spawn limit.
std::int64_t counted_enemies(const system_t& system) {
    std::int64_t alive = 0;
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit == nullptr || (unit->flags() & 0xFF00u) == 0) continue;
        if ((unit->current_record().flags70() & kUncountedBit) != 0) continue;
        if (unit->hp() >= 1.0) ++alive;
    }
    return alive;
}

void spawn_check(phase_context_t& context) {
    system_t& system = context.system;
    const info::floorinf_t& floor = system.floor_desc.record;
    // An interval of 0 or less turns the periodic spawn off for the floor.
    if (!system.zako_reserved || !floor || floor.spawn_interval() <= 0) return;
    // The two factors are added, not multiplied: 0.5 and 0.25 make 1.75, which stretches an
    // interval of 20 to 35. A negative factor shortens it.
    double factor = 1.0;
    if (system.floor_state.alert) factor += system.floor_state.alert->factor;
    if (system.floor_state.anacoustic) factor += system.floor_state.anacoustic->factor;
    const auto player = active_player(system);
    const bool hasted = player && player->alt_speed_state() != 0;
    if (!spawn_check_due(floor.spawn_interval(), factor, system.turn.second_counter, hasted))
        return;
    // Drawn before the enemies are counted, so a due check on a floor with a range uses up a
    // random number even when nothing spawns.
    const std::optional<std::int32_t> count = spawn_count(system, floor);
    // The comparison is strict: at a count of 3, three living enemies still allow a spawn and four
    // prevent it.
    if (!count || counted_enemies(system) > *count) return;
    const auto made = spawn_units(system, stratum::kNonePoint, kSpawnSearch, 1, false, 0.0f);
    for (const auto& unit : made) {
        auto add = std::make_shared<act::add_unit_actor_t>(std::weak_ptr<unit::unit_t>(unit));
        if (context.current_actor) add->toppable_t::unit = context.current_actor->id();
        add->mode = 1;
        context.acts.push_back(std::move(add));
    }
    if (!made.empty()) context.view_scan_mark = -1;
}

// Every unit's condition marks shown anew after a floor-wide condition
// ended, about `subject` when given.
void refresh_condition_marks(system_t& system, act::act_list_t& acts, const unit::unit_t* subject) {
    unit::append_conditions_reset();
    for (const auto& [id, object] : system.units) {
        auto* unit = dynamic_cast<unit::unit_t*>(object.get());
        if (unit == nullptr) continue;
        // Comes before the marks are read below, so that they are not taken from values cached
        // while the condition still held.
        unit->invalidate_caches();
        auto marks = std::make_shared<act::actor_condition_t>();
        if (subject != nullptr) marks->unit = subject->id();
        marks->target = unit->id();
        marks->new_conditions = unit->effect_marks();
        marks->old_conditions = unit->condition_marks();
        acts.push_back(std::move(marks));
    }
}

}  // namespace

// With interval 20 and factor 1.5 the period is 30, so counters 0, 30 and 60 are due. For a hasted
// player both sides are halved: the period becomes 15, and counters 30 and 31 both halve to 15, so
// each due point covers two successive counter values.
bool spawn_check_due(std::int32_t interval, double factor, std::uint32_t counter, bool hasted) {
    // At least 1 even when the factor is zero or negative, since the period is the divisor below.
    std::int32_t n = std::max(1, saturate(static_cast<double>(interval) * factor));
    if (hasted) {
        counter /= 2;
        n /= 2;
    }
    // A hasted player halves an interval of 1 to 0: it counts as 1.
    if (n <= 0) n = 1;
    return counter % static_cast<std::uint32_t>(n) == 0;
}

bool expire_alert(system_t& system, act::act_list_t& acts, const unit::unit_t* current_actor) {
    return expire<act::show_alert_t>(system.floor_state.alert, acts, current_actor, kAlertEndText);
}

bool expire_anacoustic(system_t& system, act::act_list_t& acts, const unit::unit_t* current_actor) {
    return expire<act::show_anacoustic_t>(system.floor_state.anacoustic, acts, current_actor,
                                          kAnacousticEndText);
}

void round_end_upkeep(phase_context_t& context) {
    system_t& system = context.system;
    // Runs before the indicators are lowered, so an alert or anacoustic state in its last round
    // still counts in the interval and the spawn count.
    spawn_check(context);
    const unit::unit_t* actor = context.current_actor.get();
    // The trails are cleared only in the round the alert ends, for every enemy among the system's
    // units, living or not.
    if (expire_alert(system, context.acts, actor)) {
        for (const auto& [id, object] : system.units)
            if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(object.get()))
                unit_log_get(*enemy).trail.clear();
    }
    // The slot is already empty when the marks are rebuilt, so they are read with the condition
    // gone.
    if (expire_anacoustic(system, context.acts, actor))
        refresh_condition_marks(system, context.acts, actor);
    count_down_reservations(context.acts, system, nullptr, context.current_actor);
}

}  // namespace vessik::battle::logic
