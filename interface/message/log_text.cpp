/*
 * Prepares byte strings for the message log and its history: trimming, dump lines and the count in
 * the heading. Trimming walks whole code page 932 characters, so a trail byte is not taken for a
 * character of its own. The functions keep no state between calls and depend on their arguments
 * alone, so they can be called in whatever order suits.
 */
#include "interface/message/log_text.h"

#include <cctype>
#include <cstdio>

#include "graphics/text/font_layout.h"
#include "platform/win/code_page.h"

namespace vessik::Interface {
namespace {

constexpr unsigned char kWideSpaceLead = 0x81, kWideSpaceTrail = 0x40;

// The length of the character at `at`: two for a lead byte with a byte
// after it, else one.
std::size_t char_length(std::string_view text, std::size_t at) {
    // The bound check keeps is_space from reading past the end when the text stops on a lead byte.
    return win::IsLeadByte932(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

bool is_space(std::string_view text, std::size_t at, std::size_t length) {
    if (length == 2)
        return static_cast<unsigned char>(text[at]) == kWideSpaceLead &&
               static_cast<unsigned char>(text[at + 1]) == kWideSpaceTrail;
    const char c = text[at];
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Walks forward only: in 0x83 0x81 0x40 the last two bytes look like a wide space from behind, yet
// they are a trail byte and an '@'.
basic_string_t<char> trim_text(std::string_view text) {
    // A zero ends the text as it would a C string.
    text = text.substr(0, text.find('\0'));
    std::size_t begin = 0, end = 0;
    bool started = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = char_length(text, at);
        if (!is_space(text, at, length)) {
            if (!started) begin = at;
            started = true;
            end = at + length;
        }
        at += length;
    }
    if (!started) return {};
    return basic_string_t<char>(text.data() + begin, static_cast<std::int32_t>(end - begin));
}

std::string history_line(std::uint64_t stamp, std::string_view text) {
    std::string line = std::to_string(static_cast<std::int64_t>(stamp));
    line += ": ";
    line += StripTextTags(text, kFontTransformTags);
    line += "\r\n";
    return line;
}

std::string format_count(std::string_view format, std::int64_t count) {
    std::string out;
    bool used = false;
    for (std::size_t at = 0; at < format.size();) {
        if (format[at] != '%') {
            out += format[at++];
            continue;
        }
        if (at + 1 < format.size() && format[at + 1] == '%') {
            out += '%';
            at += 2;
            continue;
        }
        // Flags and width, then the conversion letter.
        std::size_t end = at + 1;
        while (end < format.size() &&
               std::string_view("-+ 0#").find(format[end]) != std::string_view::npos)
            ++end;
        while (end < format.size() && std::isdigit(static_cast<unsigned char>(format[end]))) ++end;
        const bool integer =
            end < format.size() && (format[end] == 'd' || format[end] == 'i' || format[end] == 'u');
        // Copies just the '%' and goes on behind it, so a rejected conversion comes out as
        // written. The limit of 8 covers the '%', flags and width.
        if (used || !integer || end - at > 8) {
            out += format[at++];
            continue;
        }
        used = true;
        const std::string spec(format.substr(at, end - at));
        char buffer[64];
        // The count is 64 bits wide, so "lld" replaces the written letter: "%3d" with 12 runs as
        // "%3lld" and gives " 12".
        std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(), static_cast<long long>(count));
        out += buffer;
        at = end + 1;
    }
    return out;
}

}  // namespace vessik::Interface
