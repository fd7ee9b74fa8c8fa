// Texts of the message log: trimming of multibyte white space, the history
// dump's lines and the history heading's number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/basic_string.h"

namespace vessik::Interface {

// The text without its leading and trailing white space (ASCII space, tab,
// line feed, vertical tab, form feed, carriage return and the code page's
// double-byte space 0x81 0x40), walked character by character with
// double-byte stepping; a lone lead byte at the end is one character. A text
// of white space only becomes the empty text.
basic_string_t<char> trim_text(std::string_view text);

// One line of the history dump: the stamp read as signed, ": ", the text
// without its inline markup, "\r\n".
std::string history_line(std::uint64_t stamp, std::string_view text);

// The heading of the history view from its format text: the first integer
// conversion ("%d", "%i", "%u", with flags and width) takes `count`, "%%"
// gives "%"; anything else, a second conversion too, shows as written.
std::string format_count(std::string_view format, std::int64_t count);

}  // namespace vessik::Interface
