// The bytes tool's recipe: files of fixed-size little-endian records written
// one after another, without a container or a header, for the game's binary
// data files that are not master tables (the message windows' name records,
// the title's item, animation and name files, the staff roll). A recipe
// takes one of two forms.
//
// Fields at byte offsets, for records with few fields set:
//   record <size>                    starts a record of <size> zero bytes
//   i32 <offset> <value>             a 32-bit integer
//   f32 <offset> <value>             a single-precision real
//   u8 <offset> <value>              one byte
//   text <offset> <width> <text>     code page 932 text (from UTF-8), NUL
//                                    terminated inside its <width> bytes
//
// A table, for records of many fields:
//   layout <column>...               the columns of every record, in order
//   row <value>...                   one record, a value per column
// A column is u8, i8, u16, i16, u32, i32, u64, f32, f64, or text<bytes>:
// UTF-8 written as code page 932 bytes, zero-padded, with room for at least
// one zero.
//
// Integers are decimal or 0x hexadecimal and may be written signed or
// unsigned (-1 and 0xFFFFFFFF are the same 32-bit value); reals are decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The records of the recipe, or nothing with `error` set ("line N: ...").
std::optional<std::vector<std::uint8_t>> WriteBytesRecipe(std::string_view text,
                                                          std::string& error);

}  // namespace tools
