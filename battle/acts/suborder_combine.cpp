// Two units combining: the unit plays "COMBINE" and turns, runs onto its
// partner between the motion's hit times, and at the hit's end both units
// are erased or put on their new cells with their closing motion.
#include <cfloat>
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/motion_commands.h"

namespace vessik::battle::act {
namespace {

constexpr const char* kCombineMotion = "COMBINE";
constexpr std::int32_t kCombineMode = 5;
// The second turn comes this long before the hit's end.
constexpr double kTurnLead = 8.0 / 15.0;
constexpr double kPayloadPause = 1.0 / 60.0;
// The closing motion's number; one missing or this long ends through the
// death command, held half a second past after_hit.
constexpr std::uint32_t kClosingMotion = 10;
constexpr double kLongMotion = 10.0;
constexpr double kClosingHold = 0.5;

}  // namespace

// The screen interface's two-unit move runs the unit onto its partner's
// place; the two values the move is handed (`unit_value`, `move_value`)
// have no place in it.
void combine_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr& base = pair.second.head;
    base->push(ui.play_actor_motion(unit, kCombineMotion, kCombineMode, false, 0.0, nullptr));
    push_wait(ui, base->push(ui.orient_actor(unit, face_first, false, false)),
              times.hit_end - kTurnLead)
        ->push(ui.orient_actor(unit, face_second, false, false));
    push_wait(ui, base, times.hit)
        ->push(ui.dynamic(unit, partner, std::string(), 0.0f, times.hit_end - times.hit));

    driver::node_ptr wait = suborder_timing_wait(pair.second, times.hit_end);
    if (payload)
        wait = push_wait(ui, wait->push(release_command(ui, std::move(payload))), kPayloadPause);
    if (!result) {
        push_erase(ui, wait, unit);
        push_erase(ui, wait, partner);
        return;
    }
    const driver::node_ptr w2 = suborder_timing_wait(pair.second, times.after_hit);
    w2->push(ui.orient_actor(partner, result->partner_facing, false, true));
    w2->push(ui.orient_actor(unit, result->unit_facing, false, true));
    w2->push(ui.place_actor_high(partner, result->partner_cell, 0.0f));
    w2->push(ui.place_actor_high(unit, result->unit_cell, 0.0f));
    std::shared_ptr<int> hold;
    for (const gameid::UNIT_ID id : {partner, unit}) {
        const double length = ui.motion_length(id, kClosingMotion);
        if (length > DBL_EPSILON && length < kLongMotion) {
            w2->push(ui.play_actor_motion_id(id, kClosingMotion, 0.0, nullptr));
            continue;
        }
        if (!hold) hold = make_token();
        w2->push(ui.dead_actor(id, kClosingMotion, hold, nullptr, false));
    }
    if (hold) push_wait(ui, w2, kClosingHold)->push(release_command(ui, std::move(hold)));
}

}  // namespace vessik::battle::act
