// The interface's scene commands besides the HUD and the actors: camera
// snaps, looks at cells and points, orbits and shakes, lights, skip
// blockers, releases, halts, the aura warm-up, and the wait that joins a
// chain of one container to the other. Each builder makes a
// moment command and runs nothing; the caller pushes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/driver.h"
#include "dungeon/grid.h"
#include "platform/gpu/types.h"

namespace vessik::Interface {

class interface_t;

// The followed actor's step now; else, without following, the look-at point
// jumps to the look target's draw position.
driver::node_ptr snap_camera(interface_t& ui);
// A look at the centre of `area` raised by `height` (NaN: not raised), or
// at a fractional cell at `height` (NaN: 0), with the default smoothing.
driver::node_ptr look_at_cell(interface_t& ui, const stratum::rect_t& area, float height);
driver::node_ptr look_at_point(interface_t& ui, stratum::float_point_t point, float height);
// Yaw, pitch and distance together, each eased by `smoothing` (NaN: the
// field's defaults); nothing unless all three are numbers. The parameter
// overrides stay as they are.
driver::node_ptr camera_orbit(interface_t& ui, float yaw, float pitch, float distance,
                              float smoothing);
// A camera shake falling linearly from `amplitude` to 0 over `duration`
// seconds.
driver::node_ptr shake(interface_t& ui, float amplitude, double duration);
// Lights the scene while `owner` lives (nothing for an empty owner).
driver::node_ptr light(interface_t& ui, std::shared_ptr<const void> owner, const gpu::Light& light,
                       double fade_in, double fade_out);
// Drops every held reference when it runs.
driver::node_ptr release_all(interface_t& ui, std::vector<std::shared_ptr<const void>> objects);
// While `watched` lives the skip input does not fast-forward, unless the
// user lets the battle always be skipped ("BtlSkipEnable"), or `allow` is
// set.
driver::node_ptr block_skip(interface_t& ui, std::weak_ptr<const void> watched);
driver::node_ptr block_skip_unless(interface_t& ui, bool allow, std::weak_ptr<const void> watched);
// Every actor's overshoot carried into its next glide becomes 0.
driver::node_ptr reset_carry(interface_t& ui);
// Halts the scene: every actor of a unit stands still and shows halted, and
// the field's animations stop, for as long as someone holds the owner that
// `handler` receives (an empty handler: the halt ends at once). Actors of
// units made during the halt halt with it.
driver::node_ptr halt(interface_t& ui, std::function<void(std::shared_ptr<const void>)> handler);
// Halts one unit's actor under the caller's owner (nothing for an empty one).
driver::node_ptr halt_actor(interface_t& ui, std::uint32_t unit, std::shared_ptr<const void> owner);
// Appends the scenario event {the default script file, `label`, `before`,
// `after`} to the back of the battle's event queue; either function may be
// empty. Nothing when the battle handed no queue.
driver::node_ptr adv_event(interface_t& ui, std::string label, std::function<void()> before,
                           std::function<void()> after);
// Pops the figure of the actor table's record `id` over the cell when it
// runs (a sprite or model record only).
driver::node_ptr pop_figure_at(interface_t& ui, std::int32_t id, stratum::point_t cell);
// One second of the actors' auras and the effects run at once, so that
// freshly shown actors carry settled auras in the next frame: 30 passes of
// 1/30 s, the effects' update groups all but the one of value 2 meanwhile.
driver::node_ptr warm_auras(interface_t& ui);
void warm_up_auras();
// A wait started in driver_b at once that finishes after `node`'s chain has
// run past it: what is pushed after the wait in driver_b follows `node`.
driver::node_ptr wait_for(interface_t& ui, const driver::node_ptr& node);

}  // namespace vessik::Interface
