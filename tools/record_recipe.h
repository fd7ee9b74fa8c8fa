// The record tool's recipe: master table records written by field name and
// packed into an FLD1 container, in recipe order (the game sorts a table
// when it loads it).
//   table <data name>            the table, e.g. btUnit (first command)
//   record                       starts a record, all bytes 0
//   <field> <value>              sets a field of the current record
//   <field>[<index>] <value>     sets an element of a repeated field
//   <field> <text>               fills a byte array field named without an
//                                index with the text, zero-padded
// Field names are those of the table's record type (data/*_record.h).
// Integers are decimal or 0x hexadecimal and may be written signed or
// unsigned (-1 and 0xFFFFFFFF are the same 32-bit value); reals are decimal.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tools {

// The FLD1 file of the recipe, or nothing with `error` set
// ("line N: ...").
std::optional<std::vector<std::uint8_t>> WriteRecordRecipe(std::string_view text,
                                                           std::string& error);

}  // namespace tools
