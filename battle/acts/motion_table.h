// The motion table "btMotion": for a motion id and a variant, the figure
// motion the action's user plays and the timed steps filed by phase and
// time in six tracks. Read on first use, dropped by the game-data reset.
//
// Document: a keyed object of motion ids (decimal text) whose values are
// keyed objects of variants (decimal text, 0 the default) whose values are
// cell lists [param?, anime?, row...]; a row is [CODE, arguments...]. CODE &
// 0x1f00 is a phase row (phase := the bits, time := the second cell), CODE &
// 0xff == 0x80 the mark row, any other CODE a step of type CODE & 0xff with
// flags CODE & 0x0fff0000.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/motion_parts.h"
#include "vlib/doc_node.h"

namespace vessik::battle::act {

struct timing_pair_t;

// Phase bits and their bases in the action's time marks.
inline constexpr std::uint32_t kPhaseStart = 0x100;     // 0.0
inline constexpr std::uint32_t kPhaseHit = 0x200;       // hit
inline constexpr std::uint32_t kPhaseHitEnd = 0x400;    // hit_end
inline constexpr std::uint32_t kPhaseAfterHit = 0x800;  // after_hit
inline constexpr std::uint32_t kPhaseFollow = 0x1000;   // follow

// Steps by phase bit, then by time, in row order.
using track_t = std::map<std::uint32_t, std::map<double, std::vector<std::shared_ptr<part_t>>>>;

struct motion_t {
    std::string anime;  // the figure motion the user plays
    std::uint32_t mark_flags = 0;
    double mark_time = 0.0;
    std::uint32_t mark_phase = 0;
    track_t track_common;
    track_t track_hit;
    track_t track_marked;
    track_t track_miss;
    track_t track_moved;
    track_t track_still;
    bool needs_prepare = false;
    bool has_damage = false;
    bool has_valets_flash = false;
    std::uint32_t param = 0;  // bit 0: the blow does not show concealed subjects again
};

using motion_table = std::map<std::pair<std::int32_t, std::int32_t>, motion_t>;

// The table, read on the first call.
const motion_table& load_motion_table();
// (motion id, variant) when the variant is not 0 and present, else (motion
// id, 0); null when that is absent too.
const motion_t* find_motion(std::int32_t motion_id, std::int32_t variant);
// Drops the table; the next lookup reads it again.
void release_motion_table();
// Walks a parsed document into a table (the loader's second half).
motion_table read_motion_table(const doc_node_t& root);

// Files the step of `type` made from `args` under (phase, time) of `track`
// and raises the motion's flags from its answers. Nothing for a type that
// makes no step.
void make_part(track_t& track, std::int32_t type, std::uint32_t phase, row_args_t& args,
               motion_t& motion, double time);

// A row's time against the action's marks: end + x without a phase bit,
// base(P) + x with one, base(B) + (x - base(B)) * base(A) with two or more
// (A the first set bit of 0x100..0x1000, B the next).
double resolve_motion_time(const times_t& times, std::uint32_t phase, double x);

// The two passes over the motion's chosen tracks.
void prepare_parts(const motion_t& motion, act_builder_t& builder, action_t& action,
                   times_t& times);
void push_parts(const motion_t& motion, timing_pair_t& timing, act_builder_t& builder,
                action_t& action, times_t& times, bool has_throw);

}  // namespace vessik::battle::act
