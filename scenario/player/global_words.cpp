// Global words and the message length text.
#include "scenario/player/global_words.h"

#include <cinttypes>
#include <limits>
#include <sstream>

#include "core/log.h"
#include "platform/win/code_page.h"
#include "script/script_variables.h"

namespace {

// Puts the values of two script variables in place of "#" numbers and strips ruby readings from a
// text. ExpandGlobalWords scans the text and asks GlobalWordText for each number;
// MessageLengthText expands first and then removes the groups, so it also sees braces that come
// from a word. Both scans step by whole characters, because a trail byte in code page 932 can have
// the value of "{" or "}".
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The character's byte count: 2 for a lead byte followed by its trail byte.
std::size_t CharacterLength(const std::string& text, std::size_t at) {
    // A lead byte at the very end counts as one byte, so no scan runs past the text.
    return win::IsLeadByte932(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

std::string RealText(double value) {
    std::ostringstream out;
    // The stream's default precision is six digits: 1234567.0 is written as 1.23457e+06.
    out << value;
    return out.str();
}

}  // namespace

std::string GlobalWordText(int number) {
    switch (number) {
        case 0:
            return std::to_string(GetScriptVar("Result"));
        case 1:
            return std::to_string(GetScriptVar("Code"));
        case 2:
            // The conversion wraps, so -1 is shown as 4294967295.
            return std::to_string(static_cast<std::uint32_t>(GetScriptVar("Result")));
        case 3:
            return std::to_string(static_cast<std::uint32_t>(GetScriptVar("Code")));
        case 4:
            return RealText(GetVarF("Result"));
        case 5:
            return RealText(GetVarF("Code"));
        default:
            log_printf("GetGlobalWord: error. no(%d)", number);
            return {};
    }
}

std::string ExpandGlobalWords(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '#') {
            const std::size_t length = CharacterLength(text, at);
            out.append(text, at, length);
            at += length;
            continue;
        }
        // A long run of digits names no word; it is held at the largest int.
        int number = 0;
        // Up to 214748363 another digit still fits (2147483630 + 9); above that the number jumps
        // to the maximum and stays there. A "#" without digits is word 0.
        for (++at; at < text.size() && IsDigit(text[at]); ++at)
            number = number > (std::numeric_limits<int>::max() - 9) / 10
                         ? std::numeric_limits<int>::max()
                         : number * 10 + (text[at] - '0');
        out += GlobalWordText(number);
    }
    return out;
}

std::string MessageLengthText(const std::string& text) {
    const std::string expanded = ExpandGlobalWords(text);
    std::string out;
    for (std::size_t at = 0; at < expanded.size();) {
        const std::size_t length = CharacterLength(expanded, at);
        if (length == 2 || expanded[at] != '{') {
            out.append(expanded, at, length);
            at += length;
            continue;
        }
        // The base up to "/", the reading up to "}" dropped.
        std::string base;
        bool slash = false;
        bool closed = false;
        for (++at; at < expanded.size();) {
            const std::size_t width = CharacterLength(expanded, at);
            if (width == 1 && expanded[at] == '}') {
                closed = true;
                ++at;
                break;
            }
            // Each "/" outside a double-byte character is dropped, and after the first one nothing
            // more joins the base.
            if (width == 1 && expanded[at] == '/')
                slash = true;
            else if (!slash)
                base.append(expanded, at, width);
            at += width;
        }
        // "x{ab/cd}y" becomes "xaby". Without a closing brace the loop above has already consumed
        // the rest of the text, so nothing is added.
        if (closed && slash) out += base;
    }
    return out;
}
