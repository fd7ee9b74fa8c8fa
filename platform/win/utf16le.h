// Wide text (32-bit wchar_t here) as the UTF-16 little-endian bytes that
// files, the log and stored records hold: characters past the basic plane
// become surrogate pairs, and counts of a format are UTF-16 units.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// Appends the text's UTF-16LE bytes (no terminator). A value that is no
// character (past U+10FFFF) is written as U+FFFD.
void AppendUtf16Le(std::wstring_view text, std::vector<std::uint8_t>& out);

// The wide text of UTF-16LE bytes (an odd last byte is ignored). A surrogate
// pair becomes one character; a lone surrogate is kept as it stands, so
// that any stored name reads back to the same units.
std::wstring Utf16LeToWide(std::span<const std::uint8_t> bytes);

}  // namespace win
