// The camp process "Camp": one process object for the camp system, its
// start with an interface and a facility, and the openers above it.
#pragma once

#include <memory>

#include "core/process_owner.h"

namespace vessik::camp {

class io_t;
class facilitator_t;
class system_t;

// The process object: named "Camp", its body null while no camp runs.
process::immediate::process_t<system_t>& camp_process();

// Drops one reference of a running camp body (ending it when that was the
// last), then starts a new body whose factory makes the system with io and
// facility: -1 when a body survived (nothing made), 0 when making failed,
// 1 when the camp runs.
int start_camp_process(std::shared_ptr<io_t> io, std::shared_ptr<facilitator_t> facility);

// Opens the camp with the facility over a new camp interface (the running
// battle's interface takes its place once the battle hands one out). True
// whenever the start answered non-zero, also after -1 (logged).
bool open_camp(std::shared_ptr<facilitator_t> facility);

// A camp body runs.
bool camp_body_running();
// The running camp body's system, or null.
system_t* running_system();
// Drops the game data's reference to the camp body (the reset of the game
// data).
void drop_camp_body();

}  // namespace vessik::camp
