// The backlog's reading of message texts.
#include "scenario/messages/backlog_text.h"

#include <algorithm>

#include "core/regex.h"
#include "graphics/text/font_layout.h"
#include "platform/win/code_page.h"

namespace {

// Ideographic space, space, tab, CR, LF.
const std::wstring& WhiteSpace() {
    static const std::wstring white = L"\u3000 \t\r\n";
    return white;
}

bool IsWhite(wchar_t c) {
    return WhiteSpace().find(c) != std::wstring::npos;
}

std::wstring Wide(const std::string& text) {
    // In code page 932 the second byte of a character can equal "@", "[" or "{". Matching on wide
    // text keeps such a byte from being taken for markup.
    return win::ToWide(win::kCodePageThreadAnsi, text);
}

std::string Narrow(const std::wstring& text) {
    return win::ToNarrow(win::kCodePageThreadAnsi, text);
}

const std::wregex& HexGroups() {
    static const std::wregex pattern(LR"(\{[\da-fA-F]*\})");
    return pattern;
}

const std::wregex& LineBreaks() {
    // The optional LF makes CR LF one break instead of two, and a lone LF needs no change:
    // "a\r\nb\rc" becomes the three lines a, b and c.
    static const std::wregex pattern(L"\r\n?");
    return pattern;
}

const std::wregex& Markup() {
    static const std::wregex pattern(LR"(^&\-?\w|[*@+!])");
    return pattern;
}

const std::wregex& BlankLine() {
    static const std::wregex pattern(L"[\\s" + WhiteSpace() + L"]+");
    return pattern;
}

const std::wregex& Trim() {
    static const std::wregex pattern(L"^[\\s" + WhiteSpace() + L"]*(.+?)[\\s" + WhiteSpace() +
                                     L"]*$");
    return pattern;
}

std::size_t VisibleLength(const std::string& line) {
    // Counts bytes of the narrow text without its tags, so a double-byte character weighs 2 and a
    // single-byte one 1.
    return StripTextTags(line, kFontTransformTags).size();
}

std::wstring JoinRange(const std::vector<std::wstring>& lines, std::size_t begin, std::size_t end) {
    return JoinCondensedLines(
        std::vector<std::wstring>(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                  lines.begin() + static_cast<std::ptrdiff_t>(end)));
}

// Leaves the longest line on its own and joins its neighbours on either side. The list must not be
// empty, since the maximum is dereferenced; the caller passes more than three lines.
std::vector<std::wstring> Condense(const std::vector<std::wstring>& lines) {
    std::vector<std::size_t> lengths;
    for (const std::wstring& line : lines) lengths.push_back(VisibleLength(Narrow(line)));
    const std::size_t longest = *std::max_element(lengths.begin(), lengths.end());
    const auto first = static_cast<std::size_t>(std::find(lengths.begin(), lengths.end(), longest) -
                                                lengths.begin());
    const std::size_t n = lines.size();
    if (first == 0) return {lines[0], JoinRange(lines, 1, n)};
    if (lengths[n - 1] == longest) return {JoinRange(lines, 0, n - 1), lines[n - 1]};
    return {JoinRange(lines, 0, first), lines[first], JoinRange(lines, first + 1, n)};
}

}  // namespace

std::vector<std::string> MessageLines(const std::string& text) {
    if (text.empty()) return {std::string()};
    try {
        std::wstring wide = std::regex_replace(Wide(text), HexGroups(), L"");
        std::vector<std::string> lines;
        if (wide.find_first_of(L"\r\n") == std::wstring::npos) {
            lines.push_back(Narrow(wide));
            return lines;
        }
        wide = std::regex_replace(wide, LineBreaks(), L"\n");
        std::size_t at = 0;
        while (at < wide.size()) {
            // The minimum turns "not found" into the end of the text, so a last line without a
            // break is taken too.
            const std::size_t end = std::min(wide.find(L'\n', at), wide.size());
            // Neighbouring breaks give an empty span, which is skipped: "a\n\nb" yields two lines,
            // and a text of breaks alone yields none.
            if (end > at) lines.push_back(Narrow(wide.substr(at, end - at)));
            at = end + 1;
        }
        return lines;
    } catch (const std::exception&) {
        // When a conversion or a pattern throws, the message is kept whole as one line, with its
        // brace groups and breaks still in it.
        return {text};
    }
}

