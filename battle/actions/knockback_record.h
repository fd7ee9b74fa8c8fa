// The record of one collision of a knock-back: what hitting a wall or
// another unit did to a unit, as the presentation shows it beside the push.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_unit.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// What the knock-back knows of one collision.
struct knockback_values_t {
    // The pile-up link whose crash delay decides when the record shows; may
    // be empty.
    std::weak_ptr<act::pileup_t> timing;
    act::rect_t cell;            // where the unit stands before the push
    act::rect_t home;            // and after it
    std::int32_t direction = 0;  // of the push, 0 to 7 clockwise from north
    double hp_before = 0.0;
    double hp_after = 0.0;
    double hp_max = 0.0;
    double change = 0.0;  // negative for damage
    std::int32_t fate = 0;
    std::int32_t fate2 = 0;
    bool thrown = false;   // the unit was the one thrown
    bool stopped = false;  // it crashed into something that did not give way
};

// The collision record of `unit`: its id, kind, record and side flags as
// the unit has them now, and the knock-back's values; the HP change's own
// flag and tag stay clear.
std::unique_ptr<act::crash_record_t> make_knockback_record(const unit::unit_t& unit,
                                                           const knockback_values_t& values);

}  // namespace vessik::battle::logic
