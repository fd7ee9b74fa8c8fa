// The movement and facing handlers.
#include "battle/driver/movement_input.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "app/settings_values.h"
#include "battle/acts/act_helpers.h"
#include "battle/ai/targeting.h"
#include "battle/driver/driver_clock.h"
#include "battle/driver/executors.h"
#include "battle/driver/floor_guides.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/cursor_manager.h"
#include "core/input_device.h"
#include "core/skip_input.h"
#include "data/keys/key_input.h"
#include "platform/win/window_messages.h"

namespace vessik::battle {
namespace {

constexpr movement_t kNoMovement{0, -1};

bool left_button_held() {
    return (core::input_device().mouse_key_flags() & win::kMkLButton) != 0;
}

// The frame-time factor of a hold's wait: five while the skip input runs
// the battle fast (unless battles always skip), else one.
double hold_factor() {
    return core::is_skip_held() && settings_values().BtlSkipEnable == 0 ? 5.0 : 1.0;
}

// The factor of the held button's first wait: five unless battles always
// skip or the driver cannot take a step now.
double repeat_factor(main_t& driver) {
    return settings_values().BtlSkipEnable == 0 && driver.may_repeat() ? 5.0 : 1.0;
}

bool diagonal_allowed(const main_t& driver, std::int32_t direction) {
    return !driver.diagonal_only || (direction & 1) != 0;
}

// The first unit that stands on the cell next to the player in `direction`
// and that the player sees.
bool unit_in_front(system_t& system, const unit::unit_t& player, std::int32_t direction) {
    const stratum::point_t offset = stratum::dir_offset(direction);
    const std::int32_t x = player.area().x0 + offset.x;
    const std::int32_t y = player.area().y0 + offset.y;
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit == nullptr || unit == &player || unit->controller_flag()) continue;
        const unit::area_t& a = unit->area();
        if (x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1) return true;
    }
    return false;
}

// The held direction, when the tracker may act on it this step.
std::int32_t tracked_direction(main_t& driver, const inputter::state_t& state, double now) {
    hold_record_t& hold = driver.hold;
    if (driver.turn_in_place || !driver.may_repeat()) return -1;
    const direction_state_t& held = state.input->any;
    if (held.repeat == 0 || held.dir8 < 0) {
        hold.start = hold.next = 0.0;
        return -1;
    }
    if (hold.next == 0.0) hold.next = now + kHoldDelay + hold_factor() * state.dt;
    hold.armed = true;
    return held.dir8;
}

// Confirm, with act when the act-with-confirm input (or the skip input) is
// held on a device for which the act binding has no code.
std::optional<movement_t> confirm_command(main_t& driver, double now) {
    key_guide_t& keys = driver.key_guide();
    const data::input_enable_t enable = driver.poll_options();
    const bool latched = driver.latched_confirm.take(now).has_value();
    if (!latched && !keys.confirm().held(data::kBothDevices, enable, false)) return std::nullopt;
    for (const int device : {data::kKeyboardDevice, data::kPadDevice}) {
        if (keys.act().code(device) != 0) continue;
        const bool skip = keys.skip().held(device, enable, false);
        if (keys.act_confirm().held(device, enable, skip)) return movement_t{2, -1};
    }
    return movement_t{3, -1};
}

// A click latched on a cell the player reaches (or, turning in place, on
// one it does not) turns the player towards it and confirms.
std::optional<movement_t> clicked_command(main_t& driver, const unit::player_unit_t& player,
                                          double now) {
    const std::optional<std::int32_t> cell = driver.latched_click.take(now);
    if (!cell || *cell < 0 || driver.last_command != kCommandNone) return std::nullopt;
    const hover_t& hover = driver.hover;
    const bool aimed =
        (hover.in_reach && !hover.is_self) || (driver.turn_in_place && !hover.in_reach);
    if (!aimed) return std::nullopt;
    const stratum::rect_t own = logic::area_rect(player);
    std::optional<stratum::float_point_t> point;
    if (!hover.pointer_turn_allowed && !hover.markers.empty() && own != hover.rect) {
        point = stratum::grid_rect_center(hover.rect);
    } else if (left_button_held() || stratum::grid_index(driver.focus.cell) == *cell) {
        point = stratum::float_point_t{static_cast<float>(driver.focus.cell.x),
                                       static_cast<float>(driver.focus.cell.y)};
    }
    if (!point) return std::nullopt;
    const stratum::float_point_t centre = stratum::grid_rect_center(own);
    if (const std::int32_t d = act::dir8_from_vector(point->x - centre.x, point->y - centre.y);
        d != -1)
        turn_player(driver, d);
    return movement_t{3, -1};
}

