// The running battle's item and status interface, which the camp menus use
// when they open inside a battle.
#pragma once

#include <memory>

#include "data/data_io.h"

namespace vessik::battle {

// A new interface bound to the running battle, or empty when none runs.
// The battle's own interface is not built yet: the answer is always empty,
// so the camp works over its own interface.
std::shared_ptr<data::io_t> make_io();

}  // namespace vessik::battle
