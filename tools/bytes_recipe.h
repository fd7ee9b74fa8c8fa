// The bytes tool's recipe: files of fixed-size little-endian records written
// field by field at byte offsets, for the game's binary data files that are
// not master tables (the title's item, animation and name files, the staff
// roll).
//   record <size>                    starts a record of <size> zero bytes
//   i32 <offset> <value>             a 32-bit integer, signed or 0x hexadecimal
//   f32 <offset> <value>             a single-precision real
//   u8 <offset> <value>              one byte
//   text <offset> <width> <text>     code page 932 text (from UTF-8), NUL
//                                    terminated inside its <width> bytes
// The output is the records one after another.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tools {

std::optional<std::vector<std::uint8_t>> WriteBytesRecipe(std::string_view text,
                                                          std::string& error);

}  // namespace tools
