// What the battle driver needs of the camp: the facility it opens over the
// battle for the menu input and for a shortcut slot, with the battle's item
// and status interface. The camp registers it; until then the menu input
// opens nothing and the shortcut inputs are refused with "se003".
#pragma once

#include <memory>

#include "core/seam.h"

namespace vessik::data {
class io_t;
}

namespace vessik::battle {

// The facility kinds the driver asks for: the camp menu, a shortcut slot.
inline constexpr int camp_facility_kind_menu = 1;
inline constexpr int camp_facility_kind_shortcut = 10;

class camp_facility_i {
public:
    virtual ~camp_facility_i() = default;
    // The facility's window node of `kind` (with the shortcut's slot index
    // 0 to 9 as `param`), which the driver keeps open until it is gone;
    // empty when none could be made. Its menus work over `io`, or over the
    // camp's own interface when `io` is empty.
    virtual std::weak_ptr<const void> make_facility(std::shared_ptr<data::io_t> io, int kind,
                                                    int param) = 0;
};
void set_camp_facility(camp_facility_i* facility);
// The registered facility maker, or null.
camp_facility_i* camp_facility();
const core::seam_base_t& camp_facility_seam();

}  // namespace vessik::battle
