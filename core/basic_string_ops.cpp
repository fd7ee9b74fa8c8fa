/*
 * Converts, formats and joins counted texts. The two conversions hand a pointer and a length to
 * string_cast_t, while formatting and concatenation work out the size first and then fill one
 * exactly sized block through build. Empty results become the null text, so no block is kept for
 * them. The bounded print stands apart and writes into the caller's own buffer.
 */
#include "core/basic_string_ops.h"

#include <cstdio>
#include <cstring>

#include "core/text_conversion.h"

std::wstring to_wstring(const basic_string_t<char>& text) {
    return string_cast_t<wchar_t, char>::work_t<>()(text.c_str(), text.length());
}

basic_string_t<char> basic_string_from_wide(const wchar_t* text, std::int32_t length) {
    if (text == nullptr) return {};
    if (length < 0) length = static_cast<std::int32_t>(std::wcslen(text));
    return string_cast_t<char, wchar_t>::work_t<>()(text, length);
}

void basic_string_format(basic_string_t<char>& target, const char* format, va_list arguments) {
    // Measuring uses up an argument list, so it runs on a copy and leaves the original for the
    // real print.
    va_list measure;
    va_copy(measure, arguments);
    const int needed = format != nullptr ? std::vsnprintf(nullptr, 0, format, measure) : -1;
    va_end(measure);
    if (needed <= 0) {
        target = basic_string_t<char>();
        return;
    }
    // The new block is filled before the assignment releases the old one, so the arguments may
    // point into target's own characters.
    target = basic_string_t<char>::build(needed, [&](char* buffer, std::int32_t capacity) {
        // The block has room for one character beyond its capacity, which takes the zero that
        // vsnprintf writes.
        const int written =
            std::vsnprintf(buffer, static_cast<std::size_t>(capacity) + 1, format, arguments);
        return written < capacity ? written : capacity;
    });
}

basic_string_t<char> basic_string_concat(const char* first, std::int32_t first_length,
                                         const char* second, std::int32_t second_length) {
    // A null string counts as 0 characters even when a positive length is passed. The sum of both
    // lengths must fit in 32 signed bits.
    const auto length_of = [](const char* text, std::int32_t length) {
        if (text == nullptr) return std::int32_t{0};
        return length < 0 ? static_cast<std::int32_t>(std::strlen(text)) : length;
    };
    const std::int32_t a = length_of(first, first_length);
    const std::int32_t b = length_of(second, second_length);
    return basic_string_t<char>::build(a + b, [&](char* buffer, std::int32_t) {
        if (a > 0) std::memcpy(buffer, first, static_cast<std::size_t>(a));
        if (b > 0) std::memcpy(buffer + a, second, static_cast<std::size_t>(b));
        return a + b;
    });
}

int bounded_print_256(char* buffer, const char* format, ...) {
    constexpr int kBufferBytes = 256;
    va_list arguments;
    va_start(arguments, format);
    const int wanted = std::vsnprintf(buffer, kBufferBytes, format, arguments);
    va_end(arguments);
    if (wanted < 0) return -1;
    // A 300-character result is cut to 255 characters plus the zero, and 255 is returned.
    return wanted < kBufferBytes ? wanted : kBufferBytes - 1;
}
