// How an order's body hangs its commands after the place the order runner
// hands it: a node of a chain, or a container (the commands then start a
// chain of their own at once).
#pragma once

#include <memory>

#include "core/driver.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/interface.h"
#include "interface/game_id.h"

namespace vessik::battle::act {

using body_place_t = std::shared_ptr<driver::has_push_t>;

// Pushes the command after `after` through the interface's push (so that a
// recording interface sees it) and returns its node.
driver::node_ptr attach(Interface::interface_t& ui, const body_place_t& after,
                        Interface::command_t command);
// Pushes a built node after `after` and returns it.
driver::node_ptr attach(const body_place_t& after, driver::node_ptr node);
// `after` handed back as the body's result: later orders of the same units
// start together with this order's commands (null for a container).
driver::node_ptr same_place(const body_place_t& after);
// `after` as a node: itself, or a moment command started in the container.
driver::node_ptr place_node(Interface::interface_t& ui, const body_place_t& after);

// After `after`: a wait of `seconds`, a sound by name, a callback that lets
// `token` go when it runs. (The HUD, footer, condition and speech commands
// are pushed by hp_change_display.h and motion_commands.h after the node
// `place_node` gives.)
driver::node_ptr attach_wait(Interface::interface_t& ui, const body_place_t& after, double seconds);
driver::node_ptr attach_sound(Interface::interface_t& ui, const body_place_t& after,
                              const char* name, double volume);
// After `after`: a hide request of the unit's actor fader, held while
// `watched` lives, at `opacity` (already clamped); a show request likewise.
// The two options are flags; `rank` orders the requests (smallest first).
driver::node_ptr attach_hide(Interface::interface_t& ui, const body_place_t& after,
                             gameid::UNIT_ID unit, std::weak_ptr<const void> watched, bool option_a,
                             bool option_b, std::int32_t rank, double opacity);
driver::node_ptr attach_show(Interface::interface_t& ui, const body_place_t& after,
                             gameid::UNIT_ID unit, std::weak_ptr<const void> watched, bool option_a,
                             bool option_b, std::int32_t rank);
driver::node_ptr attach_release(Interface::interface_t& ui, const body_place_t& after,
                                std::shared_ptr<int> token);

// Where a delay puts an order's commands: after a wait of `delay` seconds
// hung on `after` when the delay is positive, else `after` itself.
body_place_t delayed(Interface::interface_t& ui, const body_place_t& after, double delay);

}  // namespace vessik::battle::act
