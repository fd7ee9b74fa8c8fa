// The driver's stages around the player's input: the forced and deferred
// uses, the script events, the encounters' exclamation mark, the player phase's
// upkeep (the turn's announcement, the first view, the condition icons), the
// visibility queue, the floor-clear check and the manual.
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/driver_clock.h"
#include "battle/driver/executors.h"
#include "battle/driver/script_events.h"
#include "battle/system/driver_requests.h"
#include "battle/system/miasma.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/view/logic_view_entries.h"
#include "battle/view/view_bookkeeping.h"
#include "battle/view/visibility_emission.h"
#include "interface/boxes/click_wait.h"
#include "interface/shapes/pops.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

// The hostile flag byte of a unit: an enemy while any bit of it is set.
constexpr std::uint32_t kEnemyFlags = 0xFF00;
// The exclamation holds the next turn for its spring and a moment after.
constexpr double kExclamationHold = 0.1 + 0.7;
// The condition icons show this long into a turn, once.
constexpr double kIconDelay = 0.25;
// Before the floor-clear event: none, or a pause when the battle ends quietly.
constexpr double kQuietWinDelay = 2.0;

// Any bit from 0x0100 to 0x8000 makes a unit count, so flags of 0x0200 match and 0x00FF do not.
// Hit points are not looked at: a defeated enemy counts for as long as it stays in the unit map.
bool enemy_left(const system_t& system) {
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit != nullptr && (unit->flags() & kEnemyFlags) != 0) return true;
    }
    return false;
}

// The first queued use with a skill id, popped from the front; records
// without one are dropped on the way.
std::optional<queued_use_t> pop_use(std::deque<queued_use_t>& queue) {
    while (!queue.empty()) {
        // Copied rather than referenced, because pop_front destroys the element.
        const queued_use_t front = queue.front();
        queue.pop_front();
        if (front.use_id != 0) return front;
    }
    return std::nullopt;
}

}  // namespace

// Runs at most one use per call. While the driver is busy it returns true and leaves the queue
// untouched, so true can also mean that a use is still waiting.
bool main_t::work_off_forced_uses(const inputter::state_t& state) {
    std::deque<queued_use_t>& queue = driver_requests(system_).forced_uses;
    if (queue.empty()) return false;
    if (is_busy()) return true;
    const std::optional<queued_use_t> use = pop_use(queue);
    if (!use || !active_player(system_)) return false;
    return use_executor(*this, state, use->use_id, use->param_a, use->param_b);
}

// Runs at most one use per call, and only once the driver accepts player input; until then the
// queue is kept. Unlike the forced uses, a wait here returns false.
bool main_t::work_off_deferred_uses(const inputter::state_t& state) {
    std::deque<queued_use_t>& queue = driver_requests(system_).deferred_uses;
    if (queue.empty()) return false;
    check_events(state);
    if (!accepts_player_input(state)) return false;
    std::optional<queued_use_t> use;
    // Without an active player each popped use is discarded, so three queued uses are all gone
    // after one call and nothing runs.
    while (!queue.empty()) {
        use = pop_use(queue);
        if (!use || active_player(system_)) break;
        // Cleared so that a discarded use is not taken for a runnable one when the queue ends
        // here.
        use.reset();
    }
    if (!use) return false;
    const bool ran = use_executor(*this, state, use->use_id, use->param_a, use->param_b);
    check_events(state);
    return ran;
}

void main_t::raise_script_events(const inputter::state_t& state) {
    const bool active = state.info != nullptr && state.info->focus;
    if (!active || !state.accept_input || !is_ready()) return;
    // A later drain waits while an earlier one's events are being shown.
    if (!post_capture_events(system_) || is_ready())
        if (!post_youkon_events(system_) || is_ready()) post_kotodama_events(system_);
    // Cleared even when a later drain was held back above, but kept when the early return was
    // taken.
    driver_requests(system_).noticed_events.clear();
}

void main_t::answer_alerts(const inputter::state_t& state) {
    // An enemy seen again is answered once the presentation showed it: the
    // view update's discard drops the encounter token it shares.
    view_bookkeeping_t& view = system_.view;
    // Both conditions matter: a live token means the presentation has not caught up yet, and the
    // encounters stay listed for a later call.
    if (view.encounters.empty() || !view.encounter_token.expired()) return;
    // Consumed before the player and cell checks, so an alert that fails them is dropped and not
    // retried on the next frame.
    view.encounters.clear();
    driver_requests(system_).noticed_events.clear();
    const auto player = active_player(system_);
    if (!player) return;
    const stratum::point_t cell{player->area().x0, player->area().y0};
    if (stratum::grid_index(cell) == -1) return;
    core::core_t* core = &system_;
    system_.ui().push(role_t::command, Interface::callback_command([core, cell] {
                          Interface::pop_exclamation(*core, cell);
                      }));
    // The hold adds up to 0.8, so a clock reading of 12.0 sets idle_until to 12.8.
    idle_until = driver_clock() + kExclamationHold;
    accepts_player_input(state);
}

