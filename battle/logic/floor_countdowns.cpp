// The floor's countdowns and the periodic traps (see the header).
#include "battle/logic/floor_countdowns.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "battle/acts/act_helpers.h"
#include "battle/acts/act_orders.h"
#include "battle/logic/logic_log.h"
#include "battle/system/system.h"
#include "battle/units/floor_objects.h"
#include "battle/units/unit_object.h"
#include "data/records/dungeon_record.h"
#include "data/records/passive_record.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kWorldText = 241;
constexpr std::int32_t kLossText = 197;
// Traps count by the kind of their unit-table record.
constexpr std::int32_t kTrapKind = 4;

// The next trap-spawn turn (0: none) and the field cleared with it, kept in
// the expedition record's first and third values: the battle's start clears
// the first, as the turn-end count it compares with restarts there.
std::int32_t& next_spawn_turn(data::dungeon_t& record) {
    // Hands out a reference, so one accessor serves for reading and writing; the writes below go
    // through section.change().
    return record.value1;
}
std::int32_t& spawn_companion(data::dungeon_t& record) {
    return record.value3;
}

// The order about `subject` when given, else about no unit; it waits for
// the actors either way.
template <typename Order>
void push_ending(act::act_list_t& acts, const unit::unit_t* subject, std::int32_t text_id) {
    // Without a subject the order's unit field keeps its default. The order goes in ahead of its
    // log line, and the line is built for the unit or for no unit to match.
    auto order = std::make_shared<Order>();
    if (subject != nullptr) order->unit = subject->id();
    acts.push_back(std::move(order));
    const act::text_t text = data::text_table().plain(text_id).to_text();
    if (subject != nullptr)
        acts.push_back(make_unit_log_act(*subject, nullptr, text));
    else
        acts.push_back(make_log_act(text));
}

// Lowers the level by 1; true when it ran out.
bool runs_out(std::int32_t& level) {
    // The floor of the type is held to avoid overflow. A level of 3 becomes 2 and goes on, a level
    // of 1 becomes 0 and runs out, and a level already at 0 or below runs out at once.
    if (level > std::numeric_limits<std::int32_t>::min()) --level;
    return level <= 0;
}

}  // namespace

void count_down_stopped_world(unit::unit_t& unit, act::act_list_t& acts,
                              const unit::unit_t* subject) {
    system_t* system = unit.system();
    if (system == nullptr || !system->floor_state.stw) return;
    if (!runs_out(system->floor_state.stw->level)) return;
    // The player's advance_conditions leaves traps alone while this record exists. Clearing it
    // before that advance lets the traps lose a turn in the same turn end; clearing it after keeps
    // them still once more.
    system->floor_state.stw.reset();
    push_ending<act::restore_the_world_t>(acts, subject, kWorldText);
}

void count_down_loss(unit::unit_t& unit, act::act_list_t& acts, const unit::unit_t* subject) {
    system_t* system = unit.system();
    if (system == nullptr || !system->floor_state.loss) return;
    // The loss record is shared as const, so the lower level goes into a copy that replaces it,
    // and other holders of the old pointer keep the old level. The stopped world's level above is
    // lowered in place instead.
    loss_record_t lowered = *system->floor_state.loss;
    if (!runs_out(lowered.level)) {
        system->floor_state.loss = std::make_shared<const loss_record_t>(lowered);
        return;
    }
    system->floor_state.loss.reset();
    push_ending<act::show_loss_t>(acts, subject, kLossText);
}

periodic_traps_t periodic_traps(const unit::unit_t& unit, std::int64_t traps) {
    periodic_traps_t added;
    std::optional<std::int32_t> interval;
    unit.visit_passives(kPeriodicTrapPassive, [&](const auto& source) {
        const info::passiveinf_t record(source);
        // The running trap count makes the order of the passives matter. With 3 traps, a count of
        // 2 under a limit of 4 adds 1, and then a count of 3 under a limit of 6 adds 2, for a sum
        // of 3. Over the limit the room is negative and nothing is added or taken away.
        const std::int64_t room = std::int64_t{record.param(2)} - traps;
        const std::int64_t add = std::min<std::int64_t>(record.param(1), room);
        if (add > 0) {
            traps += add;
            added.sum += add;
        }
        // Taken from every visited passive, even one that had no room to add a trap.
        interval = std::min(interval.value_or(record.param(0)), record.param(0));
        return false;
    });
    added.interval = interval.value_or(1);
    return added;
}

void spawn_periodic_traps(unit::unit_t& unit, act::act_list_t& acts, const unit::unit_t* partner) {
    system_t* system = unit.system();
    if (system == nullptr) return;
    auto& section = data::dungeon_instance();
    if (!unit.has_passive(kPeriodicTrapPassive)) {
        // Looks through get() first, so change() is called only when there is a schedule to drop.
        if (next_spawn_turn(section.get()) != 0) {
            data::dungeon_t& record = section.change();
            next_spawn_turn(record) = 0;
            spawn_companion(record) = 0;
        }
        return;
    }
    const std::int64_t turn_ends = system->miasma.player_turns;
    const std::int32_t scheduled = next_spawn_turn(section.get());
    // An unset schedule of 0 passes this test once the turn count is 0 or more, which is how the
    // first schedule gets made.
    if (scheduled > turn_ends) return;

    std::int64_t traps = 0;
    for (const auto& [cell, object] : system->lowers)
        if (object && object->base_record().kind() == kTrapKind) ++traps;
    const periodic_traps_t added = periodic_traps(unit, traps);
    const std::int64_t sum = added.sum;

    // With a turn count of 12, an interval of 5 and no schedule, nothing is placed and the next
    // turn is 17. Turns 13 to 16 return early; turn 17 places the traps and schedules 22.
    if (sum > 0 && scheduled != 0) {
        std::shared_ptr<int> token = act::make_token();
        // add_trap gets its copy of the token before the discard order takes over this one, so the
        // move below has to stay last.
        add_trap(*system, info::floorinf_t{},
                 static_cast<std::uint32_t>(std::min<std::int64_t>(sum, UINT32_MAX)), false, false,
                 false, token);
        auto discard = std::make_shared<act::discard_t>();
        if (partner != nullptr) discard->unit = partner->id();
        discard->objects.push_back(std::move(token));
        acts.push_back(std::move(discard));
    }
    // An interval of 0 or less counts as 1, so the next spawn always lies after this turn. The sum
    // is made in 64 bits and cut to the 32-bit maximum when stored. The schedule moves on even if
    // no trap was added.
    const std::int64_t next = turn_ends + std::max<std::int64_t>(1, added.interval);
    data::dungeon_t& record = section.change();
    next_spawn_turn(record) = static_cast<std::int32_t>(
        std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max()));
    spawn_companion(record) = 0;
}

}  // namespace vessik::battle::logic
