// The stamped log line: a recorded command of the log kind whose ints carry
// the 64-bit log stamp (low word, then high word), by which the log orders
// its lines. A log command without them has stamp 0.
#pragma once

#include <cstdint>
#include <string>

#include "interface/commands/interface.h"

namespace vessik::Interface {

command_t log_command(std::uint64_t stamp, std::string text);
// The stamp of a recorded log command; 0 without one.
std::uint64_t log_stamp(const command_t& command);

}  // namespace vessik::Interface
