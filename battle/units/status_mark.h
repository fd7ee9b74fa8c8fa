// The status mark of a unit (the mark an enemy holding an item shows over
// its head), which the battle presentation builds. The presentation sits
// above the battle and registers it; until then no unit has a mark.
#pragma once

#include <memory>

#include "core/seam.h"

namespace vessik::battle {

namespace unit {
class unit_t;
}

class status_mark_i {
public:
    virtual ~status_mark_i() = default;
    // The unit's mark payload; empty when the unit has none.
    virtual std::shared_ptr<const void> mark(const unit::unit_t& unit) = 0;
};

void set_status_mark(status_mark_i* marks);
status_mark_i& status_mark();
const core::seam_base_t& status_mark_seam();

}  // namespace vessik::battle
