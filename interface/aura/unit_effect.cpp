// The effect at a unit's actor, through the effect presentation.
#include "interface/aura/unit_effect.h"

#include "dungeon/grid.h"
#include "interface/actors/actor.h"
#include "interface/aura/effect_presentation.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"

namespace vessik::Interface {

// Rebuilds the block of cells under a unit's actor from its world position and plays an effect
// record with that block as source and target. The cells are worked out while the command is
// built, so later movement of the actor does not shift them.
std::shared_ptr<callback_t> unit_effect_command(implement_t& implement, std::int32_t id,
                                                gameid::UNIT_ID unit) {
    const std::shared_ptr<actor_t> actor = implement.actors().find_actor(unit);
    if (!actor) return std::make_shared<callback_t>(implement, nullptr);
    // The actor's top-left cell from its standing point, which lies at the
    // centre of its cells.
    const gpu::Vector3& at = actor->base_position();
    // Distance in cells from the block's centre to the centre of its first cell: 0 for size 1, 1
    // for size 3.
    const float half = static_cast<float>(actor->size() - 1) * 0.5f;
    const stratum::point_t cell = stratum::float_to_grid(
        {stratum::world_axis_to_grid(at.x, static_cast<std::int32_t>(stratum::grid_width), false) -
             half,
         stratum::world_axis_to_grid(at.z, static_cast<std::int32_t>(stratum::grid_height), true) -
             half});
    // Cell (4, 6) with size 2 gives the corners (4, 6) and (6, 8).
    const stratum::rect_t rect{cell.x, cell.y, cell.x + actor->size(), cell.y + actor->size()};
    const stratum::float_point_t centre = stratum::grid_rect_center(rect);
    effect_targets_t targets;
    targets.points = {&centre};
    targets.second_points = {&centre};
    targets.cells = {cell};
    return play_effect(implement, id, {rect, actor->record_id(), 0}, stratum::kNoDir, targets);
}

}  // namespace vessik::Interface
