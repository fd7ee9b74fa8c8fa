// The battle system's stamped log lines.
#include "battle/system/log_command.h"

#include <utility>

#include "battle/system/log_sequence.h"

namespace vessik::battle {

Interface::command_t stamped_log_command(std::string text) {
    return Interface::log_command(log_sequence(), std::move(text));
}

}  // namespace vessik::battle
