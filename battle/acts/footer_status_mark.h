// The status mark the battle presentation gives a unit that shows one (an
// enemy holding an item): the footer its actor shows, as the footer
// command takes it.
#pragma once

#include <memory>

#include "battle/units/status_mark.h"

namespace vessik::battle::act {

class footer_status_mark_t final : public status_mark_i {
public:
    // A footer_value_t: the unit's shown name, HP, maximum HP and danger
    // flag (1 while the unit is in danger).
    std::shared_ptr<const void> mark(const unit::unit_t& unit) override;
};

// The program's one status mark service.
footer_status_mark_t& footer_status_mark();

}  // namespace vessik::battle::act