// The left button held on the ground: a step towards the pointer once the
// first wait passed, then one a turn; on the player's own cell act; with
// the right button too, confirm. Released, the last command is forgotten.
movement_t held_button_command(main_t& driver, const inputter::state_t& state,
                               const unit::player_unit_t* player, double now) {
    if (!left_button_held()) {
        driver.last_command = kCommandNone;
        return kNoMovement;
    }
    const std::int32_t last = driver.last_command;
    const bool pressed_inside =
        driver.focus.inside && state.cursor != nullptr && state.cursor->just_pressed();
    if ((last == kCommandNone && !pressed_inside) || player == nullptr) return kNoMovement;
    if ((core::input_device().mouse_key_flags() & win::kMkRButton) != 0)
        return last == kCommandNone ? movement_t{3, -1} : kNoMovement;
    if (driver.hover.in_reach && driver.hover.is_self)
        return last == kCommandNone || last == kCommandStay ? movement_t{2, -1} : kNoMovement;
    const std::int32_t toward = driver.focus.direction;
    if (toward == -1 || driver.turn_in_place || !(now > driver.hold.gate)) return kNoMovement;
    bool refused = last == kCommandStay;
    if (last == kCommandNone || last == kCommandStep || last == kCommandPassed) {
        const std::int32_t step = logic::player_step_dir(*player, toward, driver.focus.angle);
        if (step >= 0 && diagonal_allowed(driver, step)) {
            core::cursor_manager().leave_key_mode();
            if (driver.hold.gate == 0.0)
                driver.hold.gate = now + kHoldDelay + repeat_factor(driver) * state.dt;
            return movement_t{1, step};
        }
        refused = true;
    }
    if (refused && unit_in_front(driver.system(), *player, toward)) return movement_t{2, -1};
    return kNoMovement;
}

}  // namespace

movement_t poll_movement(main_t& driver, const inputter::state_t& state) {
    if (!left_button_held()) driver.hold.gate = 0.0;
    if (!driver.player_phase() || !driver.battle_running() || !state.available())
        return kNoMovement;
    const double now = driver_clock();
    const std::int32_t held = tracked_direction(driver, state, now);

    if (const auto confirm = confirm_command(driver, now)) return *confirm;
    key_guide_t& keys = driver.key_guide();
    const data::input_enable_t enable = driver.poll_options();
    for (const int device : {data::kKeyboardDevice, data::kPadDevice}) {
        if (keys.act().code(device) == 0) continue;
        if (keys.act().test_press(device, enable.of(device)).fired) return movement_t{2, -1};
    }

    const auto player = active_player(driver.system());
    hold_record_t& hold = driver.hold;
    if (held >= 0 && player && now >= hold.next && now >= hold.start) {
        const float angle = static_cast<float>(held) * 0.7853982f;
        const std::int32_t step = logic::player_step_dir(*player, held, angle);
        if (step >= 0 && diagonal_allowed(driver, step)) {
            keys_in_use(driver);
            hold.armed = false;
            if (hold.start == 0.0) {
                hold.start = now;
                if (core::is_skip_held()) hold.start += kHoldDelay + hold_factor() * state.dt;
            }
            return movement_t{1, step};
        }
        if (unit_in_front(driver.system(), *player, held)) {
            keys_in_use(driver);
            keys.act_confirm().set_overlap_state(data::kBothDevices,
                                                 data::overlapable_t::kConsumed);
            keys.skip().set_overlap_state(data::kBothDevices, data::overlapable_t::kConsumed);
            return movement_t{2, held};
        }
    }
    if (player) {
        if (const auto click = clicked_command(driver, *player, now)) return *click;
    }
    return held_button_command(driver, state, player.get(), now);
}

