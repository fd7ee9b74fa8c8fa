// The texts of the operation table's cells: the operation's name (text table,
// group 0, the operation id with the column as variant) and the keys bound to
// it on the keyboard (column 2) and the pad (column 3), read from the key
// configuration. Alternatives are joined with " / ", repeated keys shown
// once, some operations combine two commands with " + ", and a cell without
// a binding reads "-". While a pad is connected, pad button numbers show as
// the pad's own button names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vessik::Interface {

// The first and last operations of the table (also their text ids).
inline constexpr std::int32_t kFirstOperation = 307;
inline constexpr std::int32_t kLastOperation = 321;

// The cell of `operation` in `column` (0 and 1 name it, 2 keyboard, 3 pad).
// Mode 0 shows the cell alone; modes 1 and 2 add the move keys to operations
// 313 to 315 (1: in the name of column 0, 2: in the same column).
// `first_only` keeps the first alternative of the cell's keys.
std::string key_binding_text(std::int32_t operation, std::int32_t column, std::int32_t mode,
                             bool first_only);

// The key text a script asks for: below 1000 the keys of input action `id`
// (column 2 the keyboard, 3 the pad, any other every device; none when
// nothing is bound); 1000 to 1999 the table cell of operation id - 693 in
// mode 0 when `alone` is set and mode 2 otherwise, `first_only` as above;
// from 2000 the cell of operation id - 1693 in mode 2.
std::optional<std::string> input_key_text(std::int32_t id, std::int32_t column, bool alone,
                                          bool first_only);

// Replaces every pad button number in `text` (code page 932) by the pad's
// button name, button by button in index order; names are matched as plain
// text.
std::string apply_pad_name_rules(const std::string& text);

}  // namespace vessik::Interface
