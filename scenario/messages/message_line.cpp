// Message page lines and the page-wait mark's place.
#include "scenario/messages/message_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/settings_values.h"
#include "audio_input/scenario_voices.h"
#include "graphics/device/d3d_plane.h"
#include "platform/win/code_page.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/text_modes.h"
#include "script/script_hooks.h"

namespace {

// The largest 32-bit signed value stands for "no draw point", so a script can use any ordinary
// coordinate, 0 and negative ones included.
constexpr std::int32_t kDrawPointUnset = 2147483647;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kAlreadyReadColour = 0xFF00C0FFu;
constexpr std::string_view kIdeographicSpace = "\x81\x40";
// The ideographic space and the opening brackets (code page 932).
constexpr std::string_view kOpening =
    "\x81\x40\x81\x65\x81\x67\x81\x71\x81\x73\x81\x75\x81\x77\x81\x79\x81\x6b\x81\x69\x81\x6d"
    "\x81\x6f";

message_page_t g_page;
// The height of each line of the page so far.
std::vector<std::int32_t> g_line_heights;

std::int32_t Trunc(double value) {
    return static_cast<std::int32_t>(value);
}

bool DrawPointSet() {
    // Only draw_x is tested; draw_y has no say in whether a draw point counts as set.
    return script_hooks::text_settings().draw_x != kDrawPointUnset;
}

std::string_view FirstCharacter(std::string_view text) {
    if (text.empty()) return {};
    // A lead byte with nothing after it is returned alone, as one byte.
    const bool wide = win::IsLeadByte932(static_cast<unsigned char>(text[0]));
    return text.substr(0, wide && text.size() > 1 ? 2 : 1);
}

bool IsOpening(std::string_view character) {
    // Compares at two-byte steps, so an empty or single-byte character never matches; an ASCII
    // bracket is not an opening bracket here.
    for (std::size_t at = 0; at + 1 < kOpening.size(); at += 2)
        if (kOpening.substr(at, 2) == character) return true;
    return false;
}

// Nothing is drawn while the text layer cannot be made.
void DrawNothing(std::int32_t, std::int32_t, message_font_i*, std::uint32_t, std::uint32_t*,
                 std::string_view) {}

// Asked again for each line, so a skip or a held wheel that begins in the middle of a page affects
// the lines still to come.
bool Typed(bool name_mode) {
    if (name_mode) return false;
    if (IsSkipRequested(CurrentSkipInputs())) return false;
    return !WheelAdvanceHeld();
}

}  // namespace

message_page_t& message_page() {
    return g_page;
}

