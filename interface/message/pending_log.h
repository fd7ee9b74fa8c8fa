// The scrolling log's lines still held on screen, shown out before the
// battle moves on: a floor left at once would take the last lines of what
// happened there with it.
#pragma once

#include "core/driver.h"

namespace vessik::Interface {

class interface_t;

// A wait in the command container over the longest hold time the scrolling
// log's lines have left (a watched line counts by its hold time alone); the
// caller chains what comes after the lines behind it. Empty when no line is
// held.
driver::node_ptr flush_pending_log(interface_t& ui);

}  // namespace vessik::Interface
