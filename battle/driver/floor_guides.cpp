// The driver's floor aids.
#include "battle/driver/floor_guides.h"

#include <limits>

#include "battle/acts/act_helpers.h"
#include "battle/ai/range_area.h"
#include "battle/ai/targeting.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/driver_clock.h"
#include "battle/driver/executors.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/cursor_manager.h"
#include "dungeon/grid_boxes.h"
#include "dungeon/grid_lines.h"
#include "dungeon/layout.h"

namespace vessik::battle {
namespace {

// The scan kind of the front hint's target.
constexpr std::int32_t kFrontScanKind = 8;
// The cursor shapes of a hovered target the player turns to, and of the
// player's own cell.
constexpr int kCursorTurn = 3;
constexpr int kCursorReach = 2;

// The far edges are outside: a rect with x0 = 3 and x1 = 5 holds columns 3 and 4 but not 5.
bool contains(const stratum::rect_t& rect, stratum::point_t cell) {
    return cell.x >= rect.x0 && cell.x < rect.x1 && cell.y >= rect.y0 && cell.y < rect.y1;
}

logic::reach_t sight_reach(const unit::player_unit_t& player) {
    return logic::reach_t{player.sight_radius().radius, 1};
}

stratum::implement_t* floor_layout(main_t& driver) {
    return driver.system().floor_holder().layout();
}

// The grid lines with a guide from `make` at the player's area, or the
// lines alone without a player.
template <typename Make>
std::unique_ptr<guide_t> make_guide(main_t& driver, Make&& make) {
    // With no layout the answer is null, so the caller's guide stays empty and the update
    // functions try again on their next call.
    stratum::implement_t* layout = floor_layout(driver);
    if (layout == nullptr) return nullptr;
    auto guide = std::make_unique<guide_t>();
    guide->lines = layout->get_grid_line();
    if (const auto player = active_player(driver.system()))
        guide->guide = make(*layout, logic::area_rect(*player), player->direction());
    return guide;
}

std::unique_ptr<guide_t> make_facing_guide(main_t& driver) {
    return make_guide(driver,
                      [](stratum::implement_t& layout, const stratum::rect_t& rect,
                         std::int32_t facing) -> std::shared_ptr<const void> {
                          return layout.get_grid_dir(rect, facing);
                      });
}

}  // namespace

void keys_in_use(main_t& driver) {
    core::cursor_manager().enter_key_mode();
    // update_hover skips a cell it has already cached. Without this reset, a pointer taken up
    // again on the same cell would keep the cleared record and show no reach.
    driver.hover.cached_cell = stratum::kNonePoint;
}

void update_hover(main_t& driver) {
    hover_t& hover = driver.hover;
    if (!core::cursor_manager().pointer_in_use()) {
        // Only the flag is cleared; `rect` and `is_self` keep their old values, so they mean
        // something only while `in_reach` is set.
        hover.in_reach = false;
        return;
    }
    const stratum::point_t cell = driver.focus.cell;
    if (cell == hover.cached_cell) return;
    hover.cached_cell = cell;
    // Cleared before the lookups, so that returning early without a player or a target leaves the
    // cell out of reach.
    hover.in_reach = false;
    hover.is_self = false;
    const auto player = active_player(driver.system());
    if (!player) return;
    const stratum::rect_t own = logic::area_rect(*player);
    // The player's own area is tested first, so its cells never go through the target search.
    if (contains(own, cell)) {
        hover.in_reach = hover.is_self = true;
        hover.rect = own;
        return;
    }
    const auto target = logic::pick_unit_at_cell(*player, cell, logic::basic_attack_area(*player),
                                                 sight_reach(*player), 0);
    if (!target) return;
    hover.in_reach = true;
    hover.rect = logic::area_rect(*target);
}

void update_preview(main_t& driver) {
    hover_t& hover = driver.hover;
    hover.pointer_turn_allowed = true;
    // The markers are dropped and built anew on each call, so the highlight and the cursor vanish
    // as soon as one of the conditions below fails. Call update_hover first, since this reads its
    // `in_reach` and `rect`.
    hover.markers.clear();
    if (!driver.player_phase() || !driver.battle_running() || !hover.in_reach) return;
    if (stratum::implement_t* layout = floor_layout(driver))
        hover.markers.push_back(layout->get_grid_enclosed(hover.rect));
    const auto player = active_player(driver.system());
    if (player && logic::area_rect(*player) != hover.rect) {
        const stratum::float_point_t to = stratum::grid_rect_center(hover.rect);
        const stratum::float_point_t from = stratum::grid_rect_center(logic::area_rect(*player));
        const std::int32_t direction = act::dir8_from_vector(to.x - from.x, to.y - from.y);
        // -1 means the two centres give no direction. The player is then not turned, and the plain
        // reach cursor at the end is used.
        if (direction != -1) {
            const stratum::float_point_t screen = driver.focus.screen;
            // Turns only when the pointer has moved since the last turn. A pointer merely resting
            // on a target would otherwise pull the player back each step after it was turned by
            // other means.
            if (screen.x != hover.last_turn_pos.x || screen.y != hover.last_turn_pos.y) {
                turn_player(driver, direction);
                hover.last_turn_pos = screen;
            }
            // Set even when no turn was made, so over a target in another direction the pointer
            // does not steer the facing in a second way.
            hover.pointer_turn_allowed = false;
            hover.markers.push_back(core::core_t::push_cursor(kCursorTurn));
            return;
        }
    }
    hover.markers.push_back(core::core_t::push_cursor(kCursorReach));
}

void update_facing_guide(main_t& driver) {
    if (!driver.player_phase() || !driver.battle_running() || !driver.turn_in_place) {
        // Built once when the modifier goes down and kept until a condition fails. A change of
        // facing meanwhile does not reach it from here; refresh_facing_guide does that.
        driver.facing_guide.reset();
    } else if (!driver.facing_guide) {
        driver.facing_guide = make_facing_guide(driver);
    }
}

void refresh_facing_guide(main_t& driver) {
    // Replaces a guide that is already showing and never starts one, so it can be called after any
    // turn.
    if (driver.facing_guide) driver.facing_guide = make_facing_guide(driver);
}

void update_diagonal_guide(main_t& driver) {
    if (!driver.player_phase() || !driver.battle_running() || !driver.diagonal_only) {
        driver.diagonal_guide.reset();
    } else if (!driver.diagonal_guide) {
        // This guide ignores the facing, so it needs no refresh when the player turns.
        driver.diagonal_guide =
            make_guide(driver,
                       [](stratum::implement_t& layout, const stratum::rect_t& rect,
                          std::int32_t) -> std::shared_ptr<const void> {
                           return layout.get_grid_oblique(rect);
                       });
    }
}

void update_front_hint(main_t& driver, bool suppressed) {
    front_hint_t& hint = driver.front_hint;
    // A timer of 0 means there is no marker to drop either, so repeated suppressed calls do
    // nothing. `direction` is kept for the comparison further down.
    if (suppressed) {
        if (hint.timer != 0.0) {
            hint.timer = 0.0;
            hint.marker.reset();
        }
        return;
    }
    const double now = driver_clock();
    // The timer has three states: 0 is not started, a clock time is the wait, and the largest
    // double is done. Started at 12.0 it holds 12.1; a call at 12.05 with the facing unchanged
    // returns, and one at 12.15 goes on to look for a target.
    if (hint.timer == 0.0) {
        hint.timer = now + kFrontHintDelay;
        // 0 means not started.
        if (hint.timer == 0.0) hint.timer = std::numeric_limits<double>::denorm_min();
    }
    const auto player = active_player(driver.system());
    if (!player) return;
    // A facing other than the last one handled skips the wait, so the cells follow a turn at once.
    if (player->direction() == hint.direction && !(now > hint.timer)) return;
    hint.direction = player->direction();
    // Set before the target search, so a search that finds nothing is not repeated every step
    // either. Only a new facing or a suppression starts another.
    hint.timer = std::numeric_limits<double>::max();
    if (!logic::first_basic_attack_target_towards(*player, kFrontScanKind, hint.direction,
                                                  sight_reach(*player))) {
        hint.marker.reset();
        return;
    }
    stratum::implement_t* layout = floor_layout(driver);
    if (layout == nullptr) return;
    std::vector<stratum::point_t> cells = logic::basic_attack_area_towards(*player, hint.direction);
    hint.marker = layout->get_raw_grid_pts(cells, kFrontHintColour);
}

}  // namespace vessik::battle
