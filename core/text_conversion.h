// Text conversion between narrow text in a Windows code page (mostly the
// thread's ANSI code page, 932) and wide text, with a fallback converter for
// code pages the system converter does not know, and three wide-text
// clean-ups: trimming, white-space flattening and line-end normalisation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "core/basic_string.h"
#include "platform/win/types.h"

// `length` -1 means up to the terminating zero. A null or empty input, or a
// conversion that fails, gives an empty string; nothing is logged or thrown.
// Code pages the system converter refuses go through "mlang.dll".
std::wstring to_wide_string(const char* text, std::int32_t length, win::Uint code_page);
std::string to_multibyte_string(const wchar_t* text, std::int32_t length, win::Uint code_page);

// The concrete code page for the fallback converter: 0 and 1 give the system
// ANSI and OEM code pages, 2, 3 and 42 the code page the system's code-page
// information names (the number itself when it names none); others unchanged.
win::Uint mlang_code_page(win::Uint code_page);

namespace text_conversion_detail {
std::wstring narrow_to_wide(const char* text, std::int32_t length);
basic_string_t<char> wide_to_narrow(const wchar_t* text, std::int32_t length);
}  // namespace text_conversion_detail

template <class To, class From>
struct string_cast_t;

// Narrow (thread ANSI code page) to wide. A negative length throws
// std::length_error; an empty input gives an empty string.
template <>
struct string_cast_t<wchar_t, char> {
    template <class R = std::wstring>
    struct work_t {
        static_assert(std::is_same_v<R, std::wstring>);
        R operator()(const char* text, std::int32_t length) const {
            return text_conversion_detail::narrow_to_wide(text, length);
        }
    };
};

// Wide to narrow (thread ANSI code page), as a shared counted text. A
// negative length throws std::length_error; an empty result is the empty
// (null) text.
template <>
struct string_cast_t<char, wchar_t> {
    template <class R = basic_string_t<char>>
    struct work_t {
        static_assert(std::is_same_v<R, basic_string_t<char>>);
        R operator()(const wchar_t* text, std::int32_t length) const {
            return text_conversion_detail::wide_to_narrow(text, length);
        }
    };
};

// `length` -1 means up to the terminating zero; a null or empty input gives
// an empty string.
// Removes leading and trailing white space; inner runs stay.
std::wstring trim_spaces(const wchar_t* text, std::int32_t length);
// Turns each control character that is white space into one blank (a CR LF
// pair into one blank) and drops the other control characters.
std::wstring flatten_white_space(const wchar_t* text, std::int32_t length);
// Makes every line end (CR LF, a lone CR, a lone LF) a CR LF.
std::wstring normalize_line_ends(const wchar_t* text, std::int32_t length);

// A text file's bytes as wide text, by its byte-order mark: UTF-32 (either
// order), UTF-8, UTF-16 little- or big-endian; without a mark, the thread's
// ANSI code page. Empty bytes give the empty text.
std::wstring decode_text_file(std::span<const std::uint8_t> bytes);

// Forgets the fallback converter's entries, looked up once per process, so
// that the next conversion looks them up again. Tests only.
void reset_text_conversion_for_testing();
