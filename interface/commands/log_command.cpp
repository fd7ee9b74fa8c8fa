// The stamped log line of recorded commands.
#include "interface/commands/log_command.h"

#include <utility>

namespace vessik::Interface {

command_t log_command(std::uint64_t stamp, std::string text) {
    command_t command;
    command.kind = command_kind_t::log;
    command.text = std::move(text);
    command.ints = {static_cast<std::int32_t>(static_cast<std::uint32_t>(stamp)),
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(stamp >> 32))};
    return command;
}

std::uint64_t log_stamp(const command_t& command) {
    if (command.ints.size() < 2) return 0;
    return static_cast<std::uint32_t>(command.ints[0]) |
           std::uint64_t{static_cast<std::uint32_t>(command.ints[1])} << 32;
}

}  // namespace vessik::Interface
