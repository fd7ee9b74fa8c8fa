// Trap placements bound to one token. The objects a placement makes share a
// token (a shared 32-bit 0) that groups their appearance; the action's
// presentation holds the token until its timing point 4, so the objects'
// presentation stays bound to it until then. A placement may end with a log
// line naming the user.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/resolver/logic_action.h"
#include "data/records/unit_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

using placement_token_t = std::shared_ptr<std::int32_t>;

// Appends the token's release at timing point 4 to the action's act order,
// then, for a text id other than 0, the text (its "<unit>" the user's name
// in colour) at timing point 5. Nothing is appended without an act order.
void finish_token_placement(action_t& action, placement_token_t&& token, std::int32_t text_id);

// Hands a fresh token to `place(const placement_token_t&)`, the action's own
// placement step, then finishes the placement.
template <typename Place>
void place_traps_with_token(action_t& action, Place&& place, std::int32_t text_id) {
    placement_token_t token = std::make_shared<std::int32_t>(0);
    place(token);
    finish_token_placement(action, std::move(token), text_id);
}

// Makes an object of `kind` at each of `cells` in order, bound to a fresh
// token and queued for its presentation; an object on a cell inside
// `inside` starts shown even when its kind is hidden by default. Then
// finishes the placement, also when no cell was given. Nothing is made when
// the user has no battle.
void place_cells_with_token(action_t& action, const info::unitinf_t& kind,
                            const std::vector<stratum::point_t>& cells,
                            const stratum::rect_t& inside, std::int32_t text_id);

}  // namespace vessik::battle::logic
