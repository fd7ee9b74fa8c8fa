// Storage of the loop flags.
#include "app/loop_flags.h"

namespace app {
namespace {
loop_flags_t g_flags;
}

loop_flags_t& loop_flags() {
    return g_flags;
}

void reset_loop_flags_for_testing() {
    g_flags = loop_flags_t{};
}

}  // namespace app
