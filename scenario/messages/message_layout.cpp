// Message line layout and the typing queue.
#include "scenario/messages/message_layout.h"

#include <algorithm>
#include <cctype>

#include "app/settings_values.h"
#include "platform/win/code_page.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/global_words.h"
#include "script/script_hooks.h"

namespace {

// Characters that may not start a line: at a full line they hang past the
// limit (code page 932 once compiled).
constexpr std::string_view kNoLineStart =
    "’”′″、。々〉》」』】〕ぁぃぅぇぉっゃゅょゎ゛゜ゝゞァィゥェォッャュョヮヵヶ・ーヽヾ！％），．："
    "；？］｝‥♪";

typing_queue_t g_queue;
text_cursor_t g_cursor;

// Gives 0 at or past the end, so a loop that steps by it must test the position itself. A lead
// byte that is the last byte counts as 1, which keeps a step from passing the end.
std::size_t CharLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    return win::IsLeadByte932(lead) && at + 1 < text.size() ? 2 : 1;
}

bool IsNoLineStart(std::string_view character) {
    if (character.empty()) return false;
    // Steps by whole characters, since a plain byte search could match the second byte of one
    // entry together with the first byte of the next.
    for (std::size_t at = 0; at < kNoLineStart.size(); at += CharLength(kNoLineStart, at))
        if (kNoLineStart.substr(at, CharLength(kNoLineStart, at)) == character) return true;
    return false;
}

bool IsDigitChar(std::string_view character) {
    // The cast is needed: std::isdigit is undefined for negative values other than EOF, and a char
    // of 0x80 or above may be negative.
    return character.size() == 1 && std::isdigit(static_cast<unsigned char>(character[0])) != 0;
}

// The length of the line break at `at`, 0 when there is none.
std::size_t LineBreakLength(std::string_view text, std::size_t at) {
    // `at` may equal the size, which gives an empty rest, but may not pass it, as substr would
    // throw.
    const std::string_view rest = text.substr(at);
    // A break is either spelled out as backslash and letter or is the real control byte. The
    // longer pairs are tested before their halves, or one break would count as two and add an
    // empty line.
    if (rest.starts_with("\\r\\n")) return 4;
    if (rest.starts_with("\\n") || rest.starts_with("\\r") || rest.starts_with("\r\n")) return 2;
    if (rest.starts_with("\r") || rest.starts_with("\n")) return 1;
    return 0;
}

std::int32_t CharacterCell() {
    return CurrentMessageGeometry().font_size();
}

// The colour of a tag's hexadecimal digits; an empty tag restores `start`.
std::uint32_t TagColour(std::string_view tag, std::uint32_t start) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Reads from just after the bracket up to the first character that is no hexadecimal digit.
    // With `start` 0xFFFFFFFF, "[ff8000]" gives 0xFF8000 here and 0xFFFF8000 after the top byte is
    // added.
    for (std::size_t at = 1; at < tag.size() && std::isxdigit(static_cast<unsigned char>(tag[at]));
         ++at, ++digits)
        value = value * 16 + static_cast<std::uint32_t>(
                                 tag[at] <= '9' ? tag[at] - '0' : (tag[at] | 0x20) - 'a' + 10);
    if (digits == 0) return start;
    // The top byte of `start` is combined with the value's own. A value of 0 stays 0, without a
    // top byte.
    if (value != 0 && value < 0xFF000000u) value |= start & 0xFF000000u;
    return value;
}

// The state of one GetGlobalWord call.
class line_layout_t {
public:
    // The request is kept by reference, and its `consumed`, `line` and `font` are used without a
    // null check, so all three must be set and the request must outlive this object. Typing is
    // settled here for the whole line: with a delay of 0 the line is drawn in one piece.
    explicit line_layout_t(const line_request_t& request)
        : r_(request),
          line_(*request.line),
          typing_(request.typed && PerCharacterDelay() > 0),
          limit_(LineWidthLimit(request.font)),
          colour_(request.colour) {}

