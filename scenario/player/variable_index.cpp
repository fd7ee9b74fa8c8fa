// The reader of the global variables' declaration file.
#include "scenario/player/variable_index.h"

#include "platform/win/code_page.h"

namespace {

// "グローバル変数インデックス" in code page 932.
constexpr std::string_view kIndexLine =
    "\x83\x4f\x83\x8d\x81\x5b\x83\x6f\x83\x8b\x95\xcf\x90\x94\x83\x43\x83\x93\x83\x66\x83\x62"
    "\x83\x4e\x83\x58";

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the text after the index line starts; npos without one. Lines are
// split at line breaks and tabs.
std::size_t AfterIndexLine(std::string_view text) {
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of("\r\n\t", begin);
        if (end == std::string_view::npos) end = text.size();
        // The whole piece has to match, so a heading with extra spaces is passed over. The
        // returned position is the separator itself: after a tab, the rest of the same line
        // already counts as list.
        if (text.substr(begin, end - begin) == kIndexLine) return end;
        begin = end + 1;
    }
    return std::string_view::npos;
}

// Steps byte by byte even through double-byte text: in code page 932 a second byte is 0x40 or
// higher, so it can't pass for a line break.
std::size_t LineEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && !IsLineBreak(text[at])) ++at;
    return at;
}

}  // namespace

std::vector<variable_declaration_t> ParseVariableIndex(std::string_view text) {
    std::vector<variable_declaration_t> declarations;
    std::size_t at = AfterIndexLine(text);
    if (at == std::string_view::npos) return declarations;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '/') {
            at = LineEnd(text, at);
        } else if (IsLetter(c)) {
            const std::size_t begin = at;
            while (at < text.size() && (IsLetter(text[at]) || IsDigit(text[at]))) ++at;
            const std::string_view name = text.substr(begin, at - begin);
            // Only the whole word in lower case ends the list; `endless` would declare a variable.
            if (name == "end") break;
            const std::size_t end = LineEnd(text, at);
            // With `hp // life` the scan stops at `l`, giving the name `hp` and the comment
            // `life`. Bounded by the line's end, it leaves an empty comment when nothing follows.
            std::size_t comment = at;
            while (comment < end &&
                   (text[comment] == '/' || text[comment] == ' ' || text[comment] == '\t'))
                ++comment;
            declarations.push_back(
                {std::string(name), std::string(text.substr(comment, end - comment))});
            // Going on from the line's end keeps words of the comment from being read as
            // declarations.
            at = end;
        } else if (win::IsLeadByte932(static_cast<unsigned char>(c))) {
            // A double-byte character: its second byte may look like a letter.
            at += 2;
        } else {
            ++at;
        }
    }
    return declarations;
}
