// The aids the driver keeps on the floor while the player may act: the
// reach of what the pointer rests on (highlighted, the cursor changed and
// the player turned towards it), the direction guide while turning in
// place, the diagonal guide while diagonal-only is held, and, a moment after
// the player stopped giving input, the cells the basic attack would hit in
// front. An overlay shows while the driver holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::battle {

class main_t;

// What the pointer's cell holds for the player.
struct hover_t {
    bool in_reach = false;
    // The highlight and the cursor request kept while hovering.
    std::vector<std::shared_ptr<const void>> markers;
    stratum::point_t cached_cell = stratum::kNonePoint;
    // The reached area: the player's own or the target's.
    stratum::rect_t rect{};
    bool is_self = false;
    // The pointer may steer the facing this step.
    bool pointer_turn_allowed = false;
    // Where the pointer was when it last turned the player.
    stratum::float_point_t last_turn_pos{-1.0f, -1.0f};
};

// The grid lines and the guide drawn over them.
struct guide_t {
    std::shared_ptr<const void> lines;
    std::shared_ptr<const void> guide;
};

struct front_hint_t {
    double timer = 0.0;  // 0: not started
    std::int32_t direction = -1;
    std::shared_ptr<const void> marker;
};

// The colour of the front hint's cells (ARGB).
inline constexpr std::uint32_t kFrontHintColour = 0xFFFFD680u;
// How long the player must give no input before the front hint shows.
inline constexpr double kFrontHintDelay = 0.1;

// The keys took over from the pointer: the cursor manager's key mode, and
// the hover record forgets its cell, to be computed afresh once the pointer
// is in use again.
void keys_in_use(main_t& driver);
// The hover record for the focus cell; recomputed only when the cell moved.
// Cleared while the keys are in use.
void update_hover(main_t& driver);
// The highlight of the reached area and the pointer turn towards it.
void update_preview(main_t& driver);
// The guides exist exactly while their modifier is held in the player's
// phase; `refresh_facing_guide` follows a turn of the player.
void update_facing_guide(main_t& driver);
void update_diagonal_guide(main_t& driver);
void refresh_facing_guide(main_t& driver);
// Suppressed while input was handled or outside the player's phase.
void update_front_hint(main_t& driver, bool suppressed);

}  // namespace vessik::battle
