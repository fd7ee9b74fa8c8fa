// Showing out the held log lines.
#include "interface/message/pending_log.h"

#include <algorithm>

#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"
#include "interface/message/dynamic_log.h"

namespace vessik::Interface {

// With lines holding 0.5 and 1.25 seconds the wait is 1.25; the hold times are read here, not
// changed.
driver::node_ptr flush_pending_log(interface_t& ui) {
    const auto log = ui.implement().cockpit().dynamic_log();
    double longest = 0.0;
    if (log)
        for (const dynamic_log_t::line_t& line : log->lines())
            longest = std::max(longest, line.remaining);
    // No log, an empty one and lines whose hold ran out end here.
    if (longest <= 0.0) return nullptr;
    return ui.push(role_t::command, wait_command(longest));
}

}  // namespace vessik::Interface
