// Trap placements bound to one token (see the header).
#include "battle/resolver/trap_tokens.h"

#include "battle/acts/act_action.h"
#include "battle/logic/logic_log.h"
#include "battle/units/floor_objects.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

// The setting of add_lower_object that shows a trap hidden by default.
constexpr std::int32_t kShown = 1;

// The right and bottom edges are outside: for {2, 2, 5, 5} the cell (4, 4) is inside and (5, 4) is
// not, and a rectangle whose x0 equals x1 holds no cell.
bool inside_rect(const stratum::point_t& cell, const stratum::rect_t& rect) {
    return rect.x0 <= cell.x && cell.x < rect.x1 && rect.y0 <= cell.y && cell.y < rect.y1;
}

}  // namespace

void finish_token_placement(action_t& action, placement_token_t&& token, std::int32_t text_id) {
    // The rvalue reference has moved nothing yet, so on this return the token still belongs to the
    // caller and goes when the caller's variable does.
    if (action.act == nullptr) return;
    push_discard_object<4>(*action.act, std::move(token));
    if (text_id == 0) return;
    data::text_builder_t builder = data::text_table().plain(text_id);
    // Without a user the line is still logged, only with no name filled in.
    if (action.user != nullptr && action.user->unit != nullptr)
        unit::append_colored_name(builder, *action.user->unit);
    push_show_log<5>(*action.act, builder.to_text());
}

void place_cells_with_token(action_t& action, const info::unitinf_t& kind,
                            const std::vector<stratum::point_t>& cells,
                            const stratum::rect_t& inside, std::int32_t text_id) {
    placement_token_t token = std::make_shared<std::int32_t>(0);
    if (action.system != nullptr) {
        for (const stratum::point_t& cell : cells) {
            add_lower_object(*action.system, kind, {cell.x, cell.y}, /*no=*/0,
                             inside_rect(cell, inside) ? kShown : 0, token, /*queue=*/true);
        }
    }
    // The token is moved only after the loop, since each object made there is given this same one.
    // This also runs without a system, so the log line can still appear.
    finish_token_placement(action, std::move(token), text_id);
}

}  // namespace vessik::battle::logic
