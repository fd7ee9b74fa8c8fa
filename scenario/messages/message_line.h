// Laying out a message page line by line into the current window: where each
// line starts (indentation, the speaker's name line, the scripts' draw
// point), the page's line heights, the page's auto-mode wait, and where the
// page-wait mark stands after the last character. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scenario/messages/message_layout.h"

struct text_cursor_t;

// The speaker's name as its name record formats it.
struct message_name_t {
    std::string text;
    std::uint32_t colour = 0xFFFFFFFF;
    std::int32_t x_offset_cells = 0;
};

// The page being laid out.
struct message_page_t {
    std::uint32_t auto_wait_ms = 0;  // the auto mode's wait after the page
};
message_page_t& message_page();

// Lays out the next line of the current page from `text` (the rest of the
// page), or the speaker's name when `name` is given and not empty. When
// `page_start` is set on entry it becomes whether this is the page's first
// line, which clears the layer, the typing queue and the page's auto wait.
// `consumed` (may be null) grows by the bytes used. Returns GetGlobalWord's
// result.
struct message_line_request_t {
    const message_name_t* name = nullptr;
    std::string_view text;
    std::uint32_t* consumed = nullptr;
    std::uint32_t* colour_state = nullptr;
    bool* page_start = nullptr;
    message_font_i* font = nullptr;
    message_font_i* ruby_font = nullptr;  // null: the window's ruby font
    bool indent_space = false;
};
int LayoutMessageLine(const message_line_request_t& request);

// The one-space indentation of a row of text: `line` becomes one
// ideographic space unless the row opens with an opening bracket, or with an
// ideographic space while `indent_space` is clear; then it becomes empty and
// the result is how far right the row starts so that a proportional bracket
// fills the indentation's width (0 without a font). The message window
// indents each line so, the backlog each row of a wrapped line.
std::int32_t IndentLine(std::string_view text, bool indent_space, message_font_i* font,
                        std::string& line);

// Where the page-wait mark goes: the text cursor, moved onto the screen
// when the scripts set a draw point.
text_cursor_t GetPageWaitMarkPosition();
