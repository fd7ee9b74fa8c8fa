// The effect presentation of "btEffect": the timings an effect's phases
// take, and the command that starts the effect once per source-target pair
// (a white flash or the flying item picture for the two reserved numbers);
// and the fixed effects at a unit: the HP change number, effects 700 and 701.
//
// Flag bits of a btEffect record, as the presentation reads them:
//   0 time0 is seconds per cell of distance; 1 the pair runs target to
//   source; 2 scale x the source's width in cells; 3 param1 is the first
//   timing; 4 one pair at the source; 6/7 param1/param2 as integers; 8 the
//   angle turned by pi; 9 param1 the active player's race; 10 param1 0;
//   11 the target on a square ring around the source; 12 the targets are
//   cells; 13 the second point list; 14 the sounding pair is the last;
//   15/16 param1/param2 negated when facing left; 17 param1 the race
//   unrounded; 18 param2 by the race; 19 races rounded down to tens;
//   20 the source height x the source's actor height factor.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/records/effect_records.h"
#include "dungeon/grid.h"
#include "effect/engine/effect_dispatcher.h"
#include "interface/game_id.h"
#include "platform/gpu/math.h"

namespace vessik::core {
class core_t;
class scene_3d_t;
}  // namespace vessik::core

namespace vessik::Interface {

class implement_t;
class interface_t;
class callback_t;

// The four timings of an effect in seconds; zeros without a record.
std::array<double, 4> effect_timing(std::int32_t id, const stratum::rect_t& source,
                                    stratum::float_point_t target);

// The source of a presentation: its cells, its actor table record, and the
// race id of the battle's active player (0: no battle or none), which flag
// bits 9, 17 and 18 read.
struct effect_source_t {
    stratum::rect_t rect;
    std::int32_t actor_record = 0;
    std::int32_t player_race = 0;
};

// One effect's two ends in world units.
struct effect_pair_t {
    gpu::Vector3 source;
    gpu::Vector3 target;
};

// The targets a presentation may take its pairs from.
struct effect_targets_t {
    std::vector<const stratum::float_point_t*> points;
    std::vector<const stratum::float_point_t*> second_points;
    std::vector<stratum::point_t> cells;
};

// What every pair of one presentation shares.
struct effect_template_t {
    EffectRequest block;  // number and parameters
    float lift = 0.0f;
    float scale = 1.0f;
    float default_angle = 0.0f;  // NaN without a facing
    float angle_offset = 0.0f;
    // The unflipped parameters, kept when flag bit 15 or 16 asks for flips.
    struct flip_t {
        std::uint32_t param1, param2, flags;
    };
    std::optional<flip_t> flip;
};

// The pairs of record `record` in target order (world points).
std::vector<effect_pair_t> effect_pairs(const effectinf_t& record, const effect_source_t& source,
                                        std::int32_t facing, const effect_targets_t& targets);

// The shared part of the pairs' requests; `first_timing` is what flag bit 3
// feeds into param1.
effect_template_t effect_template(const effectinf_t& record, const effect_source_t& source,
                                  std::int32_t facing, double first_timing);

// The request of one pair.
EffectRequest pair_request(const effect_template_t& shared, const effect_pair_t& pair);

// Starts one request: 65536 a screen flash (in `core`, when given), 65537
// the flying item picture "ITEM005" (in `scene`), any other number an
// effect in the held update group; a request without a finite position or
// scale starts nothing.
void start_presentation_block(core::core_t* core, core::scene_3d_t* scene,
                              const EffectRequest& request);

// The order pairs start in: {pair index, muted}. Without `last_sounds`
// pairs 2..n start muted first and pair 1 last with its sounds; with it the
// last pair starts first with its sounds, then n-1 down to 1 muted.
std::vector<std::pair<std::size_t, bool>> effect_start_order(std::size_t count, bool last_sounds);

// Receives each pair's source point when the command runs and may move it.
using source_adjuster_t = std::function<void(gpu::Vector3&)>;

// The presentation's command; empty (it does nothing) without a record or
// without targets.
std::shared_ptr<callback_t> play_effect(implement_t& implement, std::int32_t id,
                                        const effect_source_t& source, std::int32_t facing,
                                        const effect_targets_t& targets,
                                        source_adjuster_t adjuster = {});

// The HP change number over the unit: effect 705 for a loss (or for 0 and
// NaN when `zero_as_loss`), else 704, showing |value| truncated. The point
// is the rectangle's centre (the midpoint of two rectangles' centres),
// raised by the actor's height, taken when the command is built.
std::shared_ptr<callback_t> hp_change_command(interface_t& ui, const stratum::rect_t& rect,
                                              gameid::UNIT_ID unit, double value,
                                              bool zero_as_loss);
std::shared_ptr<callback_t> hp_change_command(interface_t& ui, const stratum::rect_t& first,
                                              const stratum::rect_t& second, gameid::UNIT_ID unit,
                                              double value, bool zero_as_loss);

// The shown number of an HP change: {effect number, value}.
std::pair<std::int32_t, std::int32_t> hp_change_number(double value, bool zero_as_loss);

struct effect_700_target_t {
    gameid::UNIT_ID unit = 0;
    float extra_height = 0.0f;  // above the actor's height; not added without an actor
};
std::shared_ptr<callback_t> effect_700_command(interface_t& ui, const stratum::rect_t& rect,
                                               const effect_700_target_t& target);
// With `with_sound` it also plays "se076".
std::shared_ptr<callback_t> effect_701_command(interface_t& ui, const stratum::rect_t& rect,
                                               gameid::UNIT_ID unit, bool with_sound);

}  // namespace vessik::Interface
