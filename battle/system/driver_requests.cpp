// The driver's records of the battle systems.
#include "battle/system/driver_requests.h"

#include <map>
#include <memory>

namespace vessik::battle {
namespace {

std::map<const system_t*, std::unique_ptr<driver_requests_t>>& records() {
    static std::map<const system_t*, std::unique_ptr<driver_requests_t>> by_system;
    return by_system;
}

}  // namespace

driver_requests_t& driver_requests(const system_t& system) {
    std::unique_ptr<driver_requests_t>& record = records()[&system];
    if (!record) record = std::make_unique<driver_requests_t>();
    return *record;
}

void open_driver_requests(const system_t& system, core::script_requests_t& events) {
    auto record = std::make_unique<driver_requests_t>();
    record->script_events = &events;
    records()[&system] = std::move(record);
}

void close_driver_requests(const system_t& system) {
    records().erase(&system);
}

}  // namespace vessik::battle