    // Walks the text unit by unit: a tag, ruby group, global word, digit run or single character.
    // A unit that does not fit leaves `at` and `consumed` alone, so the next call starts with it.
    int Run() {
        const std::int32_t width = r_.font->Width(line_);
        // The line may come in holding its indentation. That is queued without moving the clock
        // on, so it appears at the same moment as the first character.
        if (typing_ && !line_.empty()) {
            QueueTypedCharacter(r_.draw, r_.x + width, r_.y, r_.font, colour_, line_, false);
        } else {
            SetTextCursor(r_.x, r_.y, r_.font, line_);
        }
        // Takes up the colour that a tag on an earlier line left behind; 0 means there is none.
        // Without typing the state is handed to the draw function instead.
        if (typing_ && r_.colour_state != nullptr && *r_.colour_state != 0)
            colour_ = *r_.colour_state;
        std::string_view text = r_.text;
        std::size_t at = 0;
        while (true) {
            // Has to come before the control byte test below, which would turn a real line break
            // into a space. That is what happens to one when `stop_at_line_break` is false.
            if (r_.stop_at_line_break) {
                if (const std::size_t length = LineBreakLength(text, at)) {
                    *r_.consumed += static_cast<std::uint32_t>(length);
                    if (!typing_) r_.draw(r_.x, r_.y, r_.font, r_.colour, r_.colour_state, line_);
                    return result_;
                }
            }
            // The extra 1 tells a finished text from one that merely filled its line: ten bytes
            // laid out from 0 leave `consumed` at 11.
            if (at >= text.size()) {
                *r_.consumed += 1;
                break;
            }
            const std::size_t length = CharLength(text, at);
            std::string character(text.substr(at, length));
            const auto byte = static_cast<unsigned char>(character[0]);
            // The space still uses up one byte of the text. The single-byte katakana of code page
            // 932 (0xA1 to 0xDF) fall under this too, as does a lead byte with nothing after it.
            if (length == 1 && (byte < 0x20 || byte > 0x7E)) {
                character = " ";
                result_ = 0;
            }
            bool ends = false;
            if (character == "[") {
                ends = !Tag(text, at);
            } else if (character == "{") {
                ends = !Ruby(text, at);
            } else if (character == "#") {
                ends = !Word(text, at);
            } else if (IsDigitChar(character) && DigitRun(text, at, ends)) {
                // Placed as a run, or the line ends before it.
            } else {
                if (Full() && !HangsHere(text, at, length)) break;
                Place(character, /*advance=*/true);
                *r_.consumed += static_cast<std::uint32_t>(length);
                at += length;
            }
            if (ends) break;
        }
        // Without typing, only ruby readings have been drawn so far. The finished line goes out in
        // one call, its colour tags included.
        if (!typing_) r_.draw(r_.x, r_.y, r_.font, r_.colour, r_.colour_state, line_);
        return result_;
    }

private:
    // Whether `extra` more pixels pass the limit. The first thing of a line
    // always goes on it, so that text wider than a line cannot stop the
    // page from moving on.
    bool Overflows(std::int32_t extra) {
        // With a 24-pixel cell and 25 columns the limit is 27 * 24 = 648. A single character,
        // tested with 0 extra, still goes on at width 624 and fills the line to 648, where the
        // next is refused. A unit tested with its full width must end below the limit.
        return *r_.consumed != start_consumed_ && r_.font->Width(line_) + extra >= limit_;
    }
    bool Full() { return Overflows(0); }

    // A no-line-start character hangs unless the next one may not start a
    // line either: then both go to the next line.
    bool HangsHere(std::string_view text, std::size_t at, std::size_t length) {
        // At a full line "。" before an ordinary character is placed, while the first of "。」" is
        // refused and takes the second down with it. At the end of the text the next character is
        // empty, so the last one hangs.
        if (!IsNoLineStart(text.substr(at, length))) return false;
        const std::size_t next = at + length;
        return !IsNoLineStart(text.substr(next, CharLength(text, next)));
    }

    void Place(std::string_view character, bool advance) {
        // Measured before the character is appended, because the present width of the line is
        // where the character starts.
        const std::int32_t x = r_.x + r_.font->Width(line_);
        if (typing_) {
            QueueTypedCharacter(r_.draw, x, r_.y, r_.font, colour_, character, advance);
        } else {
            SetTextCursor(x, r_.y, r_.font, character);
        }
        line_ += character;
    }

    void PlaceAll(std::string_view text) {
        // Each character becomes a queue entry of its own, so words and digit runs are typed at
        // the same pace as other text.
        for (std::size_t at = 0; at < text.size(); at += CharLength(text, at))
            Place(text.substr(at, CharLength(text, at)), /*advance=*/true);
    }

