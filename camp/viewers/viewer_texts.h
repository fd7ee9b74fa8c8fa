// Text helpers the camp's viewers share: the camp's fixed texts, printf
// formats of the text table printed into bounded buffers, and the inline
// colour tags of viewer texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/records/text_table.h"

namespace vessik::camp {

// Text n of group 0, the camp's fixed texts (empty when absent).
inline const char* camp_text(std::int32_t n) {
    return data::text_table().get(0, n).c_str();
}
// Text n of group 1, the names of game ids.
inline const char* name_text(std::int32_t id) {
    return data::text_table().get(1, id).c_str();
}

// `format` printed with the arguments into Size bytes at most.
template <std::size_t Size = 256, typename... Args>
std::string printed(const char* format, Args... arguments) {
    char buffer[Size];
    buffer[0] = '\0';
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    std::snprintf(buffer, Size, format, arguments...);
#pragma GCC diagnostic pop
    return buffer;
}

// The camp text n used as a printf format (an absent text prints nothing).
template <std::size_t Size = 256, typename... Args>
std::string printed_text(std::int32_t n, Args... arguments) {
    return printed<Size>(camp_text(n), arguments...);
}

// An opening colour tag of three components, "[rrggbb]".
inline std::string colour_tag(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return printed<16>("[%02x%02x%02x]", red, green, blue);
}

}  // namespace vessik::camp
