// Decimal reals, scanned by hand and converted with std::from_chars.
#include "core/decimal_real.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number at the start of `text` (after white space): where its sign,
// digits and end lie. `digits` is false when there is no number.
struct decimal_span_t {
    bool digits = false;
    bool negative = false;
    std::size_t mantissa = 0;  // first character after the sign
    std::size_t end = 0;
};

decimal_span_t scan(std::string_view text) {
    decimal_span_t span;
    std::size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || (text[k] >= '\t' && text[k] <= '\r'))) ++k;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) span.negative = text[k++] == '-';
    span.mantissa = k;
    std::size_t digits = 0;
    for (; k < text.size() && is_digit(text[k]); ++k) ++digits;
    if (k < text.size() && text[k] == '.') {
        for (++k; k < text.size() && is_digit(text[k]); ++k) ++digits;
    }
    if (digits == 0) return span;
    span.digits = true;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        std::size_t e = k + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && is_digit(text[e])) {
            while (e < text.size() && is_digit(text[e])) ++e;
            k = e;
        }
    }
    span.end = k;
    return span;
}

template <typename T>
T convert(std::string_view text) {
    const decimal_span_t span = scan(text);
    if (!span.digits) return 0;
    const char* first = text.data() + span.mantissa;
    const char* last = text.data() + span.end;
    T value = 0;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
        // Out of range: overflow or underflow, told apart by the magnitude
        // in a wider type (or, beyond even that, by the exponent's sign).
        long double wide = 0;
        if (std::from_chars(first, last, wide).ec == std::errc::result_out_of_range) {
            const std::string_view number(first, std::size_t(last - first));
            const std::size_t e = number.find_first_of("eE");
            wide = e != std::string_view::npos && number[e + 1] == '-' ? 0.0L : HUGE_VALL;
        }
        value = std::fabs(wide) >= 1 ? std::numeric_limits<T>::infinity() : T(0);
    }
    return span.negative ? -value : value;
}

}  // namespace

double parse_decimal_real(std::string_view text) {
    return convert<double>(text);
}

float parse_decimal_real_float(std::string_view text) {
    return convert<float>(text);
}