    // A colour tag: kept in the line for the font, never drawn by itself.
    bool Tag(std::string_view text, std::size_t& at) {
        // At a full line the tag moves down together with the text it colours.
        if (Full()) return false;
        const std::size_t close = text.find(']', at);
        const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
        const std::string_view tag = text.substr(at, end - at);
        if (typing_) {
            // Passes the request's colour, not the current one, so an empty tag returns to the
            // base colour even after several tags. The result is also saved for the next line,
            // where Run takes it up.
            colour_ = TagColour(tag, r_.colour);
            if (r_.colour_state != nullptr) *r_.colour_state = colour_;
        }
        line_ += tag;
        *r_.consumed += static_cast<std::uint32_t>(tag.size());
        at = end;
        return true;
    }

    // A ruby group {base/reading} moves whole to the next line when its base
    // does not fit; a "{" without a later "/" is dropped.
    bool Ruby(std::string_view text, std::size_t& at) {
        const std::size_t slash = text.find('/', at);
        if (slash == std::string_view::npos) {
            *r_.consumed += 1;
            at += 1;
            return true;
        }
        const std::size_t close = text.find('}', slash);
        // Without a closing brace the reading runs to the end of the text.
        const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
        const std::string_view base = text.substr(at + 1, slash - at - 1);
        const std::string_view ruby = text.substr(
            slash + 1, (close == std::string_view::npos ? text.size() : close) - slash - 1);
        // Must be taken before PlaceAll lengthens the line: this is where the base, and so its
        // reading, starts.
        const std::int32_t before = r_.font->Width(line_);
        const std::int32_t base_width = r_.font->Width(base);
        if (Overflows(base_width)) return false;
        *r_.consumed += static_cast<std::uint32_t>(end - at);
        at = end;
        PlaceAll(base);
        if (settings_values().MsgUseRuby != 0 && !ruby.empty() && r_.ruby_font != nullptr)
            DrawRuby(ruby, r_.x + before, base_width);
        return true;
    }

    void DrawRuby(std::string_view ruby, std::int32_t x0, std::int32_t base_width) {
        const message_geometry_t geometry = CurrentMessageGeometry();
        const std::int32_t cell = geometry.font_size();
        // A reading character is 4/9 of a cell: 10 pixels for a cell of 24. Each byte counts as
        // half of that, so lengths and offsets below are in bytes.
        const std::int32_t size = 4 * cell / 9;
        const auto length = static_cast<std::int32_t>(ruby.size());
        const std::int32_t y = r_.y + static_cast<std::int32_t>(0.25 * geometry.scale) - size;
        for (std::size_t at = 0; at < ruby.size(); at += CharLength(ruby, at)) {
            const auto k = static_cast<std::int32_t>(at);
            // A reading wider than its base is centred over it, else it is spread evenly. With
            // size 10 and a six-byte reading (30 pixels), a base of 24 puts the characters at -3,
            // 7 and 17 from x0; a base of 48 puts them at 3, 19 and 35.
            const std::int32_t x = base_width < length * size / 2
                                       ? x0 + size * k / 2 + base_width / 2 - length * size / 4
                                       : x0 + base_width * (k + 1) / length - 4 * cell / 18;
            const std::string_view character = ruby.substr(at, CharLength(ruby, at));
            if (typing_) {
                // The base has already moved the typing total on, so the whole reading appears at
                // once, at the time of the next character queued after the group.
                QueueTypedCharacter(r_.draw, x, y, r_.ruby_font, colour_, character, false);
            } else {
                r_.draw(x, y, r_.ruby_font, colour_, r_.colour_state, character);
            }
        }
    }

    // A global word "#n" stays whole.
    bool Word(std::string_view text, std::size_t& at) {
        const std::size_t next = at + 1;
        const std::size_t next_length = CharLength(text, next);
        // "#3" gives 3. With nothing after the "#" the number is -48.
        const int number = next_length > 0 ? static_cast<unsigned char>(text[next]) - '0' : -'0';
        const std::string word = GlobalWordText(number);
        if (Overflows(r_.font->Width(word))) return false;
        // The word goes on as plain characters, so a tag or break inside it is not acted on here.
        // `consumed` then grows by the marker's bytes, two for "#3", however long the word is.
        PlaceAll(word);
        *r_.consumed += static_cast<std::uint32_t>(1 + next_length);
        at = next + next_length;
        return true;
    }

