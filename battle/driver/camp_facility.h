// What the battle driver needs of the camp: the facility it opens over the
// battle for the menu input and for a shortcut slot. The camp registers it;
// until then the menu and shortcut inputs are refused with "se003".
#pragma once

#include <memory>

#include "core/seam.h"

namespace vessik::battle {

// The facility kinds the driver asks for: the camp menu, a shortcut slot.
inline constexpr int camp_facility_kind_menu = 1;
inline constexpr int camp_facility_kind_shortcut = 10;

class camp_facility_i {
public:
    virtual ~camp_facility_i() = default;
    // The facility's window node of `kind` (with the shortcut's slot index
    // 0 to 9 as `param`), which the driver keeps open until it is gone;
    // empty when none could be made.
    virtual std::weak_ptr<const void> make_facility(int kind, int param) = 0;
};
void set_camp_facility(camp_facility_i* facility);
// The registered facility maker, or null.
camp_facility_i* camp_facility();
const core::seam_base_t& camp_facility_seam();

}  // namespace vessik::battle
