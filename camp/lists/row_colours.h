// The text colours of the camp's menu rows: white for a row that may be
// chosen, grey for one that is refused, cyan for a menu's heading.
#pragma once

#include <cstdint>

namespace vessik::camp {

inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kGrey = 0xFF808080u;
inline constexpr std::uint32_t kHeadingColour = 0xFF00FFFFu;

}  // namespace vessik::camp
