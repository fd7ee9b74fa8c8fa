// The text codecs the online features and the scripts share: Base64 (with a
// URL-safe form), percent-encoding over code page 932 and its decoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 of `length` bytes at `data`. The URL-safe form writes "+" and "/" as
// "%2b" and "%2f". A line break "\r\n" follows every 76th character written
// (escape characters and earlier breaks counted), and "=" pads the whole
// count, breaks and escapes included, to a multiple of 4. Empty for no data.
std::string _EncodeBase64(const void* data, size_t length, bool url_safe);

// Percent-encodes `text` (code page 932): reserved marks as "%XX", both
// bytes of a double-byte character, and every byte outside 0x21..0x7F; the
// rest unchanged. Cut to `max_length` characters when that is above 0.
std::string _UrlEncode(std::string_view text, size_t max_length = 0);

// Replaces "%" and the two characters after it by the byte their hexadecimal
// value spells (a non-digit ends the number: "%zz" gives byte 0); a "%" near
// the end reads only what is there. Everything else, "+" included, is copied.
// Cut to 1023 bytes, as the fixed buffers of its callers hold.
std::string UrlDecode(std::string_view text);
