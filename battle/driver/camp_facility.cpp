// The camp facility seam.
#include "battle/driver/camp_facility.h"

namespace vessik::battle {
namespace {

// Keeps the one registered facility maker in a named seam, which the setter fills, the getter
// reads and the last accessor exposes by its base type.
core::seam_t<camp_facility_i> g_facility{"battle camp facility"};

}  // namespace

void set_camp_facility(camp_facility_i* facility) {
    g_facility.set(facility);
}

camp_facility_i* camp_facility() {
    return g_facility.get();
}

const core::seam_base_t& camp_facility_seam() {
    return g_facility;
}

}  // namespace vessik::battle
