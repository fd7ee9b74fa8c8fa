// The log lines the battle system pushes to its interface, stamped with the
// current log count so that the log keeps them in turn order.
#pragma once

#include <string>

#include "interface/commands/log_command.h"

namespace vessik::battle {

Interface::command_t stamped_log_command(std::string text);

}  // namespace vessik::battle
