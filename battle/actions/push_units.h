// The push engine of the knock-back: a thrown unit moves cell by cell in
// one direction, shoving the movable units in its way along the rest of its
// way, and the collision damage a unit takes when it crashes. Game thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "battle/acts/act_unit.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::act {
class action_t;
}
namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Orders units by id, so that a throw visits them the same way every run.
struct unit_by_id_t {
    bool operator()(const unit::unit_t* a, const unit::unit_t* b) const;
};

// What one throw did: each unit's cell before it first moved, every unit
// that moved or tried to, and what stopped a unit (null: a wall).
struct push_book_t {
    std::map<unit::unit_t*, stratum::rect_t, unit_by_id_t> origins;
    std::set<unit::unit_t*, unit_by_id_t> involved;
    std::map<unit::unit_t*, const unit::unit_t*, unit_by_id_t> blocked;
};

// The units a use has defeated; a throw keeps them on the floor with 1 HP
// while it runs and gives them back their HP (and their absence from the
// unit map) afterwards.
using defeated_set_t = std::set<std::shared_ptr<unit::unit_t>>;

// Whether a pushed unit gives way: it lives, is no object unit, does not
// hold a unit while being free itself, and has no passive of kind 136.
bool can_be_pushed(const unit::unit_t& unit);

// Throws `thrown` away from `user` (or in the user's facing when the
// effect's first integer parameter is set) by the second parameter's
// distance (at least 1), pushing movable units ahead of it. Fills `book`
// and sets `*moved` when anything moved. Answers the direction of the
// throw, -1 when the two units share a centre (then nothing moves).
std::int32_t push_units(unit::unit_t& thrown, const info::skillinf_t& effect,
                        const unit::unit_t& user, push_book_t& book, const defeated_set_t& defeated,
                        bool* moved);

// Where a collision is recorded.
struct collision_t {
    act::pre_unit_t* owner = nullptr;  // takes the reaction codes; may be null
    std::weak_ptr<act::pileup_t> timing;
    stratum::rect_t origin{};  // the unit's cell before the throw
    std::int32_t direction = 0;
    bool thrown = false;   // the unit is the one thrown
    bool stopped = false;  // it crashed into something that did not give way
};

// The damage `unit` takes from one collision in `act`, a use by `user`:
// the configured share of its maximum HP (1 % by default), rounded half to
// even, at least 1; a fallen unit joins the act's defeated list. Writes the
// damage line and answers the collision record.
std::unique_ptr<act::crash_record_t> collision_damage(act::action_t& act, const unit::unit_t& user,
                                                      unit::unit_t& unit,
                                                      const collision_t& collision);

}  // namespace vessik::battle::logic
