// The record rule of the enemies that hold items.
#include "battle/units/held_items.h"

namespace vessik::battle::unit {

bool holds_items(const info::unitinf_t& base, const info::unitinf_t& current) {
    if (!base || !current) return false;
    return (base.flags70() & 0x80) == 0 && (current.flags70() & 0x02) == 0;
}

}  // namespace vessik::battle::unit
