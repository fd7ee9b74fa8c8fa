// Integer types of the Windows services that the system's code is written
// against, with their Windows sizes fixed: DWORD and LONG are 32-bit there
// while long is 64-bit here.
#pragma once

#include <cstdint>

namespace win {

using Dword = std::uint32_t;
using Long = std::int32_t;
using Uint = std::uint32_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using Bool = std::int32_t;
using Hresult = std::int32_t;

}  // namespace win
