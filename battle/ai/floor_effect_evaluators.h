// The computer units' evaluators of the floor-wide effects (alert and
// anacoustic, their removal, the stopped world), of the item drop and of
// the trap placement, with the common reach test several of them share.
// Each answers kVerdictUseful (worth using on the candidate) or
// kVerdictNeutral, reads the battle and changes nothing. Main thread only.
#pragma once

#include <cstdint>

#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Whether `user` may count `candidate` as a foe within reach: never for a
// party-side user, an object candidate or a candidate with rank flags;
// otherwise always for a user with bit 1 of its rank flags (a boss), else
// when their areas touch or lie within one cell.
bool hostile_in_reach(const unit::unit_t& user, const unit::unit_t& candidate);

// Neutral while the floor's alert (anacoustic) record exists, or when
// exactly one of the two units stands in a zone; otherwise useful when
// hostile_in_reach.
std::int32_t alert_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                            const info::skillinf_t& effect, std::int32_t prior);
std::int32_t anacoustic_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                 const info::skillinf_t& effect, std::int32_t prior);
// For a party-side user: useful while the floor's alert (anacoustic)
// record exists. Neutral otherwise.
std::int32_t dealert_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                              const info::skillinf_t& effect, std::int32_t prior);
std::int32_t deanacoustic_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                   const info::skillinf_t& effect, std::int32_t prior);
// Neutral while the world stands still (the floor's loss record) or for a
// party-side user; otherwise useful when hostile_in_reach.
std::int32_t loss_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& effect, std::int32_t prior);
// Useful on a living, non-object party unit while the party's item list
// holds an item with a master record that is not equipped (an equipment
// piece with an owner).
std::int32_t drop_items_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                 const info::skillinf_t& effect, std::int32_t prior);
// By the floor's traps whose unit record has bit 0x04 of byte 71, in the
// floor-object index's order, and p = the low 16 bits of the effect's
// parameter at offset 32: some such trap ignited (its dormant byte clear)
// or none at all: useful when p is non-zero; all of them dormant: useful
// when p is zero.
std::int32_t add_trap_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                               const info::skillinf_t& effect, std::int32_t prior);
// The trap placement from the effect's own list: always useful.
std::int32_t add_trap_fr_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                  const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
