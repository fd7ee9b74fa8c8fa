// The start-up flag of the pad.
#include "app/pad_in_use.h"

namespace app {
namespace {

bool g_pad_in_use = false;

}  // namespace

bool pad_in_use() {
    return g_pad_in_use;
}

void set_pad_in_use(bool in_use) {
    g_pad_in_use = in_use;
}

}  // namespace app
