// Writing one recipe value into a record as a little-endian field, shared
// by the record tool (fields by name) and the bytes tool (fields by offset
// or by column).
#pragma once

#include <cstdint>
#include <string>

#include "data/records/record_field.h"

namespace tools {

// Writes `word` at `at` as a field of `kind`: integers decimal or 0x
// hexadecimal, written signed or unsigned (-1 and 0xFFFFFFFF are the same
// 32-bit value), reals decimal. False when the word does not parse or fit.
bool WriteFieldValue(field_kind_t kind, const std::string& word, std::uint8_t* at);

}  // namespace tools
