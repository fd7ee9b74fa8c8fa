// The bodies of the scenario script functions that define and start links
// (_setlink, _startlink), taking their values by meaning; the script binding
// checks and converts the arguments. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace scenario_functions {

// Makes the sprite layer `layer` (the default layer when empty) a link with
// `code`, its animations by link_animation_t (normal, hovered, decided,
// hover-in, hover-out) taken up to the first empty name. The links stop
// taking input until _startlink; the sprite loops its normal animation.
// Without such a sprite nothing happens.
void setlink(const std::string& layer, std::int32_t code,
             const std::array<std::string, 5>& animations);

// Waits for the player to pick a link: hides the message windows and the
// page-wait mark, takes one link-wait count and lets the links take input.
// With "CursorAutoMove" on, the pointer goes to the sprite named by
// `focus_layer` (where its first move ends). A cancel decides the link named
// `cancel_link` when set. A replay answers from the recorded decisions
// instead ("Code"; a missing record is logged).
void startlink(bool cancel_allowed, const std::string& focus_layer, const std::string& cancel_link);

}  // namespace scenario_functions
