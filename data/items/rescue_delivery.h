// The rescue's delivery: what rescued parties sent is collected by emptying
// the delivery box.
#pragma once

namespace vessik::data {

// Empties the delivery box (no count limit, its section changed); whether
// entries are left, which is never.
bool BTL_CollectRescue();

}  // namespace vessik::data
