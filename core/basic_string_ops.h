// Operations on the counted text that the whole program uses: its wide form
// and back, printf-style formatting into it, concatenation, and a bounded
// print into a 256-byte buffer.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "core/basic_string.h"

// The wide form of `text` in the thread's code page; the null text is empty.
std::wstring to_wstring(const basic_string_t<char>& text);

// The narrow counted text of `length` wide characters (-1: up to the zero),
// in the thread's code page; an empty result is the null text.
basic_string_t<char> basic_string_from_wide(const wchar_t* text, std::int32_t length);

// Replaces `target` with the printf-formatted text (the old text is
// released); an empty result, or a format that cannot be measured, leaves the
// null text.
void basic_string_format(basic_string_t<char>& target, const char* format, va_list arguments);

// The first string followed by the second; a length of -1 means up to the
// string's zero and a missing string counts as empty. Two empty parts give the
// null text.
basic_string_t<char> basic_string_concat(const char* first, std::int32_t first_length,
                                         const char* second, std::int32_t second_length);

// Prints into a 256-byte buffer, never writing more than 256 bytes with the
// terminating zero; the count of characters written (a longer result is cut),
// or -1 when the format fails.
int bounded_print_256(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
