// The movement orders: one grid step in the rhythm of the turn's lead, a run
// on the spot, an actor put on a cell at once; and a unit's self-targeted
// action played outside an act list.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/settings_values.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/action_timeline.h"
#include "battle/acts/move_pace.h"
#include "battle/acts/order_attach.h"
#include "battle/units/unit_object.h"
#include "core/scene_core.h"
#include "data/records/skill_record.h"
#include "interface/commands/implement.h"

namespace vessik::battle::act {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kBasePace = 0.25;
constexpr double kFastFactor = 0.49;
constexpr double kFastestFactor = 0.3233333333333333;
// Followers end a hair before the lead, so the lead's step closes the turn.
constexpr double kFollowerFactor = 0.9999;
constexpr std::uint32_t kRunMotion = 110;  // "RUN"
constexpr const char* kRunOnTheSpot = "RUN2";
constexpr double kStillHold = 0.275;
constexpr double kStillShortest = 0.375;
// The height a settle falls from at once: the largest float.
constexpr double kSettleAtOnce = 3.4028234663852886e+38;

bool diagonal(std::int32_t facing) {
    return (facing & 1) != 0;
}

}  // namespace

double step_pace(double step_time, std::int32_t facing, bool lead, std::int32_t speed) {
    const bool diag = diagonal(facing);
    double pace = 0.0;
    if (!std::isnan(step_time)) {
        pace = diag ? step_time / kSqrt2 : step_time;
    } else {
        pace = kBasePace;
        if (!lead && g_lead_step != 0 && (g_lead_step > 0) != diag)
            pace = diag ? kBasePace / kSqrt2 : kBasePace * kSqrt2;
        if (speed == 1) pace *= kFastFactor;
        if (speed == 2) pace *= kFastestFactor;
    }
    if (lead)
        g_lead_step = diag ? 1 : -1;
    else
        pace *= kFollowerFactor;
    return pace;
}

void move_t::play(act_builder_t& builder) {
    Interface::interface_t& ui = *builder.ui;
    const driver::node_ptr after = builder.busy_unit(unit);
    const double pace = step_pace(step_time, facing, lead, speed);
    driver::node_ptr chain = after;
    std::shared_ptr<int> token;
    if (block_skip) {
        token = make_token();
        // The run cannot be skipped unless the user lets every battle skip.
        chain = chain->push(ui.callback([watched = std::weak_ptr<const void>(token)] {
            if (settings_values().BtlSkipEnable == 0) core::weak_queue_push(watched);
        }));
    }
    if (follow != 0)
        chain = chain->push(
            ui.callback([&implement = ui.implement(), unit = follow] { implement.follow(unit); }));
    const driver::node_ptr turn = chain->push(ui.orient_actor(unit, facing, false, false));
    chain = turn->push(ui.run(unit, {to_x, to_y}, pace));
    if (token) attach_release(ui, chain, std::move(token));
}

void still_t::play(act_builder_t& builder) {
    Interface::interface_t& ui = *builder.ui;
    auto hold = make_token();
    auto gate = make_token();
    const double length = ui.motion_length(unit, kRunOnTheSpot);
    driver::node_ptr chain = builder.busy_unit(unit);
    if (facing != -1) chain = chain->push(ui.orient_actor(unit, facing, false, false));
    const std::weak_ptr<const void> gate_watch = gate;
    const std::weak_ptr<const void> hold_watch = hold;
    attach_release(ui, chain, std::move(gate));
    chain->push(ui.dead_actor(unit, kRunMotion, hold_watch, nullptr, false));
    // Keeps this chain of the container alive, for whatever waits for all.
    attach_wait(ui, chain, kStillHold);
    // The "RUN" motion stops t seconds after the turn.
    const double t = std::min(length, std::max(length * 0.5, kStillShortest));
    const driver::node_ptr turned = ui.driver_b().push(ui.wait_watch(gate_watch));
    attach_release(ui, attach_wait(ui, turned, t), std::move(hold));
}

driver::node_ptr imm_move_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const driver::node_ptr first = attach(after, ui.orient_actor(unit, facing, false, false));
    const driver::node_ptr second = first->push(ui.place_actor(unit, {to_x, to_y}));
    second->push(ui.subside(unit, kSettleAtOnce));
    return same_place(after);
}

driver::node_ptr play_unit_action(Interface::interface_t& ui, std::int32_t key,
                                  const unit::unit_t& unit) {
    const user_t user(unit, false, false);
    auto action = std::make_unique<action_t>(unit.system(), info::skillinf_t{}, 0, 0, user, false);
    subject_t self(unit);
    self.hit_result = 2;
    action->subjects.push_back(std::move(self));
    action->hit_level = 2;
    action->motion_id = key;
    driver::node_ptr last;
    {
        act_builder_t builder(ui);
        last = build_action_timeline(*action, builder);
    }
    return last;
}

}  // namespace vessik::battle::act
