// The battle driver's step, readiness and phases.
#include "battle/driver/battle_main.h"

#include <algorithm>
#include <utility>

#include "app/mouse_cursor.h"
#include "audio_input/sound_by_name.h"
#include "battle/diagnostics/commands.h"
#include "battle/driver/camp_facility.h"
#include "battle/driver/camp_menu.h"
#include "battle/driver/driver_clock.h"
#include "battle/driver/driver_events.h"
#include "battle/driver/executors.h"
#include "battle/driver/input_tables.h"
#include "battle/driver/movement_input.h"
#include "battle/io/battle_io.h"
#include "battle/system/auto_save.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/input_device.h"
#include "core/key_assignment.h"
#include "core/skip_input.h"
#include "data/keys/key_input.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "platform/win/window_messages.h"

namespace vessik::battle {
namespace {

// Runs the battle one step at a time. A step latches fresh input, then works off queued uses,
// after-move phases, plans and counter mismatches; if one of these acts or must wait, the step
// ends there. Otherwise script events, alerts and the phase check run, and only then are latches
// and held keys turned into a command, a menu, a log window or a turn on the spot. The flags
// ready_ and player_phase_ carry the outcome of update_phase to the later stages, so the phase
// must be updated before any latch is taken. Opening a window takes the phase away again within
// the same step.
constexpr int kEscapeKey = 0x1B;
constexpr int kManualKey = 0x71;  // F2
// The floor's start notice, when the floor asks for one.
constexpr std::int32_t kStartNoticeText = 6;
// The skill ids of the three command bindings.
constexpr std::int32_t kCommandSkills[3] = {0x10000050, 0x10000051, 0x10000052};

bool mouse_held(std::uint32_t button) {
    return (core::input_device().mouse_key_flags() & button) != 0;
}

bool battle_has_result() {
    return data::result_section().result != -1;
}

// The held byte of a binding that fired: its code is still down.
bool binding_down(const data::overlapable_t& binding) {
    // Reads only the key and the pad button, so an input that fired through the mouse does not
    // count as held.
    return data::key_down(binding.key) || data::pad_down(binding.pad);
}

}  // namespace

main_t::main_t(const std::shared_ptr<main_t>& self, system_t& system)
    : system_(system), key_guide_(data::KEYCFG::instance()) {
    // Registration needs a shared pointer to the object under construction, which is why self is
    // passed in. The system's own driver reference is set only after this constructor returns, in
    // make_battle_main.
    system_.inputters().add(self);
    suicider::attach(system_.suicide_list(), self);
    system_.liveness().add(self);
    show_start_notice();
}

void main_t::show_start_notice() {
    if (!driver_requests(system_).start_notice) return;
    // The characters are copied into a string here because the temporary that c_str() points into
    // dies at the end of the statement.
    const std::string text = data::text_table().plain(kStartNoticeText).to_text().c_str();
    if (text.empty()) return;
    Interface::command_t log;
    log.kind = Interface::command_kind_t::log;
    log.text = text;
    system_.ui().push(Interface::role_t::command, std::move(log));
    // There is no input state to consume in the constructor, so the box is only kept. That makes
    // is_busy() true until it closes, which holds back the first player phase.
    keep_window(system_.ui().notice_msgbox(text, {}, 0.0f));
}

main_t::~main_t() = default;

data::input_enable_t main_t::poll_options() const {
    return data::input_enable_t::from_flag(!system_.debug().is_enabled());
}

// --- readiness --------------------------------------------------------------

bool main_t::is_busy() {
    while (!open_windows_.empty() && open_windows_.back().expired()) open_windows_.pop_back();
    // Batches can end in any order, so all of them are searched. Windows are only trimmed from the
    // back: a dead entry beneath a live one stays for now, which does not change the answer,
    // because the live one means busy anyway.
    std::erase_if(event_batches_, [](const auto& batch) { return batch.expired(); });
    return !system_.ui().driver_a().empty() || !open_windows_.empty() || !event_batches_.empty() ||
           system_.ui().implement().events_waiting() != 0;
}

bool main_t::is_ready() {
    const turn_record_t& turn = system_.turn;
    const bool caught_up = turn.driver_counters[0] == turn.first_counter &&
                           turn.driver_counters[1] == turn.second_counter;
    // Both counters must match exactly. With the logic at 5 and 4 and the driver at 5 and 3, the
    // driver is not ready even when nothing is open. A clock equal to idle_until still counts as
    // waiting.
    return caught_up && !is_busy() && driver_clock() > idle_until;
}

bool main_t::accepts_player_input(const inputter::state_t& state) {
    return state.info != nullptr && state.info->focus && state.accept_input && is_ready();
}

bool main_t::may_repeat() {
    // Uses the phase stored by the last update_phase, and asks for readiness afresh only when that
    // phase is off.
    return player_phase_ || is_ready();
}

void main_t::update_phase(const inputter::state_t& state) {
    const bool now_ready = accepts_player_input(state);
    if (now_ready != ready_) {
        ready_ = now_ready;
        // Wheel movement made while the driver was not ready is dropped by taking the present
        // total as the new base. Without this, scrolling during an animation would open the log
        // history as soon as it ended.
        if (ready_) wheel_base_ = state.input != nullptr ? state.input->wheel_total : 0;
    }
    // Readiness alone is not enough: without an active player the driver can be ready while the
    // phase stays off. check_events relies on exactly that combination to detect a loss.
    bool possible = ready_ && active_player(system_) != nullptr;
    // The pointer gliding to a target of its own delays the phase a call.
    if (possible && !player_phase_ && app::CursorGliding()) {
        app::SetCursorTarget(-1, -1);
        app::ResetCursorMotion();
        possible = false;
    }
    if (possible != player_phase_) {
        player_phase_ = possible;
        if (player_phase_) {
            step_time = 0.0;
            turn_request = {false, false};
            key_guide_.mark_held_used(!system_.debug().is_enabled());
            // With the left button still down, last_command survives the start of the phase, so
            // later code can still tell which command the held button belongs to.
            if (!mouse_held(win::kMkLButton)) last_command = kCommandNone;
        }
    }
    battle_running_ = !battle_has_result();
}

void main_t::consume_input(const inputter::state_t& state, bool play_sound) {
    if (play_sound) PlaySoundByName("se001", 1.0f, 0.0f);
    // The events are checked after the input is consumed, so the phase flags are already up to
    // date for the rest of the step.
    state.consume();
    check_events(state);
}

bool main_t::open_window(const inputter::state_t& state, const std::weak_ptr<const void>& node) {
    if (node.expired()) return false;
    // The node has to be listed before consume_input, whose phase update then finds the driver
    // busy and turns player_phase_ off. The later stages of this step that test the phase are
    // skipped as a result.
    open_windows_.push_back(node);
    consume_input(state, true);
    swallow_held = true;
    return true;
}

bool main_t::open_window_quiet(const std::weak_ptr<const void>& node) {
    if (node.expired()) return false;
    // Plays the same sound as open_window but neither consumes the input nor sets swallow_held,
    // and the phase flags keep their values until the next update.
    open_windows_.push_back(node);
    PlaySoundByName("se001", 1.0f, 0.0f);
    return true;
}

void main_t::check_events(const inputter::state_t& state) {
    const bool was_phase = player_phase_;
    update_phase(state);
    // A loss shows as a driver that is ready but has no active player. The pending flag is cleared
    // before the window is made, so it is shown once; the second update then takes the new window
    // into account.
    if (loss_pending_ && ready_ && !player_phase_ && active_player(system_) == nullptr) {
        loss_pending_ = false;
        if (const auto window = show_loss(*this); !window.expired()) keep_window(window);
        update_phase(state);
    }
    const std::int32_t checks = driver_requests(system_).clear_checks;
    // The argument is true whenever the phase was off on entry, whether or not the update above
    // turned it on.
    check_floor_clear(!was_phase);
    // The phase is worked out again only when the check itself brought the count to zero, not when
    // it was zero already.
    if (checks != driver_requests(system_).clear_checks &&
        driver_requests(system_).clear_checks == 0)
        update_phase(state);
}

// --- input capture ------------------------------------------------------------

void main_t::capture_input(const inputter::state_t& state) {
    // Capture runs only with no window open and no script events waiting, but command chains or
    // event batches may still keep the driver busy. The flag outlives a closed window just for
    // that time.
    if (!is_busy()) swallow_held = false;
    const double now = driver_clock();
    const data::input_enable_t enable = poll_options();
    // Drops one press whose key is still down after a window opened, then accepts the next. The
    // key that opened a window therefore does not act again at once when it closes. A press
    // already released is latched and leaves the flag set.
    const auto store = [&](input_latch_t& latch, std::int32_t value, bool held) {
        if (held && swallow_held) {
            swallow_held = false;
            return;
        }
        latch.set(now, value, held);
        input_pending = true;
    };
    if (key_guide_.confirm().press_plain(enable)) {
        latched_confirm.set(now, 1, false);
        input_pending = true;
    }

    // A left click on a cell of the floor.
    if (focus.inside && state.cursor != nullptr && state.cursor->button_held() &&
        state.cursor->just_pressed()) {
        const stratum::grid_no cell = stratum::grid_index(focus.cell);
        if (cell != -1) {
            latched_click.set(now, cell, false);
            input_pending = true;
        }
    }

    // A right click is the press and the release both inside the screen.
    const bool inside = state.cursor != nullptr && state.cursor->inside();
    bool right_click = false;
    const bool right_held = mouse_held(win::kMkRButton);
    // Pressing inside the screen arms the click and releasing ends it. If the pointer has left by
    // then, the button is disarmed without a click; a press begun outside arms only once the
    // pointer is inside with the button held.
    if (right_armed_ && !right_held) {
        right_armed_ = false;
        right_click = inside;
    } else if (!right_armed_ && right_held && inside) {
        right_armed_ = true;
    }
    const bool escape = data::key_pressed(kEscapeKey);
    const data::press_result_t menu = key_guide_.menu().poll(enable, right_click || escape);
    // The binding is polled even while turning in place, and the result is then dropped.
    // turn_in_place still has the value of an earlier step here, since update_held_modifiers runs
    // later in the step.
    if (menu.fired && !turn_in_place) store(latched_menu, 1, binding_down(key_guide_.menu()));

    std::int32_t slot = 0;
    bool slot_held = false;
    for (int k = 0; k < 10; ++k) {
        data::overlapable_t& binding = key_guide_.shortcut(k);
        // Every binding is polled even after one has fired, but the lowest numbered one wins: if
        // bindings 2 and 5 fire together, slot becomes 3.
        if (binding.poll(enable, false).fired && slot == 0) {
            slot = k + 1;
            slot_held = binding_down(binding);
        }
    }
    if (slot == 0) {
        // One bit per pad button, counted from bit 0: buttons 1 and 3 give 1 + 4 = 5. This is
        // consulted only if no shortcut binding fired, and a slot found this way counts as not
        // held.
        unsigned pressed = 0;
        for (int button = 1; button <= 6; ++button)
            if (core::pad_button_pressed(button - 1)) pressed |= 1u << (button - 1);
        slot = pad_shortcut_slot(mouse_capture_flags(), pressed);
    }
    if (slot != 0) store(latched_shortcut, slot, slot_held);

    for (int k = 0; k < 3; ++k) {
        data::overlapable_t& binding = key_guide_.command(k);
        if (binding.poll(enable, false).fired) {
            store(latched_command, kCommandSkills[k], binding_down(binding));
            break;
        }
    }
}

void main_t::discard_latches() {
    latched_click.clear();
    // An index of -1 means no cell, so it is the value that stands for no click.
    latched_click.value = -1;
    latched_confirm.clear();
    latched_menu.clear();
    latched_shortcut.clear();
    latched_command.clear();
    input_pending = false;
}

std::optional<std::int32_t> main_t::take_latched(const inputter::state_t& state,
                                                 input_latch_t& latch) {
    // When a condition fails the latch is left untouched, so an input pressed slightly too early
    // can still be taken by a later step, as long as it has not grown too old.
    if (!player_phase_ || !battle_running_ || !state.available()) return std::nullopt;
    return latch.take(driver_clock());
}

// --- requests ---------------------------------------------------------------

bool main_t::work_off_requests(const inputter::state_t& state) {
    // The order of these blocks is their priority. When this executor finds nothing to run, the
    // rest of the queue is dropped and the next block gets its turn in the same step.
    if (!driver_requests(system_).scripted_uses.empty()) {
        if (is_busy()) return true;
        if (scripted_use_executor(*this, state)) return true;
        driver_requests(system_).scripted_uses.clear();
    }
    if (!system_.follow_up_queue.empty()) {
        if (is_busy()) return true;
        if (follow_up_executor(*this, state)) return true;
        system_.follow_up_queue.clear();
    }
    if (!system_.scheduled_skills.empty()) {
        if (is_busy()) return true;
        if (scheduled_use_executor(*this, state)) return true;
    }
    // The floor objects of the last turn and its upkeep, one phase a step.
    if (after_move_phase < kAfterMoveDone) {
        after_move();
        // Returning true until the last phase is done keeps plans, forced uses and player input
        // from starting before the previous turn is settled.
        return true;
    }
    if (plan_) {
        if (is_busy()) return true;
        if (plan_->steps > 0) {
            // A plan with 2 steps left plays one on each of two calls that reach this point. The
            // next such call finds 0, drops the plan and goes on to the forced uses.
            --plan_->steps;
            if (const auto player = active_player(system_)) {
                step_time = driver_clock();
                // The direction is read anew for each step, so the plan follows the way the player
                // faces at that moment.
                execute_command(*this, state, {1, player->direction()});
                // The cell a plan step passes over is looked at too.
                if (const auto moved = active_player(system_)) {
                    const unit::area_t& area = moved->area();
                    add_scan_rect({area.x0, area.y0, area.x1, area.y1}, false);
                }
                return true;
            }
        }
        plan_.reset();
    }
    if (work_off_forced_uses(state)) return true;
    // Counters the logic moved without a turn of the driver (a script, a
    // diagnostic command) are settled by a new cycle of the phases.
    const turn_record_t& turn = system_.turn;
    if ((turn.driver_counters[0] != turn.first_counter ||
         turn.driver_counters[1] != turn.second_counter) &&
        !is_busy()) {
        // Only the phase is reset here; the machine itself starts on the next step, through the
        // after-move block above.
        after_move_phase = kAfterMoveCollect;
        return true;
    }
    return work_off_deferred_uses(state);
}

// --- the step -----------------------------------------------------------------

void main_t::update_held_modifiers() {
    const data::input_enable_t enable = poll_options();
    turn_in_place = key_guide_.turn_in_place().held(data::kBothDevices, enable, false) ||
                    mouse_held(win::kMkXButton1);
    turn_request = {false, false};
    if (turn_in_place) {
        const data::press_result_t fired = key_guide_.next_target().poll(enable, false);
        turn_request = {fired.fired, fired.fired && binding_down(key_guide_.next_target())};
    }
    diagonal_only = key_guide_.diagonal().held(data::kBothDevices, enable, false);
}

void main_t::player_phase_keys(const inputter::state_t& state) {
    // The radar mode keys: forward 1 -> 2 -> 3 -> 1, backward the other way.
    int step = 0;
    const bool middle = mouse_held(win::kMkMButton);
    if (middle && !middle_held_) ++step;
    // Remembering the button's state makes a long press count once. Forward and backward fired
    // together cancel out, while a middle press together with the forward key gives 2.
    middle_held_ = middle;
    const data::input_enable_t enable = poll_options();
    if (key_guide_.radar_back().poll(enable, false).fired) --step;
    if (key_guide_.radar_forward().poll(enable, false).fired) ++step;
    if (step == 0) return;
    const int old_mode = system_.ui().implement().cockpit().radar_mode();
    const int mode = next_radar_mode(data::ivalue_at(5), step);
    data::set_ivalue(5, mode);
    system_.ui().implement().cockpit().radar(mode);
    // Compares what the cockpit shows before and after, not the stored setting, so a request that
    // leaves the display unchanged neither consumes the input nor saves.
    if (system_.ui().implement().cockpit().radar_mode() != old_mode) {
        consume_input(state, true);
        auto_save(true);
        swallow_held = true;
    }
}

void main_t::input(const inputter::state_t& state) {
    // The step may end the driver (a result, a loss); it finishes first.
    const std::shared_ptr<main_t> keep = weak_from_this().lock();
    if (!keep) return;

    const bool on_top = state.info != nullptr && state.info->is_top;
    if (on_top && driver_requests(system_).key_flag) {
        // Registration is tried again on each step until it is complete. Losing the top place or
        // the request flag takes the keys back.
        if (!keys_.complete()) keys_.register_keys(key_guide_);
    } else {
        keys_.unregister_keys();
    }

    while (!open_windows_.empty() && open_windows_.back().expired()) open_windows_.pop_back();
    // This tests less than is_busy(): during command chains and event batches input is still
    // latched, so a key pressed near the end of an animation can count. An open window or a
    // waiting event discards the latches instead.
    if (open_windows_.empty() && system_.ui().implement().events_waiting() == 0) {
        if (state.accept_input) capture_input(state);
    } else if (input_pending) {
        discard_latches();
    }

    if (work_off_requests(state)) return;

    raise_script_events(state);
    answer_alerts(state);
    check_events(state);

    pick_ground(state);

    if (player_phase_) player_phase_upkeep(state);
    if (diagnostics::battle_state_dump(*this, state)) return;
    // The step goes on after this call; the shared pointer taken at the top keeps the object alive
    // until it returns.
    if (player_phase_ && battle_has_result()) node_suicide(this);

    update_held_modifiers();
    update_hover(*this);

    if (player_phase_) flush_visibility_queue();

    bool handled = false;
    if (const movement_t command = poll_movement(*this, state); command.kind != 0)
        handled = movement_dispatcher(*this, state, command);
    if (const auto skill = take_latched(state, latched_command); skill && !handled) {
        use_skill_shortcut(*this, state, *skill);
        handled = true;
    }

    // A pending save waits for a step of the player's phase in which neither a movement nor a
    // skill shortcut was handled.
    if (save_pending() && player_phase_ && !handled) auto_save(true);

    if (take_latched(state, latched_menu)) {
        // Disarms a right button that is still down, so that its release is not taken as a click
        // that asks for the menu again.
        right_armed_ = false;
        open_camp_menu(*this, state);
    }
    if (const auto slot = take_latched(state, latched_shortcut)) {
        right_armed_ = false;
        // Slots count from 1 because 0 means none; the facility expects them from 0, so slot 10
        // becomes 9.
        open_facility(state, camp_facility_kind_shortcut, *slot - 1);
    }

    if (ready_ && state.available()) {
        // The log's history opens one entry back for the wheel turned up
        // since the last look or the log-back key, forward for the wheel
        // turned down or log-forward; the two add up.
        std::int32_t step = 0;
        if (state.input != nullptr) {
            const std::int64_t wheel = state.input->wheel_total;
            if (wheel > wheel_base_)
                step = -1;
            else if (wheel < wheel_base_)
                step = 1;
            // The base moves up to the current total at each look, so one turn of the wheel counts
            // once however far it went. Wheel up together with the log-back key gives -2.
            wheel_base_ = wheel;
        }
        if (key_guide_.log_back().poll(poll_options(), false).fired) --step;
        if (key_guide_.log_forward().poll(poll_options(), false).fired) ++step;
        if (step != 0) {
            right_armed_ = false;
            open_window(state, system_.ui().implement().cockpit().show_log_history(step, nullptr));
        }
    }
    if (player_phase_ && battle_running_ && state.available() && data::key_pressed(kManualKey))
        open_manual(state);
    if (player_phase_ && battle_running_ && state.available()) player_phase_keys(state);

    if (const facing_t facing = poll_facing(*this, state); facing.direction >= 0) {
        const auto player = active_player(system_);
        // Without a player the current direction is -1, which differs from every valid facing.
        const std::int32_t current = player ? player->direction() : -1;
        if (current != facing.direction && !turn_request[0] && turn_in_place)
            key_guide_.turn_in_place().consume_held_all(poll_options());
        turn_player(*this, facing.direction);
    }

    update_preview(*this);
    update_diagonal_guide(*this);
    update_facing_guide(*this);
    update_front_hint(*this, handled || !player_phase_);
}

void main_t::pick_ground(const inputter::state_t& state) {
    // Without a cursor the focus keeps its last value.
    if (state.cursor == nullptr) return;
    const render::view_record_t& view = render::shared_view_record();
    const pick_view_t pick{view.viewport,
                           view.view_projection,
                           static_cast<std::int32_t>(view.viewport.width),
                           static_cast<std::int32_t>(view.viewport.height),
                           static_cast<std::int32_t>(stratum::grid_width),
                           static_cast<std::int32_t>(stratum::grid_height)};
    const auto player = active_player(system_);
    // The rectangle is copied into a local so that its address can be handed to the pick; with no
    // player a null pointer is passed instead of an empty area.
    const stratum::rect_t area = player ? stratum::rect_t{player->area().x0, player->area().y0,
                                                          player->area().x1, player->area().y1}
                                        : stratum::rect_t{};
    screen_to_ground(focus, state.cursor->x(), state.cursor->y(), state.cursor->captured(), pick,
                     player ? &area : nullptr);
}

void main_t::open_facility(const inputter::state_t& state, int kind, int param) {
    camp_facility_i* facility = camp_facility();
    const std::weak_ptr<const void> window = facility != nullptr
                                                 ? facility->make_facility(make_io(), kind, param)
                                                 : std::weak_ptr<const void>{};
    // A missing facility and one that made no window both end as a dead node, so either way the
    // refusal sound plays and the input stays unconsumed.
    if (!open_window(state, window)) PlaySoundByName("se003", 1.0f, 0.0f);
}

std::shared_ptr<main_t> make_battle_main(system_t& system) {
    // A living driver is returned as it is, so calling this again does not register a second one
    // for input.
    if (auto living = system.driver.lock()) return living;
    auto made = pre_shared::make<main_t>(system);
    system.driver = made;
    return made;
}

}  // namespace vessik::battle
