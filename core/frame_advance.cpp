// A scene core's frame: time scaling, the frame record, and one step or, while
// an advance booster lives, sub-steps of at most 1/59 s followed by zero-time
// redo steps.
#include <cmath>
#include <limits>

#include "core/cursor_manager.h"
#include "core/input_info.h"
#include "core/scene_core.h"
#include "core/shell.h"
#include "core/skip_input.h"
#include "core/toplevel_menu.h"

namespace vessik::core {
namespace {

// Runs one frame of a scene core. advance scales the time, fills a record that says whether time
// and input may move, and hands it to plain_advance or, while a booster exists, to
// stepped_advance. Both build on advance_step, which runs input, advancers, cursor and script
// requests in that order, and may add redo steps. The record is changed in place between steps, so
// later steps see the reduced times.
constexpr double kSubStep = 1.0 / 59.0;
// The pad button that opens the system menu (numbered from 1).
constexpr int kSystemMenuPadButton = 10;

bool is_top(const CProcess* body) {
    const auto& list = ProcessList();
    return !list.empty() && list.back() == body;
}

// Posts the system-menu command when its pad button went down since the
// previous poll.
void system_menu_button_check() {
    if (pad_button_held(kSystemMenuPadButton, false) &&
        !pad_button_held(kSystemMenuPadButton, true)) {
        shell().post_command(kCommandOpenSystemMenu);
    }
}

void poll_tiny_step(double dt) {
    // The button check compares with the previous poll, so it must follow each poll; a press first
    // seen here would no longer look new after the next one.
    input_device().advance_clock(dt);
    input_device().poll();
    system_menu_button_check();
}

// The fewest sub-steps of a stepped advance, fixed by the first one.
int& minimum_steps() {
    // Zero means not fixed yet.
    static int steps = 0;
    return steps;
}

}  // namespace

void core_t::advance_booster_t::advance(const advance_info_t& info) {
    if (info.running) remaining -= info.advance_dt;
    // An ended booster stays in the advancer list while it is parked.
    if (remaining > 0.0 || owner() == nullptr) return;
    // booster_ is only a weak reference, so a shared one is handed over before node_suicide, while
    // this method still runs on the object.
    core_.defer_release(shared_from_this());
    node_suicide(this);
}

void core_t::boost_advance(double seconds) {
    // A parked booster can still be locked but has no owner, so a new one replaces it. A live one
    // with 2 seconds left keeps them when asked for 1.
    if (auto booster = booster_.lock(); booster && booster->owner() != nullptr) {
        if (seconds > 0.0) booster->remaining = std::max(booster->remaining, seconds);
        return;
    }
    auto booster = std::make_shared<advance_booster_t>(*this, seconds);
    ptr_container::push_weak(*advancers_, booster);
    suicider::attach(*suicide_, booster);
    booster_ = booster;
}

void core_t::input_pass(advance_info_t& info) {
    input_record_->cursor().update();
    input_record_->update();
    inputter::state_t state{&info,   &input_record_->cursor(), info.accept_input,
                            info.dt, input_record_.get(),      {}};
    inputters_->dispatch(state);
}

bool core_t::advance_step(CProcess* body, advance_info_t& info) {
    // Cleared before the nodes run, so a request made during this step survives it.
    redo = false;
    input_pass(info);
    advancers_->call_each_sorted(info);
    cursor_manager().update(info);
    if (requests_ != nullptr) return requests_->on_step(body, info, *liveness_);
    return false;
}

// Zero-time steps while a node asks for one more; true when the script
// requests stopped the frame.
bool core_t::redo_steps(CProcess* body, advance_info_t& info) {
    while (redo) {
        poll_tiny_step(info.dt);
        redo = false;
        input_pass(info);
        advancers_->call_each_sorted(info);
        cursor_manager().update(info);
        if (requests_ != nullptr && is_top(body) && requests_->on_step(body, info, *liveness_)) {
            return true;
        }
    }
    return false;
}

void core_t::plain_advance(CProcess* body, advance_info_t& info) {
    if (advance_step(body, info)) return;
    // A booster started in the step just done counts too and forces at least one redo step.
    if (!booster_.expired()) redo = true;
    if (!redo) return;
    info.dt = kTinyStep;
    info.advance_dt = kTinyStep;
    redo_steps(body, info);
}

void core_t::stepped_advance(CProcess* body, advance_info_t& info) {
    if (minimum_steps() == 0) minimum_steps() = vsync_off ? 1 : 2;
    // 1/59 s is slightly longer than a 60 Hz frame, so such a frame counts as one step; 0.05 s
    // gives 2.95, hence 3.
    int steps = static_cast<int>(std::ceil(info.dt / kSubStep));
    steps = std::max(steps, minimum_steps());
    info.dt /= steps;
    info.advance_dt /= steps;
    if (advance_step(body, info)) return;
    // Takes effect when steps is 1; otherwise the advance_step calls below clear it again.
    redo = true;
    for (int step = 2; step <= steps; ++step) {
        poll_tiny_step(kTinyStep);
        if (advance_step(body, info)) return;
    }
    info.dt = kTinyStep;
    info.advance_dt = kTinyStep;
    if (redo_steps(body, info)) return;
    // Closes with one more poll and input pass, without advancing the nodes.
    poll_tiny_step(info.dt);
    input_pass(info);
    if (requests_ != nullptr && is_top(body)) requests_->on_step(body, info, *liveness_);
}

void core_t::advance(CProcess* body, bool held, double dt) {
    current_body_ = body;

    if (advanced_since_draw_) {
        deferred_.clear();
    } else {
        advanced_since_draw_ = true;
    }

    // An entry that runs out is marked NaN and erased only on the next advance, so it outlasts the
    // frame in which it ended. The time used is unscaled.
    for (auto it = timed_.begin(); it != timed_.end();) {
        if (std::isnan(it->time_left)) {
            it = timed_.erase(it);
            continue;
        }
        it->time_left -= dt;
        if (!(it->time_left > 0.0)) it->time_left = std::numeric_limits<double>::quiet_NaN();
        ++it;
    }

    state_maker_t& state = *state_;
    const bool top = is_top(body);
    bool frame_boosted = false;
    // The request waits for a frame with time in it. That frame skips the scaling too, so it also
    // counts as not boosted.
    if (state.zero_next_frame && dt > 0.0) {
        state.zero_next_frame = false;
        dt = 0.0;
    } else {
        const bool skip = is_skip_held();
        const bool scaled = state.scale != 1.0;
        if ((skip || scaled) && top) {
            if (skip) {
                const double factor = fast_forward_factor();
                if (factor > 1.0 && !state.skip_blocked()) {
                    // Both factors multiply: 0.016 s at factor 4 and scale 0.5 becomes 0.032 s.
                    dt *= factor;
                    frame_boosted = true;
                }
            }
            if (scaled) dt *= state.scale;
        }
    }

    if (frame_boosted != state.skipping) {
        state.skipping = frame_boosted;
        skipping_changed(frame_boosted);
    }

    const bool timer_active = state.input_lock_timer > 0.0;
    // Input counts once per poll: a frame that finds the same poll counter as the last one does
    // not accept it again.
    const bool input_unchanged =
        timer_active || state.last_input_stamp == input_device().poll_counter();

    advance_info_t info;
    info.dt = dt;
    info.focus = shell().main_window_active() && !state.lost_focus;
    info.is_top = top;
    info.running = !(body != nullptr && !body->active) &&
                   !(!info.focus && shell().pause_when_inactive()) &&
                   toplevel_menu_open_count() == 0;
    info.held = held;
    if (info.running && !held) {
        info.advance_dt = dt;
        info.advancing = top;
    }
    info.accept_input = info.advancing && info.focus && !input_unchanged && !held;
    info.boosted = frame_boosted;
    info.inputters = inputters_.get();
    info.cursor = &input_record_->cursor();

    state.lost_focus = false;
    state.last_input_stamp = input_device().poll_counter();
    // Uses the scaled time. The frame in which the timer runs out is still locked, as timer_active
    // was read before.
    if (timer_active) state.input_lock_timer -= dt;
    state.current = &info;
    boosted = frame_boosted;

    // info is a local, so the pointer to it must be cleared on every way out, exceptions included.
    struct clear_current {
        state_maker_t& state;
        ~clear_current() { state.current = nullptr; }
    } clear{state};

    if (requests_ != nullptr && info.advancing && requests_->on_frame(*liveness_)) {
        info.advancing = false;
        info.held = false;
    }
    // Tested after on_frame, so a pause that call starts already holds for this frame.
    if (!state.pause_holder.expired()) {
        info.accept_input = false;
        info.advancing = false;
        info.held = false;
        info.running = false;
    }

    if (info.advancing && info.advance_dt > 0.0 && !booster_.expired()) {
        stepped_advance(body, info);
    } else {
        plain_advance(body, info);
    }
}

void reset_frame_advance_for_testing() {
    minimum_steps() = 0;
}

}  // namespace vessik::core
