// The line layout of message text: where a line of a page breaks (Japanese
// punctuation that may not start a line hangs, digit runs, global words and
// ruby groups stay whole), its inline colour tags, and the typing queue that
// makes the characters appear one by one at the text speed. Text is narrow
// (code page 932). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A font as the layout measures it.
class message_font_i {
public:
    virtual ~message_font_i() = default;
    // The width of `text` in pixels; colour tags "[...]" take no room.
    virtual std::int32_t Width(std::string_view text) = 0;
    // The font's pixel size; 0 for the layout's own character cell.
    virtual std::int32_t PixelSize() = 0;
    // From the line's top down to where the page-wait mark stands.
    virtual std::int32_t BaselineOffset() = 0;
    // The height of one line of this font.
    virtual std::int32_t LineHeight() { return PixelSize(); }
    // The typing queue holds one reference per entry.
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // The flags the font draws with, kept between draws.
    virtual std::uint32_t DrawFlags() { return 0; }
    virtual void SetDrawFlags(std::uint32_t) {}
    // Draws `text` at (x, y) once per offset pair; `colour_state` carries
    // the inline colour in and out (0: none). Measuring-only fonts draw
    // nothing.
    virtual void Draw(float /*x*/, float /*y*/, const float* /*offsets*/,
                      std::uint32_t /*offset_count*/, std::uint32_t /*colour*/,
                      std::uint32_t* /*colour_state*/, std::string_view /*text*/) {}
};

// Draws `text` at (x, y); `colour_state` (may be null) carries the inline
// colour from line to line.
using message_draw_fn = void (*)(std::int32_t x, std::int32_t y, message_font_i* font,
                                 std::uint32_t colour, std::uint32_t* colour_state,
                                 std::string_view text);

struct typing_entry_t {
    double time = 0;  // seconds on the typing clock; -1 once drawn
    message_draw_fn draw = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    message_font_i* font = nullptr;  // one reference held
    std::uint32_t colour = 0;
    std::string text;
};

struct typing_queue_t {
    std::vector<typing_entry_t> entries;
    double total = 0;  // when the next queued character appears
    double clock = 0;  // seconds since the page began to type
};
typing_queue_t& typing_queue();

// Appends an entry appearing at the typing total; `advance` moves the total
// on by the per-character delay. Then the text cursor follows the text.
void QueueTypedCharacter(message_draw_fn draw, std::int32_t x, std::int32_t y, message_font_i* font,
                         std::uint32_t colour, std::string_view text, bool advance);
// Releases every entry's font and zeroes both clocks.
void ClearTypingQueue();
// True when no entry waits to appear.
bool IsTypingQueueDrawn();

// Where the page-wait mark goes after the last character placed.
struct text_cursor_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
text_cursor_t& text_cursor();
// The cursor after `text` placed at (x, y).
void SetTextCursor(std::int32_t x, std::int32_t y, message_font_i* font, std::string_view text);

// Seconds per typed character: the scripts' draw time when not negative,
// else the "TextSpeed" setting's (12 and above: 0, no typing).
double PerCharacterDelay();

// The widest a line may grow: two more cells than the text column count,
// in the font's size.
std::int32_t LineWidthLimit(message_font_i* font);

// One line of a page laid out from `text` (the rest of the page) at (x, y):
// characters are queued for typing when `typed` and the delay is positive,
// else the whole line is drawn once. `consumed` grows by the bytes used
// (the end of the text counts 1); `line` holds what is on the line. The
// first character, word, digit run or ruby group of the call is placed even
// when it is wider than a line, so every call moves on through the text.
struct line_request_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string_view text;
    std::uint32_t* consumed = nullptr;
    std::string* line = nullptr;
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint32_t* colour_state = nullptr;  // may be null
    bool stop_at_line_break = true;
    message_draw_fn draw = nullptr;
    message_font_i* font = nullptr;
    // The ruby font; null shows no ruby.
    message_font_i* ruby_font = nullptr;
    bool typed = true;
};
// 1, or 0 when a control or non-text byte had to be drawn as a space.
int GetGlobalWord(const line_request_t& request);
