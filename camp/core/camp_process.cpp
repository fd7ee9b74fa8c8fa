// The camp process and its start.
#include "camp/core/camp_process.h"

#include "battle/io/battle_io.h"
#include "camp/core/system.h"
#include "camp/io/open_io.h"
#include "core/log.h"
#include "core/pre_shared.h"

namespace vessik::camp {

// Holds the one process object of the camp and starts, finds and releases its body. A start first
// gives up the old body, then lets the factory make a new system. The other functions only read
// the body pointer, which is null while no camp runs.
process::immediate::process_t<system_t>& camp_process() {
    static process::immediate::process_t<system_t> process("Camp");
    return process;
}

int start_camp_process(std::shared_ptr<io_t> io, std::shared_ptr<facilitator_t> facility) {
    auto& owner = camp_process();
    if (owner.body != nullptr) ReleaseProcess(owner.body);
    return owner.start([io = std::move(io), facility = std::move(facility)] {
        auto system = pre_shared::make<system_t>(io, facility);
        current_system() = system;
        return system;
    });
}

bool open_camp(std::shared_ptr<facilitator_t> facility) {
    const int started = start_camp_process(io_or_camp(battle::make_io()), std::move(facility));
    if (started == -1) log_printf("camp: another holder keeps the running camp; nothing opened");
    return started != 0;
}

bool camp_body_running() {
    return camp_process().body != nullptr;
}

system_t* running_system() {
    auto* body = camp_process().body;
    // core_ptr does not carry the system's type; the cast relies on this process being started
    // with system_t alone, as start_camp_process does.
    return body != nullptr ? static_cast<system_t*>(body->core_ptr) : nullptr;
}

void drop_camp_body() {
    if (auto* body = camp_process().body) ReleaseProcess(body);
}

}  // namespace vessik::camp