bool IsBlankBacklogLine(const std::string& line) {
    const std::string stripped = StripTextTags(line, kFontTransformTags);
    return stripped.empty() || std::regex_match(Wide(stripped), BlankLine());
}

// Tags are not stripped here, so a line made only of tags counts as visible, unlike in
// IsBlankBacklogLine.
bool HasVisibleCharacter(const std::string& line) {
    const std::wstring wide = Wide(line);
    return std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return !IsWhite(c); });
}

std::vector<std::string> CleanBacklogLines(std::vector<std::string> lines) {
    try {
        std::vector<std::wstring> wide;
        for (const std::string& line : lines) {
            std::wstring text = Wide(line);
            // Starting one above the size forces a first pass. Further passes are needed because a
            // removal can bring a new "&" code to the front: "*&aText" becomes "&aText", then
            // "Text", and a third pass without change ends the loop.
            for (std::size_t before = text.size() + 1; text.size() < before;) {
                before = text.size();
                text = std::regex_replace(text, Markup(), L"");
            }
            wide.push_back(std::move(text));
        }
        // Short messages keep their blank lines. Dropping them can make condensing unnecessary:
        // five lines with two blank ones end as three separate lines.
        if (wide.size() > 3)
            std::erase_if(
                wide, [](const std::wstring& line) { return IsBlankBacklogLine(Narrow(line)); });
        if (wide.size() > 3) wide = Condense(wide);
        std::vector<std::string> cleaned;
        for (const std::wstring& line : wide) cleaned.push_back(Narrow(line));
        return cleaned;
    } catch (const std::exception&) {
        return lines;
    }
}

std::pair<std::wstring, std::wstring> SplitLeadingTags(const std::wstring& line, wchar_t open,
                                                       wchar_t close) {
    std::wstring tag;
    std::size_t at = 0;
    while (at < line.size()) {
        if (IsWhite(line[at])) {
            ++at;
        } else if (line[at] == open) {
            const std::size_t end = line.find(close, at + 1);
            // A bracket that is never closed is ordinary text and stays in the rest.
            if (end == std::wstring::npos) break;
            // Each group replaces the one before, an empty group included: "[ff0000] [00ff00]Hi"
            // gives the tag "00ff00", and "[ff0000][]Hi" gives no tag.
            tag = line.substr(at + 1, end - at - 1);
            at = end + 1;
        } else {
            break;
        }
    }
    return {line.substr(std::min(at, line.size())), tag};
}

std::wstring NormalizeLineTags(const std::wstring& line) {
    try {
        auto [rest, tag] = SplitLeadingTags(line, L'[', L']');
        // Trailing groups are removed by running the same scan over the reversed text, where "[x]"
        // reads "]x[" and the brackets therefore swap roles. "Hi [] " is reversed to " ][ iH", cut
        // to "iH" and turned back into "Hi".
        std::reverse(rest.begin(), rest.end());
        rest = SplitLeadingTags(rest, L']', L'[').first;
        std::reverse(rest.begin(), rest.end());
        return tag.empty() ? rest : L"[" + tag + L"]" + rest;
    } catch (const std::exception&) {
        try {
            std::wsmatch match;
            if (std::regex_match(line, match, Trim())) return match[1].str();
        } catch (const std::exception&) {
        }
        return line;
    }
}

std::wstring JoinCondensedLines(const std::vector<std::wstring>& lines) {
    if (lines.empty()) return {};
    std::wstring joined = NormalizeLineTags(lines.front());
    for (std::size_t i = 1; i < lines.size(); ++i) joined += L" []" + NormalizeLineTags(lines[i]);
    return joined;
}
