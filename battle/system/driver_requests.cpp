// The driver's record of a battle system.
#include "battle/system/driver_requests.h"

#include "battle/system/system.h"

namespace vessik::battle {

driver_requests_t& driver_requests(const system_t& system) {
    return *system.driver_requests_;
}

}  // namespace vessik::battle
