// The actions that send units elsewhere: a warp that puts each target on
// another cell of the floor (kind 7) and an oust by which the user takes
// over a target's removable conditions (kind 23), with their evaluators and
// the move of one warped participant. Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/resolver/logic_action.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

// The dungeon record's stream that picks among several warp destinations.
inline constexpr std::size_t kWarpStream = 21;

// Ends the hug that `holder` makes: its hug condition leaves it and the
// change goes to `act` (when given). False for no unit.
bool end_hug(act::action_t* act, const std::shared_ptr<unit::unit_t>& holder);

// Moves the target's unit to `destination` (its top-left cell) for a warp:
// the hug holding it, or else the one it makes, ends first; the record takes
// the new area, a unit it holds follows, a ranked unit's marker hides, and a
// forced use with variant 1 cues the record.
void warp_participant(action_t& action, act::subject_t& subject, participant_t& target,
                      stratum::point_t destination);

// p0: the variant (1 cues a forced warp; 2 and 3 choose the user's own
// line); p1: where to: 1 the floor's warp gate, 2 the kind-4 traps, other
// nowhere in particular (a free cell near the target).
class warp_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    // When a target is on the party's side, the living player and the
    // registered units join the targets, all ordered player first, then in
    // registry order. True when some target lives.
    bool global_before_compute(target_list_t& targets) override;
    bool apply(act::subject_t& subject, participant_t& target) override;

private:
    // A free cell beside the last party unit this warp already moved, when
    // there is one.
    bool follow_warped(act::subject_t& subject, participant_t& target);
    stratum::point_t destination(participant_t& target);
    void write_line(const participant_t& target);
};

// The user takes the target's oustable conditions, with their remaining
// turns. Hits only a target (no object) that holds one.
class oust_t final : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    bool is_hit(participant_t& target) override;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// Whether `holder` holds a condition that `user` could oust: byte 50 bit 6
// of its record, and bit 2 as well for a companion user.
bool holds_oustable(const unit::unit_t& holder, const unit::unit_t& user);

// The evaluators of kinds 7 and 23 (0 useful, 2 not).
std::int32_t warp_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& effect, std::int32_t prior);
std::int32_t oust_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
