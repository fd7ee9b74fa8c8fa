// The actor, sound and effect commands that the timed steps and the skill
// action timeline push, made from the screen interface's own commands: a
// figure motion by name or number, a motion held while a token lives, the
// hide of a fallen actor, a recoil, a sound by name and an effect by number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/acts/act_unit.h"
#include "core/driver.h"
#include "interface/commands/interface.h"

namespace vessik::battle::act {

class action_t;

// The five key times (hit, hit end, follow, length, high-definition flag) of
// the named motion on the unit's actor's figure; zeros without an actor or
// without the motion.
std::array<double, 5> motion_key_times(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                       const std::string& motion);

// Plays the named motion on the unit's figure when the command runs; with a
// duration above 0 the motion lasts at least that long.
driver::node_ptr play_motion_named(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                   const std::string& motion, double duration = 0.0);
// The motion of an actor motion number (5 "DAMAGE", 6 "DEAD", 10 to 109
// "DAMAGE", 110 "RUN" ...).
driver::node_ptr play_motion_number(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                    std::int32_t number);
// After `after`: the motion of `number` held on the figure while `token`
// lives, its chain holding the unit's actor as long. `fresh` asks for a new
// request even when the same one is held. Returns the motion's start.
driver::node_ptr hold_motion(Interface::interface_t& ui, const driver::node_ptr& after,
                             gameid::UNIT_ID unit, std::int32_t number,
                             const std::shared_ptr<int>& token, bool fresh);
// After `after`: the actor hidden at once; it keeps `token` from then on.
// Returns the hide.
driver::node_ptr hide_actor(Interface::interface_t& ui, const driver::node_ptr& after,
                            gameid::UNIT_ID unit, std::shared_ptr<int> token);
// The recoil of a hit unit: 0.3 cells away from `home`'s centre toward
// `direction` (-1: none) in 0.1 s, a stay, and back in 0.2 s.
driver::node_ptr recoil(Interface::interface_t& ui, gameid::UNIT_ID unit, const rect_t& home,
                        std::int32_t direction, double stay);
// A sound effect by name after `after`.
driver::node_ptr play_sound(Interface::interface_t& ui, const driver::node_ptr& after,
                            const std::string& name, float volume);
// The effect of `number` from the action's user toward the targets that
// `reference` chooses (a special target value or a range id), hit at the
// struck subjects' centres; pushed after `after`.
void push_effect(Interface::interface_t& ui, const driver::node_ptr& after, action_t& action,
                 std::int32_t number, std::int32_t reference, bool from_start, bool follow_user);

}  // namespace vessik::battle::act
