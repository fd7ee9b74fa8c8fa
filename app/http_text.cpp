// Base64, percent-encoding and decoding for the online features.
#include "app/http_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/win/code_page.h"

namespace {

// Converts bytes and code page 932 text to and from forms that can travel in URLs and form bodies.
// The Base64 encoder sends its characters through a counter that breaks lines, the percent encoder
// picks a rule for each byte, and the decoder turns escapes back into single bytes. The functions
// keep no state between calls and return new strings.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 76;
constexpr size_t kDecodedLimit = 1023;

// Appends one character and, when the running count reaches a multiple of
// the line length, the line break the count then includes.
void PutCounted(std::string& out, char c) {
    out.push_back(c);
    // The break counts towards the next multiple: after 76 characters the size is 78, so the next
    // break comes 74 characters later, at 152.
    if (out.size() % kLineLength == 0) {
        out += "\r\n";
    }
}

void PutEscape(std::string& out, const char* format, unsigned value) {
    // Room for "%", two digits and the terminator, so `value` must not exceed 255.
    char escape[4];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

bool IsReservedMark(unsigned char c) {
    // "%" is in the set, so a literal percent sign becomes %25 and survives decoding.
    return std::string_view(";/?:@&=+,$#%<>\"").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string _EncodeBase64(const void* data, size_t length, bool url_safe) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    if (bytes == nullptr || length == 0) {
        return out;
    }
    out.reserve((length + 2) / 3 * 4 * 3 / 2 + 8);
    const size_t bits = length * 8;
    // Takes six bits at a time, highest first, reading bits past the end as 0. The single byte
    // 0x41 gives 010000 and 010000, both index 16, so "QQ", later padded to "QQ==".
    for (size_t bit = 0; bit < bits; bit += 6) {
        unsigned index = 0;
        for (size_t i = bit; i < bit + 6; ++i) {
            const unsigned value = i < bits ? (bytes[i / 8] >> (7 - i % 8)) & 1u : 0u;
            index = index << 1 | value;
        }
        const char c = kAlphabet[index];
        if (url_safe && (c == '+' || c == '/')) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02x", static_cast<unsigned>(c));
            // The escape is counted character by character, so a line break can fall inside it: at
            // size 75 the "%" completes the line and "2b" starts the next.
            for (const char part : std::string_view(escape, 3)) {
                PutCounted(out, part);
            }
        } else {
            PutCounted(out, c);
        }
    }
    // Padding bypasses PutCounted and so adds no break. It counts written characters: byte 0xFB
    // gives "+w==", but in the URL-safe form "%2bw" already has 4.
    while (out.size() % 4 != 0) {
        out.push_back('=');
    }
    return out;
}

std::string _UrlEncode(std::string_view text, size_t max_length) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsReservedMark(c)) {
            PutEscape(out, "%%%02X", c);
        } else if (win::IsLeadByte932(c) && i + 1 < text.size() && text[i + 1] != '\0') {
            // The second byte may look like plain ASCII, as in 0x83 0x5C, so the pair is escaped
            // together as %83%5C. A lead byte without a partner falls through to the last branch.
            PutEscape(out, "%%%02X", c);
            PutEscape(out, "%%%02X", static_cast<unsigned char>(text[++i]));
        } else if (static_cast<signed char>(c) > 0x20) {
            out.push_back(static_cast<char>(c));
        } else {
            PutEscape(out, "%%%02X", c);
        }
    }
    // The cut counts output characters and may split an escape: "a " cut to 2 gives "a%".
    if (max_length > 0 && out.size() > max_length) {
        out.resize(max_length);
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < kDecodedLimit; ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        unsigned value = 0;
        size_t taken = 0;
        // Gathers up to two digits: "%41" gives 4 * 16 + 1 = 0x41, while "%4z" stops after one
        // digit and gives byte 4.
        while (taken < 2 && i + 1 + taken < text.size()) {
            const int digit = HexDigit(text[i + 1 + taken]);
            if (digit < 0) {
                break;
            }
            value = value << 4 | static_cast<unsigned>(digit);
            ++taken;
        }
        out.push_back(static_cast<char>(value));
        // The two characters after the mark belong to it whether or not
        // they were digits; at the text's end only what is there.
        i += std::min<size_t>(2, text.size() - i - 1);
    }
    return out;
}
