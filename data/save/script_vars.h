// The scripts' variables in the game data ("ivalue" integers, "fvalue"
// reals, "svalue" texts) with the bodies of their script functions, and the
// item change counter. Writes at an index above kMaxScriptVarIndex are
// refused with a log line, so that a stray index cannot ask for gigabytes.
#pragma once

#include <cstdint>

#include "core/basic_string.h"

namespace vessik::data {

inline constexpr std::uint32_t kMaxScriptVarIndex = 1u << 20;

// Entry n of "ivalue", 0 past the end (the vector does not grow).
std::int32_t ivalue_at(std::uint32_t n);
// Sets entry n: trailing zero entries are dropped, a change of entry 0, 15
// or 16 drops the cached item views. Writing the value already there keeps
// the section's bytes valid.
void set_ivalue(std::uint32_t n, std::int32_t v);

// Entry n of "fvalue", 0.0 past the end.
double fvalue_at(std::uint32_t n);
void set_fvalue(std::uint32_t n, double v);

// Entry n of "svalue", the empty text past the end.
const basic_string_t<char>& svalue_at(std::uint32_t n);
// Sets entry n; an empty text at the last entry drops every trailing empty
// text.
void set_svalue(std::uint32_t n, const basic_string_t<char>& text);

// The text copied into the pool of temporary texts (valid until 32 further
// texts were pooled); "" for no text.
const char* svalue_text(const basic_string_t<char>& text);

// Bodies of the script functions.
std::int32_t DAT_GetSigned(std::uint32_t index);
std::uint32_t DAT_GetUnsigned(std::uint32_t index);
void DAT_SetSigned(std::uint32_t index, std::int32_t value);
void DAT_SetUnsigned(std::uint32_t index, std::uint32_t value);
double DAT_GetReal(std::uint32_t index);
void DAT_SetReal(std::uint32_t index, double value);
// The text through svalue_text, "" past the end or for no text.
const char* DAT_GetString(std::uint32_t index);
// Stores a text that differs from the entry's (null: the empty text, which
// clears the entry); the same text changes nothing.
void DAT_SetString(std::uint32_t index, const char* text);
// The name of game object `id` (text group 1), "" when the text table has
// none. Valid until the text table is unloaded.
const char* DAT_ToName(std::int32_t id);

// The item change counter: bumped by every change that matters to cached
// item views; never 0 once bumped (-1 is followed by 1).
std::int32_t item_change_counter();
// Bumps the counter and drops the cached item views.
void invalidate_items();
void set_item_change_counter_for_testing(std::int32_t value);

}  // namespace vessik::data
