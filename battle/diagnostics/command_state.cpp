// The diagnostic commands' kept state.
#include "battle/diagnostics/command_state.h"

namespace vessik::battle::diagnostics {
namespace {

int save_override_ = 0;

}  // namespace

int& save_override() {
    return save_override_;
}

void reset_command_state_for_testing() {
    save_override_ = 0;
}

}  // namespace vessik::battle::diagnostics
