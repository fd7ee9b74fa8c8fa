// battle::main_t, the battle's per-frame driver. One lives while a battle
// runs; the battle core owns it (its suicide list) and calls its step once per
// sub-step as an input receiver. The battle system keeps a weak reference.
//
// The logic never waits: the driver is the one place that does. It starts no
// turn while the interface's command chains run, while a window it opened
// lives, while the script events wait, or while the logic's turn counters are
// ahead of the ones the presentation reached. In the player's phase it turns
// the latched and held input into one turn of the logic, plays the act list
// and removes itself once the battle has a result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/driver/after_move.h"
#include "battle/driver/floor_guides.h"
#include "battle/driver/ground_pick.h"
#include "battle/driver/hold_record.h"
#include "battle/driver/input_latch.h"
#include "battle/driver/key_guide.h"
#include "battle/units/plan.h"
#include "core/driver.h"
#include "core/node.h"
#include "core/pre_shared.h"
#include "core/suicider.h"

namespace vessik::battle {

class system_t;

// A movement command: kind 0 none, 1 a step (value the direction), 2 act
// (value a direction or -1 for the facing), 3 confirm.
struct movement_t {
    std::int32_t kind = 0;
    std::int32_t value = -1;
    bool operator==(const movement_t&) const = default;
};

// The kinds of the turn the player's last command played (`last_command`).
inline constexpr std::int32_t kCommandNone = 0;
inline constexpr std::int32_t kCommandStep = 1;
inline constexpr std::int32_t kCommandStay = 2;
inline constexpr std::int32_t kCommandAttack = 3;
inline constexpr std::int32_t kCommandUse = 4;
inline constexpr std::int32_t kCommandPassed = 5;
// `facing_target` when the player turns to no unit.
inline constexpr std::int32_t kNoFacingTarget = static_cast<std::int32_t>(0x80000000u);

class main_t final : public suicider::node_t,
                     public suicider::has_on_suicide,
                     public inputter::node_t,
                     public pre_shared::enable_pre_shared_from_this<main_t> {
public:
    // Made through pre_shared::make: registers itself with the battle core
    // (input receiver, suicide list) and opens the floor's start notice.
    main_t(const std::shared_ptr<main_t>& self, system_t& system);
    ~main_t() override;

    void on_suicide(bool) override {}
    // The step (the battle core's input pass).
    void input(const inputter::state_t& state) override;

    // Readiness: busy while a window lives, the interface's command chains
    // run or the script events wait; ready when not busy, the presented
    // counters equal the logic's and the clock is past `idle_until`.
    bool is_busy();
    bool is_ready();
    bool accepts_player_input(const inputter::state_t& state);
    bool may_repeat();
    void update_phase(const inputter::state_t& state);
    void check_events(const inputter::state_t& state);
    // Ends input handling for this step (with "se001" when asked).
    void consume_input(const inputter::state_t& state, bool play_sound);
    // Keeps a window node the driver made; input waits until it is gone.
    // False, and nothing kept or consumed, for a dead node.
    bool open_window(const inputter::state_t& state, const std::weak_ptr<const void>& node);
    bool open_window_quiet(const std::weak_ptr<const void>& node);
    // A window the driver waits for without a sound or a consumed input.
    void keep_window(std::weak_ptr<const void> node) { open_windows_.push_back(std::move(node)); }

    // A batch of script events the driver waits on until its last event ran.
    void keep_event_batch(std::weak_ptr<const void> token) {
        event_batches_.push_back(std::move(token));
    }
    // Opens the manual over the battle; input waits until it is closed.
    void open_manual(const inputter::state_t& state);

    // The executors' record of the player's command. Every turn starts the
    // after-move phases anew.
    void command_done(std::int32_t kind) {
        last_command = kind;
        command_count = 0;
        after_move_phase = kAfterMoveCollect;
    }

    // The after-move machine, one call per step until it is done: the floor
    // objects under and along the player's move, one per step, then the
    // end-of-move upkeep and the automatic save (battle/driver/after_move.h).
    void after_move();
    // A rectangle whose floor objects the next collection looks at.
    void add_scan_rect(const stratum::rect_t& rect, bool stopped);

    // The devices a binding poll may read: the keyboard while the
    // diagnostic overlay is off, the pad too while nothing captures it.
    data::input_enable_t poll_options() const;

    system_t& system() { return system_; }
    key_guide_t& key_guide() { return key_guide_; }
    bool player_phase() const { return player_phase_; }
    bool ready() const { return ready_; }
    bool battle_running() const { return battle_running_; }
    const plan_t* plan() const { return plan_.get(); }
    void set_plan(std::unique_ptr<plan_t> plan) { plan_ = std::move(plan); }

    std::int32_t last_command = kCommandNone;
    // The after-move machine's phase. A new driver starts done; its stamp
    // lags the logic's counters, so its first step starts a cycle.
    std::int32_t after_move_phase = kAfterMoveDone;
    std::vector<scan_entry_t> scan_list;
    std::shared_ptr<lowers_t> lowers;
    std::int32_t command_count = 0;
    // Set once the step carried out a command.
    bool command_executed = false;
    // Holds the camp menu's key back; every command clears it.
    bool menu_hold = false;
    // Clock time of the last step or facing command.
    double last_input_time = 0.0;
    // The input object a step or a facing command releases.
    std::shared_ptr<void> pending_input;
    // The unit the player turns to next, or kNoFacingTarget.
    std::int32_t facing_target = kNoFacingTarget;
    // The pointer's cell when the facing last changed.
    stratum::point_t pointer_copy = stratum::kNonePoint;
    // Clock time before which the driver is not ready.
    double idle_until = 0.0;
    // Clock time of the last automatic step of a plan; keyboard directions
    // wait 0.1 s after it.
    double step_time = 0.0;
    bool turn_in_place = false;
    bool diagonal_only = false;
    // The turn-to-next-target input: fired this step, held.
    std::array<bool, 2> turn_request{};
    bool swallow_held = false;
    bool input_pending = false;
    input_latch_t latched_click;
    input_latch_t latched_confirm;
    input_latch_t latched_menu;
    input_latch_t latched_shortcut;
    input_latch_t latched_command;
    hold_record_t hold;
    // The pointer's ground focus, picked every step.
    focus_t focus;
    // The floor aids (battle/driver/floor_guides.h).
    hover_t hover;
    std::unique_ptr<guide_t> facing_guide;
    std::unique_ptr<guide_t> diagonal_guide;
    front_hint_t front_hint;

private:
    // The floor's start notice: a log line and a box the first input waits
    // for.
    void show_start_notice();
    // Latches the confirm, menu, shortcut and command inputs that fired.
    void capture_input(const inputter::state_t& state);
    // Clears every latched value (the times stay).
    void discard_latches();
    // A latched value at most the latch window old, in the player's phase
    // with the input still available; cleared when taken.
    std::optional<std::int32_t> take_latched(const inputter::state_t& state, input_latch_t& latch);
    // The queued uses, the plan and the catching up: true when a request
    // ran a turn or must wait for the presentation.
    bool work_off_requests(const inputter::state_t& state);
    void update_held_modifiers();
    // The radar mode keys.
    void player_phase_keys(const inputter::state_t& state);
    void open_facility(const inputter::state_t& state, int kind, int param);
    void pick_ground(const inputter::state_t& state);
    // The forced and deferred uses: true when one ran or must wait.
    bool work_off_forced_uses(const inputter::state_t& state);
    bool work_off_deferred_uses(const inputter::state_t& state);
    // The capture, youkon and kotodama events while the driver is ready.
    void raise_script_events(const inputter::state_t& state);
    // The exclamation mark over the player and a short stop once the
    // enemies the view saw again (its encounters) were shown.
    void answer_alerts(const inputter::state_t& state);
    // The player's phase: the turn announcement, the first view and the
    // condition icons of the turn.
    void player_phase_upkeep(const inputter::state_t& state);
    void show_condition_icons(double dt);
    // The computer units whose visibility waited for the driver.
    void flush_visibility_queue();
    // The after-move phases 0 and 1; the second answers whether an object
    // was handled (the phase then repeats).
    void collect_floor_objects();
    bool handle_next_floor_object();
    // The floor-clear check: "win_event" once no enemy is left.
    void check_floor_clear(bool phase_began);

    system_t& system_;
    key_guide_t key_guide_;
    key_registration_t keys_;
    std::vector<std::weak_ptr<const void>> open_windows_;
    std::vector<std::weak_ptr<const void>> event_batches_;
    std::unique_ptr<plan_t> plan_;
    bool ready_ = false;
    bool player_phase_ = false;
    bool battle_running_ = true;
    bool loss_pending_ = true;
    bool right_armed_ = false;
    bool middle_held_ = false;
    std::int64_t wheel_base_ = 0;
};

// Makes the driver for the system when none lives; the system keeps a weak
// reference.
std::shared_ptr<main_t> make_battle_main(system_t& system);

}  // namespace vessik::battle
