// The singly presentation: one "btSingly" effect placed on each of a list of
// target units, at a height and size that follow each unit's body; and the
// flash of one unit's actor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dungeon/grid.h"
#include "effect/engine/effect_dispatcher.h"
#include "interface/game_id.h"
#include "platform/gpu/math.h"

namespace vessik::Interface {

class implement_t;
class callback_t;

// The body size of a unit in world units, used to lift and size effects.
struct body_volume_t {
    float radius = 2.5f;
    float height = 7.5f;
};

// Fills the body size of a unit; false when it knows nothing of it.
using body_size_function_t = std::function<bool(body_volume_t&, gameid::UNIT_ID)>;

// Where one target's effect goes and how large (NaN size: none given).
struct singly_point_t {
    gpu::Vector3 point;
    float size;
};

// The targets of a presentation: `count` units and cell rectangles read
// from arrays walked with the caller's strides in bytes, so that callers pass
// fields of their own records. Null units stand for unit 0 at every step.
struct singly_targets_t {
    std::size_t count = 0;
    const gameid::UNIT_ID* units = nullptr;
    std::size_t unit_stride = sizeof(gameid::UNIT_ID);
    const stratum::rect_t* rects = nullptr;
    std::size_t rect_stride = sizeof(stratum::rect_t);
};

// The points of record `id` for the targets (none without the record or
// the rectangles); a record with neither height nor body height scatters
// each point around its target by the presentation's own random engine.
std::vector<singly_point_t> singly_points(std::int32_t id, const stratum::rect_t& source,
                                          const singly_targets_t& targets,
                                          const body_size_function_t& body_size);

// The volume a record's effects start at: 0 (silent) for flag bit 0, else
// 0.5 of the user's volumes for bit 1, else none (the volumes as they are).
std::optional<float> singly_volume_factor(std::uint32_t flags);

// The request of one point's effect: its size as the scale, 1.0 without one.
EffectRequest singly_request(const singly_point_t& at, std::int32_t effect);

// Where flash_unit_command shows record `id` for the unit: the actor's draw
// position (the origin without an actor) raised by the record's height (no
// lift for NaN), with the record's size; none without the record.
std::optional<singly_point_t> flash_unit_point(implement_t& implement, std::int32_t id,
                                               gameid::UNIT_ID unit);

// The presentation's command: when it runs, flag bit 0 of the record starts
// the effects silently and bit 1 at half the user's volumes, each with the
// engine's zero-time pass so that their start sounds play under it; effect
// 65536 is a screen flash per point, 65537 nothing.
std::shared_ptr<callback_t> singly_command(implement_t& implement, std::int32_t id,
                                           const stratum::rect_t& source,
                                           const singly_targets_t& targets,
                                           body_size_function_t body_size);

// Shows record `id` once at the unit's actor (the origin without one),
// raised by the record's height; a NaN height or size is no lift and scale 1.
std::shared_ptr<callback_t> flash_unit_command(implement_t& implement, std::int32_t id,
                                               gameid::UNIT_ID unit);

// The body size the interface knows of a unit: from its actor or residuum
// (base scale, width and height factor); false for a unit it never showed.
bool interface_body_size(implement_t& implement, body_volume_t& volume, gameid::UNIT_ID unit);

// Starts the scatter engine again from a fresh seed at its next use (tests).
void reset_singly_scatter_for_testing();

}  // namespace vessik::Interface
