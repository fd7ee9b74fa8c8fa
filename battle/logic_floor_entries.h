// Names of the floor-wide effects (the detection flags of the floor state),
// as the log lines that report effects starting or ending show them.
#pragma once

#include <cstdint>

#include "core/basic_string.h"

namespace vessik::battle::logic {

// The names of the set bits of `mask`, joined: bit 1 (text 290), bit 2
// (291), bit 4 (293), bit 3 (292), bit 5 (294), bit 6 (295); bit 4 is left
// out when bit 3 is set too. Each further name is joined to the names so far
// by text 289, a format of two texts (the names so far, the next name); a
// missing text 289 joins to nothing. Empty when no named bit is set.
basic_string_t<char> floor_effect_names(std::uint32_t mask);

}  // namespace vessik::battle::logic
