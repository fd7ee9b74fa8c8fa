// Reals written in decimal, as the system's text files and documents hold
// them: independent of the locale's decimal point, and without the other
// forms the C runtime reads (hexadecimal numbers, "inf", "nan").
#pragma once

#include <string_view>

// Leading white space, then an optional sign, digits with an optional
// fraction (at least one digit in all), and an optional exponent; reading
// stops at the first character that does not fit. 0 when there is no number
// (a lone sign, "inf", "nan", "0x" reads its 0). A value beyond the type's
// range gives an infinity of its sign, one below its smallest gives zero.
double parse_decimal_real(std::string_view text);
float parse_decimal_real_float(std::string_view text);
