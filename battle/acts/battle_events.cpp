/*
 * Holds one process-wide raw pointer in a function-local static; nothing here owns or deletes the
 * queue, so it must be cleared before the queue is destroyed.
 */
#include "battle/acts/battle_events.h"

namespace vessik::battle::act {
namespace {

core::script_requests_t*& registered() {
    static core::script_requests_t* events = nullptr;
    return events;
}

}  // namespace

void set_battle_events(core::script_requests_t* events) {
    registered() = events;
}

core::script_requests_t* battle_events() {
    return registered();
}

}  // namespace vessik::battle::act