void main_t::player_phase_upkeep(const inputter::state_t& state) {
    if (system_.miasma.turns_checked != system_.miasma.player_turns) check_miasma(system_, false);
    driver_requests_t& requests = driver_requests(system_);
    if (requests.first_view) {
        // Cleared before the conditions are tested, so the first view gets one chance per request,
        // even if the turn counter is not 1 or no player is active.
        requests.first_view = false;
        const auto player = active_player(system_);
        if (system_.turn.first_counter == 1 && player) {
            act::act_list_t acts;
            logic::visibility_emitter_t emitter(acts);
            auto& npcs = unit::pending_npc_units();
            // Removes dead entries from the shared pending list itself, not only from the copy
            // walked below.
            std::erase_if(npcs, [](const auto& npc) { return npc.expired(); });
            // Walks a copy, so the loop stays valid if an update changes the pending list.
            for (const auto& weak : std::vector(npcs))
                if (const auto npc = weak.lock())
                    npc->update_visibility(emitter, false, player.get());
            if (!acts.empty()) {
                // The sink works on the same list as the emitter, so the NPC updates and the
                // player's scan play as one batch. If the updates gave no orders, the scan is
                // skipped too.
                logic::view_order_sink_t sink(acts, false);
                logic::scan_view(*player, logic::cell_index(*player), player->sight_radius(), false,
                                 sink);
                act::play_orders(system_.ui(), acts);
            }
        }
    }
    show_condition_icons(state.dt);
}

void main_t::show_condition_icons(double dt) {
    driver_requests_t& requests = driver_requests(system_);
    const auto turn = static_cast<std::int32_t>(system_.turn.first_counter);
    // The call that first sees a new turn only restarts the timer; its own dt is not counted. With
    // a dt of 0.1 the timer then reads 0.1, 0.2 and 0.3, and the icons appear on the fourth call.
    if (requests.icon_turn != turn) {
        requests.icon_turn = turn;
        requests.icon_timer = 0.0;
        return;
    }
    requests.icon_timer += dt;
    if (!(requests.icon_timer > kIconDelay)) return;
    // Negative infinity plus any finite dt stays negative infinity, so the icons cannot show again
    // until a new turn resets the timer to 0.
    requests.icon_timer = -std::numeric_limits<double>::infinity();
    for (const auto& [id, object] : system_.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit == nullptr || unit->hp() < 1.0 || unit->controller_flag()) continue;
        Interface::command_t icons = Interface::actor_command(command_kind_t::actor_condition, id);
        icons.ints = unit->condition_marks();
        // Each mark appends three reals in the order id, factor1, factor2, so two marks add six.
        // The order must match whatever reads the command.
        for (const unit::effect_mark_t& effect : unit->effect_marks())
            icons.reals.insert(icons.reals.end(),
                               {double(effect.id), double(effect.factor1), double(effect.factor2)});
        system_.ui().push(role_t::command, std::move(icons));
    }
}

void main_t::flush_visibility_queue() {
    std::unordered_set<gameid::UNIT_ID>& queue = system_.view.deferred;
    if (queue.empty()) return;
    std::vector<std::shared_ptr<unit::npc_unit_t>> waiting;
    // Ids are resolved to owning pointers first, which keeps the units alive through the updates.
    // An id whose unit has left the map or is not an NPC is dropped.
    for (const gameid::UNIT_ID id : queue) {
        const auto found = system_.units.find(id);
        if (found == system_.units.end()) continue;
        if (auto npc = std::dynamic_pointer_cast<unit::npc_unit_t>(found->second))
            waiting.push_back(std::move(npc));
    }
    // Emptied before the updates run, so an id queued during one of them survives for the next
    // flush.
    queue.clear();
    if (waiting.empty()) return;
    const auto player = active_player(system_);
    act::act_list_t acts;
    logic::visibility_emitter_t emitter(acts);
    for (const auto& npc : waiting) npc->update_visibility(emitter, false, player.get());
    act::play_orders(system_.ui(), acts);
}

// The counter sets how eagerly to look: 0 means no check, 1 a check only as the phase begins, and
// 2 or more a check at any call within the player phase.
void main_t::check_floor_clear(bool phase_began) {
    driver_requests_t& requests = driver_requests(system_);
    if (requests.clear_checks == 0 || !player_phase_) return;
    if (!phase_began && requests.clear_checks <= 1) return;
    if (enemy_left(system_)) {
        // Falls back to one check at each phase start, so a count of 3 with an enemy left becomes
        // 1 and later calls in this phase return early.
        requests.clear_checks = 1;
        return;
    }
    // Zeroed before the event is queued, so later calls do not queue the win event again unless
    // the counter is raised anew.
    requests.clear_checks = 0;
    Interface::interface_t& ui = system_.ui();
    const bool quiet = requests.quiet_end;
    std::function<void()> before;
    if (quiet) {
        // Holds the system weakly and looks the driver up only when run, since either may be gone
        // after the wait. When the end is not quiet, the function stays empty.
        before = [weak_system = system_.weak_self()] {
            const auto core = weak_system.lock();
            if (!core) return;
            auto* system = dynamic_cast<system_t*>(core.get());
            if (system == nullptr) return;
            if (const auto driver = system->driver.lock()) node_suicide(driver.get());
        };
    }
    const driver::node_ptr wait =
        ui.driver_a().push_after_all(ui.wait_time(quiet ? kQuietWinDelay : 0.0));
    // Attached to the wait node rather than to the container, so the event follows the wait, which
    // is 2.0 for a quiet end and 0.0 otherwise.
    wait->push(make_script_event(system_, "win_event", std::move(before)));
}

void main_t::open_manual(const inputter::state_t& state) {
    right_armed_ = false;
    open_window(state, Interface::show_manual(system_, {}));
}

}  // namespace vessik::battle
