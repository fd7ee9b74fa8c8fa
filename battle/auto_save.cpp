// The save-pending flag.
#include "battle/auto_save.h"

namespace vessik::battle {
namespace {

bool g_save_pending = false;

}  // namespace

void auto_save(bool) {
    g_save_pending = true;
}

bool save_pending() {
    return g_save_pending;
}

void clear_save_pending() {
    g_save_pending = false;
}

}  // namespace vessik::battle
