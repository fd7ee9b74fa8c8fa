/*
 * Reads the motion table once into memory and plays a motion's timed steps against an action's
 * time marks. Loading walks the document row by row: phase rows set the current phase and time,
 * the mark row is kept on the motion, and other rows become steps in one or more of six tracks. A
 * play looks up its motion and visits three tracks: common, one result track, and moved or still.
 * prepare_parts may change the time marks, so push_parts, which resolves the times again, belongs
 * after it with the same `times`.
 */
#include "battle/acts/motion_table.h"

#include <array>
#include <limits>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "core/log.h"
#include "vlib/doc_format.h"
#include "vlib/doc_leaf.h"
#include "vlib/doc_load.h"
#include "vlib/doc_reader.h"

namespace vessik::battle::act {
namespace {

constexpr const char* kMotionTableName = "btMotion";

// CODE bits that choose the tracks.
constexpr std::uint32_t kHitBit = 0x10000;
constexpr std::uint32_t kMissBit = 0x20000;
constexpr std::uint32_t kMovedBit = 0x80000;
constexpr std::uint32_t kStillBit = 0x100000;
constexpr std::uint32_t kMarkedBit = 0x4000000;
constexpr std::uint32_t kPhaseBits = 0x1f00;
constexpr std::uint32_t kFlagBits = 0x0fff0000;
constexpr std::int32_t kMarkType = 0x80;

// Null means not read yet. The load and the release share this one slot.
std::unique_ptr<motion_table>& table_slot() {
    static std::unique_ptr<motion_table> table;
    return table;
}

// One motion's cell list: [param?, anime?, row...].
void read_motion(const doc_node_t& cells, motion_t& motion) {
    std::size_t at = 0;
    // Both leading cells are optional and told apart by kind: an integer is the param, and the
    // next cell that is not an array is the anime. Without them the first row is already at `at`.
    if (at < cells.size() && doc_is_integer(cells.at(at)))
        motion.param = static_cast<std::uint32_t>(doc_cell_int(cells.at(at++), 0));
    if (at < cells.size() && !cells.at(at).is_array())
        motion.anime = doc_get_text(cells.at(at++)).value_or(std::string());
    std::uint32_t phase = kPhaseStart;
    double time = 0.0;
    for (; at < cells.size(); ++at) {
        const doc_node_t row = cells.at(at);
        if (!row.is_array() || row.size() == 0) continue;
        const auto code = static_cast<std::uint32_t>(doc_cell_int(row.at(0), 0));
        // Tested before the type, so a code with any phase bit files no step whatever its low byte
        // holds. The phase and time stay in force for the rows below until the next phase row.
        if ((code & kPhaseBits) != 0) {
            phase = code & kPhaseBits;
            time = doc_value_to_double(row.at(1), 0.0);
            continue;
        }
        // For example, code 0x10012 gives type 0x12 and flags 0x10000, which files the step in the
        // hit track.
        const auto type = static_cast<std::int32_t>(code & 0xff);
        const std::uint32_t flags = code & kFlagBits;
        if (type == kMarkType) {
            motion.mark_phase = phase;
            motion.mark_time = time;
            motion.mark_flags = flags;
            continue;
        }
        // A row of several result bits makes one step for each of them.
        const std::array<std::pair<std::uint32_t, track_t*>, 3> results{
            {{kHitBit, &motion.track_hit},
             {kMarkedBit, &motion.track_marked},
             {kMissBit, &motion.track_miss}}};
        // Set even when make_part makes no step, so a row with a result bit never falls through to
        // the common, moved or still tracks. Flags 0x30000 file one step under hit and another
        // under miss; a play visits only one of the two.
        bool filed = false;
        for (const auto& [bit, track] : results) {
            if ((flags & bit) == 0) continue;
            row_args_t args(row, flags);
            make_part(*track, type, phase, args, motion, time);
            filed = true;
        }
        if (filed) continue;
        // The moved bit wins when a row carries both bits.
        track_t& track = (flags & kMovedBit) != 0   ? motion.track_moved
                         : (flags & kStillBit) != 0 ? motion.track_still
                                                    : motion.track_common;
        row_args_t args(row, flags);
        make_part(track, type, phase, args, motion, time);
    }
}

// The base of one phase bit.
double phase_base(const times_t& times, std::uint32_t bit) {
    switch (bit) {
        case kPhaseHit:
            return times.hit;
        case kPhaseHitEnd:
            return times.hit_end;
        case kPhaseAfterHit:
            return times.after_hit;
        case kPhaseFollow:
            return times.follow;
        default:
            return 0.0;
    }
}

// The three tracks a play visits, in order.
std::array<const track_t*, 3> chosen_tracks(const motion_t& motion, const action_t& action) {
    // A hit level of 2 or more takes the hit track even if units are marked. Below that, the
    // marked track needs at least one marked unit.
    const track_t* result = action.hit_level >= 2   ? &motion.track_hit
                            : action.marked.empty() ? &motion.track_miss
                                                    : &motion.track_marked;
    // Only the x0, y0 corner is compared with home. A crash record counts as moved even when the
    // user stands on its home cell.
    const bool moved = action.user.has_crash_record() ||
                       action.user.cell.x0 != action.user.home.x0 ||
                       action.user.cell.y0 != action.user.home.y0;
    return {&motion.track_common, result, moved ? &motion.track_moved : &motion.track_still};
}

}  // namespace

motion_table read_motion_table(const doc_node_t& root) {
    motion_table table;
    if (!root.is_object()) return table;
    for (const auto& [id_name, variants] : root.object()->members) {
        if (!variants.is_object()) continue;
        const std::int32_t id = parse_saturated(id_name);
        for (const auto& [variant_name, cells] : variants.object()->members) {
            // An empty list makes no entry, so a lookup of that variant falls back to variant 0.
            if (!cells.is_array() || cells.size() == 0) continue;
            read_motion(cells, table[{id, parse_saturated(variant_name)}]);
        }
    }
    return table;
}

// The slot is filled before the file is read, so a missing or malformed file leaves an empty table
// and is not tried again until release_motion_table.
const motion_table& load_motion_table() {
    std::unique_ptr<motion_table>& table = table_slot();
    if (table) return *table;
    table = std::make_unique<motion_table>();
    // A missing file is logged by the loader ("File not found.").
    const vdl_document_t document = vdl_load(kMotionTableName, false, false);
    if (!document.buffer.empty() && !document.root.is_object())
        log_printf("%s: not a table of motions; no motion is read.\n", kMotionTableName);
    *table = read_motion_table(document.root);
    return *table;
}

// The pointer leads into the shared table and is valid only until release_motion_table drops it.
const motion_t* find_motion(std::int32_t motion_id, std::int32_t variant) {
    const motion_table& table = load_motion_table();
    if (variant != 0) {
        const auto found = table.find({motion_id, variant});
        if (found != table.end()) return &found->second;
    }
    const auto found = table.find({motion_id, 0});
    return found != table.end() ? &found->second : nullptr;
}

void release_motion_table() {
    table_slot().reset();
}

void make_part(track_t& track, std::int32_t type, std::uint32_t phase, row_args_t& args,
               motion_t& motion, double time) {
    // A type without a step returns before `track[phase][time]` is touched, so no empty entry is
    // left in the maps. The flags only ever turn on, gathering the answers of all steps in all
    // tracks.
    std::shared_ptr<part_t> step = make_step(type, args);
    if (!step) return;
    motion.needs_prepare |= step->needs_prepare();
    motion.has_damage |= step->is_damage();
    motion.has_valets_flash |= step->is_valets_flash();
    track[phase][time].push_back(std::move(step));
}

double resolve_motion_time(const times_t& times, std::uint32_t phase, double x) {
    std::uint32_t bits[2] = {0, 0};
    int count = 0;
    // Scans from the lowest bit and stops at two, so phase 0xe00 uses 0x200 and 0x400 and ignores
    // 0x800.
    for (std::uint32_t bit = kPhaseStart; bit <= kPhaseFollow && count < 2; bit <<= 1)
        if ((phase & bit) != 0) bits[count++] = bit;
    if (count == 0) return times.end + x;
    if (count == 1) return phase_base(times, bits[0]) + x;
    // Two phases scale the offset from the second base by the first base.
    const double b = phase_base(times, bits[1]);
    // With phase 0x600, hit 0.5, hit_end 2.0 and x 3.0, this gives 2.0 + (3.0 - 2.0) * 0.5 = 2.5.
    // If the first bit is kPhaseStart its base is 0, so the result is the second base whatever x
    // is.
    return b + (x - b) * phase_base(times, bits[0]);
}

void prepare_parts(const motion_t& motion, act_builder_t& builder, action_t& action,
                   times_t& times) {
    // The flag saves walking the tracks when no step asks for it; the mark row below is handled
    // either way.
    if (motion.needs_prepare) {
        for (const track_t* track : chosen_tracks(motion, action))
            for (const auto& [phase, by_time] : *track)
                for (const auto& [time, steps] : by_time) {
                    // Afresh for every entry: an earlier prepare may move marks.
                    const double at = resolve_motion_time(times, phase, time);
                    for (const auto& step : steps) step->prepare(builder, action, at, times);
                }
    }
    // Resolved after the steps have prepared, so it sees the marks they moved. A motion without a
    // mark row keeps phase 0 and time 0, which resolves to times.end itself and changes nothing.
    const double m = resolve_motion_time(times, motion.mark_phase, motion.mark_time);
    if (!(m > times.end)) return;
    times.end = m;
    // A mark row without result bits moves follow and motion_end on every outcome. One with result
    // bits moves them only at hit level 2 or more; otherwise just times.end grows.
    const std::uint32_t results = motion.mark_flags & (kHitBit | kMissBit | kMarkedBit);
    const bool hit =
        action.hit_level >= 2 &&
        ((motion.mark_flags & kHitBit) != 0 ||
         (!action.marked.empty() && (motion.mark_flags & (kMarkedBit | kMissBit)) != 0));
    if (results == 0 || hit) {
        times.follow = std::max(times.follow, m);
        times.motion_end = std::max(times.motion_end, m);
    }
}

void push_parts(const motion_t& motion, timing_pair_t& timing, act_builder_t& builder,
                action_t& action, times_t& times, bool has_throw) {
    for (const track_t* track : chosen_tracks(motion, action)) {
        // Each track starts again from the two heads, which is also what time 0.0 means, so steps
        // at 0.0 need no wait.
        wait_pair waits{timing.first.head, timing.second.head};
        double previous = 0.0;
        for (const auto& [phase, by_time] : *track)
            for (const auto& [time, steps] : by_time) {
                if (steps.empty()) continue;
                const double at = resolve_motion_time(times, phase, time);
                // Neighbouring entries that resolve to the same time, even from different phases,
                // share one pair of waits. Zero and negative times hang directly on the heads.
                if (at != previous) {
                    previous = at;
                    waits = at > 0.0 ? wait_pair{suborder_timing_wait(timing.first, at),
                                                 suborder_timing_wait(timing.second, at)}
                                     : wait_pair{timing.first.head, timing.second.head};
                }
                for (const auto& step : steps)
                    step->push(waits, builder, action, at, times, motion, has_throw);
            }
    }
}

}  // namespace vessik::battle::act