// Finds where the line starts, fills a line_request_t and lets GetGlobalWord place the text. A
// name takes the same path but is not counted as a line of the page. Once BeginMessageTextLayer
// has succeeded, each way out must pass EndMessageTextLayer.
int LayoutMessageLine(const message_line_request_t& request) {
    const int index = current_message_window();
    message_window_t& window = message_window(index);
    // The number of lines already on the page, used as this line's index; a negative count is
    // taken as 0.
    const std::int32_t pending = std::max(window.pending_lines, 0);
    const bool layer_ready = BeginMessageTextLayer();
    // The flag is both input and output: a caller that leaves it true gets false back from the
    // second line on, and the page is not cleared again.
    if (request.page_start != nullptr && *request.page_start) {
        *request.page_start = pending == 0;
        if (pending == 0) {
            if (layer_ready) ClearMessageTextLayer(kOpaqueBlack);
            g_page.auto_wait_ms = static_cast<std::uint32_t>(settings_values().MsgAutoInterval);
            // Done even when the layer is not ready, so entries of the page before do not stay
            // queued with their font references.
            ClearTypingQueue();
        }
    }
    message_font_i* font = request.font != nullptr ? request.font : MessageTextFont(index);
    const message_geometry_t geometry = CurrentMessageGeometry();
    const std::int32_t cell = geometry.font_size();
    const bool name_mode = request.name != nullptr && !request.name->text.empty();
    std::uint32_t local_consumed = 0;
    // GetGlobalWord writes through this pointer without a test, so a local counter stands in for
    // null.
    std::uint32_t* consumed = request.consumed != nullptr ? request.consumed : &local_consumed;

    std::string line;
    std::string_view text = request.text;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t colour = window.text_colour;
    if (name_mode) {
        text = request.name->text;
        const std::int32_t width = font != nullptr ? font->Width(text) : 0;
        // Centres the name on the window's name position, then shifts it by whole cells.
        x = window.name.x - width / 2 + cell * request.name->x_offset_cells;
        // Takes off half the name's width again, at half a cell per byte. Four two-byte characters
        // in a cell of 24 give 8 * 24 / 4 = 48, so a 96-pixel name ends at the name position
        // instead of being centred on it.
        if (window.name_flag != 0) x -= static_cast<std::int32_t>(text.size()) * cell / 4;
        // Heights count from the higher of the name and text positions. With the name at 400 and
        // the text at 440 the name gets 0, and the text below gets 40 more.
        y = window.name.y - std::min(window.name.y, window.text.y);
        colour = request.name->colour;
    } else {
        if (!DrawPointSet()) {
            // One cell to the left, because the row begins with an ideographic space or a bracket
            // in its place; the text after it then starts at the text position.
            x = window.text.x - cell;
            if (window.indent_left && window.indent_left_more) x -= 2 * cell;
            y = cell / 2;
            if (window.name.y < window.text.y) y += window.text.y - window.name.y;
        } else {
            x = Trunc(0.25 * geometry.scale);
            // Leaves the height of a ruby reading, 4/9 of a cell, above the first line.
            // GetPageWaitMarkPosition takes the same two insets off again, so the two must change
            // together.
            y = x + 4 * cell / 9;
        }
        const auto line_index = static_cast<std::size_t>(pending);
        if (g_line_heights.size() <= line_index) g_line_heights.resize(line_index + 1);
        const std::int32_t line_height = font != nullptr ? font->LineHeight() : cell;
        // A 24-pixel line in a cell of 24 counts 24 + 34 - 24 = 34 pixels. The height is stored
        // for the lines after this one; its own position adds up just the earlier heights.
        g_line_heights[line_index] = line_height + Trunc(1.45 * cell) - cell;
        for (std::size_t earlier = 0; earlier < line_index; ++earlier) y += g_line_heights[earlier];
        if (settings_values().MsgAlreadyColor != 0 && CurrentPageRead())
            colour = kAlreadyReadColour;
        // Uses up 1, as GetGlobalWord does at the end of a text, but the row is not counted in
        // `pending_lines`.
        if (text.empty()) {
            *consumed += 1;
            if (layer_ready) EndMessageTextLayer();
            return 1;
        }
        x += IndentLine(text, request.indent_space, font, line);
    }

    // GetGlobalWord counts the name's bytes too. They are not part of the page text, so the count
    // is put back below.
    const std::uint32_t consumed_before = *consumed;
    line_request_t line_request;
    line_request.x = x;
    line_request.y = y;
    line_request.text = text;
    line_request.consumed = consumed;
    line_request.line = &line;
    line_request.colour = colour;
    line_request.colour_state = request.colour_state;
    line_request.stop_at_line_break = !name_mode;
    // Without a layer the line is still laid out, so `consumed`, the cursor and the typing queue
    // move on as usual.
    line_request.draw = layer_ready ? DrawMessageChunk : DrawNothing;
    line_request.font = font;
    if (!name_mode)
        line_request.ruby_font =
            request.ruby_font != nullptr ? request.ruby_font : MessageRubyFont(index);
    line_request.typed = Typed(name_mode);
    int result = 1;
    // GetGlobalWord measures with the font at once, so it may not be called without one.
    if (font != nullptr) result = GetGlobalWord(line_request);
    if (layer_ready) EndMessageTextLayer();
    if (name_mode) {
        *consumed = consumed_before;
        return result;
    }
    window.pending_lines = pending + 1;

    if (!scenario_voices().playing && settings_values().MsgAutoNoVoiceToSkip != 0) {
        // Sets the wait instead of adding to it, which also drops what the earlier lines of the
        // page had built up.
        g_page.auto_wait_ms = 1;
    } else {
        // Two bytes count as one character: 40 bytes at a unit of 50 add 1000. Indentation and
        // colour tags are in `line` and count as well.
        g_page.auto_wait_ms += static_cast<std::uint32_t>(line.size()) *
                               static_cast<std::uint32_t>(settings_values().MsgAutoUnit) / 2;
    }
    return result;
}

std::int32_t IndentLine(std::string_view text, bool indent_space, message_font_i* font,
                        std::string& line) {
    line.clear();
    const std::string_view first = FirstCharacter(text);
    // The first test is needed because the list of openings also holds the ideographic space.
    // Empty text is no opening either and gets the space.
    if ((indent_space && first == kIdeographicSpace) || !IsOpening(first)) {
        line = kIdeographicSpace;
        return 0;
    }
    // A proportional bracket is narrower than the indentation it stands in
    // for.
    return font != nullptr ? font->Width(kIdeographicSpace) - font->Width(first) : 0;
}

text_cursor_t GetPageWaitMarkPosition() {
    const text_cursor_t cursor = text_cursor();
    if (!DrawPointSet()) return cursor;
    const script_hooks::text_settings_t& settings = script_hooks::text_settings();
    const message_geometry_t geometry = CurrentMessageGeometry();
    const message_text_layer_t& layer = message_text_layer(current_message_window());
    const D3DPlane* word = layer.planes[kWordPlane];
    // The cursor is relative to the word plane, so the plane's present position is used; without a
    // plane the window's own corner serves.
    const std::int32_t plane_x = word != nullptr ? Trunc(word->position[0]) : geometry.left;
    const std::int32_t plane_y = word != nullptr ? Trunc(word->position[1]) : geometry.top;
    const std::int32_t inset = Trunc(0.25 * geometry.scale);
    // Adds the draw point in pixels, then takes off the plane's position and the insets. With
    // scale 24, draw_x 2, left and plane at 0 and a cursor of 106, x is 106 + 48 - 0 - 6 = 148.
    return {cursor.x + Trunc(settings.draw_x * geometry.scale + geometry.left) - plane_x - inset,
            cursor.y + Trunc(settings.draw_y * geometry.scale + geometry.top) - plane_y - inset -
                4 * geometry.font_size() / 9};
}
