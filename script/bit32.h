// The "bit32" and "flag32" libraries: bit operations on 32-bit words for
// scripts, which Lua 5.1 lacks.
#pragma once

#include <cstdint>

struct lua_State;

// Sets the globals "bit32" and "flag32".
void OpenBit32Libraries(lua_State* state);

// A Lua number as a 32-bit word: truncated toward zero, its low 32 bits
// (-1 gives 0xFFFFFFFF, 4294967301 gives 5). NaN and infinities give 0.
std::uint32_t ToBitWord(double value);
