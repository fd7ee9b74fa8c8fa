// The key configuration's file: one tagged document whose root array holds
// three arrays, the entries' ids (signed), sub-indexes (unsigned, always 0)
// and values (signed: a binding's key word or a direction word). The writer
// emits 27 entries: -1 and -2 (the direction words), group A 1 to 6, group B
// 6 to 14, the numbers 100 to 109. The reader keeps the first entry of each
// (id, sub-index), applies those of sub-index 0 to an empty configuration and
// leaves every field the file lacks empty.
#pragma once

#include <cstdint>
#include <vector>

#include "data/keys/key_config.h"

namespace vessik::data {

// The file's bytes for `config`.
std::vector<std::uint8_t> key_file_bytes(const KEYCFG& config);

// Reads the file's bytes into `out` (its content replaced, overlap records
// rebuilt). False, with `out` untouched, unless the root is an array of at
// least three arrays whose first is no longer than the other two.
bool read_key_file(const std::uint8_t* begin, const std::uint8_t* end, KEYCFG& out);

}  // namespace vessik::data