std::int32_t next_target_direction(std::int32_t facing, const target_distances_t& distances) {
    for (const std::array<double, 8>& by_direction : distances) {
        std::int32_t first = -1;
        std::int32_t nearest = -1;
        double nearest_distance = std::numeric_limits<double>::infinity();
        int found = 0;
        for (int k = 1; k <= 8; ++k) {
            const std::int32_t direction = ((facing < 0 ? 0 : facing) + k) & 7;
            const double distance = by_direction[static_cast<std::size_t>(direction)];
            if (std::isnan(distance)) continue;
            ++found;
            if (first < 0) first = direction;
            if (nearest < 0 || distance < nearest_distance) {
                nearest = direction;
                nearest_distance = distance;
            }
        }
        if (found == 8) return nearest;
        if (found > 0) return first;
    }
    return -1;
}

namespace {

// A held direction as a facing: kind 2 (pressed now) at once, others only
// 0.1 s after an automatic step; the diagonal lock when asked.
std::int32_t read_direction(main_t& driver, const direction_state_t& held, bool diagonal_lock) {
    if (held.repeat == 0 || held.dir8 < 0) return -1;
    if (held.repeat != 2 && !(driver_clock() > driver.step_time + kAfterPlanStep)) return -1;
    if (diagonal_lock && !diagonal_allowed(driver, held.dir8)) return -1;
    keys_in_use(driver);
    return held.dir8;
}

// The target distance of a scan kind in a direction: from the centre of the
// target's area to the cell next to the player that way; NaN for none.
double scan_target(const unit::player_unit_t& player, std::int32_t kind, std::int32_t direction) {
    const unit::sight_t sight = player.sight_radius();
    const auto target = logic::first_basic_attack_target_towards(player, kind, direction,
                                                                 logic::reach_t{sight.radius, 1});
    if (!target) return std::numeric_limits<double>::quiet_NaN();
    const stratum::point_t offset = stratum::dir_offset(direction);
    const unit::area_t& a = target->area();
    const double dx = (a.x0 + a.x1) * 0.5 - 0.5 - (player.area().x0 + offset.x);
    const double dy = (a.y0 + a.y1) * 0.5 - 0.5 - (player.area().y0 + offset.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Whether the pointer's screen position changed; a position not yet known
// (NaN) on both sides is no move.
bool moved(const stratum::float_point_t& from, const stratum::float_point_t& to) {
    const auto differs = [](float a, float b) { return std::isnan(a) ? !std::isnan(b) : a != b; };
    return differs(from.x, to.x) || differs(from.y, to.y);
}

}  // namespace

facing_t poll_facing(main_t& driver, const inputter::state_t& state) {
    const bool turn_fired = driver.turn_request[0];
    driver.turn_request = {false, false};
    const stratum::float_point_t last_screen =
        std::exchange(driver.focus.facing_screen, driver.focus.screen);
    if (!driver.player_phase() || !driver.battle_running()) return {};
    if (state.available()) {
        if (driver.turn_in_place) {
            if (const std::int32_t d = read_direction(driver, state.input->any, true); d >= 0)
                return {d, false};
        } else if (const std::int32_t d = read_direction(driver, state.input->any, false); d >= 0) {
            return {d, false};
        }
    }
    const auto player = active_player(driver.system());
    if (turn_fired && player) {
        target_distances_t distances;
        for (std::size_t k = 0; k < kNextTargetKinds.size(); ++k)
            for (std::int32_t direction = 0; direction < 8; ++direction)
                distances[k][static_cast<std::size_t>(direction)] =
                    scan_target(*player, kNextTargetKinds[k], direction);
        const std::int32_t d = next_target_direction(player->direction(), distances);
        if (d >= 0) {
            keys_in_use(driver);
            return {d, false};
        }
    }
    // The pointer steers the facing once it moved, while it is in use and
    // no target under it took the turn over.
    const std::int32_t pointed = driver.focus.direction;
    if (pointed != -1 && moved(last_screen, driver.focus.screen) &&
        core::cursor_manager().pointer_in_use() && driver.hover.pointer_turn_allowed &&
        diagonal_allowed(driver, pointed))
        return {pointed, true};
    return {};
}

}  // namespace vessik::battle
