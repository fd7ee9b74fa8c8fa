// The defeat routines and the bodies of the defeat and item orders.
#include <string>
#include <utility>

#include "battle/acts/act_defeat.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/motion_commands.h"
#include "data/records/master_tables.h"
#include "interface/commands/scene_commands.h"
#include "script/script_variables.h"

namespace vessik::battle::act {
namespace {

constexpr std::uint8_t kWaitMotionBit = 0x04;  // btUnit byte 0x46
constexpr std::uint8_t kShortWaitBit = 0x20;   // btUnit byte 0x45
constexpr std::int32_t kDeadMotion = 6;        // "DEAD"
constexpr const char* kDeadMotionName = "DEAD";
constexpr double kAfterMotion = 0.5;
constexpr std::int32_t kSeizeSingly = 31;
constexpr dead_reason kLeavesWithoutMotion = 3;

bool shows_seize_singly(dead_reason reason) {
    return reason == 4 || reason == 5;
}

driver::node_ptr attach_motion_wait(Interface::interface_t& ui, const body_place_t& chain,
                                    gameid::UNIT_ID unit, bool short_wait) {
    const double length = ui.motion_length(unit, kDeadMotionName);
    return attach_wait(ui, chain, short_wait ? length : length + kAfterMotion);
}

// The actor's leaving, then the release of the order's own token.
driver::node_ptr leave(Interface::interface_t& ui, const body_place_t& chain, gameid::UNIT_ID unit,
                       bool quick, std::shared_ptr<int> token) {
    // The release is chained to the removal's node, so this token is let go after the removal, not
    // beside it.
    const driver::node_ptr gone = attach(chain, ui.dead(unit, quick));
    return attach_release(ui, gone, std::move(token));
}

}  // namespace

defeat_waits_t defeat_waits(std::int32_t kind) {
    const info::unitinf_t record = info::find_unitinf(kind);
    // A kind without a record gets both waits false, so the actor leaves without waiting for the
    // motion.
    if (!record) return {};
    return {.wait_motion = (record.flags70() & kWaitMotionBit) != 0,
            .short_wait = (record.flags69() & kShortWaitBit) != 0};
}

defeat_event_t defeat_event(dead_reason reason, bool event_result) {
    // `event_result` counts only for reasons below 1; a seizure's result comes from the reason
    // alone, so reason 2 gives "seize" with 0 even when `event_result` is true.
    if (reason < 1) return {"kill", event_result ? 1 : 0};
    return {"seize", reason == 1 || reason == 4 ? 1 : 0};
}

// Steps that later ones must wait for move `chain` on; steps that run alongside are attached to it
// and leave it where it was. `quick` skips the motion, the script event and the wait, which leaves
// the optional singly and the removal. The node returned is the token's release.
driver::node_ptr play_unit_kill(Interface::interface_t& ui, const body_place_t& node,
                                gameid::UNIT_ID unit, std::int32_t kind, const rect_t& rect,
                                bool no_event, bool event_result, bool quick,
                                std::shared_ptr<int> token, dead_reason reason, bool wait_motion,
                                bool short_wait) {
    body_place_t chain = node;
    if (!quick) {
        if (reason != kLeavesWithoutMotion) {
            // The actor keeps the token: the motion holds as long as it lives.
            const driver::node_ptr motion =
                hold_motion(ui, place_node(ui, chain), unit, kDeadMotion, token, false);
            // The token is copied, not moved, because the leaving step still needs it. `chain` is
            // not advanced, so the motion by itself delays nothing below.
            hide_actor(ui, motion, unit, token);
        }
        if (!no_event) {
            const defeat_event_t event = defeat_event(reason, event_result);
            // The script's label runs with "BtlParam" and "BtlResult" set.
            const driver::node_ptr queued =
                attach(chain, Interface::adv_event(ui, event.label,
                                                   [kind, result = event.result] {
                                                       SetScriptVar("BtlParam", kind);
                                                       SetScriptVar("BtlResult", result);
                                                   },
                                                   {}));
            chain = attach(queued, ui.wait_adv());
        }
        // After a script event the motion's length is counted from the end of that event's wait,
        // not from the start of the motion.
        if (wait_motion) chain = attach_motion_wait(ui, chain, unit, short_wait);
    }
    // The result is not assigned to `chain`, so the singly runs beside the removal instead of
    // delaying it.
    if (shows_seize_singly(reason)) attach(chain, ui.singly(kSeizeSingly, rect, unit, rect));
    return leave(ui, chain, unit, quick, std::move(token));
}

// A shorter leaving: no motion, event or singly, just the optional wait and the removal. `quick`
// drops the wait even when `wait_motion` is set.
driver::node_ptr play_unit_vanish(Interface::interface_t& ui, const body_place_t& node,
                                  gameid::UNIT_ID unit, bool quick, std::shared_ptr<int> token,
                                  bool wait_motion, bool short_wait) {
    body_place_t chain = node;
    if (!quick && wait_motion) chain = attach_motion_wait(ui, chain, unit, short_wait);
    return leave(ui, chain, unit, quick, std::move(token));
}

// Plays the motion and hides the actor without queuing its removal; the token is handed over to
// hide_actor, with no release step chained here.
driver::node_ptr dead_anime_t::body(Interface::interface_t& ui, const body_after_t& after) {
    auto token = make_token();
    const driver::node_ptr motion = hold_motion(ui, place_node(ui, delayed(ui, after, delay)),
                                                target, kDeadMotion, token, false);
    hide_actor(ui, motion, target, std::move(token));
    return same_place(after);
}

driver::node_ptr dead_to_hide_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const defeat_waits_t waits = defeat_waits(kind);
    // The last node is dropped, so later orders of the unit do not wait for the removal.
    play_unit_kill(ui, after, target, kind, rect, no_event, event_result, quick, make_token(),
                   reason, waits.wait_motion, waits.short_wait);
    return same_place(after);
}

driver::node_ptr dead_to_hide_like_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const defeat_waits_t waits = defeat_waits(kind);
    // The delay applies even when `quick` is set, since it is put in front of the whole sequence.
    play_unit_vanish(ui, delayed(ui, after, delay), target, quick, make_token(), waits.wait_motion,
                     waits.short_wait);
    return same_place(after);
}

driver::node_ptr pop_item_t::body(Interface::interface_t& ui, const body_after_t& after) {
    // The image of the kind's btUnit record pops up at the cell: style 2 or 1.
    Interface::command_t pop = Interface::nothing_command();
    pop.kind = Interface::command_kind_t::pop_any;
    pop.ints = {kind, style_2 ? 2 : 1};
    pop.reals = {static_cast<double>(cell.x), static_cast<double>(cell.y)};
    attach(ui, after, std::move(pop));
    return same_place(after);
}

}  // namespace vessik::battle::act