    // A run of digits followed by more text stays whole; false leaves the
    // character to the ordinary rule (`ends` set when the line ends).
    bool DigitRun(std::string_view text, std::size_t& at, bool& ends) {
        std::size_t end = at;
        while (end < text.size() && IsDigitChar(text.substr(end, CharLength(text, end)))) ++end;
        // A run that reaches the end of the text is placed digit by digit under the ordinary rule.
        if (end >= text.size()) return false;
        const std::string_view run = text.substr(at, end - at);
        // Leaves out the first digit's width, so the run fits when its last digit starts before
        // the limit, as for single characters. With 12-pixel digits "2024" needs 36 pixels below
        // the limit, not 48.
        if (Overflows(r_.font->Width(run.substr(1)))) {
            ends = true;
            return true;
        }
        PlaceAll(run);
        *r_.consumed += static_cast<std::uint32_t>(run.size());
        at = end;
        return true;
    }

    const line_request_t& r_;
    std::string& line_;
    const bool typing_;
    const std::int32_t limit_;
    std::uint32_t colour_;
    // Initialised through `r_`, which therefore has to stay declared before it.
    const std::uint32_t start_consumed_ = *r_.consumed;
    int result_ = 1;
};

}  // namespace

typing_queue_t& typing_queue() {
    return g_queue;
}

text_cursor_t& text_cursor() {
    return g_cursor;
}

void QueueTypedCharacter(message_draw_fn draw, std::int32_t x, std::int32_t y, message_font_i* font,
                         std::uint32_t colour, std::string_view text, bool advance) {
    // The entry takes the total as it stands before the advance: with a delay of 0.05 three
    // characters get 0, 0.05 and 0.10. The text is copied, so the caller's buffer need not outlive
    // the queue.
    g_queue.entries.push_back({g_queue.total, draw, x, y, font, colour, std::string(text)});
    if (font != nullptr) font->AddRef();
    if (advance) g_queue.total += PerCharacterDelay();
    SetTextCursor(x, y, font, text);
}

void ClearTypingQueue() {
    // Entries do not release their fonts themselves, so this must run before the queue is
    // overwritten.
    for (typing_entry_t& entry : g_queue.entries)
        if (entry.font != nullptr) entry.font->Release();
    g_queue = {};
}

bool IsTypingQueueDrawn() {
    // A negative time marks a drawn entry. An empty queue counts as drawn.
    return std::none_of(g_queue.entries.begin(), g_queue.entries.end(),
                        [](const typing_entry_t& entry) { return entry.time >= 0; });
}

void SetTextCursor(std::int32_t x, std::int32_t y, message_font_i* font, std::string_view text) {
    // The page behind an open backlog stands still, mark and all.
    if (GetBacklog().IsBacklogWindowOpen()) return;
    const std::int32_t size = font != nullptr ? font->PixelSize() : 0;
    const std::int32_t cell = size != 0 ? size : CharacterCell();
    // Counts two bytes as one cell and adds three quarters of a cell. One two-byte character at a
    // size of 24 puts the cursor at x + 42, a single-byte one at x + 18.
    const auto half = static_cast<std::int32_t>(text.size() / 2);
    g_cursor.x = static_cast<std::int32_t>((half + 0.75) * cell) + x;
    g_cursor.y = y + (font != nullptr ? font->BaselineOffset() : 0);
}

double PerCharacterDelay() {
    const double draw_time = script_hooks::text_settings().draw_time;
    // A script value of 0 also wins over the setting and turns typing off.
    if (draw_time >= 0) return draw_time;
    return TextSpeedDelay(settings_values().TextSpeed);
}

std::int32_t LineWidthLimit(message_font_i* font) {
    const std::int32_t cell = CharacterCell();
    const std::int32_t size = font != nullptr ? font->PixelSize() : 0;
    const std::int32_t c = size != 0 ? size : cell;
    // The backlog window lays its records out in 28 columns whatever the
    // scripts' column count.
    constexpr std::int32_t kBacklogColumns = 28;
    const std::int32_t columns = GetBacklog().IsBacklogWindowOpen()
                                     ? kBacklogColumns
                                     : script_hooks::text_settings().column_count;
    std::int32_t m = columns + 2;
    // Converts the column count from layout cells to cells of this font, rounding down. With a
    // cell of 24, a font of 16 and 25 columns, 27 * 24 / 16 gives 40, so the limit is 640 rather
    // than 648.
    if (size != 0 && size != cell) m = m * cell / size;
    return m * c;
}

int GetGlobalWord(const line_request_t& request) {
    return line_layout_t(request).Run();
}
